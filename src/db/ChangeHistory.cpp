/*
 * Records what each record command changes in a sheet, inside the book's own history tables, so
 * that the newest changes can be taken back, and keeps the months closed to change. A
 * ChangeRecorder opens a history entry inside an already open transaction; the command calls
 * keepRows, keepRow or noteInserted before each statement that alters rows, then finish or commit
 * counts the kept rows, refuses the change if any row touches a closed month, stores after-images
 * and prunes old entries. undoChanges reads the history again inside its own transaction, checks
 * each named change against its after-images and writes the before-images back, newest change
 * first. closeMonth and reopenMonth edit the closed-month table that both commit and undo consult.
 */
#include "db/ChangeHistory.h"

#include <algorithm>
#include <utility>

#include <QStringList>

#include "common/Clock.h"
#include "common/Logging.h"
#include "db/BookId.h"
#include "db/Database.h"
#include "db/SheetSchema.h"
#include "db/Transaction.h"

namespace quorvel::history {

namespace {

// Quotes one of the program's fixed table-name constants for splicing into SQL text; only
// identifier quoting is needed because the names never come from input.
QString table(const char16_t *name)
{
    return quoteIdentifier(QString::fromUtf16(name));
}

// The record columns after ID, quoted and joined, optionally each behind a table alias.
QString recordColumns(const QString &alias = {})
{
    QStringList names;
    // Starts at 1 to skip ID, which the history tables hold separately as row_id. For example,
    // with columns ID, 姓名, 日期 and alias "s.", the result is s."姓名", s."日期".
    for (size_t i = 1; i < sheet::columns.size(); ++i)
        names.append(alias + quoteIdentifier(QString::fromUtf16(sheet::columns[i].name)));
    return names.join(QStringLiteral(", "));
}

// Used both to write changed_at and, in listChanges, to parse it back, so the two must stay the
// same; the stored times have whole-second precision.
const QString timeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

QString timeText(const QDateTime &time)
{
    return time.toString(timeFormat);
}

// Empty when the engine could not tell.
std::optional<bool> tableExists(Database &db, const char16_t *name)
{
    // hasTable gives nullopt when the lookup query fails, and that passes straight through.
    return db.hasTable(QString::fromUtf16(name));
}

// The first month among the change's rows, before it and now, that is closed for the sheet;
// {0, 0} when there is none; nullopt when the engine could not tell.
std::optional<YearMonth> closedMonthOfChange(Database &db, const QString &sheetName, qint64 change)
{
    // Most sheets have no closed month: then no change can touch one.
    Recordset *any = db.query(
        QStringLiteral("SELECT 1 FROM %1 WHERE sheet = ? COLLATE NOCASE LIMIT 1").arg(table(closedMonthsTable)),
        {sheetName});
    // A null recordset means the query failed to prepare or its first step failed.
    if (!any)
        return std::nullopt;
    // Both flags are read before closeRecordset, which destroys the recordset.
    const bool someClosed = !any->isEof();
    const bool anyRead = !any->failed();
    db.closeRecordset(any);
    if (!anyRead)
        return std::nullopt;
    if (!someClosed)
        return YearMonth{};
    // The inner union takes each before-image of a row the change did not insert (its old date)
    // and the current sheet row for every row the change touched (its new date); a deleted row has
    // no current row, and an inserted row has no before-image. Joining that with the closed months
    // of this sheet finds a closed month on either side. ?1 is the change and ?2 the sheet, each
    // used twice, so two values are bound.
    const QString sql =
        QStringLiteral("SELECT c.y, c.m FROM (SELECT \"年\" AS y, \"月\" AS m FROM %1 WHERE change_id = ?1 AND "
                       "inserted = 0 UNION ALL SELECT s.\"年\", s.\"月\" FROM %2 AS s JOIN %1 AS r ON s.\"ID\" = "
                       "r.row_id WHERE r.change_id = ?1) AS c JOIN %3 AS k ON k.sheet = ?2 COLLATE NOCASE AND "
                       "k.year = c.y AND k.month = c.m LIMIT 1")
            .arg(table(rowsTable), quoteIdentifier(sheetName), table(closedMonthsTable));
    Recordset *found = db.query(sql, {change, sheetName});
    if (!found)
        return std::nullopt;
    YearMonth closed;
    if (!found->isEof())
        closed = {static_cast<int>(found->readField(1).toNumber()), static_cast<int>(found->readField(2).toNumber())};
    // A read that stopped midway has not shown that no month is closed.
    const bool read = !found->failed();
    db.closeRecordset(found);
    if (!read)
        return std::nullopt;
    // {0, 0} means no closed month; callers test both fields against zero.
    return closed;
}

std::optional<qint64> rowCountOf(Database &db, qint64 change)
{
    Recordset *counted =
        db.query(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE change_id = ?").arg(table(rowsTable)), {change});
    // closeRecordset accepts null. COUNT(*) normally yields one row, so an empty result is treated
    // as "could not tell".
    if (!counted || counted->isEof()) {
        db.closeRecordset(counted);
        return std::nullopt;
    }
    const qint64 count = counted->readField(1).integer;
    db.closeRecordset(counted);
    return count;
}

// The oldest changes beyond the bounds go, with their rows: by their numbers, so that a clock
// set back never takes a change from below kept ones.
bool prune(Database &db)
{
    // Selects every change id that is not among the keptChanges highest ids. For example, with
    // changes 1 to 203 and keptChanges 200, ids 1, 2 and 3 go. The single ?1 takes the one bound
    // value.
    const QString old =
        QStringLiteral("SELECT id FROM %1 WHERE id NOT IN (SELECT id FROM %1 ORDER BY id DESC LIMIT ?1)")
            .arg(table(changesTable));
    const QVariantList values{keptChanges};
    // Rows and after-images go before the changes themselves, because the subquery reads the
    // changes table: deleting the changes first would make it select nothing and leave their rows
    // behind. && stops at the first failed statement.
    return db.execute(QStringLiteral("DELETE FROM %1 WHERE change_id IN (%2)").arg(table(rowsTable), old), values) &&
           db.execute(QStringLiteral("DELETE FROM %1 WHERE change_id IN (%2)").arg(table(afterTable), old), values) &&
           db.execute(QStringLiteral("DELETE FROM %1 WHERE id IN (%2)").arg(table(changesTable), old), values);
}

// The change's rows as they stand now, or that they are gone: what an undo finds unless
// something changed them since.
bool keepAfterImages(Database &db, const QString &sheetName, qint64 change)
{
    // The LEFT JOIN gives a row the change deleted an entry with present 0 and null columns.
    // INSERT OR REPLACE keeps a single entry per (change_id, row_id) key.
    return db.execute(QStringLiteral("INSERT OR REPLACE INTO %1 (change_id, row_id, present, %2) SELECT r.change_id, "
                                     "r.row_id, s.\"ID\" IS NOT NULL, %3 FROM %4 AS r LEFT JOIN %5 AS s ON s.\"ID\" = "
                                     "r.row_id WHERE r.change_id = ?")
                          .arg(table(afterTable), recordColumns(), recordColumns(QStringLiteral("s.")),
                               table(rowsTable), quoteIdentifier(sheetName)),
                      {change});
}

// The rows of the change that are no longer as it left them, "编号 12 张三 2026年5月6日", the
// first few and their number; nullopt when the engine could not tell. A change recorded by a
// version that kept no such images has nothing to compare and passes.
std::optional<std::pair<QStringList, qint64>> rowsChangedSince(Database &db, const QString &sheetName, qint64 change)
{
    // IS, unlike =, treats two nulls as equal, so an empty cell that is still empty counts as
    // unchanged.
    QStringList same;
    for (size_t i = 1; i < sheet::columns.size(); ++i) {
        const QString column = quoteIdentifier(QString::fromUtf16(sheet::columns[i].name));
        same.append(QStringLiteral("s.%1 IS a.%1").arg(column));
    }
    // A row counts as changed unless it is absent both in the after-image and now, or present in
    // both with every column equal. COALESCE shows the current name and date, or the after-image's
    // when the row is gone. A change with no rows in the after table yields no rows here.
    const QString sql =
        QStringLiteral("SELECT a.row_id, COALESCE(s.\"姓名\", a.\"姓名\"), COALESCE(s.\"日期\", a.\"日期\") FROM %1 AS "
                       "a LEFT JOIN %2 AS s ON s.\"ID\" = a.row_id WHERE a.change_id = ? AND NOT ((a.present = 0 AND "
                       "s.\"ID\" IS NULL) OR (a.present = 1 AND s.\"ID\" IS NOT NULL AND %3)) ORDER BY a.row_id")
            .arg(table(afterTable), quoteIdentifier(sheetName), same.join(QStringLiteral(" AND ")));
    Recordset *rows = db.query(sql, {change});
    if (!rows)
        return std::nullopt;
    // Only the first ten rows are described, but the loop still counts every row, so the total is
    // exact.
    constexpr int named = 10;
    QStringList records;
    qint64 count = 0;
    for (; !rows->isEof(); rows->moveNext()) {
        if (++count <= named) {
            records.append(
                QStringLiteral("编号 %1 %2 %3").arg(rows->readText(1), rows->readText(2), rows->readText(3)).trimmed());
        }
    }
    const bool whole = !rows->failed();
    db.closeRecordset(rows);
    if (!whole)
        return std::nullopt;
    return std::make_pair(records, count);
}

} // namespace

bool isOwnTable(const QString &name)
{
    // Compared without letter case, so a sheet named "_QUORVEL_x" is also treated as the program's
    // own.
    return name.startsWith(QString::fromUtf16(ownTablePrefix), Qt::CaseInsensitive);
}

QString monthText(YearMonth month)
{
    return QStringLiteral("%1年%2月").arg(month.year).arg(month.month);
}

QString closedMonthMessage(YearMonth month)
{
    return monthText(month) + QStringLiteral("已结账，不能修改");
}

// Each statement is CREATE TABLE IF NOT EXISTS, so calling this before every change does nothing
// once the tables exist. AUTOINCREMENT keeps ids from being reused after pruning or undo, so
// change numbers only grow.
bool createTables(Database &db)
{
    // The image columns have no type, so that each value is kept exactly as the sheet held it. The
    // rows live in their key's own tree (WITHOUT ROWID): a day's hours for everyone writes one
    // tree, not a table and an index.
    return db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (id INTEGER PRIMARY KEY AUTOINCREMENT, sheet "
                                     "TEXT NOT NULL, command TEXT NOT NULL, changed_at TEXT NOT NULL, row_count "
                                     "INTEGER NOT NULL)")
                          .arg(table(changesTable))) &&
           db.execute(
               QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (change_id INTEGER NOT NULL, row_id INTEGER NOT "
                              "NULL, inserted INTEGER NOT NULL, %2, PRIMARY KEY (change_id, row_id)) WITHOUT ROWID")
                   .arg(table(rowsTable), recordColumns())) &&
           db.execute(
               QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (change_id INTEGER NOT NULL, row_id INTEGER NOT "
                              "NULL, present INTEGER NOT NULL, %2, PRIMARY KEY (change_id, row_id)) WITHOUT ROWID")
                   .arg(table(afterTable), recordColumns())) &&
           db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (sheet TEXT NOT NULL, year INTEGER NOT NULL, "
                                     "month INTEGER NOT NULL, closed_at TEXT NOT NULL, PRIMARY KEY (sheet, year, "
                                     "month))")
                          .arg(table(closedMonthsTable)));
}

ChangeRecorder::ChangeRecorder(Database &db, Transaction &transaction, const QString &sheet, const QString &command)
    : m_db(db), m_transaction(transaction), m_sheet(sheet)
{
    // On any failure m_id stays 0: started() is false and keepRows, keepRow, noteInserted and
    // finish all fail or return the default Failed result.
    if (!transaction.isOpen() || !sheet::isValidName(sheet))
        return;
    // A book gets its id with its first change.
    if (createTables(db) && bookid::ensure(db) &&
        db.execute(QStringLiteral("INSERT INTO %1 (sheet, command, changed_at, row_count) VALUES (?, ?, ?, 0)")
                       .arg(table(changesTable)),
                   {sheet, command, timeText(clock::now())}))
        m_id = db.lastInsertId();
}

bool ChangeRecorder::keepRows(const QString &where, const QVariantList &values)
{
    // The caller's clause is appended after FROM unchanged, and its values follow m_id, so the
    // first ? is always the change id. For example, keepRow(12) runs "... FROM "sheet" WHERE "ID"
    // = ?" with {m_id, 12}. INSERT OR IGNORE keeps the first image of a row, the one taken before
    // the change's first statement touched it.
    return started() &&
           m_db.execute(QStringLiteral("INSERT OR IGNORE INTO %1 (change_id, row_id, inserted, %2) SELECT ?, \"ID\", "
                                       "0, %2 FROM %3")
                                .arg(table(rowsTable), recordColumns(), quoteIdentifier(m_sheet)) +
                            where,
                        QVariantList{m_id} + values);
}

bool ChangeRecorder::keepRow(qint64 id)
{
    return keepRows(QStringLiteral(" WHERE \"ID\" = ?"), {id});
}

bool ChangeRecorder::noteInserted(qint64 id)
{
    // The image columns stay null. If this change already has an entry for the id, that entry
    // stays as it was.
    return started() &&
           m_db.execute(QStringLiteral("INSERT OR IGNORE INTO %1 (change_id, row_id, inserted) VALUES (?, ?, 1)")
                            .arg(table(rowsTable)),
                        {m_id, id});
}

// Columns come back as: 1 row_id, 2 inserted, 3 whether an after-image exists, 4 present, then the
// before-image columns, then the after-image columns.
std::optional<QStringList> changeDetails(Database &db, qint64 change)
{
    // Each record's image before the change (none when it inserted the record) and after it
    // (none when it deleted it, or when nothing was kept of it).
    const QString sql =
        QStringLiteral("SELECT r.row_id, r.inserted, a.row_id IS NOT NULL, COALESCE(a.present, 0), %1, %2 FROM %3 AS r "
                       "LEFT JOIN %4 AS a ON a.change_id = r.change_id AND a.row_id = r.row_id WHERE r.change_id = ? "
                       "ORDER BY r.row_id")
            .arg(recordColumns(QStringLiteral("r.")), recordColumns(QStringLiteral("a.")), table(rowsTable),
                 table(afterTable));
    Recordset *rows = db.query(sql, {change});
    if (!rows)
        return std::nullopt;
    // The number of record columns without ID; the before-image starts at field 5, the after-image
    // at field 5 + columnCount.
    const int columnCount = static_cast<int>(sheet::columns.size()) - 1;
    const auto valueText = [](const FieldValue &value) {
        // Null is shown as 空, and the filter in whole treats the text 空 as "no value".
        return value.type == FieldValue::Type::Null ? QStringLiteral("空") : value.toText();
    };
    QStringList lines;
    for (; !rows->isEof(); rows->moveNext()) {
        const QString number = QStringLiteral("编号 ") + rows->readText(1);
        const bool inserted = rows->readField(2).integer != 0;
        const bool afterKept = rows->readField(3).integer != 0;
        const bool present = rows->readField(4).integer != 0;
        QStringList before;
        QStringList after;
        for (int i = 0; i < columnCount; ++i) {
            before.append(valueText(rows->readField(5 + i)));
            after.append(valueText(rows->readField(5 + columnCount + i)));
        }
        // 姓名, 日期, then the numbers that have a value.
        const auto whole = [columnCount](const QStringList &values) {
            // The first two values are taken as name and date; the year, month and day columns are
            // left out because the date already shows them.
            QStringList parts{values[0], values[1]};
            for (int i = 2; i < columnCount; ++i) {
                // i + 1 because values has no ID entry while sheet::columns begins with it.
                const QString name = QString::fromUtf16(sheet::columns[i + 1].name);
                if (values[i] != QStringLiteral("空") && name != QStringLiteral("年") && name != QStringLiteral("月") &&
                    name != QStringLiteral("日"))
                    parts.append(name + QLatin1Char(' ') + values[i]);
            }
            return parts.join(QLatin1Char(' '));
        };
        // Four cases: an inserted row shows its after-image when one was kept; a row without an
        // after-image shows only its before-image; a row absent afterwards is a deletion;
        // otherwise only the differing columns are listed.
        if (inserted) {
            lines.append(number + QStringLiteral(" 新增：") + (afterKept && present ? whole(after) : QString()));
        } else if (!afterKept) {
            lines.append(number + QLatin1Char(' ') + whole(before));
        } else if (!present) {
            lines.append(number + QStringLiteral(" 删除：") + whole(before));
        } else {
            QStringList changes;
            for (int i = 0; i < columnCount; ++i) {
                if (before[i] != after[i])
                    changes.append(QStringLiteral("%1 %2 → %3")
                                       .arg(QString::fromUtf16(sheet::columns[i + 1].name), before[i], after[i]));
            }
            // A row the change left exactly as it was gets no line.
            if (!changes.isEmpty())
                lines.append(number + QLatin1Char(' ') + before[0] + QLatin1Char(' ') + before[1] +
                             QStringLiteral("：") + changes.join(QStringLiteral("，")));
        }
    }
    const bool read = !rows->failed();
    db.closeRecordset(rows);
    if (!read)
        return std::nullopt;
    return lines;
}

Result ChangeRecorder::commit()
{
    // Commits only on Done or NothingChanged; any other outcome returns with the transaction left
    // open and uncommitted.
    Result result = finish();
    if (result.outcome == Outcome::Done || result.outcome == Outcome::NothingChanged) {
        if (!m_transaction.commit())
            result.outcome = Outcome::Failed;
    }
    return result;
}

Result ChangeRecorder::finish()
{
    Result result;
    // The default Result is Failed with zero rows.
    if (!started() || !m_transaction.isOpen())
        return result;
    const auto rows = rowCountOf(m_db, m_id);
    if (!rows)
        return result;
    result.rows = *rows;
    // A change that kept no rows has its history entry deleted again, and the command still counts
    // as successful.
    if (*rows == 0) {
        // Nothing changed: no entry in the history for it.
        if (!m_db.execute(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(table(changesTable)), {m_id}))
            return result;
        result.outcome = Outcome::NothingChanged;
        return result;
    }
    // Checked after the command's own statements have run, so the current rows already carry any
    // new dates.
    const auto closed = closedMonthOfChange(m_db, m_sheet, m_id);
    if (!closed)
        return result;
    // The returned Result is not committed here.
    if (closed->year != 0 || closed->month != 0) {
        result.outcome = Outcome::ClosedMonth;
        result.closed = *closed;
        return result; // rolled back when the transaction ends
    }
    // The row count is written only now, while the change's entry was inserted with 0; then the
    // after-images are stored and old changes pruned, all inside the command's transaction.
    if (!m_db.execute(QStringLiteral("UPDATE %1 SET row_count = ? WHERE id = ?").arg(table(changesTable)),
                      {*rows, m_id}) ||
        !keepAfterImages(m_db, m_sheet, m_id) || !prune(m_db))
        return result;
    result.outcome = Outcome::Done;
    return result;
}

std::optional<std::vector<Change>> listChanges(Database &db)
{
    // A book without a history table yields an empty list rather than an error.
    const auto exists = tableExists(db, changesTable);
    if (!exists)
        return std::nullopt;
    std::vector<Change> changes;
    if (!*exists)
        return changes;
    Recordset *rows =
        db.query(QStringLiteral("SELECT id, sheet, command, changed_at, row_count FROM %1 ORDER BY id DESC")
                     .arg(table(changesTable)));
    if (!rows)
        return std::nullopt;
    for (; !rows->isEof(); rows->moveNext()) {
        // The fields are read in the SELECT's order: id, sheet, command, time, row count.
        changes.push_back({rows->readField(1).integer, rows->readField(2).text, rows->readField(3).text,
                           QDateTime::fromString(rows->readField(4).text, timeFormat), rows->readField(5).integer});
    }
    const bool whole = !rows->failed();
    db.closeRecordset(rows);
    if (!whole)
        return std::nullopt;
    return changes;
}

Result undoChanges(Database &db, const std::vector<Change> &named, const std::function<bool()> &alongside)
{
    Result result;
    // An empty list is refused with the default Failed result.
    if (named.empty())
        return result;
    // The history is read again once no other program can write: what the question named must
    // still be the newest changes, each of them as it was listed.
    Transaction transaction(db);
    if (!transaction.isOpen())
        return result;
    const auto changes = listChanges(db);
    if (!changes)
        return result;
    const auto sameChange = [](const Change &a, const Change &b) {
        return a.id == b.id && a.sheet == b.sheet && a.command == b.command && a.at == b.at && a.rows == b.rows;
    };
    // Both lists are newest first, so named must equal the first entries of the list read now. For
    // example, if the user was shown 205 and 204 and another program has since recorded 206, the
    // comparison starts at 206 and the undo is refused with NewerChange.
    if (changes->size() < named.size() || !std::equal(named.begin(), named.end(), changes->begin(), sameChange)) {
        result.outcome = Outcome::NewerChange;
        return result;
    }

    const QString rows = table(rowsTable);
    // Newest first: each change is checked against the rows left after the newer ones have been
    // taken back.
    for (const Change &change : named) {
        // The sheet name read from the history is checked before it is quoted into SQL.
        if (!sheet::isValidName(change.sheet))
            return result;
        const auto closed = closedMonthOfChange(db, change.sheet, change.id);
        if (!closed)
            return result;
        if (closed->year != 0 || closed->month != 0) {
            result.outcome = Outcome::ClosedMonth;
            result.closed = *closed;
            return result;
        }
        // The newer changes are taken back already: the rows must be as this one left them.
        const auto changed = rowsChangedSince(db, change.sheet, change.id);
        if (!changed)
            return result;
        if (changed->second > 0) {
            result.outcome = Outcome::RecordsChanged;
            result.changedRecords = changed->first;
            result.changedRecordCount = changed->second;
            return result;
        }
        const QString sheet = quoteIdentifier(change.sheet);
        // Inserted rows go first; then every kept image replaces what stands under its number,
        // or comes back when it was deleted.
        const bool undone =
            transaction.execute(
                QStringLiteral("DELETE FROM %1 WHERE \"ID\" IN (SELECT row_id FROM %2 WHERE change_id = ? AND "
                               "inserted = 1)")
                    .arg(sheet, rows),
                {change.id}) &&
            transaction.execute(QStringLiteral("INSERT OR REPLACE INTO %1 (\"ID\", %2) SELECT row_id, %2 FROM %3 "
                                               "WHERE change_id = ? AND inserted = 0 ORDER BY row_id")
                                    .arg(sheet, recordColumns(), rows),
                                {change.id}) &&
            transaction.execute(QStringLiteral("DELETE FROM %1 WHERE change_id = ?").arg(rows), {change.id}) &&
            transaction.execute(QStringLiteral("DELETE FROM %1 WHERE change_id = ?").arg(table(afterTable)),
                                {change.id}) &&
            transaction.execute(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(table(changesTable)), {change.id});
        if (!undone)
            return result;
        // The result counts all records that the taken-back changes touched.
        result.rows += change.rows;
    }
    // alongside runs only after every change has been put back; if it returns false, the function
    // returns before the commit.
    if (alongside && !transaction.step(alongside))
        return result;
    result.outcome = transaction.commit() ? Outcome::Done : Outcome::Failed;
    return result;
}

bool forgetSheet(Database &db, const QString &sheet)
{
    // The tables are made first, so this also works on a book that has no history yet. Rows and
    // after-images go before the changes whose ids their subqueries read, and sheet names match
    // without letter case.
    return createTables(db) &&
           db.execute(QStringLiteral("DELETE FROM %1 WHERE change_id IN (SELECT id FROM %2 WHERE sheet = ? COLLATE "
                                     "NOCASE)")
                          .arg(table(rowsTable), table(changesTable)),
                      {sheet}) &&
           db.execute(QStringLiteral("DELETE FROM %1 WHERE change_id IN (SELECT id FROM %2 WHERE sheet = ? COLLATE "
                                     "NOCASE)")
                          .arg(table(afterTable), table(changesTable)),
                      {sheet}) &&
           db.execute(QStringLiteral("DELETE FROM %1 WHERE sheet = ? COLLATE NOCASE").arg(table(changesTable)),
                      {sheet}) &&
           db.execute(QStringLiteral("DELETE FROM %1 WHERE sheet = ? COLLATE NOCASE").arg(table(closedMonthsTable)),
                      {sheet});
}

bool dropSheet(Database &db, const QString &sheet)
{
    // The name is checked before it is quoted into DROP TABLE; the sheet and its history go, or
    // neither does.
    if (!sheet::isValidName(sheet))
        return false;
    Transaction transaction(db);
    return transaction.step([&] {
        return db.execute(QStringLiteral("DROP TABLE ") + quoteIdentifier(sheet)) && forgetSheet(db, sheet);
    }) && transaction.commit();
}

namespace {

std::optional<std::vector<YearMonth>> closedMonthsWhere(Database &db, const QString &sql, const QVariantList &values)
{
    // A book without the closed-month table simply has no closed months.
    const auto exists = tableExists(db, closedMonthsTable);
    if (!exists)
        return std::nullopt;
    std::vector<YearMonth> months;
    if (!*exists)
        return months;
    Recordset *rows = db.query(sql, values);
    if (!rows)
        return std::nullopt;
    for (; !rows->isEof(); rows->moveNext())
        months.push_back({static_cast<int>(rows->readField(1).integer), static_cast<int>(rows->readField(2).integer)});
    const bool whole = !rows->failed();
    db.closeRecordset(rows);
    if (!whole)
        return std::nullopt;
    return months;
}

} // namespace

std::optional<std::vector<YearMonth>> closedMonths(Database &db, const QString &sheet)
{
    return closedMonthsWhere(db,
                             QStringLiteral("SELECT year, month FROM %1 WHERE sheet = ? COLLATE NOCASE ORDER BY "
                                            "year, month")
                                 .arg(table(closedMonthsTable)),
                             {sheet});
}

std::optional<std::vector<YearMonth>> closedMonthsOfBook(Database &db)
{
    // DISTINCT lists a month once even when several sheets closed it.
    return closedMonthsWhere(
        db, QStringLiteral("SELECT DISTINCT year, month FROM %1 ORDER BY year, month").arg(table(closedMonthsTable)),
        {});
}

MonthChange closeMonth(Database &db, const QString &sheet, YearMonth month)
{
    // Only the month is range-checked (1 to 12); any year is accepted.
    if (!sheet::isValidName(sheet) || month.month < 1 || month.month > 12)
        return MonthChange::Failed;
    Transaction transaction(db);
    int added = 0;
    const bool written = transaction.step([&] {
        if (!createTables(db) ||
            !db.execute(QStringLiteral("INSERT OR IGNORE INTO %1 (sheet, year, month, closed_at) VALUES (?, ?, ?, ?)")
                            .arg(table(closedMonthsTable)),
                        {sheet, month.year, month.month, timeText(clock::now())}))
            return false;
        // changes() counts what the INSERT OR IGNORE just wrote: 0 when the month was already
        // closed, which gives Unchanged.
        added = db.changes();
        return true;
    });
    if (!written || !transaction.commit())
        return MonthChange::Failed;
    return added > 0 ? MonthChange::Done : MonthChange::Unchanged;
}

MonthChange reopenMonth(Database &db, const QString &sheet, YearMonth month)
{
    Transaction transaction(db);
    int removed = 0;
    const bool written = transaction.step([&] {
        // createTables runs first so the DELETE never fails on a book that has no closed-month
        // table yet; it then removes nothing and the result is Unchanged.
        if (!createTables(db) ||
            !db.execute(QStringLiteral("DELETE FROM %1 WHERE sheet = ? COLLATE NOCASE AND year = ? AND month = ?")
                            .arg(table(closedMonthsTable)),
                        {sheet, month.year, month.month}))
            return false;
        removed = db.changes();
        return true;
    });
    if (!written || !transaction.commit())
        return MonthChange::Failed;
    return removed > 0 ? MonthChange::Done : MonthChange::Unchanged;
}

} // namespace quorvel::history
