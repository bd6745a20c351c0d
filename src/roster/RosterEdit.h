#pragma once

#include <array>
#include <optional>
#include <vector>

#include <QDate>
#include <QString>

#include "db/ChangeHistory.h"
#include "roster/Roster.h"

namespace quorvel {
class Database;
}

// Changes to the roster, each one transaction that reaches the book whole or not at all. The
// results are data: the windows and the command line say the message in their own way.
namespace quorvel::roster {

enum class EditOutcome {
    Done,        // committed
    Refused,     // a value the roster does not take (a duplicate name, no 入职日期, …); nothing written
    ClosedMonth, // it would take effect inside a closed month of some sheet; nothing written
    Failed,      // a statement or the commit failed; nothing written (the engine's words are in the log)
};

struct EditResult
{
    EditOutcome outcome = EditOutcome::Failed;
    // In Chinese, for the user: "“张三”已在员工名册中", "2026年10月已结账，不能修改", …; for Done
    // a short confirmation ("已添加员工“张三”").
    QString message;
    qint64 id = 0;   // the worker or rate set that was added
    qint64 rows = 0; // with renameWorker: the records renamed

    bool done() const { return outcome == EditOutcome::Done; }
};

// A new worker's fields. 姓名 and 入职日期 are required; the 班组 is the worker's from 入职日期.
struct WorkerFields
{
    QString name;
    QString number;
    QString team;
    QDate hired;
    std::optional<QDate> left;
    QString card;
    QString note;
};

// What editWorker changes: only the fields given.
struct WorkerChanges
{
    std::optional<QString> number;
    std::optional<QDate> hired;
    // A new leaving date; a null QDate inside takes the leaving date away (employed again).
    std::optional<QDate> left;
    std::optional<QString> card;
    std::optional<QString> note;
    // A 班组 change takes effect from teamFrom (a team history, like the rates); without
    // teamFrom, from 入职日期 when the worker has had no team yet, else from today.
    std::optional<QString> team;
    std::optional<QDate> teamFrom;
};

// The closed month that a change taking effect from `from` to `to` (both included; no `to`:
// open-ended) would touch, of any sheet of the book: the first one; {0, 0} when none; nothing
// when the book cannot be read.
std::optional<history::YearMonth> closedMonthWithin(Database &db, const QDate &from, const std::optional<QDate> &to);

// Why the worker cannot be added to the roster as it is (its names, numbers and cards taken,
// 姓名 or 入职日期 missing, …), in the words addWorker refuses with; nothing when it can. The
// fields are taken trimmed.
std::optional<QString> newWorkerProblem(const Roster &roster, const WorkerFields &fields);

// Adds a worker (its own transaction). Refused when 姓名 is empty, is a current worker's or
// someone's former name, when 工号 or 考勤卡号 is another worker's, when 入职日期 is missing, or
// 离职日期 lies before it.
[[nodiscard]] EditResult addWorker(Database &db, const WorkerFields &fields);
// The same inside the caller's open transaction, which it does not commit: for a command that
// adds the worker together with the worker's first record.
[[nodiscard]] EditResult addWorkerIn(Database &db, const WorkerFields &fields);
// Several workers, all or none (an import): the first refusal names its row (0-based index in
// result.id) and nothing is written.
[[nodiscard]] EditResult addWorkers(Database &db, const std::vector<WorkerFields> &workers);

[[nodiscard]] EditResult editWorker(Database &db, qint64 workerId, const WorkerChanges &changes);
// 离职: the last day employed. Refused inside a closed month (the days between the old and the
// new leaving date would be paid differently).
[[nodiscard]] EditResult setLeavingDate(Database &db, qint64 workerId, const QDate &left);
// Deletes a worker with its former names, teams and rate sets; refused while any sheet of the
// book has records under the worker's name or former names.
[[nodiscard]] EditResult deleteWorker(Database &db, qint64 workerId);

// 改名 on `day` (normally today): the worker's records in every sheet of the book that lie in an
// open month take the new name, in one transaction, recorded in the change history under "改名"
// (one entry per sheet that had such records) and undoable with undoChanges below. The old name
// stays on the roster as a former name until `day`, so that the records of closed months, which
// keep it, still count for the worker. Refused when the new name is taken (a current worker's, or
// another worker's former name) or when `day` lies in a closed month.
[[nodiscard]] EditResult renameWorker(Database &db, qint64 workerId, const QString &newName, const QDate &day);

// The named changes (newest first, as history::listChanges gives them) with every other entry of
// a rename among them: a rename of several sheets is one entry per sheet, and is taken back
// whole. What the undo's question should name. Nothing when the book cannot be read.
std::optional<std::vector<history::Change>> withWholeRenames(Database &db, const std::vector<history::Change> &named);

// history::undoChanges that also takes back what a rename did to the roster: when the named
// changes include a rename's entries, all of that rename's entries (withWholeRenames) are taken
// back together with its former name and the worker's name, in the same transaction. For every
// "撤销" of a book.
[[nodiscard]] history::Result undoChanges(Database &db, const std::vector<history::Change> &named);

// The owner of a rate set: a worker, or a team (workerId 0).
struct RateOwner
{
    qint64 workerId = 0;
    QString team;
};

using GivenRates = std::array<std::optional<double>, rateItemCount>;
using AllRates = std::array<double, rateItemCount>;

// The values a set from `from` would have: each item given, else the owner's previous set's
// (the latest that starts before `from`), else the fallback (the wage window's rates; no monthly
// items).
AllRates completeRates(const Roster &roster, const RateOwner &owner, const QDate &from, const GivenRates &given,
                       const AllRates &fallback);

// Adds a rate set from `from` (one set per owner and day: a set of the same day is replaced).
// Refused when a value is negative or not finite, 计件单位 is 0, the worker or team is unknown,
// or a closed month lies between `from` and the owner's next set.
[[nodiscard]] EditResult addRateSet(Database &db, const RateOwner &owner, const QDate &from, const GivenRates &given,
                                    const AllRates &fallback);
// Deletes a rate set, unless a closed month was paid with it.
[[nodiscard]] EditResult deleteRateSet(Database &db, qint64 rateId);

} // namespace quorvel::roster
