#include <ostream>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "WageRecords.h"
#include "Workspace.h"
#include "calendar/BookSettings.h"
#include "calendar/DayTypes.h"
#include "grid/GridModel.h"
#include "wages/MonthSheet.h"
#include "wages/WageComputation.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

const QString sheetName = QStringLiteral("车间");
const QString everyone = QString::fromUtf16(wages::allEmployees);

WageRecord day(int year, int month, int dayOfMonth, double regular, double overtime = 0, double pieces = 0)
{
    WageRecord r;
    r.name = QStringLiteral("甲");
    r.year = year;
    r.month = month;
    r.day = dayOfMonth;
    r.regular = regular;
    r.overtime = overtime;
    r.pieces = pieces;
    return r;
}

wages::PayRules law(settings::Multipliers multipliers = {})
{
    wages::PayRules rules;
    rules.overtimeRule = settings::OvertimeRule::Law;
    rules.multipliers = multipliers;
    return rules;
}

// Regular 20 an hour, overtime 30 (the law's rule does not use it), 1.5 per 4 pieces.
wages::WageRates hourly(double regular = 20)
{
    wages::WageRates rates;
    rates.regularRate = regular;
    rates.overtimeRate = 30;
    rates.piecesPerUnit = 4;
    rates.pieceRate = 1.5;
    return rates;
}

struct DayTypeCase
{
    const char *name;
    std::vector<WageRecord> records;
    wages::PayRules rules;
    wages::WageRates rates;
    wages::MoneyRounding rounding;
    // The cells of the one row from 正班工资(元) on, joined by "|": the five amounts, and under
    // 按劳动法 the hours and pay of the three kinds.
    QString pay;
};

void PrintTo(const DayTypeCase &c, std::ostream *os)
{
    *os << c.name;
}

class DayTypePay : public testing::TestWithParam<DayTypeCase>
{
};

// October 2026: Wednesday 14th a workday, Saturday 17th a rest day, 1st–3rd 国庆 (statutory),
// 5th a rest day shifted into the 国庆 block, Saturday 10th a make-up workday (调休上班).
TEST_P(DayTypePay, PaysEachDayByItsType)
{
    const DayTypeCase &c = GetParam();
    Workspace ws;
    const QString file = ws.path(QStringLiteral("w.mdb"));
    ASSERT_TRUE(makeWageDatabase(file, sheetName, QStringLiteral("pw"), c.records));
    ASSERT_TRUE(ws.db.openDatabase(file, QStringLiteral("pw")));
    const wages::WageTable table =
        wages::computeWages(ws.db, sheetName, wages::periodCondition(QStringLiteral("2026"), QStringLiteral("10"), {}),
                            everyone, c.rates, c.rounding, c.rules);
    ASSERT_EQ(table.outcome, wages::WageOutcome::Computed);
    ASSERT_EQ(table.rows.size(), 1U);
    const QStringList &row = table.rows.front();
    ASSERT_EQ(row.size(), c.rules.byDayType() ? 21 : 15);
    EXPECT_EQ(row.mid(10).join(QLatin1Char('|')), c.pay);
    // The hours and pieces of the records stay as they are, whatever the rule.
    double regular = 0;
    for (const WageRecord &r : c.records)
        regular += r.regular;
    EXPECT_EQ(table.lines.front().figures.regular, regular);
    EXPECT_TRUE(table.calendarNotes.isEmpty()) << table.calendarNotes.join(QLatin1Char('\n')).toStdString();
}

const wages::PayRules off;
constexpr auto none = wages::MoneyRounding::None;

INSTANTIATE_TEST_SUITE_P(
    October2026, DayTypePay,
    testing::Values(
        // 8 × 20 = 160; 2 × 30 = 60.
        DayTypeCase{"wednesdayOvertimeRuleOff",
                    {day(2026, 10, 14, 8, 2)},
                    off,
                    hourly(),
                    none,
                    QStringLiteral("160|60|0|0|220")},
        // 2 × 1.5 × 20 = 60 as 平日加班.
        DayTypeCase{"wednesdayOvertime",
                    {day(2026, 10, 14, 8, 2)},
                    law(),
                    hourly(),
                    none,
                    QStringLiteral("160|60|0|0|220|2|0|0|60|0|0")},
        DayTypeCase{"saturdayRuleOff", {day(2026, 10, 17, 8)}, off, hourly(), none, QStringLiteral("160|0|0|0|160")},
        // Every hour of a rest day: 8 × 2 × 20 = 320, nothing as 正班.
        DayTypeCase{
            "saturday", {day(2026, 10, 17, 8)}, law(), hourly(), none, QStringLiteral("0|320|0|0|320|0|8|0|0|320|0")},
        DayTypeCase{
            "nationalDayRuleOff", {day(2026, 10, 1, 8, 2)}, off, hourly(), none, QStringLiteral("160|60|0|0|220")},
        // (8 + 2) × 3 × 20 = 600.
        DayTypeCase{"nationalDay",
                    {day(2026, 10, 1, 8, 2)},
                    law(),
                    hourly(),
                    none,
                    QStringLiteral("0|600|0|0|600|0|0|10|0|0|600")},
        // 10月5日 is a Monday made a rest day by the notice: (8 + 2) × 2 × 20 = 400.
        DayTypeCase{"shiftedRestDay",
                    {day(2026, 10, 5, 8, 2)},
                    law(),
                    hourly(),
                    none,
                    QStringLiteral("0|400|0|0|400|0|10|0|0|400|0")},
        // 10月10日 is a Saturday the notice makes a workday: paid as the Wednesday.
        DayTypeCase{"makeUpSaturday",
                    {day(2026, 10, 10, 8, 2)},
                    law(),
                    hourly(),
                    none,
                    QStringLiteral("160|60|0|0|220|2|0|0|60|0|0")},
        // 30 pieces: 30 / 4 × 1.5 = 11.25; on 10月2日 three times that, 33.75.
        DayTypeCase{"piecesOnAStatutoryDayRuleOff",
                    {day(2026, 10, 2, 0, 0, 30)},
                    off,
                    hourly(),
                    none,
                    QStringLiteral("0|0|11.25|0|11.25")},
        DayTypeCase{"piecesOnAStatutoryDay",
                    {day(2026, 10, 2, 0, 0, 30)},
                    law(),
                    hourly(),
                    none,
                    QStringLiteral("0|0|33.75|0|33.75|0|0|0|0|0|0")},
        // Raised to 2 / 2.5 / 3.5: 2 × 2 × 20 = 80, 8 × 2.5 × 20 = 400, 10 × 3.5 × 20 = 700.
        DayTypeCase{"raisedMultipliers",
                    {day(2026, 10, 14, 8, 2), day(2026, 10, 17, 8), day(2026, 10, 1, 8, 2)},
                    law({2, 2.5, 3.5}),
                    hourly(),
                    none,
                    QStringLiteral("160|1180|0|0|1340|2|8|10|80|400|700")},
        // Each kind is rounded once: 1 × 1.5 × 12.345 = 18.5175 → 18.52, 1 × 2 × 12.345 = 24.69,
        // 1 × 3 × 12.345 = 37.035 → 37.04; 加班工资 80.25 (not 80.2425 → 80.24).
        DayTypeCase{"eachKindRoundedOnce",
                    {day(2026, 10, 14, 0, 1), day(2026, 10, 17, 1), day(2026, 10, 1, 0, 1)},
                    law(),
                    hourly(12.345),
                    wages::MoneyRounding::Fen,
                    QStringLiteral("0.00|80.25|0.00|0.00|80.25|1|1|1|18.52|24.69|37.04")}));

// A pay month from the 26th: "2027年1月" is 2026年12月26日 to 2027年1月25日, across the year end.
TEST(PayMonth, FromThe26thAcrossTheYearEnd)
{
    Workspace ws;
    const QString file = ws.path(QStringLiteral("w.mdb"));
    // 12月25日 belongs to December's pay month and 1月26日 to February's; 12月26日 is a Saturday,
    // 1月1日 元旦, 1月25日 a Monday.
    ASSERT_TRUE(makeWageDatabase(
        file, sheetName, QStringLiteral("pw"),
        {day(2026, 12, 25, 8), day(2026, 12, 26, 8), day(2027, 1, 1, 8), day(2027, 1, 25, 8), day(2027, 1, 26, 8)}));
    ASSERT_TRUE(ws.db.openDatabase(file, QStringLiteral("pw")));
    const auto january = wages::periodCondition(QStringLiteral("2027"), QStringLiteral("1"), {});
    wages::PayRules rules;
    rules.payPeriodStart = 26;

    wages::WageTable table = wages::computeWages(ws.db, sheetName, january, everyone, hourly(), none, rules);
    ASSERT_EQ(table.rows.size(), 1U);
    EXPECT_EQ(table.rows.front().join(QLatin1Char('|')),
              QStringLiteral("1|甲|2026年12月26日至2027年1月25日|24|0|0|0|0|0||480|0|0|0|480"));
    EXPECT_TRUE(table.calendarNotes.isEmpty());

    // 8 × 20 on the Monday; 8 × 2 × 20 on the Saturday; 8 × 3 × 20 on 元旦. 2027 has no notice.
    rules.overtimeRule = settings::OvertimeRule::Law;
    table = wages::computeWages(ws.db, sheetName, january, everyone, hourly(), none, rules);
    ASSERT_EQ(table.rows.size(), 1U);
    EXPECT_EQ(table.rows.front().join(QLatin1Char('|')),
              QStringLiteral("1|甲|2026年12月26日至2027年1月25日|24|0|0|0|0|0||160|800|0|0|960|0|8|8|0|320|480"));
    EXPECT_EQ(table.calendarNotes, QStringList{calendar::noNoticeMessage(2027)});
    EXPECT_EQ(wages::calendarNotes(ws.db, january, rules), QStringList{calendar::noNoticeMessage(2027)});

    // The totals row carries the kinds too.
    EXPECT_EQ(wages::totalsRow(table).join(QLatin1Char('|')),
              QStringLiteral("合计|1人|2026年12月26日至2027年1月25日|24|0|0|0|0|0||160|800|0|0|960|0|8|8|0|320|480"));
    GridModel grid;
    grid.setRowCount(1);
    PlainShell shell;
    wages::showWageTable(grid, shell, table);
    ASSERT_EQ(grid.columnCount(), 21);
    EXPECT_EQ(grid.getCell(0, 14), QStringLiteral("总工资(元)"));
    EXPECT_EQ(grid.getCell(0, 15), QStringLiteral("平日加班(时)"));
    EXPECT_EQ(grid.getCell(0, 20), QStringLiteral("节假日工资(元)"));

    // A day given, or calendar months: the year, month and day as typed.
    EXPECT_FALSE(wages::payMonthDates(
        wages::periodCondition(QStringLiteral("2027"), QStringLiteral("1"), QStringLiteral("5")), 26));
    EXPECT_FALSE(wages::payMonthDates(january, 1));
    EXPECT_EQ(wages::periodText(january, 1), QStringLiteral("2027年1月"));
}

// 考勤月报 of a pay month: its days from the 26th, with their types.
TEST(PayMonth, TheMonthSheetFollowsThePayPeriod)
{
    Workspace ws;
    const QString file = ws.path(QStringLiteral("w.mdb"));
    ASSERT_TRUE(makeWageDatabase(
        file, sheetName, QStringLiteral("pw"),
        {day(2026, 9, 25, 1), day(2026, 9, 26, 2), day(2026, 10, 1, 3), day(2026, 10, 25, 4), day(2026, 10, 26, 5)}));
    ASSERT_TRUE(ws.db.openDatabase(file, QStringLiteral("pw")));
    settings::BookSettings book;
    book.payPeriodStart = 26;
    ASSERT_TRUE(settings::writeBookSettings(ws.db, book));
    ws.state.sheetName = sheetName;

    ASSERT_TRUE(wages::monthSheetIntoGrid(ws.ctx, 2026, 10));
    // 9月26日 to 10月25日: 30 days.
    ASSERT_EQ(ws.grid.columnCount(), 2 + 30 + 5);
    EXPECT_EQ(ws.grid.getCell(0, 2), QStringLiteral("26"));
    EXPECT_EQ(ws.grid.getCell(0, 7), QStringLiteral("1"));
    EXPECT_EQ(ws.grid.getCell(0, 31), QStringLiteral("25"));
    // 9月26日 is a Saturday, shaded; 10月10日 a make-up workday of the 国庆 block.
    EXPECT_EQ(ws.grid.cellFormat(1, 2).backColour, std::optional<Colour>(wages::restDayShade));
    EXPECT_EQ(ws.grid.getCell(0, 16), QStringLiteral("10班"));
    EXPECT_EQ(ws.grid.getCell(1, 2), QStringLiteral("2"));
    EXPECT_EQ(ws.grid.getCell(1, 7), QStringLiteral("3"));
    EXPECT_EQ(ws.grid.getCell(1, 31), QStringLiteral("4"));
    // The sum of regular hours: 2 + 3 + 4, without 9月25日 and 10月26日.
    EXPECT_EQ(ws.grid.getCell(1, 32), QStringLiteral("9"));
    EXPECT_EQ(ws.state.printHints.title, QStringLiteral("车间  考勤月报  2026年9月26日至2026年10月25日"));
}

} // namespace
