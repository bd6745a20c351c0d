#include "app/cli/Command.h"
#include "app/cli/CommandSupport.h"
#include "common/Clock.h"
#include "db/Database.h"
#include "roster/RosterFiles.h"

namespace quorvel::cli {
namespace {

const Option all{QStringLiteral("all"), QString()};

int employees(Invocation &run)
{
    Database database;
    if (!database.openDatabase(run.book, run.password, Database::OpenMode::ReadOnly))
        return fail(run.err, cannotOpenMessage(database, run.book));
    const auto roster = roster::readRoster(database);
    if (!roster)
        return fail(run.err, QStringLiteral("无法读取员工名册"));
    writeText(run.out, roster::rosterCsv(*roster, run.isSet(all.name), clock::today()));
    return 0;
}

} // namespace

const Command &employeesCommand()
{
    static const Command command{
        QStringLiteral("employees"),
        CommandGroup::Reading,
        {all},
        {QStringLiteral("--db 文件 [--all]"),
         QStringLiteral("员工名册（CSV）：工号,姓名,班组,入职日期,离职日期,考勤卡号,曾用名,备注；"
                        "--all 也列出已离职的员工")},
        &employees};
    return command;
}

} // namespace quorvel::cli
