/*
 * Opens each window and dialog of the program on a small sample book and checks that no label,
 * button, combo box, line edit or spin box is smaller than its text needs or overlaps a sibling.
 * layoutProblems shows a window, lets its layouts run, gathers the visible controls that belong
 * directly to it and reports every cut or overlapping one. The WindowLayout fixture builds the
 * workspace, and its check asserts that the list is empty and then closes the window. Further
 * tests cover a book with a roster, message boxes with each icon, the date box's calendar under
 * each skin, and the main window after startup.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrinter>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolBar>

#include "TestSupport.h"
#include "Workspace.h"
#include "app/ChineseUi.h"
#include "app/LoginWindow.h"
#include "app/MainWindow.h"
#include "app/PromptDialog.h"
#include "app/WorkDialog.h"
#include "calendar/CalendarWindow.h"
#include "config/Config.h"
#include "config/IniFile.h"
#include "help/AboutWindow.h"
#include "help/HelpTexts.h"
#include "help/InstructionsWindow.h"
#include "records/AddEmployeeWindow.h"
#include "records/AddHoursWindow.h"
#include "records/DeleteRecordsWindow.h"
#include "records/HistoryWindow.h"
#include "records/MonthClosingWindow.h"
#include "records/QueryWindow.h"
#include "roster/RateSetDialog.h"
#include "roster/RosterEdit.h"
#include "roster/RosterImportDialog.h"
#include "roster/RosterWindow.h"
#include "roster/WorkerDialog.h"
#include "sheets/BackupSettingsWindow.h"
#include "sheets/BackupWindow.h"
#include "sheets/NewSheetWindow.h"
#include "sheets/OpenSheetWindow.h"
#include "sheets/PasswordChangeWindow.h"
#include "skins/SkinWidget.h"
#include "skins/Skins.h"
#include "update/UpdateWindow.h"
#include "wages/MonthSheetWindow.h"
#include "wages/PayslipPreviewWindow.h"
#include "wages/WageChartWindow.h"
#include "wages/WageWindow.h"
#include "workbench/AppearanceWindow.h"
#include "workbench/CellPropertiesWindow.h"
#include "workbench/PrintPreviewWindow.h"
#include "workbench/PrintSettingsWindow.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Builds the name used in failure messages from the class name, the shown text and the object
// name. The four kinds that carry text supply it, and a combo box gives its current item. Any
// other widget gets an empty text between the quotes.
QString describe(const QWidget *w)
{
    QString text;
    if (const auto *label = qobject_cast<const QLabel *>(w))
        text = label->text();
    else if (const auto *button = qobject_cast<const QAbstractButton *>(w))
        text = button->text();
    else if (const auto *combo = qobject_cast<const QComboBox *>(w))
        text = combo->currentText();
    else if (const auto *edit = qobject_cast<const QLineEdit *>(w))
        text = edit->text();
    return QStringLiteral("%1 \"%2\" (%3)")
        .arg(QString::fromLatin1(w->metaObject()->className()), text, w->objectName());
}

// Only these five widget kinds have their size and placement checked; containers, views and all
// other widgets are skipped.
bool isControl(const QWidget *w)
{
    return qobject_cast<const QLabel *>(w) || qobject_cast<const QAbstractButton *>(w) ||
           qobject_cast<const QComboBox *>(w) || qobject_cast<const QLineEdit *>(w) ||
           qobject_cast<const QAbstractSpinBox *>(w);
}

// Controls that belong to another control (a combo box's line edit, an item view's editor, a
// tool bar's buttons) are that control's business.
bool isPartOfAnotherControl(const QWidget *w, const QWidget *window)
{
    // The walk starts at the parent and stops at the window itself, so neither the window nor
    // anything above it counts. A control nested at any depth under a combo box, item view, tool
    // bar or spin box is excluded.
    for (const QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
        if (qobject_cast<const QComboBox *>(p) || qobject_cast<const QAbstractItemView *>(p) ||
            qobject_cast<const QToolBar *>(p) || qobject_cast<const QAbstractSpinBox *>(p))
            return true;
    }
    return false;
}

// What a control needs to show its text: its size hint; for a combo box, that of its longest item.
QSize needed(const QWidget *w)
{
    // A line edit's size hint does not grow with its text, so the width needed is the text's
    // advance plus the empty edit's minimum width. For example, a text 60 pixels wide in an edit
    // whose minimum hint is 30 wide needs 90. The height needed stays that of the minimum hint.
    if (const auto *edit = qobject_cast<const QLineEdit *>(w)) {
        const QSize minimum = edit->minimumSizeHint();
        const int textWidth = edit->fontMetrics().horizontalAdvance(edit->text()) + minimum.width();
        return {textWidth, minimum.height()};
    }
    // A word-wrapped label can grow downward instead of sideways, so it asks only for the height
    // its text takes at its current width. The width needed is 0, which never fails.
    if (const auto *label = qobject_cast<const QLabel *>(w); label && label->wordWrap())
        return {0, label->heightForWidth(label->width())};
    return w->sizeHint();
}

// Every control that is cut (smaller than its text needs) or covered by a sibling.
QStringList layoutProblems(QWidget *window, const QString &name)
{
    // Showing the window and processing pending events lets the layouts assign real geometry.
    // Without this, every width and height read below would still be the defaults of an unshown
    // widget.
    window->show();
    QCoreApplication::processEvents();
    QStringList problems;
    std::vector<QWidget *> controls;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        // Skips hidden controls, controls that live in another top-level window such as a popup,
        // and parts of compound controls, which size themselves.
        if (!isControl(w) || !w->isVisibleTo(window) || w->window() != window || isPartOfAnotherControl(w, window))
            continue;
        controls.push_back(w);
        const QSize need = needed(w);
        // A shortfall in either dimension is reported, together with the actual size and the
        // needed size.
        if (w->width() < need.width() || w->height() < need.height())
            problems << QStringLiteral("%1: %2 is %3x%4, needs %5x%6")
                            .arg(name, describe(w))
                            .arg(w->width())
                            .arg(w->height())
                            .arg(need.width())
                            .arg(need.height());
    }
    // Each unordered pair is compared once. Geometry is given in parent coordinates, so only
    // siblings of the same parent can be compared, and any shared pixel counts as an overlap.
    for (size_t i = 0; i < controls.size(); ++i) {
        for (size_t j = i + 1; j < controls.size(); ++j) {
            QWidget *a = controls[i];
            QWidget *b = controls[j];
            if (a->parentWidget() == b->parentWidget() && a->geometry().intersects(b->geometry()))
                problems << QStringLiteral("%1: %2 and %3 overlap").arg(name, describe(a), describe(b));
        }
    }
    return problems;
}

// The windows run on a workspace with a book of a few records, the way a user opens them, and
// speak Chinese as the program does.
class WindowLayout : public testing::Test
{
protected:
    // Chinese is switched on before anything is built, so every text is measured in the language
    // the program shows. The book holds two records in one sheet, and that sheet is named in the
    // state so the windows read it.
    WindowLayout()
    {
        speakChinese();
        EXPECT_TRUE(ws.makeDatabase(
            QStringLiteral("ygkqsj.mdb"), QStringLiteral("考勤"), QString(),
            {{QStringLiteral("张三"), 2026, 11, 13, 8}, {QStringLiteral("欧阳明月"), 2026, 12, 13, 7.5}}));
        EXPECT_TRUE(ws.db.openDatabase(ws.state.dbPath, QString()));
        ws.state.sheetName = QStringLiteral("考勤");
    }

    // All problems go into one failure message, then the window is closed. Whether closing also
    // deletes the window depends on the caller's WA_DeleteOnClose setting.
    void check(QWidget *window, const QString &name)
    {
        const QStringList problems = layoutProblems(window, name);
        EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
        window->close();
    }

    // Supplies the database, state, context, prompter and credentials that every window below is
    // built from.
    Workspace ws;
};

// Two workers' figures, for the window of their payslips.
wages::WageTable samplePayslips()
{
    // Both lines share the same figures, so only their names differ.
    wages::WageTable table;
    wages::WageFigures figures;
    figures.regular = 176;
    figures.regularPay = 1345.13;
    figures.total = 1345.13;
    table.lines.push_back({QStringLiteral("欧阳明月"), QStringLiteral("2026年11月"), figures});
    table.lines.push_back({QStringLiteral("张三"), QStringLiteral("2026年11月"), figures});
    return table;
}

TEST_F(WindowLayout, DialogsShowEveryTextWhole)
{
    // These locals are captured by reference in the factories below, so they must outlive every
    // window built from them.
    const IniFile ini = ws.ctx.ini();
    PasswordMemory memory(ini, ws.credentials);
    QPrinter printer;
    UpdateOffer offer;
    offer.newestVersion = QStringLiteral("1.2.0");
    offer.updateNotes = QStringLiteral("修复了工资计算\n启动更快");
    offer.updateFiles = {QStringLiteral("quorvel")};
    WorkProgress progress;
    // Gives the progress a seven-digit count, so the work dialog's count label has to fit a long
    // number.
    progress.setCount(1095000);
    // Each entry pairs the name used in failure messages with a factory. A window is built only
    // when its turn comes and is destroyed before the next one is built.
    const std::pair<const char *, std::function<QWidget *()>> windows[] = {
        {"AddEmployeeWindow", [&] { return new AddEmployeeWindow(ws.ctx, nullptr); }},
        {"AddHoursWindow", [&] { return new AddHoursWindow(ws.ctx, nullptr); }},
        {"QueryWindow", [&] { return new QueryWindow(ws.ctx, nullptr); }},
        {"DeleteRecordsWindow", [&] { return new DeleteRecordsWindow(ws.ctx, nullptr); }},
        {"HistoryWindow", [&] { return new HistoryWindow(ws.ctx, nullptr); }},
        {"MonthClosingWindow", [&] { return new MonthClosingWindow(ws.ctx, nullptr); }},
        {"CalendarWindow", [&] { return new CalendarWindow(ws.ctx, nullptr); }},
        {"RosterWindow", [&] { return new RosterWindow(ws.ctx, nullptr); }},
        {"WorkerDialog", [&] { return new WorkerDialog(nullptr, QDate(2026, 12, 28), nullptr); }},
        {"RateSetDialog",
         [&] { return new RateSetDialog(QStringLiteral("员工：欧阳明月"), QDate(2026, 12, 28), {}, nullptr); }},
        {"RosterImportDialog",
         [&] {
             // The preview holds a single row that carries a problem text, so the dialog must lay
             // out that text beside the row's data.
             roster::ImportPreview preview;
             preview.titles = {QStringLiteral("姓名"), QStringLiteral("入职日期")};
             roster::ImportRow row;
             row.line = 2;
             row.worker.name = QStringLiteral("欧阳明月");
             row.problem = QStringLiteral("入职日期“2026-13-01”不是日期");
             preview.rows.push_back(row);
             return new RosterImportDialog(preview, QStringLiteral("导入名册"), nullptr);
         }},
        {"WageWindow", [&] { return new WageWindow(ws.ctx, nullptr); }},
        {"AppearanceWindow", [&] { return new AppearanceWindow(ws.ctx, nullptr); }},
        {"CellPropertiesWindow", [&] { return new CellPropertiesWindow(ws.ctx, nullptr); }},
        {"BackupWindow", [&] { return new BackupWindow(ws.ctx, nullptr); }},
        {"BackupSettingsWindow", [&] { return new BackupSettingsWindow(ws.ctx, nullptr); }},
        {"OpenSheetWindow", [&] { return new OpenSheetWindow(ws.ctx, nullptr); }},
        {"NewSheetWindow", [&] { return new NewSheetWindow(ws.state, memory, ws.prompter, nullptr); }},
        {"LoginWindow", [&] { return new LoginWindow(ws.state, memory, nullptr); }},
        {"AboutWindow", [&] { return new AboutWindow(nullptr); }},
        {"AboutWindow (installed)", [&] { return new AboutWindow(help::aboutTexts(true), nullptr); }},
        {"InstructionsWindow", [&] { return new InstructionsWindow(nullptr); }},
        {"PrintPreviewWindow",
         [&] {
             // The last two callables are passed as given: one reads the print options from the
             // context each time it is called, and the other always returns false.
             return new PrintPreviewWindow(
                 ws.grid, printer, [&] { return workbench::printOptions(ws.ctx); }, [] { return false; }, nullptr);
         }},
        {"WageChartWindow",
         [&] {
             wages::WageChartData data{QStringLiteral("2026年11月"),
                                       {QStringLiteral("张三"), QStringLiteral("李四")},
                                       {1345.5, 980},
                                       {176, 160},
                                       {12, 0}};
             return new WageChartWindow(data, ws.prompter, nullptr);
         }},
        {"MonthSheetWindow", [&] { return new MonthSheetWindow(ws.ctx, {}, nullptr); }},
        {"PrintSettingsWindow", [&] { return new PrintSettingsWindow(ws.ctx, printer, nullptr); }},
        {"PayslipPreviewWindow", [&] { return new PayslipPreviewWindow(samplePayslips(), {}, ws.prompter, nullptr); }},
        {"PasswordChangeWindow", [&] { return new PasswordChangeWindow(ws.ctx, nullptr); }},
        {"WorkDialog",
         [&] {
             return new WorkDialog({QStringLiteral("正在读取考勤记录…"), QStringLiteral("已读取 %1 条记录"), true},
                                   progress, nullptr);
         }},
        {"UpdateWindow",
         [&] {
             return new UpdateWindow(
                 offer, {}, {}, [] {}, nullptr);
         }},
    };
    // Each window is owned by a unique_ptr. WA_DeleteOnClose is cleared first so that the close in
    // check does not delete the window, which leaves the pointer's delete as the only one.
    for (const auto &[name, make] : windows) {
        std::unique_ptr<QWidget> window(make());
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        check(window.get(), QString::fromLatin1(name));
    }
}

// With a roster, the hours window shows 班组 and a team chooser, and the roster window its workers.
TEST_F(WindowLayout, WindowsOfABookWithARosterShowEveryTextWhole)
{
    // Adding two workers with teams gives the book a roster before any window opens. The second
    // team name is twice as long as the first, so the team chooser must fit it.
    for (const auto &[name, team] : {std::pair{QStringLiteral("张三"), QStringLiteral("焊工")},
                                     std::pair{QStringLiteral("欧阳明月"), QStringLiteral("总装二班")}}) {
        roster::WorkerFields fields;
        fields.name = name;
        fields.team = team;
        fields.hired = QDate(2026, 1, 1);
        ASSERT_TRUE(roster::addWorker(ws.db, fields).done());
    }
    check(new AddHoursWindow(ws.ctx, nullptr), QStringLiteral("AddHoursWindow (roster)"));
    // The roster window is kept alive past check because its size is compared with the screen
    // afterwards.
    std::unique_ptr<QWidget> roster(new RosterWindow(ws.ctx, nullptr));
    roster->setAttribute(Qt::WA_DeleteOnClose, false);
    check(roster.get(), QStringLiteral("RosterWindow (roster)"));
    // It opens whole on a small laptop screen at 150 %.
    const QSize free = roster->screen()->availableGeometry().size();
    // Width and height are each compared with the screen's available geometry, which leaves out
    // panels and task bars.
    EXPECT_LE(roster->width(), free.width());
    EXPECT_LE(roster->height(), free.height());
}

TEST_F(WindowLayout, MessageBoxesShowTheirTitleTextAndButtons)
{
    // The parent gives the prompts an owner; the message boxes they open are still windows, so
    // they appear among the top-level widgets the timer searches.
    QWidget parent;
    PromptDialog prompts(&parent);
    // Used for every icon except None. None gets a one-character text, so a box with a long title
    // and a tiny body is checked too.
    const QString longText = QStringLiteral("添加失败！原因可能是姓名错误。\n未能添加：欧阳明月、张三");
    for (const MessageIcon icon : {MessageIcon::None, MessageIcon::Information, MessageIcon::Warning,
                                   MessageIcon::Error, MessageIcon::Question}) {
        QStringList problems;
        // The zero timer fires inside the message box's own event loop, while inform has not yet
        // returned, so the box is visible and laid out when it is measured. done(0) then ends that
        // loop and lets inform return.
        QTimer::singleShot(0, [&] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (auto *box = qobject_cast<QMessageBox *>(top); box && box->isVisible()) {
                    // The box gets the same cut and overlap checks as the windows. Its width is
                    // then also checked against the title's advance plus a fixed 100 pixels.
                    problems = layoutProblems(box, QStringLiteral("message box"));
                    // Room for the title in the window's title bar, beside its buttons.
                    if (box->width() < box->fontMetrics().horizontalAdvance(box->windowTitle()) + 100)
                        problems << QStringLiteral("message box: %1 wide, title needs %2 + 100, font %3")
                                        .arg(box->width())
                                        .arg(box->fontMetrics().horizontalAdvance(box->windowTitle()))
                                        .arg(box->font().toString());
                    box->done(0);
                }
            }
        });
        prompts.inform(icon == MessageIcon::None ? QStringLiteral("好") : longText, icon,
                       QStringLiteral("请确认本月考勤记录无误后再计算工资："));
        // The list is read only after inform returns, because the timer fills it during the box's
        // loop.
        EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
    }
}

// The date box's calendar shows its sixth week whole, bare and in every skin (whose padding
// makes the rows taller).
TEST_F(WindowLayout, DateCalendarShowsEveryWeek)
{
    // applySkin changes the application's style, palette and style sheet globally. They are saved
    // here and restored at the end so that later tests see the original look.
    const QString savedStyle = QApplication::style()->name();
    const QPalette savedPalette = QApplication::palette();
    const QString savedSheet = qApp->styleSheet();
    // The bound is inclusive, so skinCount + 1 looks are checked, including index 0.
    for (int skin = 0; skin <= skins::skinCount; ++skin) {
        skins::applySkin(skin);
        AddHoursWindow window(ws.ctx, nullptr);
        // The calendar popup is taken out of the date edit and given no parent, so it can be shown
        // and sized alone. From then on the unique_ptr owns and deletes it.
        std::unique_ptr<QCalendarWidget> calendar(window.findChild<QDateEdit *>()->calendarWidget());
        ASSERT_NE(calendar, nullptr);
        calendar->setParent(nullptr);
        // Sized to its own hint, the calendar must fit every row without growing.
        calendar->resize(calendar->sizeHint());
        calendar->show();
        QCoreApplication::processEvents();
        const auto *weeks = calendar->findChild<QTableView *>();
        const int rows = weeks->model()->rowCount();
        // The last row ends at its top in viewport coordinates plus its height. For example, a
        // last row starting at 150 that is 25 high ends at 175, so it needs a viewport at least
        // 175 high.
        const int lastRowBottom = weeks->rowViewportPosition(rows - 1) + weeks->rowHeight(rows - 1);
        EXPECT_LE(lastRowBottom, weeks->viewport()->height())
            << "skin " << skin << ": the last week ends at " << lastRowBottom << " of a " << weeks->viewport()->height()
            << " high calendar";
    }
    QApplication::setStyle(savedStyle);
    QApplication::setPalette(savedPalette);
    qApp->setStyleSheet(savedSheet);
}

TEST_F(WindowLayout, MainWindowWithRecordsShowsEveryTextWhole)
{
    // The current sheet is written to the settings first, so startup opens that sheet with its
    // records.
    ASSERT_TRUE(config::write(ws.ctx.ini(), config::currentSheet, QStringLiteral("考勤")));
    ScriptedModals modals;
    // Queues one scripted answer for the login prompt that startup may show.
    modals.logins.push_back({false, QString()});
    MainWindow window{
        MainWindowSetup{ws.dir.path(), std::nullopt, &ws.prompter, &modals, &ws.credentials, std::nullopt, false}};
    // check runs only when startup reports Running; any other outcome stops the test here.
    ASSERT_EQ(window.start(), StartupOutcome::Running);
    check(&window, QStringLiteral("MainWindow"));
}

} // namespace
