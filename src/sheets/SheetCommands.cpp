#include "sheets/SheetCommands.h"

#include <optional>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include "common/SafeFile.h"
#include "config/Config.h"
#include "config/IniFile.h"
#include "config/PasswordStore.h"
#include "context/AppContext.h"
#include "context/AppState.h"
#include "context/MainShell.h"
#include "context/ModalPrompts.h"
#include "context/Prompter.h"
#include "db/BookId.h"
#include "db/ChangeHistory.h"
#include "db/Database.h"
#include "db/DatabaseFiles.h"
#include "db/SheetSchema.h"
#include "db/Transaction.h"
#include "grid/GridModel.h"
#include "platform/FileLock.h"
#include "recordview/RecordGrid.h"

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

namespace {

// A lock on a file beside the book (NAME.mdb.lock) while a window has the book open; the system
// releases it when that window's process ends, however it ends. Null when another window holds
// it; a folder that takes no file claims nothing and asks nothing.
std::shared_ptr<platform::FileLock> claimBook(const QString &path)
{
    auto claim = std::make_shared<platform::FileLock>();
    return claim->tryLock(path + QStringLiteral(".lock")) == platform::FileLock::Result::HeldElsewhere ? nullptr
                                                                                                       : claim;
}

// The book's id, given to it on this first write when it has none, and noted in kqbpz.ini.
void noteBookId(AppContext &ctx, const QString &path)
{
    const auto id = ctx.state.readOnly ? bookid::read(ctx.db) : bookid::ensureCommitted(ctx.db);
    ctx.state.bookId = id.value_or(QString());
    if (!ctx.state.bookId.isEmpty())
        static_cast<void>(config::write(ctx.ini(), config::lastBookId,
                                        ctx.state.bookId + QLatin1Char('|') + QFileInfo(path).absoluteFilePath()));
}

} // namespace

bool openCurrent(AppContext &ctx, const QString &path, const Secret &password)
{
    AppState &state = ctx.state;
    // A window that has the book open already is told about; this one may then only read it.
    std::shared_ptr<void> claim = state.bookClaim;
    bool readOnly = state.readOnlyRequested;
    if (!readOnly && (!claim || !safefile::sameFile(state.claimedPath, path))) {
        claim = claimBook(path);
        if (!claim)
            readOnly = ctx.modals.askReadOnly(QStringLiteral("考勤数据库已在另一个窗口中打开。以只读方式打开吗？"));
    }
    const auto mode = readOnly ? Database::OpenMode::ReadOnly : Database::OpenMode::ReadWrite;
    if (!ctx.db.openDatabase(path, password, mode))
        return false;
    if (!readOnly && ctx.db.cipherFormat() == CipherFormat::Version3) {
        ctx.db.closeDatabase();
        QString kept;
        if (dbfiles::upgradeCipherFormat(path, password, &kept))
            ctx.prompter.inform(QStringLiteral("考勤数据库已改用新的加密格式。原来的文件保留为：%1")
                                    .arg(QDir::toNativeSeparators(kept)),
                                MessageIcon::Information);
        if (!ctx.db.openDatabase(path, password))
            return false;
    }
    state.openPassword = password;
    state.readOnly = readOnly;
    state.bookClaim = readOnly ? nullptr : claim;
    state.claimedPath = readOnly ? QString() : path;
    noteBookId(ctx, path);
    return true;
}

Secret bookKey(const AppContext &ctx)
{
    return ctx.db.isOpen() ? ctx.db.connectionKey() : ctx.state.openPassword;
}

OpenFailure checkPassword(const QString &path, const Secret &password)
{
    Database probe;
    if (probe.openDatabase(path, password, Database::OpenMode::ReadOnly))
        return OpenFailure::None;
    return probe.lastOpenFailure();
}

QString openFailedMessage(const Database &db, const QString &path)
{
    return openFailureMessage(db.lastOpenFailure(), path);
}

std::optional<QStringList> sheetsOf(AppContext &ctx, const QString &path, const QString &password)
{
    QStringList names;
    // The open file is listed through its connection, which is never dropped for it.
    const bool listed = ctx.db.isOpen() && safefile::sameFile(ctx.db.path(), path)
                            ? dbfiles::listSheets(ctx.db, names)
                            : dbfiles::listSheets(path, password, names);
    return listed ? std::optional<QStringList>(names) : std::nullopt;
}

QStringList listCurrentSheets(AppContext &ctx)
{
    const QString &path = ctx.state.dbPath;
    const QString remembered = rememberedPassword(ctx, path);
    // After "关闭数据库" the current file is connected again with its remembered password.
    if (!ctx.db.isOpen())
        static_cast<void>(openCurrent(ctx, path, Secret(remembered)));
    return sheetsOf(ctx, path, remembered).value_or(QStringList());
}

bool createSheet(const QString &path, const QString &sheetName, const QString &password, bool createFile)
{
    if (createFile) {
        // Built in a temporary file and renamed into place: a failure leaves nothing behind.
        return dbfiles::createDatabaseWithSheet(path, sheetName, password);
    }
    if (!QFileInfo::exists(path) || !sheet::isValidName(sheetName))
        return false;
    // A connection of its own, on the file asked for: the sheet never lands in the database that
    // happens to be connected, and that connection stays as it is.
    Database file;
    if (!file.openDatabase(path, password))
        return false;
    Transaction transaction(file);
    bool made = transaction.execute(sheet::createStatement(sheetName));
    for (const QString &statement : sheet::createIndexStatements(sheetName))
        made = made && transaction.execute(statement);
    return made && transaction.commit();
}

void newSheet(AppContext &ctx)
{
    AppState &state = ctx.state;
    ctx.modals.askNewSheet(state);
    if (state.newSheetName.isEmpty())
        return;
    const QString path = state.newSheetDbPath;
    const QString name = state.newSheetName;
    const QString password = state.newSheetPassword.toString();
    const auto failed = [&ctx] { ctx.prompter.inform(QStringLiteral("创建新考勤表失败"), MessageIcon::Error); };

    if (QFileInfo::exists(path)) {
        // The open file is asked through its connection; another file with the password typed for it.
        const auto existing = sheetsOf(ctx, path, password);
        if (!existing) {
            failed();
            return;
        }
        if (existing->contains(name, Qt::CaseSensitive)) {
            ctx.prompter.inform(QStringLiteral("输入的考勤表名已经存在，请重新输入！"), MessageIcon::Warning);
            // Asked again once the command that got here has returned.
            AppContext *context = &ctx;
            QMetaObject::invokeMethod(
                &ctx.grid, [context] { newSheet(*context); }, Qt::QueuedConnection);
            return;
        }
        // A name that differs only in letter case is refused by the engine here.
        if (!createSheet(path, name, password, false) || !openCurrent(ctx, path, state.newSheetPassword)) {
            failed();
            return;
        }
    } else {
        if (!createSheet(path, name, password, true)) {
            ctx.prompter.inform(QStringLiteral("创建新数据库失败！"), MessageIcon::Error);
            return;
        }
        if (!openCurrent(ctx, path, state.newSheetPassword)) {
            failed();
            return;
        }
        const IniFile ini = ctx.ini();
        PasswordMemory(ini, ctx.credentials).remember(dbfiles::databaseBaseName(path), password);
        config::write(ini, config::currentDatabase, path);
    }

    state.dbPath = path;
    state.sheetName = name;
    ctx.grid.resetGrid();
    recordview::showSheetTitle(ctx, true);
    recordview::setRecordColumns(ctx.grid, ctx.shell, false);
    state.lastQuery = wholeSheet(state.sheetName);
}

QStringList sheetsToOffer(AppContext &ctx)
{
    QStringList names = listCurrentSheets(ctx);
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

bool deleteSheet(AppContext &ctx, const QString &name)
{
    if (name.isEmpty())
        return false;
    if (name.compare(ctx.state.sheetName, Qt::CaseInsensitive) == 0) {
        ctx.prompter.inform(QStringLiteral("正在使用的考勤表不能删除，请先打开另一张考勤表。"), MessageIcon::Warning);
        return false;
    }
    // Its records cannot be taken back afterwards: Enter alone must not do it.
    if (!ctx.prompter.ask(
            QStringLiteral("确定删除考勤表“%1”吗？\n它的全部记录、变更记录和结账月份都将删除，不能撤销。").arg(name),
            MessageIcon::Warning, {}, DefaultAnswer::No))
        return false;
    if (!ctx.db.isOpen() || !history::dropSheet(ctx.db, name)) {
        ctx.prompter.inform(QStringLiteral("删除考勤表失败，数据库未改变。"), MessageIcon::Warning);
        return false;
    }
    ctx.prompter.inform(QStringLiteral("考勤表“%1”已删除").arg(name), MessageIcon::Information);
    return true;
}

void switchDatabase(AppContext &ctx)
{
    AppState &state = ctx.state;
    const auto chosen = ctx.prompter.chooseFile(FileDialogKind::Open, QStringLiteral("打开考勤数据库"),
                                                databaseFilter(), QStringLiteral("mdb"));
    if (!chosen || chosen->isEmpty())
        return;

    // The prompt offers and remembers the password of the file being opened.
    const QString previousPath = state.dbPath;
    state.dbPath = *chosen;
    ctx.modals.askPassword(state);
    if (state.loginCancelled) {
        state.dbPath = previousPath;
        return;
    }
    // A failed open leaves the previous connection as it was.
    if (!openCurrent(ctx, *chosen, state.enteredPassword)) {
        state.dbPath = previousPath;
        // The Part's words, then why: "打开失败：密码错误".
        ctx.prompter.inform(QStringLiteral("打开失败：") + openFailureMessage(ctx.db.lastOpenFailure(), *chosen),
                            MessageIcon::Warning);
        return;
    }
    config::write(ctx.ini(), config::currentDatabase, *chosen);
    QStringList names;
    if (!dbfiles::listSheets(ctx.db, names))
        ctx.prompter.inform(recordview::readFailedMessage(), MessageIcon::Warning);
    if (!names.isEmpty()) {
        state.sheetName = names.first();
        state.lastQuery = wholeSheet(state.sheetName);
        recordview::loadQuery(ctx, *state.lastQuery);
        recordview::showSheetTitle(ctx, true);
    }
}

void saveDatabaseAs(AppContext &ctx)
{
    const auto chosen = ctx.prompter.chooseFile(FileDialogKind::Save, QStringLiteral("考勤数据库另存为"),
                                                databaseFilter(), QStringLiteral("mdb"));
    if (!chosen || chosen->isEmpty())
        return;
    // The same checked copy as the backups: one state of the book, read while nobody can write
    // it, that opens with its key. A file onto itself is refused. The copy is a book of its own:
    // it gets an id of its own, so that its backups are not the original's.
    const QString book = ctx.db.isOpen() ? ctx.db.path() : ctx.state.dbPath;
    const Secret key = bookKey(ctx);
    const QString target = *chosen;
    bool copied = false;
    ctx.shell.runLongWork({QStringLiteral("正在保存数据库…"), {}, false}, [&](WorkProgress &) {
        if (safefile::sameFile(book, target))
            return;
        // The copy gets its id beside the target, and only a whole one replaces what is there.
        const auto staged = safefile::reserveBeside(target);
        if (!staged)
            return;
        QString reason;
        copied = dbfiles::copyVerified(book, *staged, key, QDateTime::currentDateTime(), &reason) &&
                 bookid::renew(*staged, key) && safefile::replaceWith(*staged, target, &reason);
        if (!copied) {
            QFile::remove(*staged);
            QFile::remove(*staged + QStringLiteral("-journal"));
        }
    });
    if (copied)
        ctx.prompter.inform(QStringLiteral("保存成功"), MessageIcon::Information);
    else
        ctx.prompter.inform(QStringLiteral("保存失败"), MessageIcon::Warning);
}

bool reopenBook(AppContext &ctx)
{
    const QString path = ctx.db.isOpen() ? ctx.db.path() : ctx.state.dbPath;
    ctx.db.closeDatabase();
    if (!openCurrent(ctx, path, ctx.state.openPassword)) {
        ctx.prompter.inform(openFailedMessage(ctx.db, path), MessageIcon::Warning);
        return false;
    }
    if (!ctx.state.dbClosed)
        recordview::refreshRecords(ctx);
    return true;
}

void closeDatabase(AppContext &ctx)
{
    ctx.db.closeDatabase();
    ctx.state.dbClosed = true;
    ctx.grid.markUnchanged(); // the records as they were shown, all in the book
    ctx.state.bookClaim.reset();
    ctx.state.claimedPath.clear();
}

} // namespace quorvel::sheets
