/*
 * Defines backup, which writes a checked copy of the book into a folder and then tidies older
 * copies. backUp validates --to and the keep counts, then opens the book read-only only to take
 * its connection key, and closes it again. That key verifies the copy and finds the book's id for
 * the copy's name. Without keep counts, only the leftovers of interrupted backups are removed;
 * with either count, dated copies are pruned, and a missing count comes from its configuration
 * key's default.
 */
#include <QDir>
#include <QFileInfo>

#include "app/cli/Command.h"
#include "app/cli/CommandSupport.h"
#include "common/Clock.h"
#include "common/Logging.h"
#include "common/Numbers.h"
#include "config/Config.h"
#include "db/BookId.h"
#include "db/Database.h"
#include "db/DatabaseFiles.h"
#include "sheets/Backups.h"

namespace quorvel::cli {
namespace {

const Option to{QStringLiteral("to"), QStringLiteral("目录")};
const Option keepDaily{QStringLiteral("keep-daily"), QStringLiteral("N")};
const Option keepMonthly{QStringLiteral("keep-monthly"), QStringLiteral("M")};

int backUp(Invocation &run)
{
    if (!run.isSet(to.name))
        return fail(run.err, QStringLiteral("缺少 --to 目录"));
    // The copy just made is always one of those kept.
    const struct
    {
        const Option &option;
        // This is the lowest count accepted, 1 for daily and 0 for monthly; both counts share the
        // upper bound backups::maxKeptCopies.
        int least;
    } counts[] = {{keepDaily, 1}, {keepMonthly, 0}};
    for (const auto &count : counts) {
        const QString value = run.value(count.option.name);
        // A value must pass isWholeNumberLiteral and then lie between its least count and
        // maxKeptCopies. For example, --keep-daily 0 is refused while --keep-monthly 0 is
        // accepted.
        if (run.isSet(count.option.name) &&
            (!numbers::isWholeNumberLiteral(value) || numbers::textToInteger(value.trimmed()) < count.least ||
             numbers::textToInteger(value.trimmed()) > backups::maxKeptCopies))
            return fail(run.err, QStringLiteral("--%1 须为%2到%3的整数")
                                     .arg(count.option.name)
                                     .arg(count.least)
                                     .arg(backups::maxKeptCopies));
    }
    Database book;
    if (!book.openDatabase(run.book, run.password, Database::OpenMode::ReadOnly))
        return fail(run.err, cannotOpenMessage(book, run.book));
    // The key derived from the password opens the copy for its check.
    const Secret key = book.connectionKey();
    // The book is closed before the copy is made; only the key is carried past this point.
    book.closeDatabase();
    const QString folder = run.value(to.name);
    // The isDir test also refuses a path that mkpath reports as done but that is not a folder.
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
        return fail(run.err, QStringLiteral("无法创建文件夹：%1").arg(QDir::toNativeSeparators(folder)));
    // The copies are named after the book's id (given to it now when it has none).
    const QString bookId = bookid::ofBook(run.book, key).value_or(QString());
    const QString target = backups::datedCopyPath(folder, run.book, clock::today(), bookId);
    QString reason;
    if (!dbfiles::copyVerified(run.book, target, key, clock::now(), &reason)) {
        // The detailed reason goes only to the log, while the user's message names just the target
        // path.
        qCWarning(lcApp).noquote() << "no backup written to" << QDir::toNativeSeparators(target) << "-" << reason;
        return fail(run.err, QStringLiteral("备份失败：未能写入 %1").arg(QDir::toNativeSeparators(target)));
    }
    if (!run.isSet(keepDaily.name) && !run.isSet(keepMonthly.name)) {
        // What a backup killed before it could rename its copy left; pruning clears it too.
        const QStringList failures = backups::removeCopyLeftovers(folder, run.book, bookId);
        if (!failures.isEmpty()) {
            qCWarning(lcApp).noquote() << "leftovers of an interrupted backup not removed:"
                                       << failures.join(QStringLiteral("; "));
            return fail(run.err, QStringLiteral("备份已写入，但未能删除上次中断的备份留下的临时文件"));
        }
    } else {
        // One count given: the other is the program's default.
        const auto kept = [&run](const Option &option, const config::Key &key) {
            // With only --keep-daily 5, five daily copies are kept, and the monthly count is the
            // default text of config::monthlyCopiesKept, read through the same textToInteger.
            return static_cast<int>(numbers::textToInteger(
                run.isSet(option.name) ? run.value(option.name).trimmed() : QString::fromUtf16(key.defaultValue)));
        };
        const QStringList failures =
            backups::pruneDatedCopies(folder, run.book, kept(keepDaily, config::dailyCopiesKept),
                                      kept(keepMonthly, config::monthlyCopiesKept), bookId);
        // A pruning failure still returns an error, even though the new copy has already been
        // written and stays in the folder.
        if (!failures.isEmpty())
            return fail(run.err,
                        QStringLiteral("备份已写入，但旧副本没有删除：%1").arg(failures.join(QStringLiteral("；"))));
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
        {QStringLiteral("--db 文件 --to 目录 [--keep-daily N] [--keep-monthly M]"),
         QStringLiteral("经过检查、保留原密码的副本：目录/名称-YYYYMMDD-ID.mdb，ID 为考勤数据库标识的前 6 个字符"),
         QStringLiteral("（同一天的副本被替换）；给出 --keep-* 时，像程序那样删除较早的日期副本"),
         QStringLiteral("（包括以前版本命名的 名称-YYYYMMDD.mdb）；成功时什么也不输出")},
        &backUp};
    return command;
}

} // namespace quorvel::cli
