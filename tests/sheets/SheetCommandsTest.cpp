/*
 * Tests the sheet and database commands of sheets::SheetCommands against real database files in a
 * temporary Workspace. Dialogs are replaced by queued answers: modals.newSheets and modals.logins
 * feed the new-sheet and login prompts, prompter.files feeds the file choosers and
 * prompter.answers feeds yes/no questions. Meanwhile prompter records every message shown. Each
 * test runs a command, then checks the files on disk, the configuration file, the credential
 * store, the window caption and whether ws.db is connected. The last test repeats the commands
 * with the credential store unavailable.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QPushButton>

#include "Workspace.h"
#include "config/Config.h"
#include "config/IniFile.h"
#include "db/BookId.h"
#include "db/ChangeHistory.h"
#include "db/DatabaseFiles.h"
#include "sheets/OpenSheetWindow.h"
#include "sheets/SheetCommands.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Lists a file's sheet names through dbfiles::listSheets instead of through ws.db. The result
// therefore reflects what is on disk, whichever database the workspace has connected.
QStringList sheetsIn(const QString &path, const QString &password)
{
    QStringList names;
    dbfiles::listSheets(path, password, names);
    return names;
}

TEST(SheetCommands, NewSheetInNewFileRemembersPasswordAndBecomesCurrentDatabase)
{
    Workspace ws;
    const QString file = ws.path(QStringLiteral("other.mdb"));
    // One queued answer to the new-sheet prompt holds the sheet name, the password and the file.
    // The name contains a quote, a space and brackets, so the command must handle it in SQL and
    // show it unchanged in the caption.
    ws.modals.newSheets.push_back({QStringLiteral("O'Brien [组]"), QStringLiteral("k"), file});

    sheets::newSheet(ws.ctx);

    EXPECT_EQ(sheetsIn(file, QStringLiteral("k")), QStringList{QStringLiteral("O'Brien [组]")});
    const IniFile ini(ws.state.iniPath);
    EXPECT_EQ(config::read(ini, config::currentDatabase), file);
    // The password is stored under the file's base name without its extension: "other" for
    // other.mdb.
    EXPECT_EQ(ws.credentials.entries[QStringLiteral("other")], QStringLiteral("k"));
    EXPECT_EQ(ws.shell.caption(), QStringLiteral("Quorvel——O'Brien [组]"));
    EXPECT_TRUE(ws.db.isOpen());
    ASSERT_TRUE(ws.state.lastQuery.has_value());
    EXPECT_EQ(ws.state.lastQuery->sheet, QStringLiteral("O'Brien [组]"));
}

TEST(SheetCommands, NewSheetInExistingFileLeavesConfigurationDatabaseAlone)
{
    Workspace ws;
    ASSERT_TRUE(ws.makeDatabase(QStringLiteral("a.mdb"), QStringLiteral("一月"), QStringLiteral("pw")));
    ws.credentials.write(QStringLiteral("a"), QStringLiteral("pw"));
    // The configuration holds only PasswordMemory's marker for "a", while the password itself
    // lives in the credential store.
    config::writePasswordEntry(IniFile(ws.state.iniPath), QStringLiteral("a"), PasswordMemory::marker());
    ws.modals.newSheets.push_back({QStringLiteral("二月"), QStringLiteral("pw"), ws.path(QStringLiteral("a.mdb"))});

    sheets::newSheet(ws.ctx);

    EXPECT_EQ(sheetsIn(ws.path(QStringLiteral("a.mdb")), QStringLiteral("pw")),
              (QStringList{QStringLiteral("一月"), QStringLiteral("二月")}));
    // Adding a sheet to an existing file must not make that file the configured current database,
    // so the entry stays empty.
    EXPECT_TRUE(config::read(IniFile(ws.state.iniPath), config::currentDatabase).isEmpty());
    EXPECT_TRUE(ws.db.isOpen());
}

TEST(SheetCommands, DuplicateNameWarnsAndAsksAgainAfterTheCommand)
{
    Workspace ws;
    ASSERT_TRUE(ws.makeDatabase(QStringLiteral("a.mdb"), QStringLiteral("一月"), QString()));
    const QString file = ws.path(QStringLiteral("a.mdb"));
    // Two answers are queued. The first repeats an existing name and is refused; the second is
    // used when the prompt is asked again.
    ws.modals.newSheets.push_back({QStringLiteral("一月"), QString(), file});
    ws.modals.newSheets.push_back({QStringLiteral("二月"), QString(), file});

    sheets::newSheet(ws.ctx);
    EXPECT_EQ(ws.prompter.texts(), QStringList{QStringLiteral("输入的考勤表名已经存在，请重新输入！")});
    // The repeated prompt is posted to the event loop rather than opened inside the command. So
    // only one prompt has run until events are processed.
    EXPECT_EQ(ws.modals.newSheetPrompts, 1); // not inside the command
    QCoreApplication::processEvents();
    EXPECT_EQ(ws.modals.newSheetPrompts, 2);
    EXPECT_EQ(sheetsIn(file, QString()), (QStringList{QStringLiteral("一月"), QStringLiteral("二月")}));
}

TEST(SheetCommands, CreateSheetInExistingFileNeverTouchesItOnFailure)
{
    Workspace ws;
    ASSERT_TRUE(ws.makeDatabase(QStringLiteral("a.mdb"), QStringLiteral("一月"), QStringLiteral("pw")));
    ASSERT_TRUE(ws.makeDatabase(QStringLiteral("b.mdb"), QStringLiteral("other"), QString()));
    const QString file = ws.path(QStringLiteral("a.mdb"));
    // These bytes are compared after the failing calls, to show that none of them wrote to the
    // file.
    const QByteArray before = readAll(file);
    // Another database is connected: a wrong password must not put the sheet there instead.
    ASSERT_TRUE(ws.db.openDatabase(ws.path(QStringLiteral("b.mdb")), QString()));

    // Three failures: a wrong password, a name that already exists, and a file that does not
    // exist. The last one must not create the file.
    EXPECT_FALSE(sheets::createSheet(file, QStringLiteral("x"), QStringLiteral("wrong"), false));
    EXPECT_FALSE(sheets::createSheet(file, QStringLiteral("一月"), QStringLiteral("pw"), false));
    EXPECT_FALSE(sheets::createSheet(ws.path(QStringLiteral("none.mdb")), QStringLiteral("x"), {}, false));

    EXPECT_EQ(readAll(file), before);
    EXPECT_EQ(sheetsIn(ws.path(QStringLiteral("b.mdb")), QString()), QStringList{QStringLiteral("other")});
    EXPECT_FALSE(QFileInfo::exists(ws.path(QStringLiteral("none.mdb"))));
    // The workspace stays connected to b.mdb, and b.mdb still holds only its own sheet.
    EXPECT_EQ(ws.db.path(), ws.path(QStringLiteral("b.mdb")));
}

TEST(SheetCommands, NewFileThatCannotBeMadeIsReported)
{
    Workspace ws;
    // The folder does not exist, so the file cannot be made. One error message is expected and
    // nothing is connected.
    ws.modals.newSheets.push_back({QStringLiteral("表"), QString(), ws.path(QStringLiteral("no/such/folder/x.mdb"))});
    sheets::newSheet(ws.ctx);
    ASSERT_EQ(ws.prompter.messages.size(), 1u);
    EXPECT_EQ(ws.prompter.messages[0].text, QStringLiteral("创建新数据库失败！"));
    EXPECT_EQ(ws.prompter.messages[0].icon, MessageIcon::Error);
    EXPECT_FALSE(ws.db.isOpen());
}

TEST(SheetCommands, OpenSheetOffersSheetsWithoutAdministratorAndShowsTheChosenOne)
{
    Workspace ws;
    // A sheet named 管理员 is left out of the offered list, so only 一月 is offered.
    ASSERT_TRUE(ws.makeDatabase(QStringLiteral("ygkqsj.mdb"), QStringLiteral("管理员"), QString()));
    ASSERT_TRUE(sheets::createSheet(ws.state.dbPath, QStringLiteral("一月"), QString(), false));
    // The database is marked closed so the test can see that opening a sheet clears the flag.
    ws.state.dbClosed = true;

    EXPECT_EQ(sheets::sheetsToOffer(ws.ctx), QStringList{QStringLiteral("一月")});
    EXPECT_TRUE(ws.db.isOpen());
    // An empty name opens nothing.
    EXPECT_FALSE(sheets::openSheet(ws.ctx, QString()));
    EXPECT_TRUE(sheets::openSheet(ws.ctx, QStringLiteral("一月")));
    EXPECT_EQ(ws.state.sheetName, QStringLiteral("一月"));
    EXPECT_FALSE(ws.state.dbClosed);
    // The chosen sheet is written to the configuration as the current sheet.
    EXPECT_EQ(config::read(IniFile(ws.state.iniPath), config::currentSheet), QStringLiteral("一月"));
}

TEST(SheetCommands, DeletingASheetTakesItsClosedMonthsAlongAndSparesTheSheetInUse)
{
    Workspace ws;
    const QString january = QStringLiteral("一月");
    const QString february = QStringLiteral("二月");
    ASSERT_TRUE(
        ws.makeDatabase(QStringLiteral("ygkqsj.mdb"), january, QString(), {{QStringLiteral("张三"), 2026, 1, 2, 8}}));
    ASSERT_TRUE(sheets::createSheet(ws.state.dbPath, february, QString(), false));
    ASSERT_TRUE(ws.db.openDatabase(ws.state.dbPath, QString()));
    ws.state.sheetName = february;
    // Each sheet gets one closed month, so the test can see that deletion removes only the deleted
    // sheet's months.
    ASSERT_EQ(history::closeMonth(ws.db, january, {2026, 1}), history::MonthChange::Done);
    ASSERT_EQ(history::closeMonth(ws.db, february, {2026, 2}), history::MonthChange::Done);
    OpenSheetWindow window(ws.ctx, nullptr);

    // February is the sheet in use. Deleting it is refused with a message before any question is
    // asked.
    EXPECT_FALSE(sheets::deleteSheet(ws.ctx, february));
    // Answering no to the confirmation keeps January, as the sheet list checked next shows.
    ws.prompter.answers.push_back(false);
    EXPECT_FALSE(sheets::deleteSheet(ws.ctx, january));
    EXPECT_EQ(sheetsIn(ws.state.dbPath, QString()), (QStringList{january, february}));

    window.sheetBox()->setCurrentText(january);
    ws.prompter.answers.push_back(true);
    // Deleting through the window with yes queued removes the sheet, its closed months and its
    // entry in the window's combo box.
    window.deleteButton()->click();

    EXPECT_EQ(sheetsIn(ws.state.dbPath, QString()), QStringList{february});
    EXPECT_EQ(window.sheetBox()->count(), 1);
    EXPECT_EQ(history::closedMonths(ws.db, january), std::vector<history::YearMonth>{});
    EXPECT_EQ(history::closedMonths(ws.db, february), (std::vector<history::YearMonth>{{2026, 2}}));
    const QString question =
        QStringLiteral("确定删除考勤表“一月”吗？\n它的全部记录、变更记录和结账月份都将删除，不能撤销。");
    EXPECT_EQ(ws.prompter.texts(), (QStringList{QStringLiteral("正在使用的考勤表不能删除，请先打开另一张考勤表。"),
                                                question, question, QStringLiteral("考勤表“一月”已删除")}));
    // messages[1] is the first confirmation. It defaults to No, so simply accepting the dialog
    // does not delete.
    EXPECT_EQ(ws.prompter.messages[1].defaultAnswer, DefaultAnswer::No);
}

TEST(SheetCommands, SwitchDatabaseShowsFirstSheetOrReconnectsWithPreviousPassword)
{
    Workspace ws;
    ASSERT_TRUE(ws.makeDatabase(QStringLiteral("ygkqsj.mdb"), QStringLiteral("旧表"), QStringLiteral("old"),
                                {{QStringLiteral("甲"), 2026, 1, 1, 8}}));
    ASSERT_TRUE(ws.makeDatabase(QStringLiteral("new.mdb"), QStringLiteral("新表"), QStringLiteral("new"),
                                {{QStringLiteral("乙"), 2026, 1, 2, 8}}));
    // The old book is opened as the current database before any switch.
    ASSERT_TRUE(sheets::openCurrent(ws.ctx, ws.state.dbPath, Secret(QStringLiteral("old"))));
    const QString oldPath = ws.state.dbPath;

    // Wrong password: reported, and the old database is connected again with its own password.
    ws.prompter.files.push_back(ws.path(QStringLiteral("new.mdb")));
    // Each login answer is a cancelled flag followed by a password; here the prompt is not
    // cancelled and the password is wrong.
    ws.modals.logins.push_back({false, QStringLiteral("bad")});
    sheets::switchDatabase(ws.ctx);
    EXPECT_EQ(ws.prompter.texts(), QStringList{QStringLiteral("打开失败：密码错误")});
    // After the failure the old path stays current and ws.db is connected to it again.
    EXPECT_EQ(ws.state.dbPath, oldPath);
    EXPECT_TRUE(ws.db.isOpen());
    EXPECT_EQ(ws.db.path(), oldPath);

    ws.prompter.files.push_back(ws.path(QStringLiteral("new.mdb")));
    ws.modals.logins.push_back({false, QStringLiteral("new")});
    sheets::switchDatabase(ws.ctx);
    EXPECT_EQ(ws.state.dbPath, ws.path(QStringLiteral("new.mdb")));
    EXPECT_EQ(ws.state.sheetName, QStringLiteral("新表"));
    // The switch shows the new file's first sheet with its one record.
    EXPECT_EQ(ws.shownNames(), QStringList{QStringLiteral("乙")});
    EXPECT_EQ(config::read(IniFile(ws.state.iniPath), config::currentDatabase), ws.path(QStringLiteral("new.mdb")));

    // Cancelled prompt: the open database stays connected, nothing else changed.
    ws.prompter.files.push_back(ws.path(QStringLiteral("ygkqsj.mdb")));
    // A cancelled login carries no password and abandons the switch.
    ws.modals.logins.push_back({true, {}});
    sheets::switchDatabase(ws.ctx);
    EXPECT_EQ(ws.db.path(), ws.path(QStringLiteral("new.mdb")));
    EXPECT_EQ(ws.state.dbPath, ws.path(QStringLiteral("new.mdb")));
    EXPECT_EQ(ws.state.sheetName, QStringLiteral("新表"));
}

TEST(SheetCommands, SaveDatabaseAsCopiesAndRefusesTheFileItself)
{
    Workspace ws;
    ASSERT_TRUE(ws.makeDatabase(QStringLiteral("ygkqsj.mdb"), QStringLiteral("表"), QStringLiteral("pw"),
                                {{QStringLiteral("甲"), 2026, 1, 1, 8}}));
    ASSERT_TRUE(sheets::openCurrent(ws.ctx, ws.state.dbPath, Secret(QStringLiteral("pw"))));
    const QByteArray original = readAll(ws.state.dbPath);

    // Choosing the open file itself as the destination is refused, and the file stays byte for
    // byte the same.
    ws.prompter.files.push_back(ws.state.dbPath);
    sheets::saveDatabaseAs(ws.ctx);
    EXPECT_EQ(ws.prompter.texts().last(), QStringLiteral("保存失败"));
    EXPECT_EQ(readAll(ws.state.dbPath), original);

    const QString copy = ws.path(QStringLiteral("copy.mdb"));
    ws.prompter.files.push_back(copy);
    sheets::saveDatabaseAs(ws.ctx);
    EXPECT_EQ(ws.prompter.texts().last(), QStringLiteral("保存成功"));
    // The copy opens with the same password and holds the same names and the same single sheet.
    EXPECT_EQ(namesInCopy(copy, QStringLiteral("pw")), namesInCopy(ws.state.dbPath, QStringLiteral("pw")));
    EXPECT_EQ(sheetsIn(copy, QStringLiteral("pw")), QStringList{QStringLiteral("表")});
    // The copy is a book of its own: its backups are not the original's.
    Database copied;
    ASSERT_TRUE(copied.openDatabase(copy, QStringLiteral("pw"), Database::OpenMode::ReadOnly));
    const QString copyId = bookid::read(copied).value_or(QString());
    // The copy has a 32-character book id of its own, different from the open book's, and ws.db
    // stays on the original.
    EXPECT_EQ(copyId.size(), 32);
    EXPECT_NE(copyId, ws.state.bookId);
    EXPECT_EQ(ws.db.path(), ws.state.dbPath);
}

TEST(SheetCommands, CloseDatabaseTwiceIsHarmless)
{
    Workspace ws;
    ASSERT_TRUE(ws.makeDatabase(QStringLiteral("ygkqsj.mdb"), QStringLiteral("表"), QString()));
    ASSERT_TRUE(sheets::openCurrent(ws.ctx, ws.state.dbPath, Secret(QString())));
    sheets::closeDatabase(ws.ctx);
    // A second close on an already closed database is accepted and leaves it closed.
    sheets::closeDatabase(ws.ctx);
    EXPECT_TRUE(ws.state.dbClosed);
    EXPECT_FALSE(ws.db.isOpen());
}

// A desktop without a running keyring remembers nothing: every command still works on the
// connection the program has, and a failure changes nothing.
TEST(SheetCommandsWithoutCredentialStore, EveryCommandWorksWithNothingRemembered)
{
    Workspace ws;
    // With the credential store unavailable, nothing can be remembered, so the commands have only
    // the open connection's password to work with.
    ws.credentials.setAvailable(false);
    ASSERT_TRUE(ws.makeDatabase(QStringLiteral("ygkqsj.mdb"), QStringLiteral("Staff"), QStringLiteral("pw"),
                                {{QStringLiteral("甲"), 2026, 1, 1, 8}}));
    ASSERT_TRUE(ws.makeDatabase(QStringLiteral("b.mdb"), QStringLiteral("乙表"), QStringLiteral("pw b"),
                                {{QStringLiteral("乙"), 2026, 1, 2, 8}}));
    ASSERT_TRUE(sheets::openCurrent(ws.ctx, ws.state.dbPath, Secret(QStringLiteral("pw"))));
    ws.state.sheetName = QStringLiteral("Staff");
    const IniFile ini(ws.state.iniPath);
    // Updates a record through ws.db. A true result shows the connection is still open and
    // writable after each command.
    const auto writable = [&ws] {
        return ws.db.execute(QStringLiteral("UPDATE \"Staff\" SET \"正班工时\" = 9 WHERE \"姓名\" = '甲'"));
    };

    // 新建考勤表 in the open file, then 打开考勤表: listed through the open connection.
    ws.modals.newSheets.push_back({QStringLiteral("二月"), QStringLiteral("pw"), ws.state.dbPath});
    sheets::newSheet(ws.ctx);
    // The new sheet becomes current, and its name appears in the caption.
    EXPECT_EQ(ws.shell.caption(), QStringLiteral("Quorvel——二月"));
    EXPECT_EQ(sheets::sheetsToOffer(ws.ctx), (QStringList{QStringLiteral("Staff"), QStringLiteral("二月")}));
    EXPECT_TRUE(sheets::openSheet(ws.ctx, QStringLiteral("Staff")));
    EXPECT_EQ(ws.shownNames(), QStringList{QStringLiteral("甲")});
    EXPECT_TRUE(writable());

    // Sheets that cannot be made: a wrong password for the file, a name differing only in case.
    for (const auto &[name, password] : {std::pair{QStringLiteral("三月"), QStringLiteral("wrong")},
                                         std::pair{QStringLiteral("staff"), QStringLiteral("pw")}}) {
        // Messages are cleared for each case, so each case checks only its own.
        ws.prompter.messages.clear();
        ws.modals.newSheets.push_back({name, password, ws.state.dbPath});
        sheets::newSheet(ws.ctx);
        EXPECT_EQ(ws.prompter.texts(), QStringList{QStringLiteral("创建新考勤表失败")}) << name.toStdString();
        EXPECT_EQ(ws.shell.caption(), QStringLiteral("Quorvel——Staff"));
        EXPECT_EQ(config::read(ini, config::currentSheet), QStringLiteral("Staff"));
        EXPECT_EQ(ws.state.sheetName, QStringLiteral("Staff"));
        EXPECT_EQ(ws.shownNames(), QStringList{QStringLiteral("甲")});
        EXPECT_TRUE(writable());
    }
    // Neither refused sheet was added to the file.
    EXPECT_EQ(sheetsIn(ws.state.dbPath, QStringLiteral("pw")),
              (QStringList{QStringLiteral("Staff"), QStringLiteral("二月")}));

    // 打开数据库: refused with a wrong password, then opened and made the current database.
    ws.prompter.messages.clear();
    ws.prompter.files.push_back(ws.path(QStringLiteral("b.mdb")));
    ws.modals.logins.push_back({false, QStringLiteral("wrong")});
    sheets::switchDatabase(ws.ctx);
    EXPECT_EQ(ws.prompter.texts(), QStringList{QStringLiteral("打开失败：密码错误")});
    // The refused switch leaves the original connection open and writable.
    EXPECT_TRUE(writable());
    ws.prompter.files.push_back(ws.path(QStringLiteral("b.mdb")));
    ws.modals.logins.push_back({false, QStringLiteral("pw b")});
    sheets::switchDatabase(ws.ctx);
    EXPECT_EQ(ws.shownNames(), QStringList{QStringLiteral("乙")});
    EXPECT_EQ(config::read(ini, config::currentDatabase), ws.path(QStringLiteral("b.mdb")));
    EXPECT_EQ(sheets::sheetsToOffer(ws.ctx), QStringList{QStringLiteral("乙表")});
    // Nothing was written to the store, since it was unavailable throughout.
    EXPECT_TRUE(ws.credentials.entries.empty());
}

} // namespace
