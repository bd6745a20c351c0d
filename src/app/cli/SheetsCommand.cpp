#include <QStringList>

#include "app/cli/Command.h"
#include "app/cli/CommandLine.h"
#include "app/cli/CommandSupport.h"
#include "db/DatabaseFiles.h"

namespace quorvel::cli {
namespace {

int listSheets(Invocation &run)
{
    QStringList names;
    if (!dbfiles::listSheets(run.book, run.password, names))
        return fail(run.err, cannotOpenMessage(run.book));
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
