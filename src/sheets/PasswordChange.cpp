/*
 * changePassword first refuses early in a fixed order: no open book, a wrong current password,
 * then a new password typed differently twice. It then closes the main connection and rewrites the
 * file under a progress window. It reopens the book with whichever password the file now has,
 * updates a remembered password and shows the records again. passwordChangeMessage maps each
 * outcome to the user's text.
 */
#include "sheets/PasswordChange.h"

#include "common/Logging.h"
#include "config/IniFile.h"
#include "config/PasswordStore.h"
#include "context/AppContext.h"
#include "context/AppState.h"
#include "context/MainShell.h"
#include "db/Database.h"
#include "db/DatabaseFiles.h"
#include "recordview/RecordGrid.h"
#include "sheets/SheetCommands.h"

namespace quorvel::sheets {

PasswordChange changePassword(AppContext &ctx, const Secret &current, const Secret &newPassword,
                              const Secret &newPasswordAgain)
{
    if (!ctx.db.isOpen())
        return PasswordChange::NoBook;
    const QString path = ctx.db.path();
    // Checked on a connection of its own: the password typed now, not the one remembered.
    Database probe;
    // Read-only and closed straight away, so the probe never holds the file during the rewrite.
    if (!probe.openDatabase(path, current, Database::OpenMode::ReadOnly))
        return PasswordChange::WrongPassword;
    probe.closeDatabase();
    // Tested after the current password, so a wrong current password is reported first.
    if (!(newPassword == newPasswordAgain))
        return PasswordChange::Mismatch;

    // The file is rewritten while no connection of this window holds it.
    const int busyTimeout = ctx.db.busyTimeout();
    ctx.db.closeDatabase();
    bool changed = false;
    bool busy = false;
    ctx.shell.runLongWork({QStringLiteral("正在修改密码…"), {}, false}, [&](WorkProgress &) {
        changed = dbfiles::setDatabasePassword(path, current.toString(), newPassword.toString(), &busy, busyTimeout);
    });
    // Reopened even when the rewrite failed, with the old password, so the window keeps its book.
    if (!openCurrent(ctx, path, changed ? newPassword : current)) {
        qCWarning(lcSheets).noquote() << "the book could not be opened again after a password change";
        return changed ? PasswordChange::ChangedNotOpened : PasswordChange::Failed;
    }
    if (!changed)
        return busy ? PasswordChange::Busy : PasswordChange::Failed;

    const IniFile ini = ctx.ini();
    PasswordMemory memory(ini, ctx.credentials);
    const QString baseName = dbfiles::databaseBaseName(path);
    // Updated only when a password was remembered; a book whose password was not remembered stays
    // that way.
    if (!memory.recall(baseName).isEmpty())
        memory.remember(baseName, newPassword.toString());
    recordview::refreshRecords(ctx);
    return PasswordChange::Changed;
}

QString passwordChangeMessage(PasswordChange outcome)
{
    switch (outcome) {
    case PasswordChange::Changed:
        return {};
    case PasswordChange::NoBook:
        return QStringLiteral("没有打开的考勤数据库");
    case PasswordChange::WrongPassword:
        return QStringLiteral("当前密码不正确");
    case PasswordChange::Mismatch:
        return QStringLiteral("两次输入的新密码不一致");
    case PasswordChange::Failed:
        return QStringLiteral("修改密码失败，数据库仍使用原密码");
    case PasswordChange::ChangedNotOpened:
        return QStringLiteral("密码已修改，但考勤数据库未能重新打开");
    case PasswordChange::Busy:
        return QStringLiteral("考勤数据库正被其他程序使用，请稍后再试");
    }
    // Reached only for a value outside the enum.
    return {};
}

} // namespace quorvel::sheets
