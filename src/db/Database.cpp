/*
 * Wraps one encrypted SQLite (SQLCipher) connection to a book: it opens and keys the file, sorts
 * out why an open failed, prepares and binds single statements, runs them, and reads their results
 * through Recordset cursors. openKeyedConnection derives the key once from the file's salt,
 * retries a read-only open that meets a journal left by a stopped writer, and falls back to older
 * cipher settings; openDatabase then sets journaling and registers quorvel_finite before replacing
 * any connection it held. query hands out Recordsets the Database owns until closeRecordset or
 * closeDatabase; execute runs a statement to its end and keeps it prepared for reuse. Every
 * failure goes through fail, which stores the message and a reason code for lastFailureReason.
 */
#include "db/Database.h"

#include <algorithm>
#include <cmath>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlcipher/sqlite3.h>

#include "common/Logging.h"
#include "common/Numbers.h"
#include "db/BookKey.h"
#include "db/Dialect.h"
#include "db/SheetSchema.h"

namespace quorvel {

namespace {

// A value outside FieldValue::Type's values, marking a column whose type is taken from each
// value's storage class.
constexpr int undeclaredType = -1;

// quorvel_finite(value, column): the value, unless it is a number that is not finite; then the
// statement fails with a message that names the column.
void finiteOrRefuse(sqlite3_context *context, int count, sqlite3_value **arguments)
{
    // Only float values are checked; integers, text and null always pass through unchanged.
    if (count == 2 && sqlite3_value_type(arguments[0]) == SQLITE_FLOAT &&
        !std::isfinite(sqlite3_value_double(arguments[0]))) {
        const auto *column = reinterpret_cast<const char *>(sqlite3_value_text(arguments[1]));
        // A null column argument gives an empty name in the message.
        const QByteArray message = sheet::outOfRangeMessage(QString::fromUtf8(column ? column : "")).toUtf8();
        sqlite3_result_error(context, message.constData(), static_cast<int>(message.size()));
        return;
    }
    sqlite3_result_value(context, arguments[0]);
}

QString engineMessage(sqlite3 *db)
{
    // A null handle happens when the engine could not allocate the connection at all.
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
}

// The statement's text for the log, shortened; values are bound and never part of it.
QString statementForLog(const QString &sql)
{
    constexpr int longest = 200;
    // simplified collapses line breaks and runs of blanks, so a multi-line statement logs as one
    // line.
    QString text = sql.simplified();
    if (text.size() > longest)
        text = text.left(longest) + QStringLiteral("…");
    return text;
}

// The column's type from its declared type; undeclared columns (expressions) go by the
// storage class of each value.
int typeFromDeclaration(const char *declared)
{
    if (!declared)
        return undeclaredType;
    // Checked in this order, so any declaration containing INT is Integer, even "FLOATING POINT";
    // only a declaration beginning with REAL is Single, while DOUBLE or FLOAT is Double; anything
    // else, NUMERIC for example, is typed per value.
    const QByteArray type = QByteArray(declared).toUpper();
    if (type.contains("INT"))
        return static_cast<int>(FieldValue::Type::Integer);
    if (type.contains("CHAR") || type.contains("TEXT") || type.contains("CLOB"))
        return static_cast<int>(FieldValue::Type::Text);
    if (type.startsWith("REAL"))
        return static_cast<int>(FieldValue::Type::Single);
    if (type.contains("DOUB") || type.contains("FLOA"))
        return static_cast<int>(FieldValue::Type::Double);
    return undeclaredType;
}

FieldValue::Type typeOfValue(sqlite3_stmt *statement, int index, int declared)
{
    // A null stays Null even in a typed column; otherwise the declared type wins over the storage
    // class, and the value is read through the engine's conversion to that type.
    const int storage = sqlite3_column_type(statement, index);
    if (storage == SQLITE_NULL)
        return FieldValue::Type::Null;
    if (declared != undeclaredType)
        return static_cast<FieldValue::Type>(declared);
    switch (storage) {
    case SQLITE_INTEGER:
        return FieldValue::Type::Integer;
    case SQLITE_FLOAT:
        return FieldValue::Type::Double;
    default:
        return FieldValue::Type::Text;
    }
}

// Bytes that QString::fromUtf8 takes unchanged: strict UTF-8 (no overlong forms, no
// surrogates, nothing past U+10FFFF) that does not begin with a byte order mark, which it drops.
bool fromUtf8KeepsBytes(const unsigned char *bytes, size_t size)
{
    // UTF-8 byte order mark bytes at the very start.
    if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        return false;
    size_t i = 0;
    while (i < size) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        // The allowed range of the second byte carries the checks: C0 and C1 are never leads
        // (overlong), E0 needs A0 to BF (overlong), ED needs 80 to 9F (surrogates), F0 needs 90 to
        // BF (overlong), and F4 needs 80 to 8F (past U+10FFFF). For example, ED A0 80 fails
        // because A0 is above 9F.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        // The length is checked before any continuation byte is read, so a sequence cut off at the
        // end fails instead of reading past size.
        if (size - i < length || bytes[i + 1] < low || bytes[i + 1] > high)
            return false;
        for (size_t k = 2; k < length; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80)
                return false;
        }
        i += length;
    }
    return true;
}

QString columnText(sqlite3_stmt *statement, int index)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, index));
    // The text pointer is fetched before the byte count, as the engine requires, and the explicit
    // length keeps embedded nul characters.
    return QString::fromUtf8(text, sqlite3_column_bytes(statement, index));
}

bool bindValues(sqlite3_stmt *statement, const QVariantList &values, QString &error)
{
    // The engine counts parameters by their highest index, so "?1 ... ?1 ... ?2" needs exactly two
    // values.
    if (sqlite3_bind_parameter_count(statement) != values.size()) {
        error = QStringLiteral("the statement has %1 parameters, %2 values given")
                    .arg(sqlite3_bind_parameter_count(statement))
                    .arg(values.size());
        return false;
    }
    for (int i = 0; i < values.size(); ++i) {
        const QVariant &value = values.at(i);
        const int position = i + 1;
        int rc = SQLITE_OK;
        if (!value.isValid() || value.isNull()) {
            rc = sqlite3_bind_null(statement, position);
        } else {
            switch (value.typeId()) {
            case QMetaType::QString: {
                const QByteArray text = value.toString().toUtf8();
                // SQLITE_TRANSIENT makes the engine copy the text, since the QByteArray is freed
                // when this case ends.
                rc = sqlite3_bind_text(statement, position, text.constData(), static_cast<int>(text.size()),
                                       SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(statement, position, value.toDouble());
                break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::Long:
            case QMetaType::LongLong:
                rc = sqlite3_bind_int64(statement, position, value.toLongLong());
                break;
            case QMetaType::ULong:
            case QMetaType::ULongLong:
                rc = sqlite3_bind_int64(statement, position, static_cast<sqlite3_int64>(value.toULongLong()));
                break;
            case QMetaType::Bool:
                // A bool is stored as 0 or 1.
                rc = sqlite3_bind_int(statement, position, value.toBool() ? 1 : 0);
                break;
            default:
                error = QStringLiteral("value %1 has a type that cannot be bound").arg(position);
                return false;
            }
        }
        if (rc != SQLITE_OK) {
            error = QString::fromUtf8(sqlite3_errstr(rc));
            return false;
        }
    }
    return true;
}

// True when nothing but blanks, comments and semicolons follows the first statement.
bool onlyBlankFollows(sqlite3 *db, const char *tail, const char *end)
{
    while (tail < end) {
        sqlite3_stmt *next = nullptr;
        const char *after = nullptr;
        // Preparing the rest of the text skips blanks and comments: a null statement with "after"
        // advanced means nothing but filler was found; a real statement means there is a second
        // one.
        if (sqlite3_prepare_v2(db, tail, static_cast<int>(end - tail), &next, &after) != SQLITE_OK)
            return false;
        if (next) {
            sqlite3_finalize(next);
            return false;
        }
        // No progress means the rest could not be consumed further; stop rather than loop forever.
        if (after == tail)
            break;
        tail = after;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------

QString FieldValue::toText() const
{
    // Null gives an empty string; numbers use the shared formatting of numbers::.
    switch (type) {
    case Type::Null:
        return {};
    case Type::Text:
        return text;
    case Type::Integer:
        return numbers::formatInteger(integer);
    case Type::Single:
        return numbers::formatSingle(number);
    case Type::Double:
        return numbers::formatDouble(number);
    }
    return {};
}

double FieldValue::toNumber() const
{
    // Null counts as 0, and text is parsed by numbers::textToNumber.
    switch (type) {
    case Type::Null:
        return 0.0;
    case Type::Text:
        return numbers::textToNumber(text);
    case Type::Integer:
        return static_cast<double>(integer);
    case Type::Single:
    case Type::Double:
        return number;
    }
    return 0.0;
}

// ---------------------------------------------------------------------------------------------

Recordset::Recordset(Database *owner, sqlite3_stmt *statement) : m_owner(owner), m_statement(statement)
{
    // The declared types are read once here and reused for every row.
    const int count = sqlite3_column_count(statement);
    m_columnTypes.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        m_columnTypes.push_back(typeFromDeclaration(sqlite3_column_decltype(statement, i)));
}

Recordset::~Recordset()
{
    finalize();
}

void Recordset::finalize()
{
    // Clears the flags as well, so reads after finalize return empty fields and moves do nothing.
    if (m_statement) {
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
    }
    m_bof = true;
    m_eof = true;
    m_onLastRow = false;
    m_lastRow.clear();
}

int Recordset::step()
{
    // Any result other than a row ends the cursor; only a result that is neither a row nor done
    // counts as a failure, and that is reported to the owning Database with the statement's SQL.
    const int rc = sqlite3_step(m_statement);
    m_eof = rc != SQLITE_ROW;
    m_failed = rc != SQLITE_ROW && rc != SQLITE_DONE;
    if (m_failed && m_owner)
        m_owner->fail(engineMessage(sqlite3_db_handle(m_statement)), QString::fromUtf8(sqlite3_sql(m_statement)));
    return rc;
}

bool Recordset::isBof() const
{
    return m_bof;
}

bool Recordset::isEof() const
{
    return m_eof;
}

void Recordset::moveFirst()
{
    // Running the statement again would repeat the whole search for the row it stands on.
    if (!m_statement || !m_hasRows || m_onFirstRow)
        return;
    m_onLastRow = false;
    m_lastRow.clear();
    sqlite3_reset(m_statement);
    // Resetting replays the statement from the start; moving first after moveLast clears the kept
    // copy before the step.
    m_onFirstRow = step() == SQLITE_ROW;
}

void Recordset::moveNext()
{
    if (!m_statement || m_eof)
        return;
    m_onFirstRow = false;
    // After moveLast the statement has already run to its end, so moving on from the kept copy
    // only ends the cursor.
    if (m_onLastRow) {
        // The statement already ran past the kept last row.
        m_onLastRow = false;
        m_lastRow.clear();
        m_eof = true;
        return;
    }
    step();
}

void Recordset::moveLast()
{
    if (!m_statement || !m_hasRows || m_onLastRow)
        return;
    m_onFirstRow = false;
    // From the end of the result the statement is reset and stepped once so there is a current row
    // to start copying.
    if (m_eof) {
        sqlite3_reset(m_statement);
        if (step() != SQLITE_ROW)
            return;
    }
    std::vector<FieldValue> row(m_columnTypes.size());
    // Copies every row in turn until stepping stops, so the last copied row is kept; this runs the
    // whole remaining result once.
    do {
        for (int i = 0; i < columnCount(); ++i)
            row[static_cast<size_t>(i)] = readField(i + 1);
    } while (step() == SQLITE_ROW);
    m_lastRow = std::move(row);
    m_onLastRow = true;
    // m_eof goes back to false so reads are served from m_lastRow.
    m_eof = false;
}

int Recordset::columnCount() const
{
    return static_cast<int>(m_columnTypes.size());
}

FieldValue Recordset::readField(int position) const
{
    FieldValue field;
    // Positions are 1-based; any position outside 1 to columnCount gives a Null field.
    if (position < 1 || position > columnCount())
        return field;
    if (m_onLastRow)
        return m_lastRow[static_cast<size_t>(position - 1)];
    if (!m_statement || m_eof)
        return field;
    const int index = position - 1;
    field.type = typeOfValue(m_statement, index, m_columnTypes[static_cast<size_t>(index)]);
    switch (field.type) {
    case FieldValue::Type::Null:
        break;
    case FieldValue::Type::Text:
        field.text = columnText(m_statement, index);
        break;
    case FieldValue::Type::Integer:
        field.integer = sqlite3_column_int64(m_statement, index);
        break;
    case FieldValue::Type::Single:
    case FieldValue::Type::Double:
        field.number = sqlite3_column_double(m_statement, index);
        break;
    }
    return field;
}

QString Recordset::readText(int position) const
{
    // Gives the same text as readField(position).toText() without building a FieldValue.
    if (position < 1 || position > columnCount())
        return {};
    if (m_onLastRow)
        return m_lastRow[static_cast<size_t>(position - 1)].toText();
    if (!m_statement || m_eof)
        return {};
    const int index = position - 1;
    switch (typeOfValue(m_statement, index, m_columnTypes[static_cast<size_t>(index)])) {
    case FieldValue::Type::Null:
        return {};
    case FieldValue::Type::Text:
        return columnText(m_statement, index);
    case FieldValue::Type::Integer:
        return numbers::formatInteger(sqlite3_column_int64(m_statement, index));
    case FieldValue::Type::Single:
        return numbers::formatSingle(sqlite3_column_double(m_statement, index));
    case FieldValue::Type::Double:
        return numbers::formatDouble(sqlite3_column_double(m_statement, index));
    }
    return {};
}

void Recordset::appendText(int position, QString &out) const
{
    // Out-of-range positions, the kept last row and an ended cursor go through readText; the live
    // path formats numbers into a stack buffer as ASCII and appends them as Latin-1, with no
    // temporary QString.
    if (position < 1 || position > columnCount() || m_onLastRow || !m_statement || m_eof) {
        out.append(readText(position));
        return;
    }
    const int index = position - 1;
    numbers::NumberText buffer;
    std::string_view number;
    switch (typeOfValue(m_statement, index, m_columnTypes[static_cast<size_t>(index)])) {
    case FieldValue::Type::Null:
        return;
    case FieldValue::Type::Text:
        out.append(columnText(m_statement, index));
        return;
    case FieldValue::Type::Integer:
        number = numbers::formatIntegerAscii(sqlite3_column_int64(m_statement, index), buffer);
        break;
    case FieldValue::Type::Single:
        number = numbers::formatSingleAscii(sqlite3_column_double(m_statement, index), buffer);
        break;
    case FieldValue::Type::Double:
        number = numbers::formatDoubleAscii(sqlite3_column_double(m_statement, index), buffer);
        break;
    }
    out.append(QLatin1StringView(number.data(), static_cast<qsizetype>(number.size())));
}

void Recordset::appendText(int position, std::string &out) const
{
    if (position < 1 || position > columnCount() || m_onLastRow || !m_statement || m_eof) {
        const QByteArray text = readText(position).toUtf8();
        out.append(text.constData(), static_cast<size_t>(text.size()));
        return;
    }
    const int index = position - 1;
    numbers::NumberText buffer;
    switch (typeOfValue(m_statement, index, m_columnTypes[static_cast<size_t>(index)])) {
    case FieldValue::Type::Null:
        return;
    case FieldValue::Type::Text: {
        const auto *text = sqlite3_column_text(m_statement, index);
        const auto size = static_cast<size_t>(sqlite3_column_bytes(m_statement, index));
        if (size == 0)
            return;
        // Valid UTF-8 is copied as it is; otherwise it goes through QString, which replaces bad
        // sequences, so the output always matches readText(position).toUtf8().
        if (fromUtf8KeepsBytes(text, size)) {
            out.append(reinterpret_cast<const char *>(text), size);
        } else {
            const QByteArray repaired = columnText(m_statement, index).toUtf8();
            out.append(repaired.constData(), static_cast<size_t>(repaired.size()));
        }
        return;
    }
    case FieldValue::Type::Integer:
        out.append(numbers::formatIntegerAscii(sqlite3_column_int64(m_statement, index), buffer));
        return;
    case FieldValue::Type::Single:
        out.append(numbers::formatSingleAscii(sqlite3_column_double(m_statement, index), buffer));
        return;
    case FieldValue::Type::Double:
        out.append(numbers::formatDoubleAscii(sqlite3_column_double(m_statement, index), buffer));
        return;
    }
}

// ---------------------------------------------------------------------------------------------

namespace {

// Opens and keys one connection and reads the schema; the engine's extended result code of the
// read. The read waits out another connection's lock like any statement.
int openAndCheck(const QByteArray &file, QByteArrayView key, int openFlags, bool olderSettings, int busyTimeoutMs,
                 sqlite3 **db)
{
    // Even on failure *db may hold a handle; the caller closes it and reads the engine's message
    // from it first.
    int rc = sqlite3_open_v2(file.constData(), db, openFlags, nullptr);
    if (rc != SQLITE_OK)
        return rc;
    sqlite3_busy_timeout(*db, busyTimeoutMs);
    if (!key.isEmpty()) {
        // sqlite3_key only sets the key; nothing is checked until the first page is read.
        rc = sqlite3_key(*db, key.data(), static_cast<int>(key.size()));
        if (rc != SQLITE_OK)
            return rc;
        // The engine would write its own lines about a wrong key to standard error; our log
        // says what failed, in the engine's words, once. Set after the key, which resets it.
        sqlite3_exec(*db, "PRAGMA cipher_log_level = NONE", nullptr, nullptr, nullptr);
        if (olderSettings) {
            // Compatibility 3 selects the cipher settings an older book was written with.
            rc = sqlite3_exec(*db, "PRAGMA cipher_compatibility = 3", nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK)
                return rc;
        }
    }
    // The key is only checked when the first page is read: a wrong key, a damaged file and a
    // foreign file all fail here.
    sqlite3_exec(*db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    return sqlite3_extended_errcode(*db);
}

// The first bytes of a book, where the engine keeps the salt of its key; empty when unreadable.
QByteArray saltOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // At most saltBytes bytes come back; the caller checks the length.
    return file.read(bookkey::saltBytes);
}

// A file that no key opens: a book whose password is another, or no book at all. An encrypted
// book looks like noise in whole pages; a plain one and an Access file say what they are.
OpenFailure unreadableFileFailure(const QString &path, bool keyGiven)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return OpenFailure::Other;
    const QByteArray head = file.read(32);
    const qint64 size = file.size();
    // A plain database header means the file is not encrypted: with a key it is counted as
    // WrongKey, without one as NotABook.
    if (head.startsWith(QByteArrayView("SQLite format 3\0", 16)))
        return keyGiven ? OpenFailure::WrongKey : OpenFailure::NotABook;
    // Two header texts at offset 4 mark a database of another kind, never a book.
    if (head.mid(4, 15) == "Standard Jet DB" || head.mid(4, 15) == "Standard ACE DB")
        return OpenFailure::NotABook;
    // The smallest page an encrypted book of ours has ever had is 1024 bytes.
    constexpr qint64 smallestPage = 1024;
    // An encrypted file is whole pages of noise. For example, a 4096-byte file gives WrongKey,
    // while a 1000-byte or a 1500-byte file gives NotABook.
    return size >= smallestPage && size % 512 == 0 ? OpenFailure::WrongKey : OpenFailure::NotABook;
}

OpenFailure failureOf(int extendedCode)
{
    // The low byte of an extended code is its primary result code.
    switch (extendedCode & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return OpenFailure::Busy;
    case SQLITE_NOTADB:
        return OpenFailure::NotABook;
    default:
        return OpenFailure::Other;
    }
}

} // namespace

QString openFailureMessage(OpenFailure failure, const QString &path)
{
    switch (failure) {
    case OpenFailure::Busy:
        return QStringLiteral("考勤数据库正被其他程序使用，请稍后再试");
    case OpenFailure::WrongKey:
        return QStringLiteral("密码错误");
    case OpenFailure::NotABook:
        return QStringLiteral("不是考勤数据库");
    case OpenFailure::Missing:
        return QStringLiteral("找不到考勤数据库：") + QDir::toNativeSeparators(path);
    case OpenFailure::None:
    case OpenFailure::Other:
        break;
    }
    return QStringLiteral("打开考勤数据库失败");
}

sqlite3 *openKeyedConnection(const QString &path, QByteArrayView key, int openFlags, KeyedOpen *found,
                             int busyTimeoutMs)
{
    KeyedOpen local;
    // found may be null; results then go to a local that is discarded.
    KeyedOpen &result = found ? *found : local;
    result = KeyedOpen{};
    // Every failure path closes any handle it was given and returns null.
    const auto fail = [&result](sqlite3 *db, OpenFailure failure, const QString &message) -> sqlite3 * {
        result.failure = failure;
        result.error = message;
        if (db)
            sqlite3_close(db);
        return nullptr;
    };
    if (path.isEmpty())
        return fail(nullptr, OpenFailure::Missing, QStringLiteral("no file named"));
    const QFileInfo info(path);
    const bool creating = openFlags & SQLITE_OPEN_CREATE;
    // A dangling symlink is not rejected here; the engine then reports why it cannot open it.
    if (!creating && !info.exists() && !info.isSymLink())
        return fail(nullptr, OpenFailure::Missing, QStringLiteral("no such file"));
    // The engine takes an empty file for an empty database, and would read a device without
    // end: neither is a book, unless the file is being made.
    if (!creating && info.exists() && (!info.isFile() || info.size() == 0)) {
        result.noDatabase = true;
        return fail(nullptr, OpenFailure::NotABook,
                    QStringLiteral("not a database: the file is empty or not a regular file"));
    }
    // An absolute path never reads as a "file:" URI.
    const QByteArray file = info.absoluteFilePath().toUtf8();
    sqlite3 *db = nullptr;
    // The key is derived here, once, and the connection keyed with the result: the caller keeps
    // it for further connections of the same book.
    Secret derived;
    // Derivation is skipped for a key already in raw form and when creating a file, which has no
    // salt yet. A salt shorter than saltBytes leaves derived empty, and the engine then derives
    // the key itself from the password.
    if (!key.isEmpty() && !bookkey::isRawKey(key) && !creating) {
        if (const QByteArray salt = saltOf(info.absoluteFilePath()); salt.size() == bookkey::saltBytes)
            derived = bookkey::rawKey(key, salt);
    }
    const QByteArrayView currentKey = derived.isEmpty() ? key : derived.utf8();
    int rc = openAndCheck(file, currentKey, openFlags, false, busyTimeoutMs, &db);
    // Only a read-only open is retried; a writable connection rolls back the journal itself.
    if (rc == SQLITE_READONLY_ROLLBACK && (openFlags & SQLITE_OPEN_READONLY)) {
        // A writer died in the middle of a transaction and left its journal: a reader cannot
        // put the book back as it was, a writable connection does so as it first reads.
        qCInfo(lcDb).noquote() << "rolling back what a stopped writer left in" << QDir::toNativeSeparators(path);
        sqlite3_close(db);
        db = nullptr;
        // The read-only flag is swapped for read-write; other flags stay as they were.
        const int writableFlags = (openFlags & ~SQLITE_OPEN_READONLY) | SQLITE_OPEN_READWRITE;
        sqlite3 *writer = nullptr;
        rc = openAndCheck(file, currentKey, writableFlags, false, busyTimeoutMs, &writer);
        if (rc == SQLITE_OK) {
            sqlite3_close(writer);
            rc = openAndCheck(file, currentKey, openFlags, false, busyTimeoutMs, &db);
        } else {
            // On failure, keeping the writer's handle lets the message below come from it.
            db = writer; // its message tells why
        }
    }
    if (rc == SQLITE_OK) {
        // The key the connection was opened with: the derived raw key, or the key as given.
        result.connectionKey = derived.isEmpty() ? Secret::fromBytes(key) : std::move(derived);
        return db;
    }
    const QString message = engineMessage(db);
    sqlite3_close(db);
    db = nullptr;
    // Only "not a database" can mean older cipher settings; busy, locked and I/O failures return
    // at once.
    if ((rc & 0xff) != SQLITE_NOTADB)
        return fail(nullptr, failureOf(rc), message);
    // A book of an earlier version reads with its settings; a wrong password fails both ways.
    if (!key.isEmpty()) {
        // The older settings are tried with the password as given, since the raw key was derived
        // with the current settings.
        if (openAndCheck(file, key, openFlags, true, busyTimeoutMs, &db) == SQLITE_OK) {
            result.format = CipherFormat::Version3;
            result.connectionKey = Secret::fromBytes(key);
            return db;
        }
        sqlite3_close(db);
        db = nullptr;
    }
    return fail(nullptr, unreadableFileFailure(path, !key.isEmpty()), message);
}

QString quoteIdentifier(const QString &name)
{
    // Embedded double quotes are doubled, so a"b becomes "a""b".
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

Database::Database() = default;

Database::~Database()
{
    closeDatabase();
}

bool Database::openDatabase(const QString &path, const Secret &password, OpenMode mode)
{
    const bool readOnly = mode == OpenMode::ReadOnly;
    KeyedOpen found;
    sqlite3 *db = openKeyedConnection(path, password.utf8(), readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE,
                                      &found, m_busyTimeoutMs);
    // Set on success as well, so a successful open clears any earlier failure state.
    m_noDatabase = found.noDatabase;
    m_openFailure = found.failure;
    if (!db) {
        m_lastError = found.error;
        qCWarning(lcDb).noquote() << "cannot open" << QDir::toNativeSeparators(path) << "-" << found.error;
        return false;
    }
    sqlite3_busy_timeout(db, m_busyTimeoutMs);
    // Every committed statement reaches the disk, and a copy of the file taken while no
    // transaction is open is a whole database. A reader commits nothing.
    if (!readOnly && (sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr) != SQLITE_OK ||
                      sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr) != SQLITE_OK)) {
        fail(engineMessage(db), QStringLiteral("PRAGMA journal_mode/synchronous"));
        m_openFailure = failureOf(sqlite3_extended_errcode(db));
        sqlite3_close(db);
        return false;
    }
    // Without it a statement that guards its values fails, and stores nothing: safe either way.
    if (sqlite3_create_function_v2(db, sheet::finiteFunctionName, 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                   &finiteOrRefuse, nullptr, nullptr, nullptr) != SQLITE_OK)
        qCWarning(lcDb).noquote() << "cannot define" << sheet::finiteFunctionName << "-" << engineMessage(db);
    // The old connection closes only once the new one is ready, so a failed open leaves it as it
    // was.
    closeDatabase();
    // Incremented with each successful open.
    ++m_openSerial;
    m_db = db;
    m_path = path;
    m_format = found.format;
    m_connectionKey = std::move(found.connectionKey);
    m_lastError.clear();
    return true;
}

void Database::finalizeKeptStatements()
{
    for (const auto &kept : m_keptStatements)
        sqlite3_finalize(kept.second);
    m_keptStatements.clear();
}

void Database::closeDatabase()
{
    // Recordsets and kept statements are finalized before the connection closes; sqlite3_close_v2
    // puts off the close while any statement is still unfinalized.
    m_recordsets.clear();
    finalizeKeptStatements();
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    m_path.clear();
    m_connectionKey.clear();
}

bool Database::prepare(const QString &sql, const QVariantList &values, sqlite3_stmt **statement)
{
    *statement = nullptr;
    if (!m_db) {
        fail(QStringLiteral("no database is open"), sql, noBookOpen);
        return false;
    }
    const QByteArray text = sql.toUtf8();
    const char *end = text.constData() + text.size();
    const char *tail = nullptr;
    sqlite3_stmt *prepared = nullptr;
    if (sqlite3_prepare_v2(m_db, text.constData(), static_cast<int>(text.size()), &prepared, &tail) != SQLITE_OK) {
        fail(engineMessage(m_db), sql);
        return false;
    }
    // Text that holds only blanks or comments prepares to a null statement.
    if (!prepared) {
        fail(QStringLiteral("no statement"), sql, notTheEngines);
        return false;
    }
    // Only one statement per call; a second one is refused rather than silently dropped.
    if (!onlyBlankFollows(m_db, tail, end)) {
        sqlite3_finalize(prepared);
        fail(QStringLiteral("more than one statement"), sql, notTheEngines);
        return false;
    }
    QString bindError;
    if (!bindValues(prepared, values, bindError)) {
        sqlite3_finalize(prepared);
        fail(bindError, sql, notTheEngines);
        return false;
    }
    *statement = prepared;
    return true;
}

Recordset *Database::query(const QString &sql, const QVariantList &values)
{
    // Opening more than maxOpenRecordsets at once is refused.
    if (static_cast<int>(m_recordsets.size()) >= maxOpenRecordsets) {
        fail(QStringLiteral("too many open recordsets"), sql, notTheEngines);
        return nullptr;
    }
    if (!mayRun(sql))
        return nullptr;
    sqlite3_stmt *statement = nullptr;
    if (!prepare(sql, values, &statement))
        return nullptr;
    std::unique_ptr<Recordset> recordset(new Recordset(this, statement));
    // The first row is fetched at once, so an error appears here and isEof is valid straight away.
    const int rc = recordset->step();
    // On failure the unique_ptr destroys the recordset, which finalizes its statement.
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        return nullptr;
    recordset->m_hasRows = rc == SQLITE_ROW;
    recordset->m_onFirstRow = recordset->m_hasRows;
    recordset->m_bof = !recordset->m_hasRows;
    m_recordsets.push_back(std::move(recordset));
    // The pointer stays valid until closeRecordset or closeDatabase.
    return m_recordsets.back().get();
}

void Database::closeRecordset(Recordset *recordset)
{
    if (!recordset)
        return;
    const auto found = std::find_if(m_recordsets.begin(), m_recordsets.end(),
                                    [recordset](const auto &owned) { return owned.get() == recordset; });
    // Erasing destroys the recordset; a pointer not found here is ignored.
    if (found != m_recordsets.end())
        m_recordsets.erase(found);
}

bool Database::bookReplaced() const
{
    int moved = 0;
    // The file control reports whether the file the connection opened was since renamed, deleted
    // or replaced.
    return m_db && sqlite3_file_control(m_db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved != 0;
}

bool Database::mayRun(const QString &sql)
{
    if (!m_db) {
        fail(QStringLiteral("no database is open"), sql, noBookOpen);
        return false;
    }
    // Inside a transaction the book cannot be swapped: that takes its exclusive lock.
    if (!sqlite3_get_autocommit(m_db))
        return true;
    // The batch is still marked open but no transaction is, so its transaction has ended; the
    // statement is refused rather than run on its own in autocommit.
    if (m_batchOpen) {
        fail(QStringLiteral("the batch's transaction has ended; the statement would run on its own"), sql,
             notTheEngines);
        return false;
    }
    if (bookReplaced()) {
        fail(QStringLiteral("the book was replaced by another program (a restore or a password change) or removed; "
                            "open it again"),
             sql, bookReplacedCode);
        return false;
    }
    return true;
}

bool Database::execute(const QString &sql, const QVariantList &values)
{
    if (!mayRun(sql))
        return false;
    sqlite3_stmt *statement = nullptr;
    const auto kept = std::find_if(m_keptStatements.begin(), m_keptStatements.end(),
                                   [&sql](const auto &entry) { return entry.first == sql; });
    if (kept != m_keptStatements.end()) {
        statement = kept->second;
        // The statement leaves the cache while in use and goes back at the end, so the list runs
        // from least to most recently used.
        m_keptStatements.erase(kept);
        QString bindError = QStringLiteral("no database is open");
        if (!m_db || !bindValues(statement, values, bindError)) {
            sqlite3_finalize(statement);
            fail(bindError, sql, notTheEngines);
            return false;
        }
    } else if (!prepare(sql, values, &statement)) {
        return false;
    }
    int rc;
    // Rows a statement returns are stepped past and discarded.
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        fail(engineMessage(m_db), sql);
    // Reset at once: a statement left running would keep its transaction or locks.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    m_keptStatements.emplace_back(sql, statement);
    // Keeps at most keptStatementCount statements, finalizing the least recently used. A statement
    // that failed is kept too.
    if (m_keptStatements.size() > keptStatementCount) {
        sqlite3_finalize(m_keptStatements.front().second);
        m_keptStatements.erase(m_keptStatements.begin());
    }
    return rc == SQLITE_DONE;
}

qint64 Database::lastInsertId() const
{
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

int Database::changes() const
{
    // Rows written by the most recent INSERT, UPDATE or DELETE; closeMonth and reopenMonth rely on
    // it.
    return m_db ? sqlite3_changes(m_db) : 0;
}

qint64 Database::totalChanges() const
{
    return m_db ? sqlite3_total_changes64(m_db) : 0;
}

void Database::fail(const QString &message, const QString &sql, int reason)
{
    m_lastError = message;
    // reasonFromEngine takes the primary code of the connection's last error, or noBookOpen when
    // there is no connection.
    m_lastReason = reason == reasonFromEngine ? (m_db ? sqlite3_extended_errcode(m_db) & 0xff : noBookOpen) : reason;
    ++m_failureCount;
    qCWarning(lcDb).noquote() << message << "-" << statementForLog(sql);
}

QString Database::lastFailureReason() const
{
    // Codes not listed give an empty string.
    switch (m_lastReason) {
    case noBookOpen:
        return QStringLiteral("没有打开考勤数据库");
    case bookReplacedCode:
        return QStringLiteral("考勤数据库已被其他程序替换或移走，请重新打开");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return openFailureMessage(OpenFailure::Busy, m_path);
    case SQLITE_READONLY:
        return QStringLiteral("考勤数据库是只读的，不能修改");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QStringLiteral("考勤数据库已损坏，请用“还原备份”换回一份完好的备份");
    case SQLITE_FULL:
        return QStringLiteral("磁盘已满");
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
        return QStringLiteral("读写考勤数据库文件时出错");
    default:
        // A refused value (a constraint, too long a text) is the command's to explain.
        break;
    }
    return {};
}

const Dialect &Database::dialect() const
{
    return Dialect::sqlCipher();
}

QString Database::sheetTable(const QString &sheetName) const
{
    return quoteIdentifier(sheetName);
}

std::optional<bool> Database::hasTable(const QString &name)
{
    // The dialect's lookup takes the table name as its only bound value.
    Recordset *found = query(dialect().tableExistsQuery(), {name});
    if (!found)
        return std::nullopt;
    const bool exists = !found->isEof();
    const bool read = !found->failed();
    closeRecordset(found);
    if (!read)
        return std::nullopt;
    return exists;
}

bool Database::begin()
{
    // A transaction still open is rolled back, so BEGIN does not fail.
    if (inTransaction()) {
        qCWarning(lcDb) << "a transaction was left open; it is rolled back before the next one begins";
        rollback();
    }
    // The write lock is taken at once: a batch that cannot write fails before its first
    // statement instead of waiting out the busy timeout once per statement.
    return execute(QStringLiteral("BEGIN IMMEDIATE"));
}

void Database::watchStopFlag(const std::atomic<bool> *stop)
{
    if (!m_db)
        return;
    if (!stop) {
        // A null flag removes the handler.
        sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
        return;
    }
    // Checked every few thousand engine steps: a long statement ends within milliseconds.
    constexpr int stepsBetweenChecks = 4000;
    sqlite3_progress_handler(
        m_db, stepsBetweenChecks,
        [](void *flag) {
            // A nonzero return interrupts the running statement. The const_cast only satisfies the
            // callback's void pointer; the flag is only ever loaded.
            return static_cast<const std::atomic<bool> *>(flag)->load(std::memory_order_relaxed) ? 1 : 0;
        },
        const_cast<std::atomic<bool> *>(stop));
}

void Database::setBusyTimeout(int milliseconds)
{
    // Also kept for connections opened later.
    m_busyTimeoutMs = milliseconds;
    if (m_db)
        sqlite3_busy_timeout(m_db, milliseconds);
}

bool Database::inTransaction() const
{
    return m_db && sqlite3_get_autocommit(m_db) == 0;
}

bool Database::commit()
{
    return execute(QStringLiteral("COMMIT"));
}

bool Database::rollback()
{
    // Counts as success when no transaction is open.
    return !inTransaction() || execute(QStringLiteral("ROLLBACK"));
}

bool Database::savepoint(const QString &name)
{
    // The name is quoted as an identifier, like every savepoint name in the three calls.
    return execute(QStringLiteral("SAVEPOINT ") + quoteIdentifier(name));
}

bool Database::release(const QString &name)
{
    return execute(QStringLiteral("RELEASE SAVEPOINT ") + quoteIdentifier(name));
}

bool Database::rollbackTo(const QString &name)
{
    return execute(QStringLiteral("ROLLBACK TO SAVEPOINT ") + quoteIdentifier(name));
}

} // namespace quorvel
