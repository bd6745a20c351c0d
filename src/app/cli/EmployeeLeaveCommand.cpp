/*
 * Carries out employee-leave. It reads the required --date, opens the book for writing, finds the
 * worker named by --name and stores that date through roster::setLeavingDate. The outcome is
 * reported with finish. The date is checked before the book is opened, so a bad date never opens
 * the file.
 */
#include "app/cli/Command.h"
#include "app/cli/CommandSupport.h"
#include "app/cli/RosterCommandSupport.h"
#include "db/Database.h"
#include "roster/RosterEdit.h"

namespace quorvel::cli {
namespace {

int employeeLeave(Invocation &run)
{
    QString message;
    const std::optional<QDate> day = dateOption(run, message);
    if (!day)
        return fail(run.err, message);
    Database database;
    if (const auto refused = rosteroptions::openBook(run, database))
        return *refused;
    const auto worker = rosteroptions::namedWorker(run, database, message);
    if (!worker)
        return fail(run.err, message);
    return rosteroptions::finish(run, roster::setLeavingDate(database, worker->id, *day));
}

} // namespace

const Command &employeeLeaveCommand()
{
    static const Command command{QStringLiteral("employee-leave"),
                                 CommandGroup::Writing,
                                 {options::name, options::date},
                                 {QStringLiteral("--db 文件 --name 姓名 --date YYYY-MM-DD"),
                                  QStringLiteral("员工离职：--date 是最后一个在职日")},
                                 &employeeLeave};
    return command;
}

} // namespace quorvel::cli
