#pragma once

#include <optional>
#include <vector>

#include <QDate>
#include <QString>
#include <QStringList>

#include "roster/Roster.h"

namespace quorvel {

struct AppContext;
class Transaction;

// How the record commands meet the book's roster. A book without one (no worker) keeps names as
// free text; with one, a name that is no worker's asks before it becomes a worker, and a worker
// is given hours only while employed.
namespace records {

// The book's roster; nothing, after a warning that says why, when it cannot be read. Empty for a
// book without one.
std::optional<roster::Roster> rosterFor(AppContext &ctx);

// The names of the roster's current workers (not left before the day), in roster order; with
// their 班组 for lists that show it.
QStringList currentWorkerNames(const roster::Roster &roster, const QDate &today);
// The same for the open book, for the name boxes: empty without a roster or when it cannot be read.
QStringList currentWorkerNames(AppContext &ctx);

// A line of the hours window's list.
struct ListedWorker
{
    QString name;
    QString team; // 班组 on the day; "" without a roster
};
// With a roster, the workers employed on the day with their 班组 that day, in roster order;
// without one (or when it cannot be read), the sheet's names.
std::vector<ListedWorker> workersToList(AppContext &ctx, const QDate &day);
// The teams of the list, each once, in their order.
QStringList teamsOf(const std::vector<ListedWorker> &workers);

// Every name by which a worker of the roster is known: current and former names, also of
// workers who have left.
QStringList knownWorkerNames(const roster::Roster &roster);

// The names that are no worker's on that day, each once, in their order.
QStringList namesNotOnRoster(const roster::Roster &roster, const QStringList &names, const QDate &day);
// The names of workers not employed on that day (left, or not yet hired), each once.
QStringList namesNotEmployedOn(const roster::Roster &roster, const QStringList &names, const QDate &day);

// "“X”不在员工名册中。添加为新员工吗？" (the names joined with 、 when several).
QString notOnRosterQuestion(const QStringList &names);
// "“X”不在员工名册中"
QString notOnRosterText(const QStringList &names);
// "“张三”在2026年3月5日不在职，不能添加考勤。"
QString notEmployedMessage(const QStringList &names, const QDate &day);

// The names that would become new workers if the book took records of them on that day: names
// not on the roster when the book has one, else names the current sheet does not have; nothing
// when the roster or the sheet cannot be read (said).
std::optional<QStringList> newWorkerNames(AppContext &ctx, const QStringList &names, const QDate &day);

// Puts each name on the roster as a new worker employed from the day, inside the caller's open
// transaction, each as a step of it; false, with the reason in `error`, when one of them could not
// be added (the caller then keeps nothing of its batch).
[[nodiscard]] bool addNewWorkers(AppContext &ctx, Transaction &transaction, const QStringList &names,
                                 const QDate &hired, QString &error);

} // namespace records
} // namespace quorvel
