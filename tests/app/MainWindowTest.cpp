/*
 * Tests build a MainWindow over a temporary data directory with scripted prompts, scripted modal
 * dialogs and an in-memory credential store. They check its menus and toolbar, the grid's footer
 * line and title editor, and the window place saved in kqbpz.ini and restored on screen. They also
 * check that closing or an update restart writes a half-typed cell to the book, that backups
 * follow the clock, and that changes by another process are noticed. Tests that need an open book
 * call startWithBook first, which creates the database, writes the current sheet to the ini file,
 * queues one login answer and runs start(). One test launches the built program as a separate
 * process.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolBar>

#include "TestSupport.h"
#include "app/MainWindow.h"
#include "common/Clock.h"
#include "config/Config.h"
#include "config/IniFile.h"
#include "db/Database.h"
#include "db/DatabaseFiles.h"
#include "db/RecordQuery.h"
#include "grid/GridModel.h"
#include "grid/GridView.h"
#include "recordview/RecordGrid.h"
#include "roster/RosterWindow.h"
#include "sheets/Backups.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Members are built top to bottom, so the directory and the scripted helpers exist before window
// takes their addresses, and they outlive it on destruction.
struct Window
{
    QTemporaryDir dir;
    ScriptedPrompter prompter;
    ScriptedModals modals;
    MemoryCredentialStore credentials;
    MainWindow window{MainWindowSetup{dir.path(), std::nullopt, &prompter, &modals, &credentials, std::nullopt, false}};
};

// Separators are listed as "-", so the expected lists also pin down where each separator sits.
QStringList captions(const QMenu *menu)
{
    QStringList result;
    for (const QAction *action : menu->actions())
        result << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return result;
}

// Besides captions and their order, this checks that exactly three actions in the whole window
// carry a shortcut.
TEST(MainWindow, MenusCarryTheirCaptionsInOrder)
{
    Window w;
    QStringList top;
    const QList<QAction *> menus = w.window.menuBar()->actions();
    for (const QAction *menu : menus)
        top << menu->text();
    EXPECT_EQ(top, (QStringList{QStringLiteral("数据(&S)"), QStringLiteral("考勤(&K)"), QStringLiteral("记录(&E)"),
                                QStringLiteral("表格(&B)"), QStringLiteral("界面(&J)"), QStringLiteral("帮助(&H)")}));
    EXPECT_EQ(captions(menus[0]->menu()),
              (QStringList{QStringLiteral("打开数据库"), QStringLiteral("关闭数据库"), QStringLiteral("另存数据库"),
                           QStringLiteral("-"), QStringLiteral("还原备份"), QStringLiteral("备份设置"),
                           QStringLiteral("修改密码"), QStringLiteral("-"), QStringLiteral("打印预览"),
                           QStringLiteral("打印设置"), QStringLiteral("打印"), QStringLiteral("导出")}));
    EXPECT_EQ(captions(menus[1]->menu()),
              (QStringList{QStringLiteral("新建考勤表"), QStringLiteral("打开考勤表"), QStringLiteral("-"),
                           QStringLiteral("添加员工考勤"), QStringLiteral("添加工时"), QStringLiteral("计算工资"),
                           QStringLiteral("考勤月报"), QStringLiteral("工作日历"), QStringLiteral("员工名册")}));
    EXPECT_EQ(captions(menus[2]->menu()),
              (QStringList{QStringLiteral("添加"), QStringLiteral("删除"), QStringLiteral("删除指定记录"),
                           QStringLiteral("清空考勤表"), QStringLiteral("-"), QStringLiteral("撤销"),
                           QStringLiteral("变更记录"), QStringLiteral("结账")}));
    // The 表格 menu has 18 entries; only its first three and its last are pinned here.
    const QStringList table = captions(menus[3]->menu());
    EXPECT_EQ(table.size(), 18);
    EXPECT_EQ(table.mid(0, 3), (QStringList{QStringLiteral("打开"), QStringLiteral("保存"), QStringLiteral("导出")}));
    EXPECT_EQ(table.last(), QStringLiteral("计算"));
    // The last action of the 表格 menu opens a submenu of its own, which has 9 entries.
    EXPECT_EQ(captions(menus[3]->menu()->actions().last()->menu()).size(), 9);

    EXPECT_EQ(w.window.action(QStringLiteral("上一皮肤"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
    EXPECT_EQ(w.window.action(QStringLiteral("下一皮肤"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));
    EXPECT_EQ(w.window.action(QStringLiteral("撤销"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")));
    // Counting over every QAction child, not only menu entries, catches a shortcut added anywhere
    // else.
    int withShortcut = 0;
    for (QAction *action : w.window.findChildren<QAction *>())
        withShortcut += action->shortcut().isEmpty() ? 0 : 1;
    EXPECT_EQ(withShortcut, 3);
}

// The toolbar has 13 slots, with separators at 0, 3, 9 and 11. Clicking a separator or an
// out-of-range position (13, -1) must show no message, prompt for no new sheet and open no roster;
// position 12 opens a RosterWindow as a child.
TEST(MainWindow, ToolbarPositionsAndSeparatorsDoNothing)
{
    Window w;
    const QList<QAction *> actions = w.window.toolbar()->actions();
    ASSERT_EQ(actions.size(), 13);
    for (int separator : {0, 3, 9, 11})
        EXPECT_TRUE(actions[separator]->isSeparator()) << separator;
    EXPECT_EQ(actions[1]->toolTip(), QStringLiteral("新建考勤表"));
    EXPECT_EQ(actions[7]->toolTip(), QStringLiteral("查询"));
    EXPECT_EQ(actions[10]->toolTip(), QStringLiteral("打印"));
    EXPECT_EQ(actions[12]->toolTip(), QStringLiteral("员工名册"));
    for (int position : {0, 3, 9, 11, 13, -1})
        w.window.toolbarClicked(position);
    EXPECT_TRUE(w.prompter.messages.empty());
    EXPECT_EQ(w.modals.newSheetPrompts, 0);
    EXPECT_FALSE(w.window.findChild<RosterWindow *>());
    w.window.toolbarClicked(12);
    EXPECT_TRUE(w.window.findChild<RosterWindow *>());
}

TEST(MainWindow, OpenSheetWithoutDatabaseFileIsRefused)
{
    Window w;
    // Pointing dbPath at a file that does not exist makes toolbar position 2 answer with the
    // refusal message alone.
    w.window.context().state.dbPath = w.dir.filePath(QStringLiteral("none.mdb"));
    w.window.toolbarClicked(2);
    EXPECT_EQ(w.prompter.texts(), QStringList{QStringLiteral("没有可打开的考勤！请新建后再操作。")});
}

// Searches all QAction children of the window, including those inside submenus; returns the first
// with this exact text, or null.
QAction *menuItem(QMainWindow &window, const QString &caption)
{
    for (QAction *action : window.findChildren<QAction *>()) {
        if (action->text() == caption)
            return action;
    }
    return nullptr;
}

// 编辑表头 is switched on and off; off gives the record view its own titles back.
TEST(MainWindow, TheTitleEditorIsSwitchedOffAndTheTitlesComeBack)
{
    // The first trigger shows GridView 高级表格2. A title typed into cell (0, 4) is then undone by the
    // second trigger, which hides the editor, unticks the action and restores 加班工时 in that cell.
    Window w;
    GridModel &grid = w.window.context().grid;
    recordview::setRecordColumns(grid, w.window.context().shell, false);
    QAction *editTitles = menuItem(w.window, QStringLiteral("编辑表头"));
    ASSERT_NE(editTitles, nullptr);
    ASSERT_TRUE(editTitles->isCheckable());
    w.window.show();

    editTitles->trigger();
    auto *editor = w.window.findChild<GridView *>(QStringLiteral("高级表格2"));
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    grid.setCell(0, 4, QStringLiteral("加班"));

    editTitles->trigger();
    EXPECT_FALSE(editor->isVisible());
    EXPECT_FALSE(editTitles->isChecked());
    EXPECT_EQ(grid.getCell(0, 4), QStringLiteral("加班工时"));
}

// The wage table's totals show as a line below the grid, and go with the table.
TEST(MainWindow, ShowsTheFooterOfTheGridBelowIt)
{
    // The footer label stays hidden until the grid has a footer. For the values shown, the empty
    // third item is left out and 15.5 follows the title 正班工时. The label sits at or below the
    // grid's bottom edge, and resetGrid hides it again.
    Window w;
    GridModel &grid = w.window.context().grid;
    recordview::setRecordColumns(grid, w.window.context().shell, true);
    w.window.show();
    QLabel *line = w.window.footerLabel();
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->isVisible());

    grid.setFooter({QStringLiteral("合计"), QStringLiteral("2人"), QString(), QStringLiteral("15.5")});
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(line->text(), QStringLiteral("合计：2人，正班工时 15.5"));
    EXPECT_GE(line->geometry().top(), w.window.grid()->geometry().bottom());

    grid.resetGrid();
    EXPECT_FALSE(line->isVisible());
}

// Totals wider than the window go on in more lines, each broken after a "，", never inside
// "正班工资(元) 1345.13"; and the line does not make the window wider.
TEST(MainWindow, TheFooterWrapsBetweenItsItems)
{
    Window w;
    GridModel &grid = w.window.context().grid;
    recordview::setRecordColumns(grid, w.window.context().shell, true);
    w.window.show();
    // Events are processed so that the 420-pixel width is applied before the footer is set and
    // laid out.
    w.window.resize(420, w.window.height());
    QCoreApplication::processEvents();
    const int width = w.window.width();
    grid.setFooter({QStringLiteral("合计"), QStringLiteral("12人"), QStringLiteral("2026年11月"),
                    QStringLiteral("1234.5"), QStringLiteral("56.25"), QStringLiteral("7890"), QStringLiteral("3"),
                    QStringLiteral("125.5"), QStringLiteral("2"), QString(), QStringLiteral("15432.13"),
                    QStringLiteral("1265.63"), QStringLiteral("11835"), QStringLiteral("456.78"),
                    QStringLiteral("28075.98")});
    QCoreApplication::processEvents();
    QLabel *line = w.window.footerLabel();
    // Joining the lines back must give footerLine(grid), so wrapping only inserts line breaks.
    // Each line fits the label's content width, every line but the last ends with "，", and the
    // window keeps its width.
    const QStringList lines = line->text().split(QLatin1Char('\n'));
    EXPECT_GT(lines.size(), 1);
    EXPECT_EQ(lines.join(QString()), footerLine(grid));
    const QFontMetrics metrics(line->font());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        EXPECT_LE(metrics.horizontalAdvance(lines[i]), line->contentsRect().width()) << lines[i].toStdString();
        if (i + 1 < lines.size()) {
            EXPECT_TRUE(lines[i].endsWith(QStringLiteral("，"))) << lines[i].toStdString();
        }
    }
    EXPECT_EQ(w.window.width(), width);
}

// A window still shown when it is destroyed (as after --exit-after-startup) closes its grids
// before their models go; scripts/sanitize.sh sees a read of a freed model otherwise.
TEST(MainWindow, IsDestroyedWhileShown)
{
    // The window lives on the heap so that reset destroys it while shown and with the title editor
    // open; the test passes by reaching its end.
    auto w = std::make_unique<Window>();
    w->window.show();
    menuItem(w->window, QStringLiteral("编辑表头"))->trigger();
    w.reset();
}

TEST(MainWindow, OpensWhereItWasClosed)
{
    // Separate locals, not Window, let three MainWindows share one directory one after another.
    QTemporaryDir dir;
    ScriptedPrompter prompter;
    ScriptedModals modals;
    MemoryCredentialStore credentials;
    const QRect place(40, 30, 700, 500);
    {
        MainWindow first{
            MainWindowSetup{dir.path(), std::nullopt, &prompter, &modals, &credentials, std::nullopt, false}};
        first.setGeometry(place);
        first.show();
        first.close();
    }
    // Closing the first window stored its place as x, y, width, height and a trailing 0; the
    // second window opens at exactly that rectangle.
    EXPECT_EQ(config::read(IniFile(dir.filePath(QStringLiteral("kqbpz.ini"))), config::mainWindowPlace),
              QStringLiteral("40,30,700,500,0"));
    MainWindow second{MainWindowSetup{dir.path(), std::nullopt, &prompter, &modals, &credentials, std::nullopt, false}};
    EXPECT_EQ(second.geometry(), place);

    // A place that fits no screen is forgotten: the window opens at a size of its own.
    ASSERT_TRUE(config::write(IniFile(dir.filePath(QStringLiteral("kqbpz.ini"))), config::mainWindowPlace,
                              QStringLiteral("-9000,-9000,700,500,0")));
    MainWindow third{MainWindowSetup{dir.path(), std::nullopt, &prompter, &modals, &credentials, std::nullopt, false}};
    // At -9000,-9000 the stored place fits no screen, so the third window must lie inside the
    // primary screen's free area.
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(third.geometry()));
}

// On a screen smaller than the window would like (the offscreen screen, or a 1366 × 768 laptop at
// 150 % in the small-screen run) the window, its frame included, stays on the free area, also
// when a wage table asks for a wider window or the last place reached out of the screen.
TEST(MainWindow, StaysOnTheScreenAndATableNeverWidensItBeyond)
{
    QTemporaryDir dir;
    ScriptedPrompter prompter;
    ScriptedModals modals;
    MemoryCredentialStore credentials;
    // Events are processed after show() so that the geometry and frame are settled before they are
    // checked.
    const auto shownWindow = [&] {
        auto window = std::make_unique<MainWindow>(
            MainWindowSetup{dir.path(), std::nullopt, &prompter, &modals, &credentials, std::nullopt, false});
        window->show();
        QCoreApplication::processEvents();
        return window;
    };
    // Returns an empty string when the frame fits the screen's free area, else a description, so a
    // failing EXPECT_EQ prints where the frame went.
    const auto onScreen = [](const MainWindow &window) {
        const QRect available = window.screen()->availableGeometry();
        const QRect frame = window.frameGeometry();
        return available.contains(frame) ? std::string()
                                         : QStringLiteral("frame %1,%2 %3x%4 outside %5x%6")
                                               .arg(frame.x())
                                               .arg(frame.y())
                                               .arg(frame.width())
                                               .arg(frame.height())
                                               .arg(available.width())
                                               .arg(available.height())
                                               .toStdString();
    };

    auto first = shownWindow();
    EXPECT_EQ(onScreen(*first), std::string()) << "first start";
    const int before = first->width();
    // Switching to the wage columns may widen the window, but never past the screen.
    recordview::setRecordColumns(first->context().grid, first->context().shell, true);
    EXPECT_EQ(onScreen(*first), std::string()) << "wage columns";
    EXPECT_GE(first->width(), before);
    first->close();
    first.reset();

    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The stored place starts a quarter of the screen width in, 20 pixels above the top, half the
    // width wide and 100 pixels taller than the free area. For a 1920 × 1040 free area that is
    // "480,-20,960,1140,0", and the restored frame must still fit.
    ASSERT_TRUE(config::write(
        IniFile(dir.filePath(QStringLiteral("kqbpz.ini"))), config::mainWindowPlace,
        QStringLiteral("%1,-20,%2,%3,0").arg(screen.width() / 4).arg(screen.width() / 2).arg(screen.height() + 100)));
    auto restored = shownWindow();
    EXPECT_EQ(onScreen(*restored), std::string()) << "last place above the screen";
}

// A book with one record of today in sheet 表, opened by the window.
void startWithBook(Window &w)
{
    // The book is made with password pw, and one row is inserted for 甲 with 8 in 正班工时 and today's
    // year, month and day.
    const QString book = w.dir.filePath(QStringLiteral("ygkqsj.mdb"));
    ASSERT_TRUE(dbfiles::createDatabaseWithSheet(book, QStringLiteral("表"), QStringLiteral("pw")));
    {
        // This Database goes out of scope before the window opens the same file.
        Database db;
        ASSERT_TRUE(db.openDatabase(book, QStringLiteral("pw")));
        const QDate today = QDate::currentDate();
        ASSERT_TRUE(
            db.execute(QStringLiteral("INSERT INTO \"表\" (\"姓名\", \"日期\", \"正班工时\", \"年\", \"月\", \"日\") "
                                      "VALUES ('甲', '', 8, ?, ?, ?)"),
                       {today.year(), today.month(), today.day()}));
    }
    ASSERT_TRUE(config::write(IniFile(w.dir.filePath(QStringLiteral("kqbpz.ini"))), config::currentSheet,
                              QStringLiteral("表")));
    // The queued login answers the password prompt that start() raises.
    w.modals.logins.push_back({false, QStringLiteral("pw")});
    ASSERT_EQ(w.window.start(), StartupOutcome::Running);
    w.window.show();
}

TEST(MainWindow, ClosingTheWindowStoresTheValueBeingTyped)
{
    Window w;
    startWithBook(w);
    const QString book = w.dir.filePath(QStringLiteral("ygkqsj.mdb"));

    auto *view = w.window.findChild<GridView *>();
    ASSERT_NE(view, nullptr);
    // Opening an editor and typing into it leaves 9.5 uncommitted to the model, so the book only
    // gets it if closing commits the editor.
    const QModelIndex cell = view->model()->index(0, 2); // row 1, 正班工时
    view->setCurrentIndex(cell);
    view->edit(cell);
    auto *editor = qobject_cast<QLineEdit *>(view->indexWidget(cell));
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("9.5"));
    w.window.close();

    Database db;
    ASSERT_TRUE(db.openDatabase(book, QStringLiteral("pw")));
    Recordset *stored = db.query(QStringLiteral("SELECT \"正班工时\" FROM \"表\""));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->readText(1), QStringLiteral("9.5"));
    db.closeRecordset(stored);
}

// An update's restart closes the window as the user would: a value being typed reaches the book.
TEST(MainWindow, AnUpdatesRestartStoresTheValueBeingTyped)
{
    Window w;
    startWithBook(w);
    auto *view = w.window.findChild<GridView *>();
    ASSERT_NE(view, nullptr);
    const QModelIndex cell = view->model()->index(0, 2); // row 1, 正班工时
    view->setCurrentIndex(cell);
    view->edit(cell);
    auto *editor = qobject_cast<QLineEdit *>(view->indexWidget(cell));
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("9.5"));

    // closeForUpdate returns true, hides the window and asks nothing, and the typed 9.5 is in the
    // book afterwards.
    EXPECT_TRUE(w.window.closeForUpdate());
    EXPECT_FALSE(w.window.isVisible());
    EXPECT_EQ(w.prompter.texts(), QStringList());
    Database db;
    ASSERT_TRUE(db.openDatabase(w.dir.filePath(QStringLiteral("ygkqsj.mdb")), QStringLiteral("pw")));
    Recordset *stored = db.query(QStringLiteral("SELECT \"正班工时\" FROM \"表\""));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->readText(1), QStringLiteral("9.5"));
    db.closeRecordset(stored);
}

// A free table typed into and not saved is not thrown away by an update without a question;
// one that is as it was made closes at once.
TEST(MainWindow, AnUpdatesRestartAsksBeforeAChangedFreeTableIsLost)
{
    Window w;
    startWithBook(w);
    // Closing the database leaves a free table in the grid, the case where only an unsaved table
    // can be lost.
    w.window.action(QStringLiteral("关闭数据库"))->trigger();
    ASSERT_TRUE(w.window.context().state.dbClosed);
    auto *view = w.window.findChild<GridView *>();
    ASSERT_NE(view, nullptr);

    // Unchanged: no question.
    EXPECT_TRUE(w.window.closeForUpdate());
    EXPECT_EQ(w.prompter.texts(), QStringList());
    w.window.show();

    // Setting a cell marks the free table as changed, so the next closeForUpdate asks before
    // closing.
    ASSERT_TRUE(view->model()->setData(view->model()->index(0, 3), QStringLiteral("备注")));
    EXPECT_FALSE(w.window.closeForUpdate()); // answered No
    EXPECT_TRUE(w.window.isVisible());
    ASSERT_EQ(w.prompter.messages.size(), 1u);
    EXPECT_TRUE(w.prompter.messages[0].text.startsWith(QStringLiteral("表格已修改，还没有保存。")));
    // No is the default answer, so dismissing the question keeps the table.
    EXPECT_EQ(w.prompter.messages[0].defaultAnswer, DefaultAnswer::No);

    // With a scripted Yes, closeForUpdate now closes and hides the window.
    w.prompter.answers.push_back(true);
    EXPECT_TRUE(w.window.closeForUpdate());
    EXPECT_FALSE(w.window.isVisible());
}

// The program itself, started as a user would with a password on standard input.
TEST(MainWindow, ProgramStartsWithTheRightPasswordAndFailsWithAWrongOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dbfiles::createDatabaseWithSheet(dir.filePath(QStringLiteral("ygkqsj.mdb")), QStringLiteral("表"),
                                                 QStringLiteral("right")));
    // Runs the program offscreen with the data directory, the password on standard input and exit
    // after start-up. It returns the exit code, -1 if the process did not exit normally, and -2 if
    // it did not finish within 60 seconds.
    auto run = [&dir](const QByteArray &password) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(QUORVEL_EXECUTABLE),
                      {QStringLiteral("--data-dir"), dir.path(), QStringLiteral("--password-stdin"),
                       QStringLiteral("--exit-after-startup")});
        process.write(password + "\n");
        process.closeWriteChannel();
        if (!process.waitForFinished(60000))
            return -2;
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    };
    // The right password exits with 0 and a wrong one with 1.
    EXPECT_EQ(run("right"), 0);
    EXPECT_EQ(run("wrong"), 1);
}

// The window backs the book up at start-up, and again once a new day has begun while it runs.
TEST(MainWindow, BacksUpAtStartAndOnANewDay)
{
    // The destructor resets the clock with setNow({}) however the test ends, including an early
    // return from a failed ASSERT.
    struct ClockBack
    {
        ~ClockBack() { clock::setNow({}); }
    } clockBack;
    Window w;
    const QString book = w.dir.filePath(QStringLiteral("ygkqsj.mdb"));
    ASSERT_TRUE(dbfiles::createDatabaseWithSheet(book, QStringLiteral("表"), QStringLiteral("pw")));
    ASSERT_TRUE(config::write(IniFile(w.dir.filePath(QStringLiteral("kqbpz.ini"))), config::currentSheet,
                              QStringLiteral("表")));
    w.modals.logins.push_back({false, QStringLiteral("pw")});
    clock::setNow(QDateTime(QDate(2026, 3, 10), QTime(17, 0)));
    ASSERT_EQ(w.window.start(), StartupOutcome::Running);
    const QString id = w.window.context().state.bookId;
    const QString startCopy = backups::backupPath(w.dir.path(), backups::BackupKind::BeforeStart, id);
    const QString yesterday = backups::backupPath(w.dir.path(), backups::BackupKind::Yesterday, id);
    // start() made the before-start copy with the clock's fixed start time as its modification
    // time.
    EXPECT_EQ(QFileInfo(startCopy).lastModified(), QDateTime(QDate(2026, 3, 10), QTime(17, 0)));

    // Still on the start day, backUpOnNewDay makes no yesterday copy.
    w.window.backUpOnNewDay();
    EXPECT_FALSE(QFileInfo::exists(yesterday));

    clock::setNow(QDateTime(QDate(2026, 3, 11), QTime(0, 1)));
    // One minute past the next midnight, the yesterday copy appears with the earlier start copy's
    // time, and a fresh start copy takes the new time.
    w.window.backUpOnNewDay();
    EXPECT_EQ(QFileInfo(yesterday).lastModified(), QDateTime(QDate(2026, 3, 10), QTime(17, 0)));
    EXPECT_EQ(QFileInfo(startCopy).lastModified(), QDateTime(QDate(2026, 3, 11), QTime(0, 1)));

    clock::setNow(QDateTime(QDate(2026, 3, 11), QTime(0, 2)));
    // A minute later it is still the same day, so the start copy keeps its time, and no message
    // was shown at any step.
    w.window.backUpOnNewDay();
    EXPECT_EQ(QFileInfo(startCopy).lastModified(), QDateTime(QDate(2026, 3, 11), QTime(0, 1)));
    EXPECT_TRUE(w.prompter.messages.empty());
}

} // namespace

namespace {

// Another program's commit to the sheet on screen shows the bar above the grid; 刷新 shows the
// records again and puts the bar away.
TEST(MainWindow, AnotherProgramsChangeShowsTheBarAndRefreshShowsIt)
{
    Window w;
    const QString book = w.dir.filePath(QStringLiteral("ygkqsj.mdb"));
    ASSERT_TRUE(dbfiles::createDatabaseWithSheet(book, QStringLiteral("表"), QStringLiteral("pw")));
    ASSERT_TRUE(config::write(IniFile(w.dir.filePath(QStringLiteral("kqbpz.ini"))), config::currentSheet,
                              QStringLiteral("表")));
    w.modals.logins.push_back({false, QStringLiteral("pw")});
    ASSERT_EQ(w.window.start(), StartupOutcome::Running);
    // The first watchBook, before any outside change, leaves the bar hidden.
    w.window.watchBook();
    EXPECT_TRUE(w.window.changedBar()->isHidden());

    // A separate program run adds employee 外 to sheet 表 of the same book, giving the password on
    // standard input.
    const ProgramRun other =
        runQuorvel({QStringLiteral("add-employee"), QStringLiteral("--db"), book, QStringLiteral("--sheet"),
                    QStringLiteral("表"), QStringLiteral("--date"), QStringLiteral("2026-01-05"),
                    QStringLiteral("--name"), QStringLiteral("外"), QStringLiteral("--password-stdin")},
                   "pw\n");
    ASSERT_EQ(other.exitCode, 0) << other.err.toStdString();
    w.window.watchBook();
    EXPECT_FALSE(w.window.changedBar()->isHidden());
    EXPECT_EQ(w.window.changedBarText()->text(), QStringLiteral("考勤表已被其他程序修改"));

    w.window.context().state.lastQuery = RecordQuery{QStringLiteral("表"), {}};
    // After the refresh the bar is hidden again and row 1, column 1 of the grid shows 外.
    w.window.refreshChanged();
    EXPECT_TRUE(w.window.changedBar()->isHidden());
    EXPECT_EQ(w.window.context().grid.getCell(1, 1), QStringLiteral("外"));
}

} // namespace
