/*
 * Defines add-hours, which adds the given values to each chosen worker's record for one day.
 * addHours first rejects bad option combinations, then opens the sheet for writing. For a single
 * named worker without --new, it checks the name against the roster or the sheet before building
 * an AddHoursRequest for records::addHours. The command object is built once as a static.
 */
#include <QDate>

#include "app/cli/Command.h"
#include "app/cli/CommandContext.h"
#include "app/cli/CommandSupport.h"
#include "records/AddHours.h"
#include "records/RosterNames.h"
#include "roster/Roster.h"

namespace quorvel::cli {
namespace {

// all and newWorker are flags with an empty second field, while except takes a list of names.
const Option all{QStringLiteral("all"), QString()};
const Option except{QStringLiteral("except"), QStringLiteral("姓名列表")};
const Option newWorker{QStringLiteral("new"), QString()};

// Unlike add-employee, this list has no --leave, so leave cannot be added through this command.
const QList<Option> valueOptions{options::regular, options::overtime, options::pieces, options::absence, options::late};

int addHours(Invocation &run)
{
    if (const auto message = missingSheetOption(run))
        return fail(run.err, *message);
    QString message;
    const std::optional<QDate> day = dateOption(run, message);
    if (!day)
        return fail(run.err, message);
    // Equal isSet results mean that both or neither were given; exactly one of --all and --name is
    // accepted.
    if (run.isSet(all.name) == run.isSet(options::name.name))
        return fail(run.err, QStringLiteral("须给出 --all 或 --name 姓名 两者之一"));
    if (run.isSet(except.name) && !run.isSet(all.name))
        return fail(run.err, QStringLiteral("--except 须与 --all 同用"));
    if (run.isSet(newWorker.name) && !run.isSet(options::name.name))
        return fail(run.err, QStringLiteral("--new 须与 --name 同用"));
    if (const auto problem = valueOptionError(run, valueOptions))
        return fail(run.err, *problem);
    CommandContext session;
    if (const auto refused = openSheetForWriting(run, session))
        return *refused;
    // Unset values become the text 0, so every field of the request holds a string.
    const auto typed = [&run](const Option &option) {
        return run.isSet(option.name) ? run.value(option.name) : QStringLiteral("0");
    };
    records::AddHoursRequest request;
    request.date = *day;
    request.regular = typed(options::regular);
    request.overtime = typed(options::overtime);
    request.pieces = typed(options::pieces);
    request.absent = typed(options::absence);
    request.late = typed(options::late);
    request.target = run.isSet(all.name) ? records::HoursTarget::AllEmployees : records::HoursTarget::NamedEmployee;
    request.exclusion = run.value(except.name);
    request.namedEmployee = run.value(options::name.name);
    // Nobody is asked here: a name the sheet (or the book's roster) does not have is a new worker
    // only with --new, and then goes on the roster from this date.
    if (request.target == records::HoursTarget::NamedEmployee && !run.isSet(newWorker.name)) {
        // The roster is checked first because its answer chooses which message names the unknown
        // workers; if it cannot be read, the database's own failure reason is shown.
        const std::optional<bool> withRoster = roster::hasRoster(session.ctx.db);
        if (!withRoster)
            return fail(run.err, QStringLiteral("无法读取员工名册：") + session.ctx.db.lastFailureReason());
        // On nullopt the command returns failed without writing a message of its own; an empty
        // list means the name is already known for that date.
        const std::optional<QStringList> unknown = records::newWorkerNames(session.ctx, {request.namedEmployee}, *day);
        if (!unknown)
            return failed;
        if (!unknown->isEmpty())
            return fail(run.err,
                        (*withRoster ? records::notOnRosterText(*unknown) : records::notInSheetText(*unknown)) +
                            QStringLiteral("；作为新员工添加请加上 --new"));
    }
    // Every request made here sets allOrNothing, and the result's succeeded flag alone chooses
    // between 0 and failed.
    request.allOrNothing = true;
    return records::addHours(session.ctx, request).succeeded ? 0 : failed;
}

} // namespace

const Command &addHoursCommand()
{
    static const Command command{
        QStringLiteral("add-hours"),
        CommandGroup::Writing,
        QList<Option>{options::sheet, options::date, options::name, all, except, newWorker} + valueOptions,
        {QStringLiteral(
             "--db 文件 --sheet 考勤表 --date YYYY-MM-DD (--all [--except \"甲 乙\"] | --name 姓名 [--new])"),
         QStringLiteral("[--regular 工时] [--overtime 工时] [--pieces 件数] [--absence 天数] [--late 分钟]"),
         QStringLiteral("把这些值加到每人当天的记录上，没有记录的新增一条，与“添加工时”相同；"),
         QStringLiteral("考勤表中没有的姓名须加 --new 才作为新员工添加")},
        &addHours};
    return command;
}

} // namespace quorvel::cli
