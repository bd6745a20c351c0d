#include <QDate>

#include "app/cli/Command.h"
#include "app/cli/CommandContext.h"
#include "app/cli/CommandSupport.h"
#include "records/AddHours.h"

namespace quorvel::cli {
namespace {

const Option all{QStringLiteral("all"), QString()};
const Option except{QStringLiteral("except"), QStringLiteral("NAMES")};
const Option newWorker{QStringLiteral("new"), QString()};

int addHours(Invocation &run)
{
    if (const auto message = missingSheetOption(run))
        return fail(run.err, *message);
    const QDate day = QDate::fromString(run.value(options::date.name), Qt::ISODate);
    if (!day.isValid())
        return fail(run.err, QStringLiteral("--date YYYY-MM-DD is required"));
    if (run.isSet(all.name) == run.isSet(options::name.name))
        return fail(run.err, QStringLiteral("either --all or --name N"));
    if (run.isSet(except.name) && !run.isSet(all.name))
        return fail(run.err, QStringLiteral("--except goes with --all"));
    if (run.isSet(newWorker.name) && !run.isSet(options::name.name))
        return fail(run.err, QStringLiteral("--new goes with --name"));
    CommandContext session;
    if (const auto refused = openSheetForWriting(run, session))
        return *refused;
    const auto typed = [&run](const Option &option) {
        return run.isSet(option.name) ? run.value(option.name) : QStringLiteral("0");
    };
    records::AddHoursRequest request;
    request.date = day;
    request.regular = typed(options::regular);
    request.overtime = typed(options::overtime);
    request.pieces = typed(options::pieces);
    request.absent = typed(options::absence);
    request.late = typed(options::late);
    request.target = run.isSet(all.name) ? records::HoursTarget::AllEmployees : records::HoursTarget::NamedEmployee;
    request.exclusion = run.value(except.name);
    request.namedEmployee = run.value(options::name.name);
    // Nobody is asked here: a name the sheet does not have is a new worker only with --new.
    if (request.target == records::HoursTarget::NamedEmployee && !run.isSet(newWorker.name)) {
        const QStringList unknown =
            records::namesNotInSheet({request.namedEmployee}, records::employeeNames(session.ctx));
        if (!unknown.isEmpty())
            return fail(run.err, records::notInSheetText(unknown) + QStringLiteral("；作为新员工添加请加上 --new"));
    }
    request.allOrNothing = true;
    return records::addHours(session.ctx, request).succeeded ? 0 : failed;
}

} // namespace

const Command &addHoursCommand()
{
    static const Command command{
        QStringLiteral("add-hours"),
        CommandGroup::Writing,
        {options::sheet, options::date, options::name, all, except, newWorker, options::regular, options::overtime,
         options::pieces, options::absence, options::late},
        {QStringLiteral("--db FILE --sheet NAME --date YYYY-MM-DD (--all [--except \"A B\"] | --name N [--new])"),
         QStringLiteral("[--regular H] [--overtime H] [--pieces N] [--absence D] [--late M]")},
        &addHours};
    return command;
}

} // namespace quorvel::cli
