#include <QStringList>

#include "app/cli/Command.h"
#include "app/cli/CommandLine.h"
#include "app/cli/CommandSupport.h"
#include "db/Database.h"
#include "db/DatabaseFiles.h"

namespace quorvel::cli {
namespace {

int listSheets(Invocation &run)
{
    Database book;
    QStringList names;
    if (!book.openDatabase(run.book, run.password, Database::OpenMode::ReadOnly))
        return fail(run.err, cannotOpenMessage(book, run.book));
    if (!dbfiles::listSheets(book, names))
        return fail(run.err, QStringLiteral("the sheets cannot be read: %1").arg(book.lastError()));
    for (const QString &sheetName : names)
        writeText(run.out, csvLine({sheetName}));
    return 0;
}

} // namespace

const Command &sheetsCommand()
{
    static const Command command{
        QStringLiteral("sheets"), CommandGroup::Reading, {}, {QStringLiteral("--db FILE")}, &listSheets};
    return command;
}

} // namespace quorvel::cli
