/*
 * These tests drive the wage window end to end. Each one builds a workspace with a wage database
 * made by makeWageDatabase, opens it and names the sheet, then seeds rates in the ini file. It
 * then creates the window, fills its boxes and presses its buttons through QTest. Finally it
 * checks the grid, the prompter's messages, the ini file and the book settings. A FixedClock pins
 * the current time, so the year and month the window opens on are known in advance. Each window is
 * held in a QPointer, so a test can see it deleted after closing once deferred deletes are
 * flushed.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QPointer>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QTest>

#include <QLabel>

#include "TestSupport.h"
#include "WageRecords.h"
#include "Workspace.h"
#include "calendar/BookSettings.h"
#include "common/Clock.h"
#include "config/Config.h"
#include "config/IniFile.h"
#include "roster/RosterEdit.h"
#include "wages/PayslipPreviewWindow.h"
#include "wages/WageWindow.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Pins clock::setNow to 9:00 on the given day for the object's lifetime. It is declared first in
// each test so it outlives the window and everything else built after it.
struct FixedClock
{
    explicit FixedClock(const QDate &day) { clock::setNow(QDateTime(day, QTime(9, 0))); }
    // Hands setNow an empty QDateTime on exit so the pinned time ends with the scope.
    ~FixedClock() { clock::setNow({}); }
};

// Builds a February 2013 record with only regular hours and pieces set. The other amounts keep
// WageRecord's zero defaults, and leave stays unset, so it is stored as NULL.
WageRecord february(const char16_t *name, int day, double regular, double pieces)
{
    WageRecord r;
    r.name = QString::fromUtf16(name);
    r.year = 2013;
    r.month = 2;
    r.day = day;
    r.regular = regular;
    r.pieces = pieces;
    return r;
}

TEST(WageWindow, ComputesLastMonthIntoTheGridAndSavesTheRatesWhenClosed)
{
    // 12 March 2013 makes February 2013 the previous month, which the year and month combos are
    // expected to show and which holds every record below.
    const FixedClock march(QDate(2013, 3, 12));
    Workspace ws;
    const QString file = ws.path(QStringLiteral("w.mdb"));
    // 甲 has 8 h and 10 pieces on day 1 plus 7.5 h and 20 pieces on day 2, while 乙 has 4 h. The
    // grid must show 甲 as one row with 15.5 h and 30 pieces.
    ASSERT_TRUE(makeWageDatabase(file, QStringLiteral("表"), QStringLiteral("pw"),
                                 {february(u"甲", 1, 8, 10), february(u"乙", 1, 4, 0), february(u"甲", 2, 7.5, 20)}));
    ASSERT_TRUE(ws.db.openDatabase(file, QStringLiteral("pw")));
    ws.state.sheetName = QStringLiteral("表");
    const IniFile ini(ws.state.iniPath);
    // Written before the window exists, so the regular-rate box reads "10" at construction.
    config::write(ini, config::regularRate, QStringLiteral("10"));

    // The QPointer turns null once the window is deleted, which the check after closing relies on.
    QPointer<WageWindow> window = new WageWindow(ws.ctx, nullptr);
    window->show();
    // Each lookup finds the child by object name, so the tests depend on those names staying as
    // they are.
    auto box = [&window](const char *name) { return window->findChild<QLineEdit *>(QString::fromUtf8(name)); };
    auto combo = [&window](const char *name) { return window->findChild<QComboBox *>(QString::fromUtf8(name)); };
    EXPECT_EQ(window->windowTitle(), QStringLiteral("计算工资"));
    EXPECT_EQ(combo("组合框_年")->currentText(), QStringLiteral("2013"));
    EXPECT_EQ(combo("组合框_月")->currentText(), QStringLiteral("2"));
    EXPECT_EQ(combo("组合框_日")->currentText(), QString());
    EXPECT_EQ(combo("组合框_员工")->currentText(), QStringLiteral("所有"));
    EXPECT_EQ(box("编辑框_正班")->text(), QStringLiteral("10"));
    // No piece unit was written to the ini, yet the box shows 1.
    EXPECT_EQ(box("编辑框_件单位")->text(), QStringLiteral("1"));

    // Only the characters of a number get into a rate box.
    box("编辑框_加班")->clear();
    // Typing "1x2.5" leaves "12.5" because the x is dropped, and that rate is what the close saves
    // later.
    QTest::keyClicks(box("编辑框_加班"), QStringLiteral("1x2.5"));
    EXPECT_EQ(box("编辑框_加班")->text(), QStringLiteral("12.5"));
    box("编辑框_件单位")->setText(QStringLiteral("4"));
    box("编辑框_计件")->setText(QStringLiteral("1.5"));
    box("编辑框_迟到")->setText(QStringLiteral("0.5"));

    // 按钮1 computes. Afterwards the state must say the database is closed and no message may have
    // been shown.
    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("按钮1")), Qt::LeftButton);

    EXPECT_TRUE(ws.state.dbClosed);
    EXPECT_TRUE(ws.prompter.messages.empty());
    QStringList shown;
    for (int row = 0; row <= 2; ++row) {
        QStringList cells;
        for (int column = 0; column < ws.grid.columnCount(); ++column)
            cells << ws.grid.getCell(row, column);
        shown << cells.join(QLatin1Char('|'));
    }
    // Worked row for 甲: 15.5 × 10 = 155 regular, and 30 pieces / 4 per unit × 1.5 = 11.25, giving
    // 166.25 in total. 乙 has 4 × 10 = 40. Overtime pay stays 0 despite the 12.5 rate because no
    // overtime hours were recorded. The empty cell after 请假天数 separates hours from money.
    EXPECT_EQ(shown,
              (QStringList{
                  QStringLiteral("编号|姓名|日期|正班工时|加班工时|件数|旷工天数|迟到分钟|请假天数||正班工资(元)|"
                                 "加班工资(元)|计件工资(元)|扣除工资(元)|总工资(元)"),
                  QStringLiteral("1|甲|2013年2月|15.5|0|30|0|0|0||155|0|11.25|0|166.25"),
                  QStringLiteral("2|乙|2013年2月|4|0|0|0|0|0||40|0|0|0|40"),
              }));

    // 按钮2 closes the window. It is only gone after the posted DeferredDelete events are flushed,
    // so the QPointer is checked after that.
    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("按钮2")), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());

    EXPECT_EQ(config::read(ini, config::overtimeRate), QStringLiteral("12.5"));
    EXPECT_EQ(config::read(ini, config::piecesPerUnit), QStringLiteral("4"));
    EXPECT_EQ(config::read(ini, config::lateDeduction), QStringLiteral("0.5"));
    // Keys new to the file are added in the order they are saved in.
    const QString saved = QString::fromUtf8(readAll(ws.state.iniPath));
    // indexOf gives -1 for a missing key. zhenban is not compared because config::write put it
    // into the file before the window saved anything.
    QList<qsizetype> places;
    for (const char *key : {"zhenban=", "jiaban=", "kuanggongKC=", "chidaoKC=", "jijianfei=", "jijiandanwei="})
        places << saved.indexOf(QString::fromUtf8(key));
    EXPECT_LT(places[1], places[2]);
    EXPECT_LT(places[2], places[3]);
    EXPECT_LT(places[3], places[4]);
    EXPECT_LT(places[4], places[5]);
}

// 金额取整 rounds the table the window computes and the slips it prints, and is kept for the next time.
TEST(WageWindow, RoundsToTheChosenUnitAndPrintsPayslips)
{
    const FixedClock march(QDate(2013, 3, 12));
    Workspace ws;
    const QString file = ws.path(QStringLiteral("w.mdb"));
    std::vector<WageRecord> records;
    // Four workers with one 8.5-hour day each and no pieces, which makes four payslips.
    for (const char16_t *name : {u"甲", u"乙", u"丙", u"丁"})
        records.push_back(february(name, 1, 8.5, 0));
    ASSERT_TRUE(makeWageDatabase(file, QStringLiteral("表"), QStringLiteral("pw"), records));
    ASSERT_TRUE(ws.db.openDatabase(file, QStringLiteral("pw")));
    ws.state.sheetName = QStringLiteral("表");
    const IniFile ini(ws.state.iniPath);
    config::write(ini, config::regularRate, QStringLiteral("15.825")); // 8.5 hours: 134.5125
    // The 角 choice saved here must be what the rounding combo starts on.
    config::write(ini, config::moneyRounding, QStringLiteral("角"));

    QPointer<WageWindow> window = new WageWindow(ws.ctx, nullptr);
    window->show();
    auto *rounding = window->findChild<QComboBox *>(QStringLiteral("组合框_取整"));
    ASSERT_NE(rounding, nullptr);
    EXPECT_EQ(rounding->currentText(), QStringLiteral("角"));
    // Switching to 分 makes 134.5125 show as 134.51. The footer total is 4 × 134.51 = 538.04, not
    // the 538.05 that rounding 4 × 134.5125 would give, so the total adds up the rounded rows.
    rounding->setCurrentText(QStringLiteral("分"));

    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("按钮1")), Qt::LeftButton);
    // Column 10 is 正班工资 and column 14 is 总工资, counted from 编号 at 0 in the header the first test
    // checks.
    EXPECT_EQ(ws.grid.getCell(1, 10), QStringLiteral("134.51"));
    EXPECT_EQ(ws.grid.getCell(1, 14), QStringLiteral("134.51"));
    EXPECT_EQ(ws.grid.footer().value(0), QStringLiteral("合计"));
    EXPECT_EQ(ws.grid.footer().value(1), QStringLiteral("4人"));
    EXPECT_EQ(ws.grid.footer().value(14), QStringLiteral("538.04"));

    // 按钮3 opens the payslip preview, which the window hands back through payslipWindow().
    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("按钮3")), Qt::LeftButton);
    auto *slips = qobject_cast<PayslipPreviewWindow *>(window->payslipWindow());
    ASSERT_NE(slips, nullptr);
    EXPECT_EQ(slips->windowTitle(), QStringLiteral("打印工资条"));
    EXPECT_EQ(slips->pageCount(), 2); // three slips to a page

    // The preview goes to a page asked for, and zooms in and out.
    ws.prompter.inputs = {QStringLiteral("2"), QStringLiteral("9")};
    slips->findChild<QAction *>(QStringLiteral("到指定页"))->trigger();
    EXPECT_EQ(slips->currentPage(), 2);
    slips->findChild<QAction *>(QStringLiteral("到指定页"))->trigger();
    EXPECT_EQ(slips->currentPage(), 2);
    EXPECT_EQ(ws.prompter.texts().value(2), QStringLiteral("没有第 9 页，工资条共 2 页"));
    ws.prompter.messages.clear();
    // The fitted zoom is the baseline: one zoom in must exceed it and two zoom outs must fall
    // below it.
    const qreal fitted = slips->preview()->zoomFactor();
    slips->findChild<QAction *>(QStringLiteral("放大"))->trigger();
    EXPECT_GT(slips->preview()->zoomFactor(), fitted);
    slips->findChild<QAction *>(QStringLiteral("缩小"))->trigger();
    slips->findChild<QAction *>(QStringLiteral("缩小"))->trigger();
    EXPECT_LT(slips->preview()->zoomFactor(), fitted);
    slips->findChild<QAction *>(QStringLiteral("整页"))->trigger();
    EXPECT_EQ(slips->preview()->zoomMode(), QPrintPreviewWidget::FitInView);

    const QString pdf = ws.path(QStringLiteral("工资条.pdf"));
    // The queued path answers the save dialog.
    ws.prompter.files.push_back(pdf);
    slips->findChild<QAction *>(QStringLiteral("保存为PDF"))->trigger();
    EXPECT_EQ(ws.prompter.texts(), QStringList{QStringLiteral("工资条已保存")});
    const auto pages = pdfPages(pdf);
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->size(), 2);
    // pdfPages gives each page's text. 丁's slip, the fourth, lands on the second page because the
    // first holds three.
    EXPECT_TRUE(pages->value(1).contains(QStringLiteral("姓名：丁")));
    EXPECT_TRUE(pages->value(1).contains(QStringLiteral("实发工资：134.51 元")));

    // Closing with close() also goes through a deferred delete, and the 分 choice reaches the ini
    // on the way out.
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(config::read(ini, config::moneyRounding), QStringLiteral("分"));
}

// 按劳动法 chosen in the window: the overtime rate greyed, a multiplier below the law's refused with
// the reason, the rule kept in the book, the table with the three kinds.
TEST(WageWindow, TheLawsRuleIsKeptInTheBookAndPaysByDayType)
{
    // 3 November 2026 makes October 2026 the month computed. The record is moved to 1 October with
    // 2 overtime hours, a day the test pays as 国庆.
    const FixedClock november(QDate(2026, 11, 3));
    Workspace ws;
    const QString file = ws.path(QStringLiteral("w.mdb"));
    WageRecord nationalDay = february(u"甲", 1, 8, 0);
    nationalDay.year = 2026;
    nationalDay.month = 10;
    nationalDay.overtime = 2;
    ASSERT_TRUE(makeWageDatabase(file, QStringLiteral("表"), QStringLiteral("pw"), {nationalDay}));
    ASSERT_TRUE(ws.db.openDatabase(file, QStringLiteral("pw")));
    ws.state.sheetName = QStringLiteral("表");
    config::write(IniFile(ws.state.iniPath), config::regularRate, QStringLiteral("20"));

    QPointer<WageWindow> window = new WageWindow(ws.ctx, nullptr);
    window->show();
    auto box = [&window](const char *name) { return window->findChild<QLineEdit *>(QString::fromUtf8(name)); };
    auto *rule = window->findChild<QComboBox *>(QStringLiteral("组合框_加班规则"));
    auto *problem = window->findChild<QLabel *>(QStringLiteral("标签_倍数说明"));
    ASSERT_NE(rule, nullptr);
    ASSERT_NE(problem, nullptr);
    // Under 不区分 the single overtime rate applies, so the overtime box is live and the rest-day
    // multiplier box is disabled.
    EXPECT_EQ(rule->currentText(), QStringLiteral("不区分"));
    EXPECT_TRUE(box("编辑框_加班")->isEnabled());
    EXPECT_FALSE(box("编辑框_休息日倍数")->isEnabled());

    // Choosing 按劳动法 disables the overtime box and fills the holiday multiplier with 3.
    rule->setCurrentText(QStringLiteral("按劳动法"));
    EXPECT_FALSE(box("编辑框_加班")->isEnabled());
    EXPECT_EQ(box("编辑框_节假日倍数")->text(), QStringLiteral("3"));
    // A rest-day multiplier of 1.8 is below 2, and the reason appears in the label as soon as the
    // text changes.
    box("编辑框_休息日倍数")->setText(QStringLiteral("1.8"));
    EXPECT_EQ(problem->text(), QStringLiteral("休息日倍数不能低于2（劳动法第四十四条）"));
    // The refused compute shows the same reason, leaves the database open and stores no rule. So
    // the book only changes on a compute that goes through.
    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("按钮1")), Qt::LeftButton);
    EXPECT_EQ(ws.prompter.texts(), QStringList{QStringLiteral("休息日倍数不能低于2（劳动法第四十四条）")});
    EXPECT_FALSE(ws.state.dbClosed);
    EXPECT_EQ(settings::readBookSettings(ws.db)->overtimeRule, settings::OvertimeRule::None);

    // 2 meets the floor, and 3.5 above the holiday's 3 is accepted, which empties the label.
    box("编辑框_休息日倍数")->setText(QStringLiteral("2"));
    box("编辑框_节假日倍数")->setText(QStringLiteral("3.5"));
    EXPECT_TRUE(problem->text().isEmpty());
    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("按钮1")), Qt::LeftButton);
    // (8 + 2) × 3.5 × 20 = 700 on 国庆.
    EXPECT_EQ(ws.grid.getCell(1, 14), QStringLiteral("700"));
    // With the law's rule the table grows extra columns, and column 20 carries the holiday wage.
    EXPECT_EQ(ws.grid.getCell(0, 20), QStringLiteral("节假日工资(元)"));
    EXPECT_EQ(ws.grid.getCell(1, 20), QStringLiteral("700"));
    const auto kept = settings::readBookSettings(ws.db);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->overtimeRule, settings::OvertimeRule::Law);
    // The 1.5 was not typed in this test; it is the multiplier box's starting value and is kept
    // with the two typed ones.
    EXPECT_EQ(kept->multipliers, (settings::Multipliers{1.5, 2, 3.5}));

    // A year without its notice: the window says so.
    auto *note = window->findChild<QLabel *>(QStringLiteral("标签_日历说明"));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->text().isEmpty());
    // Moving to 2027 fills the note, whose text is streamed into the failure output if the check
    // fails.
    window->findChild<QComboBox *>(QStringLiteral("组合框_年"))->setCurrentText(QStringLiteral("2027"));
    EXPECT_TRUE(note->text().contains(QStringLiteral("2027年没有调休安排"))) << note->text().toStdString();
    window->close();
}

} // namespace

// With a roster the employee box lists 所有 and then the roster's workers, one who left too, and
// narrows them down by any part of a name.
TEST(WageWindow, TheEmployeeBoxOffersTheRostersWorkers)
{
    const FixedClock march(QDate(2013, 3, 12));
    Workspace ws;
    const QString file = ws.path(QStringLiteral("w.mdb"));
    ASSERT_TRUE(makeWageDatabase(file, QStringLiteral("表"), QStringLiteral("pw"), {february(u"甲", 1, 8, 10)}));
    ASSERT_TRUE(ws.db.openDatabase(file, QStringLiteral("pw")));
    ws.state.sheetName = QStringLiteral("表");
    // Both workers were hired in 2012, and 李四 left on 10 February 2013, inside the month computed,
    // yet still appears.
    for (const char16_t *name : {u"张三", u"李四"}) {
        roster::WorkerFields worker;
        worker.name = QString::fromUtf16(name);
        worker.hired = QDate(2012, 1, 1);
        if (worker.name == QStringLiteral("李四"))
            worker.left = QDate(2013, 2, 10);
        ASSERT_TRUE(roster::addWorker(ws.db, worker).done());
    }

    // The window is never shown, so the combo is filled at construction.
    QPointer<WageWindow> window = new WageWindow(ws.ctx, nullptr);
    auto *employee = window->findChild<QComboBox *>(QStringLiteral("组合框_员工"));
    ASSERT_TRUE(employee);
    QStringList items;
    for (int i = 0; i < employee->count(); ++i)
        items.append(employee->itemText(i));
    // 甲 from the wage sheet is absent, so the list comes from the roster rather than from the
    // records.
    EXPECT_EQ(items, (QStringList{QStringLiteral("所有"), QStringLiteral("张三"), QStringLiteral("李四")}));
    EXPECT_EQ(employee->currentText(), QStringLiteral("所有"));
    ASSERT_TRUE(employee->completer());
    // MatchContains lets any part of a name find the worker.
    EXPECT_EQ(employee->completer()->filterMode(), Qt::MatchContains);
    // The window was never closed, so it is deleted directly.
    delete window;
}
