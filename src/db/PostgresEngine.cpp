#include "db/PostgresEngine.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include <libpq-fe.h>

#include "common/Logging.h"

namespace quorvel::engine {

namespace {

// The type numbers of the server's catalogue that a result column may have.
constexpr Oid boolOid = 16;
constexpr Oid int8Oid = 20;
constexpr Oid int2Oid = 21;
constexpr Oid int4Oid = 23;
constexpr Oid float4Oid = 700;
constexpr Oid float8Oid = 701;
constexpr Oid numericOid = 1700;

// Rows fetched from a cursor at a time: few round trips, little memory.
constexpr int fetchRows = 2000;

struct ResultDeleter
{
    void operator()(PGresult *result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

QString resultError(const PGresult *result, PGconn *connection)
{
    const char *message = result ? PQresultErrorMessage(result) : nullptr;
    if (!message || !*message)
        message = PQerrorMessage(connection);
    return QString::fromUtf8(message).trimmed();
}

// `?` placeholders as `$1`, `$2` …, outside quoted texts, quoted names and comments. The count
// of placeholders comes back in count.
QByteArray numberedPlaceholders(const QString &sql, int &count)
{
    const QByteArray text = sql.toUtf8();
    QByteArray out;
    out.reserve(text.size() + 16);
    count = 0;
    char quote = 0;
    bool lineComment = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (lineComment) {
            lineComment = c != '\n';
        } else if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '-' && i + 1 < text.size() && text[i + 1] == '-') {
            lineComment = true;
        } else if (c == '?') {
            out += '$';
            out += QByteArray::number(++count);
            continue;
        }
        out += c;
    }
    return out;
}

// The values as the server's text forms; a null pointer is NULL. Texts go without a type, so
// that the server reads them as the column or operand they meet needs (a text that is not a
// number fails in a number column, as the file's checks refuse it).
struct BoundValues
{
    std::vector<QByteArray> texts;
    std::vector<const char *> pointers;
    std::vector<Oid> types;

    bool bind(const QVariantList &values, QString &error)
    {
        texts.resize(static_cast<size_t>(values.size()));
        pointers.resize(static_cast<size_t>(values.size()));
        types.resize(static_cast<size_t>(values.size()));
        for (qsizetype i = 0; i < values.size(); ++i) {
            const QVariant &value = values[i];
            const auto at = static_cast<size_t>(i);
            types[at] = 0;
            if (!value.isValid() || value.isNull()) {
                pointers[at] = nullptr;
                continue;
            }
            switch (value.typeId()) {
            case QMetaType::QString:
                texts[at] = value.toString().toUtf8();
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                // Seventeen digits give the same double back on the server.
                texts[at] = QByteArray::number(value.toDouble(), 'g', 17);
                types[at] = float8Oid;
                break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::Long:
            case QMetaType::LongLong:
                texts[at] = QByteArray::number(value.toLongLong());
                types[at] = int8Oid;
                break;
            case QMetaType::ULong:
            case QMetaType::ULongLong:
                texts[at] = QByteArray::number(static_cast<qint64>(value.toULongLong()));
                types[at] = int8Oid;
                break;
            case QMetaType::Bool:
                texts[at] = value.toBool() ? QByteArrayLiteral("1") : QByteArrayLiteral("0");
                types[at] = int8Oid;
                break;
            default:
                error = QStringLiteral("value %1 has a type that cannot be bound").arg(i + 1);
                return false;
            }
            pointers[at] = texts[at].constData();
        }
        return true;
    }
};

bool isLocalHost(const QString &host)
{
    return host.isEmpty() || host.startsWith(QLatin1Char('/')) || host == QStringLiteral("localhost") ||
           host == QStringLiteral("127.0.0.1") || host == QStringLiteral("::1") || host == QStringLiteral("[::1]");
}

// A schema or role name the program writes itself: letters, digits and _, from a letter.
bool isPlainName(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,47}$"));
    return plain.match(name).hasMatch();
}

QString quotedName(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

void logNotice(void *, const char *message)
{
    qCInfo(lcDb).noquote() << "server:" << QString::fromUtf8(message).trimmed();
}

class PgConnection;

// The rows of a SELECT, read through a server-side cursor a batch at a time; other statements
// (an UPDATE … RETURNING) have their rows in one result.
class PgCursor : public Cursor
{
public:
    PgCursor(PgConnection &connection, QByteArray sql, QString shownSql, BoundValues values, bool throughCursor);
    ~PgCursor() override;

    bool open(QString &error);

    Step step() override;
    Step restart() override;
    int columnCount() const override { return static_cast<int>(m_types.size()); }
    FieldValue::Type typeAt(int index) const override;
    QString textAt(int index) const override;
    std::string_view utf8At(int index) const override;
    qint64 integerAt(int index) const override;
    double numberAt(int index) const override;
    QString error() const override { return m_error; }
    QString sql() const override { return m_shownSql; }

private:
    bool fetch();
    void close();
    const char *valueAt(int index) const;

    PgConnection &m_connection;
    QByteArray m_sql;
    QString m_shownSql;
    BoundValues m_values;
    bool m_throughCursor;
    QByteArray m_name;
    bool m_declared = false;
    Result m_batch;
    int m_row = -1;
    bool m_lastBatch = false;
    std::vector<FieldValue::Type> m_types;
    QString m_error;
};

class PgConnection : public Connection
{
public:
    explicit PgConnection(PGconn *connection) : m_connection(connection), m_cancel(PQgetCancel(connection)) {}

    ~PgConnection() override
    {
        watchStopFlag(nullptr);
        if (m_cancel)
            PQfreeCancel(m_cancel);
        PQfinish(m_connection);
    }

    const Dialect &dialect() const override { return Dialect::postgres(); }

    std::unique_ptr<Cursor> query(const QString &sql, const QVariantList &values, QString &error) override
    {
        int count = 0;
        QByteArray text = numberedPlaceholders(sql, count);
        BoundValues bound;
        if (!checkCount(count, values, error) || !bound.bind(values, error))
            return nullptr;
        const QString head = sql.trimmed().left(6).toUpper();
        const bool select = head.startsWith(QStringLiteral("SELECT")) || head.startsWith(QStringLiteral("WITH")) ||
                            head.startsWith(QStringLiteral("VALUES"));
        auto cursor = std::make_unique<PgCursor>(*this, std::move(text), sql, std::move(bound), select);
        if (!cursor->open(error))
            return nullptr;
        return cursor;
    }

    bool execute(const QString &sql, const QVariantList &values, QString &error) override
    {
        int count = 0;
        const QByteArray text = numberedPlaceholders(sql, count);
        BoundValues bound;
        if (!checkCount(count, values, error) || !bound.bind(values, error))
            return false;
        Result result = run(text, bound, error);
        if (!result)
            return false;
        m_changes = QByteArray(PQcmdTuples(result.get())).toInt();
        return true;
    }

    int changes() const override { return m_changes; }

    bool inTransaction() const override
    {
        if (m_lostInTransaction)
            return true;
        const PGTransactionStatusType status = PQtransactionStatus(m_connection);
        return status == PQTRANS_INTRANS || status == PQTRANS_INERROR || status == PQTRANS_ACTIVE;
    }

    void watchStopFlag(const std::atomic<bool> *stop) override
    {
        {
            std::lock_guard lock(m_watchMutex);
            m_stop = stop;
            m_watching = stop != nullptr;
        }
        m_watchChanged.notify_all();
        if (m_watcher.joinable())
            m_watcher.join();
        // The server cannot look at the flag: a thread asks it to cancel the running statement
        // when the flag is set.
        if (stop)
            m_watcher = std::thread([this] { watch(); });
    }

    void setBusyTimeout(int milliseconds) override
    {
        m_lockTimeoutMs = milliseconds;
        QString ignored;
        applySessionSettings(ignored);
    }

    bool applySessionSettings(QString &error)
    {
        // Sums are added in one order (no parallel workers), doubles come back exactly, and a
        // lock held by another clerk is waited for as long as on a file.
        const QByteArray settings = QStringLiteral("SET search_path TO %1; SET max_parallel_workers_per_gather = 0; "
                                                   "SET extra_float_digits = 1; SET lock_timeout = %2; "
                                                   "SET client_min_messages = warning")
                                        .arg(quotedName(m_schema))
                                        .arg(m_lockTimeoutMs)
                                        .toUtf8();
        Result result(PQexec(m_connection, settings.constData()));
        if (PQresultStatus(result.get()) != PGRES_COMMAND_OK) {
            error = resultError(result.get(), m_connection);
            return false;
        }
        return true;
    }

    // Runs one statement; the result on success, nothing with the server's words otherwise. A
    // connection that broke outside a transaction is made again before the next statement; one
    // that broke inside a transaction fails every statement until the batch rolls back, so that
    // nothing of the batch after the break is committed on its own.
    Result run(const QByteArray &sql, const BoundValues &values, QString &error)
    {
        if (m_stop && m_stop->load()) {
            error = QStringLiteral("interrupted");
            return nullptr;
        }
        if (PQstatus(m_connection) != CONNECTION_OK) {
            if (m_lostInTransaction) {
                if (sql == "ROLLBACK") {
                    m_lostInTransaction = false;
                    return Result(PQmakeEmptyPGresult(m_connection, PGRES_COMMAND_OK));
                }
                error = QString::fromUtf16(connectionLostText);
                return nullptr;
            }
            if (!reconnect(error))
                return nullptr;
        }
        const bool wasInTransaction = inTransaction();
        m_running.store(true);
        Result result(PQexecParams(m_connection, sql.constData(), static_cast<int>(values.pointers.size()),
                                   values.types.data(), values.pointers.data(), nullptr, nullptr, 0));
        m_running.store(false);
        const ExecStatusType status = PQresultStatus(result.get());
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
            return result;
        if (PQstatus(m_connection) != CONNECTION_OK) {
            m_lostInTransaction = wasInTransaction || sql.startsWith("BEGIN");
            error =
                QString::fromUtf16(connectionLostText) + QStringLiteral(": ") + resultError(result.get(), m_connection);
        } else {
            error = resultError(result.get(), m_connection);
        }
        return nullptr;
    }

    Result runPlain(const QByteArray &sql, QString &error) { return run(sql, BoundValues{}, error); }

    QByteArray nextCursorName() { return QByteArrayLiteral("quorvel_c") + QByteArray::number(++m_cursors); }

    // The columns of the table that hold a number the grid shows to six digits.
    bool isSingleColumn(Oid table, int column)
    {
        if (table == 0 || column <= 0)
            return false;
        auto found = m_singleColumns.find(table);
        if (found == m_singleColumns.end()) {
            const QByteArray sql =
                QByteArrayLiteral("SELECT a.attnum FROM pg_attribute a JOIN pg_type t ON t.oid = a.atttypid "
                                  "WHERE a.attrelid = $1 AND t.typname = 'quorvel_single'");
            BoundValues values;
            QString ignored;
            values.bind({static_cast<qint64>(table)}, ignored);
            std::vector<int> columns;
            if (Result result = run(sql, values, ignored)) {
                for (int row = 0; row < PQntuples(result.get()); ++row)
                    columns.push_back(QByteArray(PQgetvalue(result.get(), row, 0)).toInt());
            }
            found = m_singleColumns.emplace(table, std::move(columns)).first;
        }
        return std::find(found->second.begin(), found->second.end(), column) != found->second.end();
    }

    PGconn *handle() const { return m_connection; }
    void setSchema(const QString &schema) { m_schema = schema; }

private:
    bool checkCount(int count, const QVariantList &values, QString &error) const
    {
        if (count == values.size())
            return true;
        error = QStringLiteral("the statement has %1 parameters, %2 values given").arg(count).arg(values.size());
        return false;
    }

    bool reconnect(QString &error)
    {
        PQreset(m_connection);
        if (PQstatus(m_connection) != CONNECTION_OK) {
            error = QString::fromUtf16(connectionLostText) + QStringLiteral(": ") +
                    QString::fromUtf8(PQerrorMessage(m_connection)).trimmed();
            return false;
        }
        if (m_cancel)
            PQfreeCancel(m_cancel);
        m_cancel = PQgetCancel(m_connection);
        m_singleColumns.clear();
        return applySessionSettings(error);
    }

    void watch()
    {
        std::unique_lock lock(m_watchMutex);
        while (m_watching) {
            m_watchChanged.wait_for(lock, std::chrono::milliseconds(20));
            if (m_watching && m_stop && m_stop->load() && m_running.load() && m_cancel) {
                char message[256];
                PQcancel(m_cancel, message, sizeof message);
            }
        }
    }

    PGconn *m_connection;
    PGcancel *m_cancel;
    QString m_schema;
    int m_lockTimeoutMs = 5000;
    int m_changes = 0;
    bool m_lostInTransaction = false; // the connection broke inside a transaction not yet rolled back
    quint64 m_cursors = 0;
    std::map<Oid, std::vector<int>> m_singleColumns;
    std::atomic<bool> m_running{false};
    const std::atomic<bool> *m_stop = nullptr;
    std::mutex m_watchMutex;
    std::condition_variable m_watchChanged;
    bool m_watching = false;
    std::thread m_watcher;
};

PgCursor::PgCursor(PgConnection &connection, QByteArray sql, QString shownSql, BoundValues values, bool throughCursor)
    : m_connection(connection), m_sql(std::move(sql)), m_shownSql(std::move(shownSql)), m_values(std::move(values)),
      m_throughCursor(throughCursor)
{
    // The pointers point into the texts that moved with them: take them again.
    for (size_t i = 0; i < m_values.texts.size(); ++i) {
        if (m_values.pointers[i])
            m_values.pointers[i] = m_values.texts[i].constData();
    }
}

PgCursor::~PgCursor()
{
    close();
}

bool PgCursor::open(QString &error)
{
    m_batch.reset();
    m_row = -1;
    m_lastBatch = false;
    if (!m_throughCursor) {
        m_batch = m_connection.run(m_sql, m_values, error);
        m_lastBatch = true;
    } else {
        // WITH HOLD: the rows stay readable after the transaction they were asked for in ends,
        // as a file's statement does; outside a transaction the server keeps the result for us.
        m_name = m_connection.nextCursorName();
        const QByteArray declare =
            QByteArrayLiteral("DECLARE ") + m_name + QByteArrayLiteral(" NO SCROLL CURSOR WITH HOLD FOR ") + m_sql;
        if (!m_connection.run(declare, m_values, error))
            return false;
        m_declared = true;
        if (!fetch()) {
            error = m_error;
            return false;
        }
    }
    if (!m_batch)
        return false;
    m_types.assign(static_cast<size_t>(PQnfields(m_batch.get())), FieldValue::Type::Text);
    for (int i = 0; i < PQnfields(m_batch.get()); ++i) {
        switch (PQftype(m_batch.get(), i)) {
        case boolOid:
        case int2Oid:
        case int4Oid:
        case int8Oid:
            m_types[static_cast<size_t>(i)] = FieldValue::Type::Integer;
            break;
        case float4Oid:
        case float8Oid:
        case numericOid:
            m_types[static_cast<size_t>(i)] =
                m_connection.isSingleColumn(PQftable(m_batch.get(), i), PQftablecol(m_batch.get(), i))
                    ? FieldValue::Type::Single
                    : FieldValue::Type::Double;
            break;
        default:
            break;
        }
    }
    return true;
}

bool PgCursor::fetch()
{
    const QByteArray sql =
        QByteArrayLiteral("FETCH FORWARD ") + QByteArray::number(fetchRows) + QByteArrayLiteral(" FROM ") + m_name;
    m_batch = m_connection.runPlain(sql, m_error);
    m_row = -1;
    m_lastBatch = !m_batch || PQntuples(m_batch.get()) < fetchRows;
    return m_batch != nullptr;
}

void PgCursor::close()
{
    m_batch.reset();
    if (!m_declared)
        return;
    m_declared = false;
    // Closing a cursor that a rolled-back transaction took with it would fail the transaction
    // that is open now: inside one, close only what is still there.
    PGconn *connection = m_connection.handle();
    if (PQstatus(connection) != CONNECTION_OK || PQtransactionStatus(connection) == PQTRANS_INERROR)
        return;
    QString ignored;
    if (m_connection.inTransaction()) {
        BoundValues name;
        name.bind({QString::fromLatin1(m_name)}, ignored);
        const Result found =
            m_connection.run(QByteArrayLiteral("SELECT 1 FROM pg_cursors WHERE name = $1"), name, ignored);
        if (!found || PQntuples(found.get()) == 0)
            return;
    }
    m_connection.runPlain(QByteArrayLiteral("CLOSE ") + m_name, ignored);
}

Step PgCursor::step()
{
    if (!m_batch)
        return Step::Failed;
    ++m_row;
    if (m_row < PQntuples(m_batch.get()))
        return Step::Row;
    if (m_lastBatch) {
        m_row = PQntuples(m_batch.get());
        return Step::Done;
    }
    if (!fetch())
        return Step::Failed;
    ++m_row;
    return m_row < PQntuples(m_batch.get()) ? Step::Row : Step::Done;
}

Step PgCursor::restart()
{
    close();
    if (!open(m_error))
        return Step::Failed;
    return step();
}

const char *PgCursor::valueAt(int index) const
{
    return PQgetvalue(m_batch.get(), m_row, index);
}

FieldValue::Type PgCursor::typeAt(int index) const
{
    if (!m_batch || PQgetisnull(m_batch.get(), m_row, index))
        return FieldValue::Type::Null;
    return m_types[static_cast<size_t>(index)];
}

QString PgCursor::textAt(int index) const
{
    return QString::fromUtf8(valueAt(index), PQgetlength(m_batch.get(), m_row, index));
}

std::string_view PgCursor::utf8At(int index) const
{
    return {valueAt(index), static_cast<size_t>(PQgetlength(m_batch.get(), m_row, index))};
}

qint64 PgCursor::integerAt(int index) const
{
    const std::string_view text = utf8At(index);
    if (text == "t")
        return 1;
    qint64 value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

double PgCursor::numberAt(int index) const
{
    const std::string_view text = utf8At(index);
    double value = 0.0;
    // from_chars reads the server's form whatever the program's locale is; the words the server
    // writes for the values that have no digits are read by hand.
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc())
        return value;
    if (text == "Infinity")
        return std::numeric_limits<double>::infinity();
    if (text == "-Infinity")
        return -std::numeric_limits<double>::infinity();
    if (text == "NaN")
        return std::numeric_limits<double>::quiet_NaN();
    return 0.0;
}

} // namespace

QString ServerLocation::display() const
{
    const QString where = host.isEmpty() ? QStringLiteral("localhost") : host;
    return QStringLiteral("%1:%2/%3 (%4)").arg(where).arg(port).arg(database, schema);
}

bool isServerLocation(const QString &text)
{
    return text.startsWith(QStringLiteral("postgresql://"), Qt::CaseInsensitive) ||
           text.startsWith(QStringLiteral("postgres://"), Qt::CaseInsensitive);
}

std::optional<ServerLocation> parseServerLocation(const QString &text, QString &reason)
{
    if (!isServerLocation(text)) {
        reason = QStringLiteral("不是服务器地址（应以 postgresql:// 开头）");
        return std::nullopt;
    }
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) {
        reason = QStringLiteral("服务器地址无效");
        return std::nullopt;
    }
    // A password written into the address would end up in kqbpz.ini, the log and the shell's history.
    if (!url.password().isEmpty()) {
        reason = QStringLiteral("服务器地址中不能含有密码，请在登录时输入");
        return std::nullopt;
    }
    ServerLocation location;
    location.host = url.host();
    location.port = url.port(5432);
    location.database = url.path().mid(1);
    location.user = url.userName();
    QUrlQuery query(url);
    if (query.hasQueryItem(QStringLiteral("schema")))
        location.schema = query.queryItemValue(QStringLiteral("schema"), QUrl::FullyDecoded);
    query.removeAllQueryItems(QStringLiteral("schema"));
    if (!isPlainName(location.schema)) {
        reason = QStringLiteral("考勤数据库的名称（schema）只能含有字母、数字和下划线");
        return std::nullopt;
    }
    if (location.database.isEmpty() || location.database.contains(QLatin1Char('/'))) {
        reason = QStringLiteral("服务器地址中缺少数据库名");
        return std::nullopt;
    }
    location.local = isLocalHost(location.host);
    location.verified = query.queryItemValue(QStringLiteral("sslmode")) == QStringLiteral("verify-full") &&
                        !query.queryItemValue(QStringLiteral("sslrootcert")).isEmpty();
    if (!location.local && !location.verified) {
        reason = QStringLiteral("连接其他计算机上的服务器必须加密并验证服务器证书："
                                "请在地址中加上 sslmode=verify-full 和 sslrootcert=证书文件");
        return std::nullopt;
    }
    QUrl connection(url);
    connection.setQuery(query);
    location.connection = connection.toString(QUrl::FullyEncoded);
    return location;
}

ServerOpenResult openServer(const ServerLocation &location, const Secret &password, bool requireSchema)
{
    ServerOpenResult opened;
    const QByteArray connection = location.connection.toUtf8();
    // Keepalives and the user timeout: a server or network that goes away fails the statement
    // within about half a minute instead of hanging the window.
    std::vector<const char *> keywords{"dbname",          "application_name", "client_encoding",     "connect_timeout",
                                       "keepalives",      "keepalives_idle",  "keepalives_interval", "keepalives_count",
                                       "tcp_user_timeout"};
    std::vector<const char *> values{connection.constData(), "quorvel", "UTF8", "10", "1", "15", "5", "3", "30000"};
    if (!password.isEmpty()) {
        keywords.push_back("password");
        values.push_back(password.terminated());
    }
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    PGconn *raw = PQconnectdbParams(keywords.data(), values.data(), 1);
    if (!raw) {
        opened.reason = QStringLiteral("out of memory");
        return opened;
    }
    PQsetNoticeProcessor(raw, logNotice, nullptr);
    if (PQstatus(raw) != CONNECTION_OK) {
        opened.reason = QString::fromUtf8(PQerrorMessage(raw)).trimmed();
        if (opened.reason.contains(QStringLiteral("password authentication failed")) ||
            opened.reason.contains(QStringLiteral("no password supplied")) || PQconnectionNeedsPassword(raw))
            opened.outcome = ServerOpen::WrongPassword;
        else if (opened.reason.contains(QStringLiteral("does not exist")))
            opened.outcome = ServerOpen::NoBook;
        else
            opened.outcome = ServerOpen::Unreachable;
        PQfinish(raw);
        return opened;
    }
    auto pg = std::make_unique<PgConnection>(raw);
    pg->setSchema(location.schema);
    if (!pg->applySessionSettings(opened.reason))
        return opened;
    if (requireSchema) {
        BoundValues name;
        name.bind({location.schema}, opened.reason);
        const Result found =
            pg->run(QByteArrayLiteral("SELECT 1 FROM pg_namespace WHERE nspname = $1"), name, opened.reason);
        if (!found)
            return opened;
        if (PQntuples(found.get()) == 0) {
            opened.outcome = ServerOpen::NoBook;
            opened.reason = QStringLiteral("no schema %1 in %2").arg(location.schema, location.database);
            return opened;
        }
    }
    opened.connection = std::move(pg);
    opened.outcome = ServerOpen::Opened;
    return opened;
}

} // namespace quorvel::engine
