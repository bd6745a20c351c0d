#include <QDate>

#include "app/cli/Command.h"
#include "app/cli/CommandContext.h"
#include "app/cli/CommandSupport.h"
#include "records/AddEmployee.h"

namespace quorvel::cli {
namespace {

const Option leave{QStringLiteral("leave"), QStringLiteral("D")};

int addEmployee(Invocation &run)
{
    if (const auto message = missingSheetOption(run))
        return fail(run.err, *message);
    const QDate day = QDate::fromString(run.value(options::date.name), Qt::ISODate);
    if (!day.isValid())
        return fail(run.err, QStringLiteral("--date YYYY-MM-DD is required"));
    if (!run.isSet(options::name.name))
        return fail(run.err, QStringLiteral("--name N is required"));
    CommandContext session;
    if (const auto refused = openSheetForWriting(run, session))
        return *refused;
    const auto typed = [&run](const Option &option) {
        return run.isSet(option.name) ? run.value(option.name) : QStringLiteral("0");
    };
    const records::RecordValues values{typed(options::regular), typed(options::overtime), typed(options::pieces),
                                       typed(options::absence), typed(options::late),     typed(leave)};
    return records::addEmployee(session.ctx, run.value(options::name.name), QString::number(day.year()),
                                QString::number(day.month()), QString::number(day.day()), values)
               ? 0
               : failed;
}

} // namespace

const Command &addEmployeeCommand()
{
    static const Command command{
        QStringLiteral("add-employee"),
        CommandGroup::Writing,
        {options::sheet, options::date, options::name, options::regular, options::overtime, options::pieces,
         options::absence, options::late, leave},
        {QStringLiteral("--db FILE --sheet NAME --date YYYY-MM-DD --name N [--regular H] [--overtime H]"),
         QStringLiteral("[--pieces N] [--absence D] [--late M] [--leave D]")},
        &addEmployee};
    return command;
}

} // namespace quorvel::cli
