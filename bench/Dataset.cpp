/*
 * Builds a deterministic benchmark database: it creates the file and its sheet through the
 * database layer, opens it with its key, then inserts one record per employee per day of the
 * chosen year through one prepared statement inside a single transaction. employeeName turns each
 * index into a name drawn from the two character tables. The random generator is seeded only from
 * the employee count and the year, so the same shape always yields the same rows. Every failure
 * goes through fail, which builds the caller's message.
 */
#include "Dataset.h"

#include <iterator>
#include <random>
#include <string>

#include <QDate>

#include <sqlcipher/sqlite3.h>

#include "common/DateText.h"
#include "db/Database.h"
#include "db/DatabaseFiles.h"

namespace quorvel::bench {

namespace {

constexpr char16_t surnames[] =
    u"王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程苏魏吕丁任沈姚卢姜崔钟谭"
    u"陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛闫段雷侯龙史陶黎贺顾毛郝龚邵万钱严覃武戴莫孔向汤";
constexpr char16_t givenCharacters[] = u"伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华玉萍红建文辉力兰凤云宁";

// Always returns false, so callers can write `return fail(...)`. The error pointer may be null,
// and the connection is null before one exists, in which case only the message is kept.
bool fail(QString *error, sqlite3 *db, const QString &what)
{
    if (error)
        *error = what + QStringLiteral(": ") + (db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString());
    return false;
}

} // namespace

QString employeeName(int index)
{
    // std::size counts the literal's terminating null, hence the minus one.
    constexpr int surnameCount = std::size(surnames) - 1;
    constexpr int givenCount = std::size(givenCharacters) - 1;
    // The index is read as a mixed-radix number. With S surnames and G given characters, index
    // S*G+3 picks surname 3, then (S*G+3)/S = G gives given character 0, and G/G = 1 > 0 adds
    // given character 0 again.
    QString name(QChar(surnames[index % surnameCount]));
    index /= surnameCount;
    name += QChar(givenCharacters[index % givenCount]);
    index /= givenCount;
    // From the surnames times the given characters on, a second given character keeps names apart.
    if (index > 0)
        name += QChar(givenCharacters[(index - 1) % givenCount]);
    return name;
}

bool makeDataset(const QString &path, const DatasetShape &shape, QString *error)
{
    if (!dbfiles::createDatabaseWithSheet(path, shape.sheet, shape.password))
        return fail(error, nullptr, QStringLiteral("cannot make the database"));
    KeyedOpen found;
    // The password goes in as UTF-8 bytes. On failure, found.error carries the reason and there is
    // no connection to report on.
    sqlite3 *db = openKeyedConnection(path, shape.password.toUtf8(), SQLITE_OPEN_READWRITE, &found);
    if (!db)
        return fail(error, nullptr, found.error);

    // The order of this column list fixes the parameter numbers bound below: 1 is the name, 2 is
    // the date text, 3 to 8 are the figures, and 9 to 11 are year, month and day.
    const QByteArray sql =
        (QStringLiteral("INSERT INTO ") + quoteIdentifier(shape.sheet) +
         QStringLiteral(" (姓名, 日期, 正班工时, 加班工时, 件数, 旷工天数, 迟到分钟, 请假天数, 年, 月, 日)"
                        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"))
            .toUtf8();
    sqlite3_stmt *insert = nullptr;
    // The rows are committed together once at the end rather than once per row. If BEGIN or
    // prepare fails, the connection is closed before anything is inserted.
    if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, sql.constData(), -1, &insert, nullptr) != SQLITE_OK) {
        fail(error, db, QStringLiteral("cannot prepare the records"));
        sqlite3_close(db);
        return false;
    }

    // Names are encoded once, and the vector outlives every step, because SQLITE_STATIC binding
    // requires the bytes to stay valid until the statement has run.
    std::vector<QByteArray> names;
    names.reserve(static_cast<size_t>(shape.employees));
    for (int e = 0; e < shape.employees; ++e)
        names.push_back(employeeName(e).toUtf8());

    // For example, 100 employees and year 2025 give the seed 100*7919+2025 = 793925. The
    // arithmetic is unsigned, so large shapes wrap rather than overflow.
    std::mt19937 random(static_cast<unsigned>(shape.employees) * 7919u + static_cast<unsigned>(shape.year));
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<int> overtimeHalves(0, 8);
    std::uniform_int_distribution<int> pieces(0, 240);
    std::uniform_int_distribution<int> lateMinutes(3, 45);

    bool ok = true;
    const QDate first(shape.year, 1, 1);
    // The loop stops when the year changes, so a leap year gets 366 days. `ok` ends the outer loop
    // after a failed insert, since the break only leaves the inner one.
    for (QDate day = first; ok && day.year() == shape.year; day = day.addDays(1)) {
        const QByteArray date = dateText(day.year(), day.month(), day.day()).toUtf8();
        const bool sunday = day.dayOfWeek() == Qt::Sunday;
        for (const QByteArray &name : names) {
            // One roll decides the state: 0–1 absent, 2–4 on leave, 93–99 late, otherwise a normal
            // day. Later draws depend on that state, but the sequence stays the same for a given
            // seed.
            const int roll = percent(random);
            const bool absent = roll < 2;
            const bool onLeave = !absent && roll < 5;
            const bool late = !absent && !onLeave && roll >= 93;
            // Sundays carry no regular hours, yet overtime of 0 to 4 hours in half-hour steps is
            // still drawn.
            double regular = sunday ? 0.0 : 8.0;
            double overtime = overtimeHalves(random) * 0.5;
            if (absent || onLeave) {
                regular = 0.0;
                overtime = 0.0;
            }
            // Every parameter is bound again for each row, parameter 8 as a value or null, so
            // nothing is carried over from the previous row after the reset.
            sqlite3_reset(insert);
            sqlite3_bind_text(insert, 1, name.constData(), static_cast<int>(name.size()), SQLITE_STATIC);
            sqlite3_bind_text(insert, 2, date.constData(), static_cast<int>(date.size()), SQLITE_STATIC);
            sqlite3_bind_double(insert, 3, regular);
            sqlite3_bind_double(insert, 4, overtime);
            sqlite3_bind_double(insert, 5, absent || onLeave ? 0.0 : pieces(random));
            sqlite3_bind_double(insert, 6, absent ? 1.0 : 0.0);
            sqlite3_bind_double(insert, 7, late ? lateMinutes(random) : 0.0);
            // Leave is mostly left empty, as the hours command leaves it.
            if (onLeave)
                sqlite3_bind_double(insert, 8, roll % 2 ? 1.0 : 0.5);
            else
                sqlite3_bind_null(insert, 8);
            sqlite3_bind_int(insert, 9, day.year());
            sqlite3_bind_int(insert, 10, day.month());
            sqlite3_bind_int(insert, 11, day.day());
            if (sqlite3_step(insert) != SQLITE_DONE) {
                ok = fail(error, db, QStringLiteral("cannot insert a record"));
                break;
            }
        }
    }
    // The statement is finalized before COMMIT and close. After a failed insert, COMMIT is skipped
    // and the transaction is left uncommitted.
    sqlite3_finalize(insert);
    if (ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        ok = fail(error, db, QStringLiteral("cannot commit the records"));
    sqlite3_close(db);
    return ok;
}

} // namespace quorvel::bench
