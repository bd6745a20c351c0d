#pragma once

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
inline constexpr char16_t closedMonthsTable[] = u"_quorvel_closed_months";

// The history keeps the newest keptChanges changes of the last keptDays days, whichever are fewer.
inline constexpr int keptChanges = 200;
inline constexpr int keptDays = 90;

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
};

struct Result
{
    Outcome outcome = Outcome::Failed;
    YearMonth closed; // with ClosedMonth
    qint64 rows = 0;  // the records the change (or the undo) touched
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

    // Keeps the rows that the clause (" WHERE ...", or "" for all) selects as they are now,
    // each row once per change: call it before the statement that changes or deletes them.
    [[nodiscard]] bool keepRows(const QString &where, const QVariantList &values);
    [[nodiscard]] bool keepRow(qint64 id);
    // A row this change inserted: taking the change back deletes it.
    [[nodiscard]] bool noteInserted(qint64 id);

    // Counts the change's rows, refuses it when one of them was or now is dated in a closed
    // month, drops the changes beyond the bounds, and commits. Anything but Done and
    // NothingChanged leaves the book as it was before the transaction.
    [[nodiscard]] Result commit();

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

// Takes back every change from the newest down to the one numbered oldest, newest first, in
// one transaction: every row each of them changed or deleted is put back as it was, and every
// row it inserted is deleted. Refused (ClosedMonth) when a row concerned is dated in a closed
// month; Failed when oldest is no recorded change or a statement fails. Only Done changes the book.
[[nodiscard]] Result undoThrough(Database &db, qint64 oldest);

// The sheet's history and closed months go, inside the caller's transaction (with the sheet).
[[nodiscard]] bool forgetSheet(Database &db, const QString &sheet);

// Deletes a sheet with its history and closed months, in one transaction.
[[nodiscard]] bool dropSheet(Database &db, const QString &sheet);

// The sheet's closed months, in order; nullopt when they cannot be read.
std::optional<std::vector<YearMonth>> closedMonths(Database &db, const QString &sheet);

enum class MonthChange { Done, Unchanged, Failed };
// Closes the month to every change of the sheet's records (Unchanged: it was closed already).
[[nodiscard]] MonthChange closeMonth(Database &db, const QString &sheet, YearMonth month);
// Opens a closed month again (Unchanged: it was not closed).
[[nodiscard]] MonthChange reopenMonth(Database &db, const QString &sheet, YearMonth month);

} // namespace history
} // namespace quorvel
