#include "app/cli/Command.h"
#include "app/cli/CommandSupport.h"
#include "calendar/CalendarCommands.h"
#include "db/Database.h"

namespace quorvel::cli {
namespace {

int importYear(Invocation &run)
{
    Database database;
    if (!database.openDatabase(run.book, run.password))
        return fail(run.err, cannotOpenMessage(run.book));
    const calendar::ImportOutcome outcome = calendar::importNoticeFile(database, run.argument);
    if (!outcome.imported)
        return fail(run.err, outcome.message);
    writeText(run.err, QStringLiteral("quorvel: ") + outcome.message + QLatin1Char('\n'));
    return 0;
}

} // namespace

const Command &calendarImportCommand()
{
    static const Command command{
        QStringLiteral("calendar-import"),
        CommandGroup::Writing,
        {},
        {QStringLiteral("--db FILE FILE.json"),
         QStringLiteral("a year's holidays, shifted rest days and make-up workdays: {\"year\": 2027, \"days\":"),
         QStringLiteral(
             "[{\"name\": \"春节\", \"date\": \"2027-02-06\", \"isOffDay\": true}, ...]}; replaces that year's")},
        &importYear,
        false,
        QStringLiteral("FILE.json")};
    return command;
}

} // namespace quorvel::cli
