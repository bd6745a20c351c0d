#include "app/Startup.h"

#include <QFileInfo>

#include "common/Clock.h"
#include "common/Numbers.h"
#include "common/SafeFile.h"
#include "config/Config.h"
#include "config/IniFile.h"
#include "context/AppContext.h"
#include "context/AppState.h"
#include "context/ModalPrompts.h"
#include "context/Prompter.h"
#include "db/Database.h"
#include "db/SheetSchema.h"
#include "grid/GridModel.h"
#include "platform/RunDirectory.h"
#include "recordview/RecordGrid.h"
#include "sheets/Backups.h"
#include "sheets/SheetCommands.h"

namespace quorvel {

namespace {

constexpr qint64 leftoverAgeSeconds = 10 * 60;

} // namespace

void initialisePaths(AppContext &ctx, const QString &runDir)
{
    AppState &state = ctx.state;
    state.runDir = runDir;
    state.iniPath = platform::pathIn(runDir, QStringLiteral("kqbpz.ini"));
    state.dbPath = config::read(ctx.ini(), config::currentDatabase,
                                platform::pathIn(runDir, QString::fromUtf16(backups::defaultDatabaseName)));
}

StartupOutcome runStartup(AppContext &ctx, const QString &runDir, const StartupHooks &hooks)
{
    AppState &state = ctx.state;
    initialisePaths(ctx, runDir);
    const IniFile ini = ctx.ini();
    // What a save cut short by a crash or a kill left behind; another running copy's recent
    // temporaries are spared.
    static_cast<void>(safefile::removeLeftovers(runDir, leftoverAgeSeconds));

    if (ctx.grid.rowCount() < initialGridRows)
        ctx.grid.setRowCount(initialGridRows);
    recordview::setRecordColumns(ctx.grid, ctx.shell, false);

    const QString skin = config::read(ini, config::skin);
    if (skin != QStringLiteral("0") && hooks.applySkin)
        hooks.applySkin(static_cast<int>(numbers::textToInteger(skin)));

    Secret password;
    const bool asked = QFileInfo(state.dbPath).isFile();
    if (asked) {
        state.sheetName = config::read(ini, config::currentSheet);
        ctx.modals.askPassword(state);
        password = state.enteredPassword;
    } else {
        sheets::newSheet(ctx);
        if (!QFileInfo(state.dbPath).isFile())
            return StartupOutcome::Exit;
        const QStringList names = sheets::listCurrentSheets(ctx);
        if (!names.isEmpty())
            state.sheetName = names.first();
        ctx.db.closeDatabase();
        password = state.newSheetPassword;
    }
    if (state.loginCancelled)
        return StartupOutcome::Exit;

    recordview::showSheetTitle(ctx, false);

    StartupOutcome outcome = StartupOutcome::Running;
    bool opened = sheets::openCurrent(ctx, state.dbPath, password);
    // A mistyped password gets the prompt again; cancelling it goes on without a database.
    while (!opened && asked) {
        ctx.prompter.inform(sheets::openFailedMessage(ctx.db, state.dbPath), MessageIcon::Warning);
        ctx.modals.askPassword(state);
        if (state.loginCancelled) {
            state.loginCancelled = false;
            break;
        }
        opened = sheets::openCurrent(ctx, state.dbPath, state.enteredPassword);
    }
    // The connection keeps the password it was opened with; the typed ones are not needed now.
    state.enteredPassword.clear();
    state.newSheetPassword.clear();
    if (opened) {
        // The book as it was before this run writes anything; a failed backup is reported and
        // the program goes on.
        static_cast<void>(backups::runAutomaticBackups(ctx, backups::BackupOccasion::Startup));
        // Sheets made before the indexes existed get them now; a missing sheet or a file that
        // cannot be written only goes without them (the engine's message is logged).
        if (sheet::isValidName(state.sheetName)) {
            for (const QString &statement : sheet::createIndexStatements(state.sheetName))
                static_cast<void>(ctx.db.execute(statement));
        }
        RecordCondition thisMonth;
        thisMonth.month = QString::number(clock::today().month());
        state.lastQuery = RecordQuery{state.sheetName, thisMonth};
        Recordset *records = nullptr;
        if (const auto statement = selectRecords(*state.lastQuery))
            records = ctx.db.query(statement->sql, statement->values);
        if (records && !records->isEof()) {
            if (!recordview::loadRecords(ctx.grid, ctx.shell, ctx.db, records))
                ctx.prompter.inform(recordview::readFailedMessage(), MessageIcon::Warning);
        } else {
            ctx.db.closeRecordset(records);
        }
    } else {
        if (!asked)
            ctx.prompter.inform(sheets::openFailedMessage(ctx.db, state.dbPath), MessageIcon::Warning);
        state.lastQuery.reset();
        outcome = StartupOutcome::DatabaseFailed;
    }

    if (hooks.applyAppearance)
        hooks.applyAppearance();
    if (hooks.startUpdateCheck)
        hooks.startUpdateCheck();
    return outcome;
}

} // namespace quorvel
