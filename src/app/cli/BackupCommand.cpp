#include <QDir>
#include <QFileInfo>

#include "app/cli/Command.h"
#include "app/cli/CommandSupport.h"
#include "common/Clock.h"
#include "common/Numbers.h"
#include "config/Config.h"
#include "db/BookId.h"
#include "db/Database.h"
#include "db/DatabaseFiles.h"
#include "sheets/Backups.h"

namespace quorvel::cli {
namespace {

const Option to{QStringLiteral("to"), QStringLiteral("DIR")};
const Option keepDaily{QStringLiteral("keep-daily"), QStringLiteral("N")};
const Option keepMonthly{QStringLiteral("keep-monthly"), QStringLiteral("M")};

int backUp(Invocation &run)
{
    if (!run.isSet(to.name))
        return fail(run.err, QStringLiteral("--to DIR is required"));
    // The copy just made is always one of those kept.
    const struct
    {
        const Option &option;
        int least;
    } counts[] = {{keepDaily, 1}, {keepMonthly, 0}};
    for (const auto &count : counts) {
        const QString value = run.value(count.option.name);
        if (run.isSet(count.option.name) &&
            (!numbers::isWholeNumberLiteral(value) || numbers::textToInteger(value.trimmed()) < count.least ||
             numbers::textToInteger(value.trimmed()) > backups::maxKeptCopies))
            return fail(run.err, QStringLiteral("--%1 must be a whole number from %2 to %3")
                                     .arg(count.option.name)
                                     .arg(count.least)
                                     .arg(backups::maxKeptCopies));
    }
    Database book;
    if (!book.openDatabase(run.book, run.password, Database::OpenMode::ReadOnly))
        return fail(run.err, cannotOpenMessage(book, run.book));
    // The key derived from the password opens the copy for its check.
    const Secret key = book.connectionKey();
    book.closeDatabase();
    const QString folder = run.value(to.name);
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
        return fail(run.err, QStringLiteral("cannot make the folder %1").arg(folder));
    // The copies are named after the book's id (given to it now when it has none).
    const QString bookId = bookid::ofBook(run.book, key).value_or(QString());
    const QString target = backups::datedCopyPath(folder, run.book, clock::today(), bookId);
    QString reason;
    if (!dbfiles::copyVerified(run.book, target, key, clock::now(), &reason))
        return fail(run.err,
                    QStringLiteral("no backup written to %1: %2").arg(QDir::toNativeSeparators(target), reason));
    if (!run.isSet(keepDaily.name) && !run.isSet(keepMonthly.name)) {
        // What a backup killed before it could rename its copy left; pruning clears it too.
        const QStringList failures = backups::removeCopyLeftovers(folder, run.book, bookId);
        if (!failures.isEmpty())
            return fail(run.err, QStringLiteral("the backup is written, but what an interrupted backup left was not "
                                                "removed: %1")
                                     .arg(failures.join(QStringLiteral("; "))));
    } else {
        // One count given: the other is the program's default.
        const auto kept = [&run](const Option &option, const config::Key &key) {
            return static_cast<int>(numbers::textToInteger(
                run.isSet(option.name) ? run.value(option.name).trimmed() : QString::fromUtf16(key.defaultValue)));
        };
        const QStringList failures =
            backups::pruneDatedCopies(folder, run.book, kept(keepDaily, config::dailyCopiesKept),
                                      kept(keepMonthly, config::monthlyCopiesKept), bookId);
        if (!failures.isEmpty())
            return fail(run.err, QStringLiteral("the backup is written, but older copies were not removed: %1")
                                     .arg(failures.join(QStringLiteral("; "))));
    }
    return 0;
}

} // namespace

const Command &backupCommand()
{
    static const Command command{
        QStringLiteral("backup"),
        CommandGroup::Writing,
        {to, keepDaily, keepMonthly},
        {QStringLiteral("--db FILE --to DIR [--keep-daily N] [--keep-monthly M]"),
         QStringLiteral("a checked copy that keeps the book's password, DIR/NAME-YYYYMMDD-ID.mdb, ID the first"),
         QStringLiteral("6 characters of the book's id (today's is replaced); with --keep-*, the older dated"),
         QStringLiteral("copies are removed as the program does (those named NAME-YYYYMMDD.mdb too)")},
        &backUp};
    return command;
}

} // namespace quorvel::cli
