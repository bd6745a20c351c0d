#include "sheets/Backups.h"

#include <algorithm>
#include <iterator>

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include "common/Clock.h"
#include "common/SafeFile.h"
#include "config/Config.h"
#include "config/IniFile.h"
#include "config/PasswordStore.h"
#include "context/AppContext.h"
#include "context/AppState.h"
#include "context/MainShell.h"
#include "context/Prompter.h"
#include "db/Database.h"
#include "db/DatabaseFiles.h"
#include "platform/RunDirectory.h"
#include "sheets/RecordGrid.h"
#include "sheets/SheetCommands.h"

namespace quorvel::backups {
namespace {

QString fileName(BackupKind kind)
{
    switch (kind) {
    case BackupKind::BeforeStart:
        return QStringLiteral("BFqd.bak");
    case BackupKind::Yesterday:
        return QStringLiteral("BFmt.bak");
    case BackupKind::DayBefore:
        return QStringLiteral("BFgt.bak");
    case BackupKind::Manual:
        break;
    }
    return QStringLiteral("BFsd.bak");
}

QString missingMessage(BackupKind kind)
{
    switch (kind) {
    case BackupKind::BeforeStart:
        return QStringLiteral("程序启动前备份考勤数据库不存在");
    case BackupKind::Yesterday:
        return QStringLiteral("昨天备份考勤数据库不存在");
    case BackupKind::DayBefore:
        return QStringLiteral("前天备份考勤数据库不存在");
    case BackupKind::Manual:
        break;
    }
    return QStringLiteral("找不到手动备份的考勤数据库");
}

// ygkqsj-20261213-140203.mdb, numbered on when that name is taken.
QString keptCopyPath(const QString &runDir)
{
    const QString stamp = clock::now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString path = platform::pathIn(runDir, QStringLiteral("ygkqsj-%1.mdb").arg(stamp));
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = platform::pathIn(runDir, QStringLiteral("ygkqsj-%1-%2.mdb").arg(stamp).arg(n));
    return path;
}

// Copies a file off the window's thread; true when the copy is whole.
bool copyInBackground(AppContext &ctx, const QString &what, const QString &from, const QString &to)
{
    bool copied = false;
    ctx.shell.runLongWork({what, {}, false}, [&](WorkProgress &) { copied = safefile::copyOver(from, to); });
    return copied;
}

} // namespace

QString backupPath(const QString &runDir, BackupKind kind)
{
    return platform::pathIn(runDir, fileName(kind));
}

void backupDatabase(AppContext &ctx)
{
    if (!QFileInfo::exists(ctx.state.dbPath) || !QFileInfo(ctx.state.dbPath).isFile()) {
        ctx.prompter.inform(QStringLiteral("欲备份考勤数据库不存在"), MessageIcon::None);
        return;
    }
    // No transaction is open between commands, so the whole file is a consistent database.
    if (copyInBackground(ctx, QStringLiteral("正在备份…"), ctx.state.dbPath,
                         backupPath(ctx.state.runDir, BackupKind::Manual)))
        ctx.prompter.inform(QStringLiteral("备份成功"), MessageIcon::Information);
    else
        ctx.prompter.inform(QStringLiteral("备份失败"), MessageIcon::Warning);
}

void restoreBackup(AppContext &ctx, BackupKind kind)
{
    AppState &state = ctx.state;
    const QString target = platform::pathIn(state.runDir, QString::fromUtf16(defaultDatabaseName));
    const QString backup = backupPath(state.runDir, kind);
    if (!QFileInfo(backup).isFile()) {
        ctx.prompter.inform(missingMessage(kind), MessageIcon::None);
        return;
    }

    const QString previousPath = state.dbPath;
    const Secret previousPassword = state.openPassword;
    const bool wasOpen = ctx.db.isOpen();

    // The copies are made before the connection closes: the file being replaced is kept, so a
    // mistaken restore loses nothing, and the backup is copied beside the book, whole. Only the
    // rename over the book happens with the connection closed.
    const QString staged = target + QStringLiteral(".restor.tmp"); // a leftover start-up removes
    bool copied = false;
    ctx.shell.runLongWork({QStringLiteral("正在还原备份…"), {}, false}, [&](WorkProgress &) {
        const bool kept = !QFileInfo::exists(target) || safefile::copyOver(target, keptCopyPath(state.runDir));
        copied = kept && safefile::copyOver(backup, staged);
    });
    ctx.db.closeDatabase();
    if (!copied || !safefile::replaceWith(staged, target)) {
        QFile::remove(staged);
        ctx.prompter.inform(QStringLiteral("还原失败"), MessageIcon::Warning);
        if (wasOpen)
            sheets::openCurrent(ctx, previousPath, previousPassword);
        return;
    }

    const IniFile ini = ctx.ini();
    const Secret candidates[] = {previousPassword,
                                 Secret(PasswordMemory(ini, ctx.credentials).recall(dbfiles::databaseBaseName(target))),
                                 Secret(config::read(ini, config::defaultPassword))};
    bool opened = false;
    for (std::size_t i = 0; i < std::size(candidates) && !opened; ++i) {
        // A password already tried is not tried again.
        if (std::find(std::begin(candidates), std::begin(candidates) + i, candidates[i]) == std::begin(candidates) + i)
            opened = sheets::openCurrent(ctx, target, candidates[i]);
    }
    if (!opened)
        ctx.prompter.inform(sheets::openFailedMessage(ctx.db), MessageIcon::Warning);
    recordview::refreshRecords(ctx);
    state.dbPath = target;
}

} // namespace quorvel::backups
