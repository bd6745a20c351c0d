/*
 * Lists the sheets of a book opened read-only, writing each name as a one-field CSV line on
 * standard output.
 */
#include <QStringList>

#include "app/cli/Command.h"
#include "app/cli/CommandLine.h"
#include "app/cli/CommandSupport.h"
#include "common/Logging.h"
#include "db/Database.h"
#include "db/DatabaseFiles.h"
#include "recordview/RecordGrid.h"

namespace quorvel::cli {
namespace {

int listSheets(Invocation &run)
{
    Database book;
    QStringList names;
    if (!book.openDatabase(run.book, run.password, Database::OpenMode::ReadOnly))
        return fail(run.err, cannotOpenMessage(book, run.book));
    if (!dbfiles::listSheets(book, names)) {
        // The engine's error goes to the log, while the user sees the same read-failure text the
        // window shows.
        qCWarning(lcApp).noquote() << "cannot list the sheets:" << book.lastError();
        return fail(run.err, recordview::readFailedMessage());
    }
    for (const QString &sheetName : names)
        writeText(run.out, csvLine({sheetName}));
    // Flushing reveals a failed write to standard output, which then becomes a failure status.
    if (!run.out.flush())
        return fail(run.err, outputFailedMessage());
    return 0;
}

} // namespace

const Command &sheetsCommand()
{
    static const Command command{QStringLiteral("sheets"),
                                 CommandGroup::Reading,
                                 {},
                                 {QStringLiteral("--db 文件"), QStringLiteral("考勤数据库中的考勤表，每行一个")},
                                 &listSheets};
    return command;
}

} // namespace quorvel::cli
