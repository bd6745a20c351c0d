#include "sheets/SheetCommands.h"

#include <QFileInfo>
#include <QMetaObject>

#include "common/SafeFile.h"
#include "config/Config.h"
#include "config/IniFile.h"
#include "config/PasswordStore.h"
#include "context/AppContext.h"
#include "context/AppState.h"
#include "context/ModalPrompts.h"
#include "context/Prompter.h"
#include "db/Database.h"
#include "db/DatabaseFiles.h"
#include "db/SheetSchema.h"
#include "grid/GridModel.h"
#include "sheets/RecordGrid.h"

namespace quorvel::sheets {
namespace {

QString rememberedPassword(AppContext &ctx, const QString &path)
{
    const IniFile ini = ctx.ini();
    return PasswordMemory(ini, ctx.credentials).recall(dbfiles::databaseBaseName(path));
}

RecordQuery wholeSheet(const QString &name)
{
    return RecordQuery{name, {}};
}

} // namespace

bool openCurrent(AppContext &ctx, const QString &path, const QString &password)
{
    if (!ctx.db.openDatabase(path, password))
        return false;
    ctx.state.openPassword = password;
    return true;
}

QStringList listCurrentSheets(AppContext &ctx, const QString &password)
{
    ctx.db.closeDatabase();
    const QString used = password.isEmpty() ? rememberedPassword(ctx, ctx.state.dbPath) : password;
    QStringList names;
    dbfiles::listSheets(ctx.state.dbPath, used, names);
    openCurrent(ctx, ctx.state.dbPath, used);
    return names;
}

bool createSheet(AppContext &ctx, const QString &path, const QString &sheetName, const QString &password,
                 bool createFile)
{
    if (createFile) {
        // Built in a temporary file and renamed into place: a failure leaves nothing behind.
        const bool made = dbfiles::createDatabaseWithSheet(path, sheetName, password);
        ctx.db.closeDatabase();
        return made;
    }
    if (!QFileInfo::exists(path))
        return false;
    // Only on the file asked for: a failed open must not create the sheet in the database
    // that happened to be connected before.
    bool made = false;
    if (ctx.db.openDatabase(path, password)) {
        made = sheet::isValidName(sheetName) && ctx.db.execute(sheet::createStatement(sheetName));
        if (made) {
            for (const QString &statement : sheet::createIndexStatements(sheetName))
                ctx.db.execute(statement);
        }
    }
    ctx.db.closeDatabase();
    return made;
}

void newSheet(AppContext &ctx)
{
    AppState &state = ctx.state;
    ctx.modals.askNewSheet(state);
    if (state.newSheetName.isEmpty())
        return;

    state.dbPath = state.newSheetDbPath;
    state.sheetName = state.newSheetName;

    if (QFileInfo::exists(state.dbPath)) {
        const QStringList existing = listCurrentSheets(ctx, QString());
        if (existing.contains(state.sheetName, Qt::CaseSensitive)) {
            ctx.prompter.inform(QStringLiteral("输入的考勤表名已经存在，请重新输入！"), MessageIcon::Warning);
            // Asked again once the command that got here has returned.
            AppContext *context = &ctx;
            QMetaObject::invokeMethod(
                &ctx.grid, [context] { newSheet(*context); }, Qt::QueuedConnection);
            return;
        }
        createSheet(ctx, state.dbPath, state.sheetName, state.newSheetPassword, false);
        openCurrent(ctx, state.dbPath, state.newSheetPassword);
    } else {
        if (!createSheet(ctx, state.dbPath, state.sheetName, state.newSheetPassword, true)) {
            ctx.prompter.inform(QStringLiteral("创建新数据库失败！"), MessageIcon::Error);
            return;
        }
        const IniFile ini = ctx.ini();
        PasswordMemory(ini, ctx.credentials).remember(dbfiles::databaseBaseName(state.dbPath), state.newSheetPassword);
        config::write(ini, config::currentDatabase, state.dbPath);
        openCurrent(ctx, state.dbPath, state.newSheetPassword);
    }

    ctx.grid.resetGrid();
    recordview::showSheetTitle(ctx, true);
    recordview::setRecordColumns(ctx.grid, ctx.shell, false);
    state.lastQuery = wholeSheet(state.sheetName);
}

QStringList sheetsToOffer(AppContext &ctx)
{
    QStringList names = listCurrentSheets(ctx, QString());
    names.removeAll(QStringLiteral("管理员"));
    return names;
}

bool openSheet(AppContext &ctx, const QString &name)
{
    if (name.isEmpty())
        return false;
    recordview::loadQuery(ctx, wholeSheet(name));
    ctx.state.sheetName = name;
    recordview::showSheetTitle(ctx, true);
    ctx.state.lastQuery = wholeSheet(name);
    return true;
}

void switchDatabase(AppContext &ctx)
{
    AppState &state = ctx.state;
    const auto chosen = ctx.prompter.chooseFile(FileDialogKind::Open, QStringLiteral("打开考勤数据库"),
                                                databaseFilter(), QStringLiteral("mdb"));
    if (!chosen || chosen->isEmpty())
        return;

    const QString previousPassword = state.openPassword;
    ctx.db.closeDatabase();
    ctx.modals.askPassword(state);
    if (state.loginCancelled)
        return;

    QStringList names;
    dbfiles::listSheets(*chosen, state.enteredPassword, names);
    if (openCurrent(ctx, *chosen, state.enteredPassword)) {
        state.dbPath = *chosen;
        if (!names.isEmpty()) {
            state.sheetName = names.first();
            state.lastQuery = wholeSheet(state.sheetName);
            recordview::loadQuery(ctx, *state.lastQuery);
            recordview::showSheetTitle(ctx, true);
        }
        return;
    }
    ctx.prompter.inform(QStringLiteral("打开失败"), MessageIcon::Warning);
    // Back to the database that was open, with the password it was opened with.
    openCurrent(ctx, state.dbPath, previousPassword);
}

void saveDatabaseAs(AppContext &ctx)
{
    const auto chosen = ctx.prompter.chooseFile(FileDialogKind::Save, QStringLiteral("考勤数据库另存为"),
                                                databaseFilter(), QStringLiteral("mdb"));
    if (!chosen || chosen->isEmpty())
        return;
    // copyOver refuses a file onto itself, which would otherwise truncate the database.
    if (safefile::copyOver(ctx.state.dbPath, *chosen))
        ctx.prompter.inform(QStringLiteral("保存成功"), MessageIcon::Information);
    else
        ctx.prompter.inform(QStringLiteral("保存失败"), MessageIcon::Warning);
}

void closeDatabase(AppContext &ctx)
{
    ctx.db.closeDatabase();
    ctx.state.dbClosed = true;
}

} // namespace quorvel::sheets
