/*
 * Builds and inspects the test material that the crash and fault drivers share: encrypted books
 * filled with synthetic attendance rows, a copy of a book in SQLCipher 3 settings, a filled grid,
 * an oversized ini, and file hashes and one-number queries over what a run leaves. makeBook
 * creates the book and its sheet through the program's own file code, adds a fixed id row, then
 * fills it through insertRecords in one transaction. makeOldFormatBook bypasses the program and
 * drives SQLCipher directly to copy an existing book's sheet into a new file. bookNumber reopens a
 * book as the program does and reports its integrity check together with the queried value.
 */
#include "Books.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <sqlcipher/sqlite3.h>

#include "db/BookId.h"
#include "db/Database.h"
#include "db/DatabaseFiles.h"
#include "db/SheetSchema.h"
#include "grid/GridModel.h"

namespace quorvel::reliability {

namespace {

// Writes `employees` rows for each day, each with 8 regular hours and 1 overtime hour. The date
// goes in both as text (2026年6月1日) and as separate 年/月/日 integers, which the drivers' queries
// filter on. Thirty days give 30 × 1000 = 30000 rows. An empty nameOverride gives each row
// employeeName(i); otherwise every row carries that one name.
bool insertRecords(Database &db, const QList<QDate> &days, const QString &nameOverride)
{
    if (!db.begin())
        return false;
    for (const QDate &day : days) {
        for (int i = 0; i < employees; ++i) {
            if (!db.execute(QStringLiteral("INSERT INTO \"车间\" (姓名, 日期, 正班工时, 加班工时, 件数, 旷工天数, "
                                           "迟到分钟, 请假天数, 年, 月, 日) VALUES (?, ?, 8, 1, 0, 0, 0, 0, ?, ?, ?)"),
                            {nameOverride.isEmpty() ? employeeName(i) : nameOverride,
                             QStringLiteral("%1年%2月%3日").arg(day.year()).arg(day.month()).arg(day.day()), day.year(),
                             day.month(), day.day()}))
                return false;
        }
    }
    // The result is the commit's, so a batch whose inserts all ran but whose commit fails still
    // reports false.
    return db.commit();
}

} // namespace

QString employeeName(int i)
{
    // Pads to four decimal digits: i = 7 gives 员工0007 and i = 999 gives 员工0999.
    return QStringLiteral("员工%1").arg(i, 4, 10, QLatin1Char('0'));
}

QString bookIn(const QString &dir)
{
    return QDir(dir).filePath(QStringLiteral("ygkqsj.mdb"));
}

// Two unreadable files both hash to empty and so compare equal; checkFile therefore tests for
// empty first.
QByteArray fileHash(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Reads the open file through the hash object, so a large book needs no separate buffer of its
    // own.
    hash.addData(&file);
    return hash.result();
}

// The book is always created fresh at path; key is used both to create it and to reopen it.
bool makeBook(const QString &path, const QString &key, int days, bool restoredCopy)
{
    if (!dbfiles::createDatabaseWithSheet(path, sheetName, key))
        return false;
    Database db;
    if (!db.openDatabase(path, key))
        return false;
    // The book and the copy restored over it are one book at two moments, with its id, as this
    // version writes it: opening either writes nothing.
    if (!db.execute(QStringLiteral("CREATE TABLE %1 (id TEXT NOT NULL)")
                        .arg(quoteIdentifier(QString::fromUtf16(bookid::idTable)))) ||
        !db.execute(QStringLiteral("INSERT INTO %1 (id) VALUES ('c7a5e1d04b3f4e2a9d6b8f0a1c2e3d4f')")
                        .arg(quoteIdentifier(QString::fromUtf16(bookid::idTable)))))
        return false;
    // A restored copy ignores `days` and holds 1000 rows dated 2026-05-01, all named
    // restoredMarker, so its bytes differ from any base book.
    if (restoredCopy)
        return insertRecords(db, {QDate(2026, 5, 1)}, restoredMarker);
    QList<QDate> dates;
    // days = 30 gives firstDay (2026-06-01) through 2026-06-30.
    for (int d = 0; d < days; ++d)
        dates << firstDay.addDays(d);
    return insertRecords(db, dates, {});
}

// Both the new file and the attached source are keyed with `password`, so the source must use that
// same password.
bool makeOldFormatBook(const QString &source, const QString &path)
{
    sqlite3 *db = nullptr;
    const QByteArray key = password.toUtf8();
    const QByteArray attach = QStringLiteral("ATTACH DATABASE '%1' AS source KEY '%2'")
                                  .arg(QFileInfo(source).absoluteFilePath(), password)
                                  .toUtf8();
    const QByteArray create = sheet::createStatement(sheetName).toUtf8();
    bool made = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) ==
                    SQLITE_OK &&
                sqlite3_key(db, key.constData(), static_cast<int>(key.size())) == SQLITE_OK;
    for (const char *sql : {"PRAGMA cipher_compatibility = 3", create.constData(), attach.constData(),
                            "INSERT INTO main.\"车间\" SELECT * FROM source.\"车间\"", "DETACH DATABASE source"})
        made = made && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    // The handle is closed on every outcome, and a failed close fails the copy even when every
    // statement succeeded.
    return sqlite3_close(db) == SQLITE_OK && made;
}

// Fields are strings, as the command takes them. Adding 2 to the 8 regular hours each fixture row
// already has gives 10, the totals the drivers expect: 8000 before and 10000 after, for 1000
// employees.
records::AddHoursRequest hoursRequest(const QDate &day)
{
    records::AddHoursRequest request;
    request.date = day;
    request.regular = QStringLiteral("2");
    request.overtime = QStringLiteral("0");
    request.pieces = QStringLiteral("0");
    request.absent = QStringLiteral("0");
    request.late = QStringLiteral("0");
    return request;
}

// Ten columns, each cell 格r-c. 20000 rows make 200000 cells, large enough for a save to take
// measurable time.
void fillTable(GridModel &grid, int rows)
{
    grid.setRowCount(rows);
    grid.setColumnCount(10);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < 10; ++c)
            grid.setCell(r, c, QStringLiteral("格%1-%2").arg(r).arg(c));
    }
}

QByteArray largeIni()
{
    QByteArray bytes = "; 配置\r\n[peizhi]\r\npifu=1\r\n";
    for (int i = 0; i < 20000; ++i)
        bytes += "; a line that makes the file large enough to be cut in the middle of a write\r\n";
    return bytes;
}

std::optional<double> bookNumber(const QString &path, const QString &key, const QString &sql, bool *sound)
{
    Database db;
    if (!db.openDatabase(path, key))
        return std::nullopt;
    Recordset *check = db.query(QStringLiteral("PRAGMA integrity_check"));
    // A failing check only clears *sound and never sets it back, so callers start it at true. The
    // query still runs afterwards.
    if (!check || check->readText(1) != QLatin1String("ok"))
        *sound = false;
    db.closeRecordset(check);
    Recordset *rows = db.query(sql);
    if (!rows)
        return std::nullopt;
    // Takes column 1 of the first row; text that is not a number converts to 0.
    const double number = rows->readText(1).toDouble();
    db.closeRecordset(rows);
    return number;
}

} // namespace quorvel::reliability
