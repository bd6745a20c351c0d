#include "app/cli/Command.h"
#include "app/cli/CommandSupport.h"
#include "app/cli/RosterCommandSupport.h"
#include "db/Database.h"
#include "roster/RosterEdit.h"

namespace quorvel::cli {
namespace {

using namespace rosteroptions;

int employeeAdd(Invocation &run)
{
    roster::WorkerFields fields;
    fields.name = run.value(options::name.name).trimmed();
    if (fields.name.isEmpty())
        return fail(run.err, QStringLiteral("请输入员工姓名（--name 姓名）"));
    QString message;
    const auto hiredDay = dayOption(run, hired, message);
    if (!message.isEmpty())
        return fail(run.err, message);
    if (!hiredDay)
        return fail(run.err, QStringLiteral("请输入入职日期（--hired YYYY-MM-DD）"));
    fields.hired = *hiredDay;
    fields.left = dayOption(run, left, message);
    if (!message.isEmpty())
        return fail(run.err, message);
    fields.number = run.value(number.name);
    fields.team = run.value(team.name);
    fields.card = run.value(card.name);
    fields.note = run.value(note.name);
    Database database;
    if (const auto refused = openBook(run, database))
        return *refused;
    return finish(run, roster::addWorker(database, fields));
}

} // namespace

const Command &employeeAddCommand()
{
    static const Command command{
        QStringLiteral("employee-add"),
        CommandGroup::Writing,
        {options::name, number, team, hired, left, card, note},
        {QStringLiteral("--db 文件 --name 姓名 --hired YYYY-MM-DD [--number 工号] [--team 班组] [--left YYYY-MM-DD]"),
         QStringLiteral("[--card 考勤卡号] [--note 备注]"),
         QStringLiteral("在员工名册中添加员工；姓名、工号和考勤卡号不能与别人的相同")},
        &employeeAdd};
    return command;
}

} // namespace quorvel::cli
