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
    writeMessage(run.err, outcome.message);
    return 0;
}

} // namespace

const Command &calendarImportCommand()
{
    static const Command command{
        QStringLiteral("calendar-import"),
        CommandGroup::Writing,
        {},
        {QStringLiteral("--db 文件 文件.json"),
         QStringLiteral("导入一年的节假日、调休和补班，替换该年以前导入的安排：{\"year\": 2027, \"days\":"),
         QStringLiteral("[{\"name\": \"春节\", \"date\": \"2027-02-06\", \"isOffDay\": true}, ...]}")},
        &importYear,
        false,
        QStringLiteral("文件.json")};
    return command;
}

} // namespace quorvel::cli
