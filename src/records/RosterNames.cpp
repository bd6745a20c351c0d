/*
 * Helpers that check the record commands' names against the book's roster. They read the roster,
 * with a warning when it fails, and list current or employed workers with their teams. They find
 * names that are not on the roster or not employed on a day, build the messages for both cases,
 * and add new workers inside the caller's transaction. An empty roster makes the employee names of
 * the current sheet stand in for it. The name lists keep the input order and hold each name once.
 */
#include "records/RosterNames.h"

#include <QSet>

#include "common/Clock.h"
#include "common/DateText.h"
#include "context/AppContext.h"
#include "context/AppState.h"
#include "context/Prompter.h"
#include "db/Database.h"
#include "db/RecordQuery.h"
#include "db/Transaction.h"
#include "roster/RosterEdit.h"

namespace quorvel::records {

namespace {

// Each name is wrapped in “” and the names are joined with 、: {"A", "B"} gives “A”、“B”.
QString quoted(const QStringList &names)
{
    QStringList marked;
    for (const QString &name : names)
        marked.append(QStringLiteral("“") + name + QStringLiteral("”"));
    return marked.join(QStringLiteral("、"));
}

} // namespace

std::optional<roster::Roster> rosterFor(AppContext &ctx)
{
    // Without an open book the command fails on its own, saying so.
    if (!ctx.db.isOpen())
        return roster::Roster{};
    std::optional<roster::Roster> read = roster::readRoster(ctx.db);
    if (!read) {
        const QString reason = ctx.db.lastFailureReason();
        // The reason is appended after ： only when there is one; without it the text is just
        // 无法读取员工名册。
        ctx.prompter.inform(QStringLiteral("无法读取员工名册") +
                                (reason.isEmpty() ? QString() : QStringLiteral("：") + reason) + QStringLiteral("。"),
                            MessageIcon::Warning);
    }
    return read;
}

QStringList currentWorkerNames(const roster::Roster &roster, const QDate &today)
{
    QStringList names;
    for (const roster::Worker &worker : roster.workers) {
        // A worker with no leave date, or one leaving today or later, is current: with a leave
        // date of 3月5日, the worker is listed on 3月5日 but not on 3月6日.
        if (!worker.left || *worker.left >= today)
            names.append(worker.name);
    }
    return names;
}

QStringList currentWorkerNames(AppContext &ctx)
{
    if (!ctx.db.isOpen())
        return {};
    const std::optional<roster::Roster> read = roster::readRoster(ctx.db);
    // An unreadable roster gives an empty list with no warning, unlike rosterFor.
    return read ? currentWorkerNames(*read, clock::today()) : QStringList();
}

std::vector<ListedWorker> workersToList(AppContext &ctx, const QDate &day)
{
    std::vector<ListedWorker> listed;
    if (!ctx.db.isOpen())
        return listed;
    // Only a readable, non-empty roster supplies workers with teams; otherwise the sheet's names
    // are listed with empty teams.
    if (const std::optional<roster::Roster> read = roster::readRoster(ctx.db); read && !read->empty()) {
        for (const roster::Worker *worker : read->employedOn(day))
            listed.push_back({worker->name, worker->teamOn(day)});
        return listed;
    }
    for (const QString &name : employeeNames(ctx.db, ctx.state.sheetName))
        listed.push_back({name, QString()});
    return listed;
}

QStringList teamsOf(const std::vector<ListedWorker> &workers)
{
    QStringList teams;
    for (const ListedWorker &worker : workers) {
        // Empty teams are skipped and each team keeps the place where it was first seen.
        if (!worker.team.isEmpty() && !teams.contains(worker.team))
            teams.append(worker.team);
    }
    return teams;
}

QStringList knownWorkerNames(const roster::Roster &roster)
{
    QStringList names;
    for (const roster::Worker &worker : roster.workers) {
        names.append(worker.name);
        for (const roster::FormerName &former : worker.formerNames)
            names.append(former.name);
    }
    // Keeps the first occurrence, so a name shared by two workers appears once.
    names.removeDuplicates();
    return names;
}

QStringList namesNotOnRoster(const roster::Roster &roster, const QStringList &names, const QDate &day)
{
    QStringList unknown;
    for (const QString &name : names) {
        // The lookup is given the day, so whether a name matches a worker can depend on the date.
        if (!roster.workerOf(name, day) && !unknown.contains(name))
            unknown.append(name);
    }
    return unknown;
}

QStringList namesNotEmployedOn(const roster::Roster &roster, const QStringList &names, const QDate &day)
{
    QStringList away;
    for (const QString &name : names) {
        const roster::Worker *worker = roster.workerOf(name, day);
        // Only names that match a worker count here; names that match nobody are left to
        // namesNotOnRoster.
        if (worker && !worker->employedOn(day) && !away.contains(name))
            away.append(name);
    }
    return away;
}

QString notOnRosterText(const QStringList &names)
{
    return quoted(names) + QStringLiteral("不在员工名册中");
}

QString notOnRosterQuestion(const QStringList &names)
{
    return notOnRosterText(names) + QStringLiteral("。添加为新员工吗？");
}

QString notEmployedMessage(const QStringList &names, const QDate &day)
{
    return quoted(names) + QStringLiteral("在") + dateText(day.year(), day.month(), day.day()) +
           QStringLiteral("不在职（未入职或已离职），不能添加考勤。");
}

std::optional<QStringList> newWorkerNames(AppContext &ctx, const QStringList &names, const QDate &day)
{
    const std::optional<roster::Roster> roster = rosterFor(ctx);
    if (!roster)
        return std::nullopt;
    // A roster with workers decides alone; the sheet's names are used only when it is empty.
    if (!roster->empty())
        return namesNotOnRoster(*roster, names, day);
    const std::optional<QStringList> sheetNames = readEmployeeNames(ctx.db, ctx.state.sheetName);
    // A failed read that gives no reason is treated as an empty sheet, so every name counts as
    // new; a read that fails with a reason warns and returns nullopt.
    if (!sheetNames && !ctx.db.lastFailureReason().isEmpty()) {
        ctx.prompter.inform(QStringLiteral("无法读取考勤表中的员工：") + ctx.db.lastFailureReason() +
                                QStringLiteral("。"),
                            MessageIcon::Warning);
        return std::nullopt;
    }
    const QStringList known = sheetNames.value_or(QStringList());
    QStringList unknown;
    for (const QString &name : names) {
        if (!known.contains(name) && !unknown.contains(name))
            unknown.append(name);
    }
    return unknown;
}

bool addNewWorkers(AppContext &ctx, Transaction &transaction, const QStringList &names, const QDate &hired,
                   QString &error)
{
    for (const QString &name : names) {
        roster::EditResult added;
        roster::WorkerFields fields;
        fields.name = name;
        fields.hired = hired;
        // A refused worker leaves nothing behind in the batch.
        const bool stepped = transaction.step([&] {
            added = roster::addWorkerIn(ctx.db, fields);
            return added.done();
        });
        if (!stepped) {
            // The edit's own message is preferred, else the database's failure reason. The loop
            // stops at the first refused name, so the names after it are not tried.
            error = added.message.isEmpty() ? ctx.db.lastFailureReason() : added.message;
            return false;
        }
    }
    return true;
}

} // namespace quorvel::records
