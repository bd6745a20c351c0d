/*
 * Carries out employee-rename. It requires a non-blank --to, opens the book for writing and finds
 * the worker by --name. It then passes the new name and today's date to roster::renameWorker.
 */
#include "app/cli/Command.h"
#include "app/cli/CommandSupport.h"
#include "app/cli/RosterCommandSupport.h"
#include "common/Clock.h"
#include "db/Database.h"
#include "roster/RosterEdit.h"

namespace quorvel::cli {
namespace {

const Option to{QStringLiteral("to"), QStringLiteral("新姓名")};

int employeeRename(Invocation &run)
{
    // Checked before the book is opened, and a name of spaces only counts as missing. renameWorker
    // still receives the value untrimmed.
    if (run.value(to.name).trimmed().isEmpty())
        return fail(run.err, QStringLiteral("请输入新姓名（--to 新姓名）"));
    Database database;
    if (const auto refused = rosteroptions::openBook(run, database))
        return *refused;
    QString message;
    const auto worker = rosteroptions::namedWorker(run, database, message);
    if (!worker)
        return fail(run.err, message);
    return rosteroptions::finish(run, roster::renameWorker(database, worker->id, run.value(to.name), clock::today()));
}

} // namespace

const Command &employeeRenameCommand()
{
    static const Command command{
        QStringLiteral("employee-rename"),
        CommandGroup::Writing,
        {options::name, to},
        {QStringLiteral("--db 文件 --name 原姓名 --to 新姓名"),
         QStringLiteral("改名：所有考勤表中未结账月份的记录一起改名（可撤销）；原姓名留作曾用名")},
        &employeeRename};
    return command;
}

} // namespace quorvel::cli
