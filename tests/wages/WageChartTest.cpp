/*
 * Builds a small wage book and computes November 2026 into the workspace grid. It then checks the
 * chart data taken from that grid, and the two-tab chart window built from that data. Workers keep
 * the order of their first record, and each worker's hours are summed before pay is worked out.
 * The window is then driven by clicks on its save button: the prompter supplies each target path
 * and collects any message.
 */
#include <gtest/gtest.h>

#include <QBarSeries>
#include <QBarSet>
#include <QChartView>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "WageRecords.h"
#include "Workspace.h"
#include "common/QStringPrinting.h"
#include "wages/WageChart.h"
#include "wages/WageChartWindow.h"
#include "wages/WageComputation.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Every record falls in November 2026, so one period condition selects all four and the chart's
// period reads as that month.
WageRecord record(const char16_t *name, double regular, double overtime)
{
    WageRecord r;
    r.name = QString::fromUtf16(name);
    r.year = 2026;
    r.month = 11;
    r.regular = regular;
    r.overtime = overtime;
    return r;
}

// Expects the tab to be a chart view whose chart's first series is a bar series; both casts are
// unchecked.
QBarSeries *seriesOf(QWidget *tab)
{
    return static_cast<QBarSeries *>(static_cast<QChartView *>(tab)->chart()->series().constFirst());
}

// One bar per worker of the computed table: total pay on the first tab, regular and overtime
// hours on the second; "保存图片" writes the tab shown as a PNG file.
TEST(WageChart, ShowsABarPerWorkerAndSavesThePicture)
{
    Workspace ws;
    const QString file = ws.path(QStringLiteral("w.mdb"));
    ASSERT_TRUE(
        makeWageDatabase(file, QStringLiteral("车间"), QStringLiteral("pw"),
                         {record(u"甲", 8, 2), record(u"乙", 7.5, 0), record(u"甲", 8, 0), record(u"丙", 4, 1)}));
    ASSERT_TRUE(ws.db.openDatabase(file, QStringLiteral("pw")));
    ws.state.sheetName = QStringLiteral("车间");
    wages::WageRates rates;
    rates.regularRate = 10;
    rates.overtimeRate = 15;
    ASSERT_TRUE(wages::computeIntoGrid(ws.ctx, wages::periodCondition(QStringLiteral("2026"), QStringLiteral("11"), {}),
                                       QString::fromUtf16(wages::allEmployees), rates));

    // 甲 has two records with 8 + 8 regular and 2 + 0 overtime hours, so its total is 16 × 10 + 2 ×
    // 15 = 190. 乙 gives 7.5 × 10 = 75, and 丙 gives 4 × 10 + 1 × 15 = 55.
    const wages::WageChartData data = wages::chartOf(ws.grid);
    EXPECT_EQ(data.period, QStringLiteral("2026年11月"));
    EXPECT_EQ(data.names, (QStringList{QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")}));
    EXPECT_EQ(data.totals, (std::vector<double>{190, 75, 55}));
    EXPECT_EQ(data.regular, (std::vector<double>{16, 7.5, 4}));
    EXPECT_EQ(data.overtime, (std::vector<double>{2, 0, 1}));

    WageChartWindow window(data, ws.prompter, nullptr);
    window.show();
    ASSERT_EQ(window.tabs()->count(), 2);
    const QBarSeries *pay = seriesOf(window.tabs()->widget(0));
    // The pay tab holds a single bar set with one value per worker, in the order of the names.
    ASSERT_EQ(pay->count(), 1);
    EXPECT_EQ(pay->barSets().constFirst()->count(), 3);
    EXPECT_EQ(pay->barSets().constFirst()->at(0), 190);
    const QBarSeries *hours = seriesOf(window.tabs()->widget(1));
    ASSERT_EQ(hours->count(), 2);
    EXPECT_EQ(hours->barSets().at(1)->label(), QStringLiteral("加班工时"));
    EXPECT_EQ(hours->barSets().at(1)->at(0), 2);

    const QString png = ws.path(QStringLiteral("工资图表.png"));
    // The queued path is the one the window is given when it asks where to save; a good save must
    // bring no message at all.
    ws.prompter.files.push_back(png);
    QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("保存图片")), Qt::LeftButton);
    EXPECT_TRUE(readAll(png).startsWith("\x89PNG\r\n\x1a\n"));
    EXPECT_EQ(ws.prompter.texts(), QStringList());

    // A folder that does not exist makes the write fail, which must give exactly one message.
    ws.prompter.files.push_back(ws.path(QStringLiteral("无此文件夹/图.png")));
    QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("保存图片")), Qt::LeftButton);
    ASSERT_EQ(ws.prompter.texts().size(), 1);
    EXPECT_TRUE(ws.prompter.texts().constFirst().startsWith(QStringLiteral("保存失败")));
}

} // namespace
