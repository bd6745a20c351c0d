#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QString>
#include <QVariantList>

namespace quorvel {

class Database;
class Transaction;

// What the record commands changed, kept in the book itself so that the newest changes can be
// taken back, and the months of a sheet that are closed to every change. The tables are the
// program's own: their names begin with ownTablePrefix, which no sheet name may.
namespace history {

inline constexpr char16_t ownTablePrefix[] = u"_quorvel_";
inline constexpr char16_t changesTable[] = u"_quorvel_history";
inline constexpr char16_t rowsTable[] = u"_quorvel_history_rows";
// The rows as each change left them, to see before taking it back that nothing changed them since.
inline constexpr char16_t afterTable[] = u"_quorvel_history_after";
inline constexpr char16_t closedMonthsTable[] = u"_quorvel_closed_months";

// The history keeps the newest keptChanges changes by their numbers, whatever the clock said
// when they were made: the kept changes always follow each other without a gap.
inline constexpr int keptChanges = 200;

// True for a table of the program's own (letter case aside, as the engine compares names).
bool isOwnTable(const QString &name);

struct YearMonth
{
    int year = 0;
    int month = 0;

    bool operator==(const YearMonth &) const = default;
};

// "2026年11月"
QString monthText(YearMonth month);
// "2026年11月已结账，不能修改"
QString closedMonthMessage(YearMonth month);

// The history and closed-month tables, each made when missing: a book made before them gains
// them with its first recorded change. Inside the caller's transaction.
[[nodiscard]] bool createTables(Database &db);

enum class Outcome {
    Done,           // committed; rows were changed and recorded
    NothingChanged, // committed; no row changed, so no change was recorded
    ClosedMonth,    // refused: a row was or would be dated in a closed month; nothing kept
    Failed,         // a statement or the commit failed; nothing kept
    NewerChange,    // undo refused: the history is no longer what the question named (another
                    // program recorded or took back a change meanwhile); nothing changed
    RecordsChanged, // undo refused: records are no longer as the change left them; nothing changed
};

struct Result
{
    Outcome outcome = Outcome::Failed;
    YearMonth closed; // with ClosedMonth
    qint64 rows = 0;  // the records the change (or the undo) touched
    // With RecordsChanged: the records that differ, "编号 12 张三 2026年5月6日", at most a few.
    QStringList changedRecords;
    qint64 changedRecordCount = 0;
};

// One command's change of one sheet, recorded in the command's own transaction: before-images
// of the rows it changes or deletes and the numbers of the rows it inserts.
class ChangeRecorder
{
public:
    // Makes the tables when missing and opens the change; the transaction must be open.
    ChangeRecorder(Database &db, Transaction &transaction, const QString &sheet, const QString &command);

    // The change could be opened; the commands below fail otherwise.
    bool started() const { return m_id > 0; }
    // The change's number in the history (0 until it is started).
    qint64 id() const { return m_id; }

    // Keeps the rows that the clause (" WHERE ...", or "" for all) selects as they are now,
    // each row once per change: call it before the statement that changes or deletes them.
    [[nodiscard]] bool keepRows(const QString &where, const QVariantList &values);
    [[nodiscard]] bool keepRow(qint64 id);
    // A row this change inserted: taking the change back deletes it.
    [[nodiscard]] bool noteInserted(qint64 id);

    // Counts the change's rows, refuses it when one of them was or now is dated in a closed
    // month, keeps its rows as they are now (what an undo checks), drops the changes beyond the
    // bounds, and commits. Anything but Done and NothingChanged leaves the book as it was before
    // the transaction.
    [[nodiscard]] Result commit();
    // The same, except that the transaction stays open for the caller to commit, so that one
    // transaction can record changes of several sheets: Done or NothingChanged leave it open
    // (with NothingChanged the change's entry is gone again); anything else must end in a
    // rollback.
    [[nodiscard]] Result finish();

private:
    Database &m_db;
    Transaction &m_transaction;
    QString m_sheet;
    qint64 m_id = 0;
};

// One recorded change, as the history window lists it.
struct Change
{
    qint64 id = 0;
    QString sheet;
    QString command;
    QDateTime at;
    qint64 rows = 0;
};

// Newest first; empty when nothing is recorded or the book has no history yet; nullopt when it
// cannot be read.
std::optional<std::vector<Change>> listChanges(Database &db);

// What a change did to each record, one line each in the order of the records' numbers:
// "编号 12 新增：张三 2026年5月6日 正班工时 8", "编号 12 删除：张三 2026年5月6日 …",
// "编号 12 张三 2026年5月6日：正班工时 8 → 16，加班工时 空 → 1.5". A record it left as it was is
// not listed; a change an earlier version recorded without the records as they were after it
// says only which records it concerned. nullopt when the history cannot be read.
std::optional<QStringList> changeDetails(Database &db, qint64 change);

// Takes back the named changes, which must be the newest ones, newest first (as listChanges gave
// them and the user was asked about), in one transaction: every row each of them changed or
// deleted is put back as it was, and every row it inserted is deleted. Checked inside that
// transaction, after every other writer is shut out: refused (NewerChange) when the newest
// recorded changes are no longer exactly these, (RecordsChanged) when a row is no longer as the
// change left it (changed by another program, or by an earlier version that keeps no history),
// (ClosedMonth) when a row concerned is dated in a closed month; Failed when a statement fails.
// Only Done changes the book. `alongside`, when given, runs inside the same transaction after
// the records are put back and before the commit (tables of the program's own that a change
// touched as well); its false fails the undo.
[[nodiscard]] Result undoChanges(Database &db, const std::vector<Change> &named,
                                 const std::function<bool()> &alongside = {});

// The sheet's history and closed months go, inside the caller's transaction (with the sheet).
[[nodiscard]] bool forgetSheet(Database &db, const QString &sheet);

// Deletes a sheet with its history and closed months, in one transaction.
[[nodiscard]] bool dropSheet(Database &db, const QString &sheet);

// The sheet's closed months, in order; nullopt when they cannot be read.
std::optional<std::vector<YearMonth>> closedMonths(Database &db, const QString &sheet);
// The months closed for any sheet of the book, each once, in order; nullopt when they cannot be read.
std::optional<std::vector<YearMonth>> closedMonthsOfBook(Database &db);

enum class MonthChange { Done, Unchanged, Failed };
// Closes the month to every change of the sheet's records (Unchanged: it was closed already).
[[nodiscard]] MonthChange closeMonth(Database &db, const QString &sheet, YearMonth month);
// Opens a closed month again (Unchanged: it was not closed).
[[nodiscard]] MonthChange reopenMonth(Database &db, const QString &sheet, YearMonth month);

} // namespace history
} // namespace quorvel
