/*
 * Carries out employee-edit. It gathers the optional field changes into a WorkerChanges and
 * refuses a run that changes nothing. It then opens the book for writing, finds the worker named
 * by --name and hands the changes to roster::editWorker. A field whose option is absent stays an
 * empty optional, so only the options given change the record.
 */
#include "app/cli/Command.h"
#include "app/cli/CommandSupport.h"
#include "app/cli/RosterCommandSupport.h"
#include "db/Database.h"
#include "roster/RosterEdit.h"

namespace quorvel::cli {
namespace {

using namespace rosteroptions;

int employeeEdit(Invocation &run)
{
    roster::WorkerChanges changes;
    QString message;
    // dayOption returns nothing both when --hired is absent and when it is invalid. Only a
    // non-empty message tells the two apart, so the message is checked before it is reused.
    changes.hired = dayOption(run, hired, message);
    if (!message.isEmpty())
        return fail(run.err, message);
    // --left "" takes the leaving date away: the worker is employed again.
    if (run.isSet(left.name) && run.value(left.name).trimmed().isEmpty()) {
        // An engaged optional holding a null QDate, unlike an empty optional, which leaves the
        // leaving date as it is.
        changes.left = QDate();
    } else {
        changes.left = dayOption(run, left, message);
        if (!message.isEmpty())
            return fail(run.err, message);
    }
    // Each pair ties an option to the field it fills. A text that is given but empty is still
    // stored, unlike the special case of --left.
    for (const auto &[option, field] : {std::pair{&number, &changes.number}, std::pair{&team, &changes.team},
                                        std::pair{&card, &changes.card}, std::pair{&note, &changes.note}}) {
        if (run.isSet(option->name))
            *field = run.value(option->name);
    }
    // True only when all six optionals are empty.
    if (!changes.hired && !changes.left && !changes.number && !changes.team && !changes.card && !changes.note)
        return fail(run.err, QStringLiteral("没有要修改的内容（--number、--team、--hired、--left、--card 或 --note）"));
    Database database;
    if (const auto refused = openBook(run, database))
        return *refused;
    const auto worker = namedWorker(run, database, message);
    if (!worker)
        return fail(run.err, message);
    return finish(run, roster::editWorker(database, worker->id, changes));
}

} // namespace

const Command &employeeEditCommand()
{
    // Built once, on the first call, and returned by reference afterwards.
    static const Command command{
        QStringLiteral("employee-edit"),
        CommandGroup::Writing,
        {options::name, number, team, hired, left, card, note},
        {QStringLiteral("--db 文件 --name 姓名 [--number 工号] [--team 班组] [--hired YYYY-MM-DD] [--left YYYY-MM-DD]"),
         QStringLiteral("[--card 考勤卡号] [--note 备注]"),
         QStringLiteral(
             "修改员工名册中的员工；新班组从今天起（从未分过班组的员工从入职日期起）；--left \"\" 取消离职")},
        &employeeEdit};
    return command;
}

} // namespace quorvel::cli
