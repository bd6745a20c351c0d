#include <gtest/gtest.h>

#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>

#include "Workspace.h"
#include "common/QStringPrinting.h"
#include "grid/GridModel.h"
#include "wages/MonthSheet.h"
#include "wages/WageRecords.h"
#include "workbench/TablePrinting.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

QString workerName(int i)
{
    return QStringLiteral("工人%1号").arg(i, 2, 10, QLatin1Char('0'));
}

// Twenty workers with November 2026's working days: 8 hours each, worker 1 with overtime on the
// 2nd, absent on the 3rd and late on the 4th (two records that day); one record of October and
// one of another year that do not belong to the month.
std::vector<WageRecord> november()
{
    std::vector<WageRecord> records;
    for (int day = 1; day <= 30; ++day) {
        if (QDate(2026, 11, day).dayOfWeek() == Qt::Sunday)
            continue;
        for (int i = 1; i <= 20; ++i) {
            WageRecord r;
            r.name = workerName(i);
            r.year = 2026;
            r.month = 11;
            r.day = day;
            r.regular = 8;
            if (i == 1 && day == 2)
                r.overtime = 2.5;
            if (i == 1 && day == 3) {
                r.regular = 0;
                r.absence = 1;
            }
            records.push_back(r);
        }
    }
    WageRecord late;
    late.name = workerName(1);
    late.year = 2026;
    late.month = 11;
    late.day = 4;
    late.late = 15;
    records.push_back(late);
    WageRecord other = late;
    other.month = 10;
    other.regular = 100;
    records.push_back(other);
    other.month = 11;
    other.year = 2025;
    records.push_back(other);
    return records;
}

class MonthSheetTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(makeWageDatabase(ws.path(QStringLiteral("m.mdb")), QStringLiteral("车间"), QStringLiteral("pw"),
                                     november()));
        ASSERT_TRUE(ws.db.openDatabase(ws.path(QStringLiteral("m.mdb")), QStringLiteral("pw")));
        ws.state.sheetName = QStringLiteral("车间");
    }

    Workspace ws;
};

TEST_F(MonthSheetTest, WorkersDownDaysAcrossWithMarksSumsAndALegend)
{
    ASSERT_TRUE(wages::monthSheetIntoGrid(ws.ctx, 2026, 11));
    const GridModel &grid = ws.grid;
    EXPECT_TRUE(ws.state.dbClosed);
    ASSERT_EQ(grid.columnCount(), 2 + 30 + 5);
    ASSERT_EQ(grid.rowCount(), 22);
    EXPECT_EQ(grid.getCell(0, 1), QStringLiteral("姓名"));
    EXPECT_EQ(grid.getCell(0, 2), QStringLiteral("1"));
    EXPECT_EQ(grid.getCell(0, 31), QStringLiteral("30"));
    EXPECT_EQ(grid.getCell(0, 32), QStringLiteral("正班工时"));
    EXPECT_EQ(grid.getCell(0, 36), QStringLiteral("请假天数"));

    // 1 November 2026 is a Sunday: no records.
    EXPECT_EQ(grid.getCell(1, 1), workerName(1));
    EXPECT_EQ(grid.getCell(1, 2), QString());
    EXPECT_EQ(grid.getCell(1, 3), QStringLiteral("8+"));
    EXPECT_EQ(grid.getCell(1, 4), QStringLiteral("×"));
    EXPECT_EQ(grid.getCell(1, 5), QStringLiteral("8△"));
    EXPECT_EQ(grid.getCell(1, 6), QStringLiteral("8"));
    // 25 working days; the records of October and of 2025 stay out.
    EXPECT_EQ(grid.getCell(1, 32), QStringLiteral("192"));
    EXPECT_EQ(grid.getCell(1, 33), QStringLiteral("2.5"));
    EXPECT_EQ(grid.getCell(1, 34), QStringLiteral("1"));
    EXPECT_EQ(grid.getCell(1, 35), QStringLiteral("15"));
    EXPECT_EQ(grid.getCell(20, 0), QStringLiteral("20"));
    EXPECT_EQ(grid.getCell(20, 1), workerName(20));
    EXPECT_EQ(grid.getCell(20, 32), QStringLiteral("200"));
    EXPECT_TRUE(grid.getCell(21, 1).startsWith(QStringLiteral("说明")));
    EXPECT_EQ(grid.mergeAt(21, 20), (CellRange{21, 1, 21, 36}));

    const auto options = workbench::printOptions(ws.ctx);
    EXPECT_EQ(options.title, QStringLiteral("车间  考勤月报  2026年11月"));
    EXPECT_TRUE(options.fitToWidth);
}

// A day with all its marks and a long name show whole; an empty day keeps its narrow column.
TEST(MonthSheetColumns, ADayWithItsMarksAndALongNameShowWhole)
{
    wages::MonthSheet sheet;
    sheet.days = 30;
    QStringList row{QStringLiteral("1"), QStringLiteral("欧阳明月欧阳明月欧阳明月"), QStringLiteral("7.5+×△○")};
    for (int day = 2; day <= 30; ++day)
        row << QString();
    row << QStringLiteral("7.5") << QStringLiteral("1") << QStringLiteral("1") << QStringLiteral("5")
        << QStringLiteral("1");
    sheet.rows.push_back(row);
    GridModel grid;
    wages::showMonthSheet(grid, sheet);
    EXPECT_GT(grid.columnWidth(2), wages::monthDayWidth);
    EXPECT_EQ(grid.columnWidth(3), wages::monthDayWidth);
    EXPECT_GT(grid.columnWidth(1), wages::monthNameWidth);
}

TEST_F(MonthSheetTest, AMonthWithoutRecordsOrAnImpossibleMonthLeavesTheGridAsItWas)
{
    ws.grid.setCell(1, 1, QStringLiteral("留着"));
    EXPECT_FALSE(wages::monthSheetIntoGrid(ws.ctx, 2026, 12));
    EXPECT_FALSE(wages::monthSheetIntoGrid(ws.ctx, 2026, 13));
    EXPECT_EQ(ws.grid.getCell(1, 1), QStringLiteral("留着"));
    EXPECT_EQ(ws.prompter.texts(),
              (QStringList{QStringLiteral("2026年12月没有考勤记录"), QStringLiteral("请选择年份和月份")}));
    EXPECT_FALSE(ws.state.dbClosed);
}

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(60000));
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The month of twenty workers on one A4 page across, with the title and the page number.
TEST_F(MonthSheetTest, PrintsOnOneLandscapePageWithItsTitleAndPageNumber)
{
    ASSERT_TRUE(wages::monthSheetIntoGrid(ws.ctx, 2026, 11));
    const QString pdf = ws.path(QStringLiteral("月报.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    ASSERT_TRUE(workbench::printTable(ws.grid, printer, workbench::printOptions(ws.ctx)));

    static const QRegularExpression pages(QStringLiteral("Pages:\\s+(\\d+)"));
    EXPECT_EQ(pages.match(run(QStringLiteral("pdfinfo"), {pdf})).captured(1), QStringLiteral("1"));
    const QString text =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}).simplified();
    for (int i = 1; i <= 20; ++i)
        EXPECT_TRUE(text.contains(workerName(i))) << i;
    for (const char *shown : {"车间 考勤月报 2026年11月", "第 1 页，共 1 页", "请假天数", "192", "说明"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(shown))) << shown << "\n" << text.toStdString();
}

} // namespace

// October 2026: the days off shaded, 国庆 with red titles, the make-up Saturday 10月10日 marked 班.
TEST_F(MonthSheetTest, TheDayTypesShowInTitlesAndShading)
{
    ASSERT_TRUE(wages::monthSheetIntoGrid(ws.ctx, 2026, 10));
    const GridModel &grid = ws.grid;
    const int workers = grid.rowCount() - 2;
    ASSERT_GT(workers, 0);
    const auto column = [](int day) { return 1 + day; };
    EXPECT_EQ(grid.getCell(0, column(10)), QStringLiteral("10班"));
    EXPECT_EQ(grid.getCell(0, column(1)), QStringLiteral("1"));
    for (int day : {1, 2, 3}) {
        EXPECT_EQ(grid.cellFormat(0, column(day)).textColour, std::optional<Colour>(wages::statutoryTitleColour));
        EXPECT_EQ(grid.cellFormat(workers, column(day)).backColour, std::optional<Colour>(wages::restDayShade));
    }
    for (int day : {4, 7, 11}) {
        EXPECT_FALSE(grid.cellFormat(0, column(day)).textColour.has_value()) << day;
        EXPECT_EQ(grid.cellFormat(1, column(day)).backColour, std::optional<Colour>(wages::restDayShade)) << day;
    }
    for (int day : {8, 10}) {
        EXPECT_FALSE(grid.cellFormat(1, column(day)).backColour.has_value()) << day;
        EXPECT_FALSE(grid.cellFormat(0, column(day)).textColour.has_value()) << day;
    }
    EXPECT_TRUE(grid.getCell(workers + 1, 1).contains(QStringLiteral("“班”为调休上班日")));
}
