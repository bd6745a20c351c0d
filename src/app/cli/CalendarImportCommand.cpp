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
        return fail(run.err, cannotOpenMessage(database, run.book));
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
         QStringLiteral("imports a year's holidays, shifted rest days and make-up workdays, replacing the"),
         QStringLiteral("year's earlier import: {\"year\": 2027, \"days\": [{\"name\": \"春节\","),
         QStringLiteral("\"date\": \"2027-02-06\", \"isOffDay\": true}, ...]}")},
        &importYear,
        false,
        QStringLiteral("FILE.json")};
    return command;
}

} // namespace quorvel::cli
