/*
 * Tells the window, between commands, whether other connections changed the sheet on screen or
 * replaced the book. reset stores a snapshot of the engine's data_version counter plus the change
 * history's newest id and row count, both for the whole book and for the sheet. check compares
 * against that snapshot. It reads data_version first and only runs look again once the counter has
 * moved. The open serial and sheet name that reset keeps let check start over silently after a
 * reopen or a sheet switch, and m_replacedTold makes Replaced reported once.
 */
#include "sheets/BookWatch.h"

#include "db/ChangeHistory.h"
#include "db/Database.h"

namespace quorvel {

namespace {

// The first row's two numbers; -1 when they cannot be read (a book without history has none).
std::pair<qint64, qint64> twoNumbers(Database &db, const QString &sql, const QVariantList &values = {})
{
    Recordset *row = db.query(sql, values);
    // -1 stays when the query fails or returns no row; with one column, as data_version has, the
    // second number is 0.
    std::pair<qint64, qint64> numbers{-1, -1};
    if (row && !row->isEof())
        numbers = {row->readField(1).integer, row->columnCount() > 1 ? row->readField(2).integer : 0};
    // Called on every path, including a null row.
    db.closeRecordset(row);
    return numbers;
}

} // namespace

BookWatch::Seen BookWatch::look(Database &db, const QString &sheet)
{
    Seen seen;
    seen.dataVersion = twoNumbers(db, QStringLiteral("PRAGMA data_version")).first;
    // A book without a history yet: nothing to read, and no failing statement in the log.
    if (!db.hasTable(QString::fromUtf16(history::changesTable)).value_or(false)) {
        // Zeros, not -1, so a history table created later, with rows in it, compares as moved.
        seen.allChanges = seen.allCount = seen.sheetChanges = seen.sheetCount = 0;
        return seen;
    }
    const QString changes = quoteIdentifier(QString::fromUtf16(history::changesTable));
    // COALESCE makes an empty history read as 0 and 0; the count catches deletions that leave the
    // newest id unchanged.
    const auto all = twoNumbers(db, QStringLiteral("SELECT COALESCE(MAX(id), 0), COUNT(*) FROM %1").arg(changes));
    seen.allChanges = all.first;
    seen.allCount = all.second;
    // NOCASE matches the case-insensitive sheet comparison in check.
    const auto own = twoNumbers(
        db, QStringLiteral("SELECT COALESCE(MAX(id), 0), COUNT(*) FROM %1 WHERE sheet = ? COLLATE NOCASE").arg(changes),
        {sheet});
    seen.sheetChanges = own.first;
    seen.sheetCount = own.second;
    return seen;
}

void BookWatch::reset(Database &db, const QString &sheet)
{
    // The serial identifies this connection, so check notices a close and reopen.
    m_openSerial = db.openSerial();
    m_sheet = sheet;
    m_replacedTold = false;
    // A closed book leaves every number at -1.
    m_seen = db.isOpen() ? look(db, sheet) : Seen{};
}

BookWatch::Change BookWatch::check(Database &db, const QString &sheet)
{
    if (!db.isOpen())
        return Change::None;
    // After a reopen or a sheet switch, the first check only takes a new snapshot and reports
    // nothing.
    if (db.openSerial() != m_openSerial || sheet.compare(m_sheet, Qt::CaseInsensitive) != 0) {
        reset(db, sheet);
        return Change::None;
    }
    // Checked before data_version and told once; only reset clears m_replacedTold.
    if (db.bookReplaced()) {
        if (m_replacedTold)
            return Change::None;
        m_replacedTold = true;
        return Change::Replaced;
    }
    // Only the number of other connections' commits first: one statement while nothing happens.
    const qint64 dataVersion = twoNumbers(db, QStringLiteral("PRAGMA data_version")).first;
    if (dataVersion == m_seen.dataVersion)
        return Change::None;
    const Seen now = look(db, sheet);
    const bool historyMoved = now.allChanges != m_seen.allChanges || now.allCount != m_seen.allCount;
    const bool sheetMoved = now.sheetChanges != m_seen.sheetChanges || now.sheetCount != m_seen.sheetCount;
    m_seen = now;
    // The snapshot is replaced in every case, so each change is told once. Example: the history
    // moved only for another sheet gives None; the counter moved but the history did not gives
    // Sheet; the sheet's own rows moved gives Sheet.
    return !historyMoved || sheetMoved ? Change::Sheet : Change::None;
}

} // namespace quorvel
