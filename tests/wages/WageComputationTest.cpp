/*
 * Checks how attendance records in a wage book become the fifteen-column wage table. It does this
 * through computeWages directly, and through computeIntoGrid, which also fills the workspace grid,
 * its footer and the shell. A parameterised suite builds one book per case, selects a period from
 * typed year, month and day texts, and converts rate texts with toRates. It then compares each row
 * joined by "|". Other tests cover refusals that leave the grid untouched, money rounding, the
 * totals footer, printing, damaged or unqueryable sheets, and the yearly run on its own
 * connection.
 */
#include <array>
#include <functional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include <QPrinter>

#include "TestSupport.h"
#include "WageRecords.h"
#include "Workspace.h"
#include "common/Numbers.h"
#include "context/Prompter.h"
#include "grid/GridModel.h"
#include "wages/WageComputation.h"
#include "workbench/TablePrinting.h"

using namespace quorvel;
using namespace quorvel::test;
using wages::WageOutcome;

namespace {

// Every book in this file keeps its records on a sheet of this name.
const QString sheetName = QStringLiteral("十月");
// The text that selects all workers. With it an empty sheet gives NothingToCompute, while a typed
// name on an empty sheet, or with no records in the period, gives Computed with no rows.
const QString everyone = QString::fromUtf16(wages::allEmployees);

// Parameters follow the order of the RateTexts fields. The defaults mean no overtime, piece or
// deduction pay and one piece per unit, so a case names only the rates it tests. Full-width digits
// such as １０ read as 10, and any pieces-per-unit text reading as zero, even -0.0e3, is refused
// with ZeroPiecesPerUnit.
wages::RateTexts rates(const char16_t *regular, const char16_t *overtime = u"0", const char16_t *piecesPerUnit = u"1",
                       const char16_t *piece = u"0", const char16_t *absence = u"0", const char16_t *late = u"0")
{
    return {QString::fromUtf16(regular), QString::fromUtf16(overtime), QString::fromUtf16(piecesPerUnit),
            QString::fromUtf16(piece),   QString::fromUtf16(absence),  QString::fromUtf16(late)};
}

// Leaves the year at the WageRecord default, which the period cases show falls in 2012, since a
// search for 2012 finds these records.
WageRecord record(const char16_t *name, int month, int day, double regular)
{
    WageRecord r;
    r.name = QString::fromUtf16(name);
    r.month = month;
    r.day = day;
    r.regular = regular;
    return r;
}

struct WageCase
{
    const char *name;
    std::vector<WageRecord> records;
    std::array<const char16_t *, 3> period; // year, month, day as typed
    QString employee;
    wages::RateTexts rates;
    WageOutcome outcome;
    QStringList rows; // cells joined by "|"
};

// Lets gtest print a failing case by its name instead of its raw bytes.
void PrintTo(const WageCase &c, std::ostream *os)
{
    *os << c.name;
}

class WageComputation : public testing::TestWithParam<WageCase>
{
};

TEST_P(WageComputation, GivesTheTableAsTheGridShowsIt)
{
    const WageCase &c = GetParam();
    Workspace ws;
    const QString file = ws.path(QStringLiteral("w.mdb"));
    ASSERT_TRUE(makeWageDatabase(file, sheetName, QStringLiteral("pw"), c.records));
    ASSERT_TRUE(ws.db.openDatabase(file, QStringLiteral("pw")));

    const auto period = wages::periodCondition(QString::fromUtf16(c.period[0]), QString::fromUtf16(c.period[1]),
                                               QString::fromUtf16(c.period[2]));
    // Runs on the open book rather than the grid, but returns each row as the text cells the grid
    // would show.
    const wages::WageTable table = wages::computeWages(ws.db, sheetName, period, c.employee, wages::toRates(c.rates));

    EXPECT_EQ(table.outcome, c.outcome);
    QStringList rows;
    for (const QStringList &row : table.rows)
        rows << row.join(QLatin1Char('|'));
    EXPECT_EQ(rows, c.rows);
    // Every recordset opened during the computation must be closed again, in each case including
    // refusals.
    EXPECT_EQ(ws.db.openRecordsetCount(), 0);
}

// A single October record for 甲 with no hours, so only piece pay can be nonzero.
WageRecord pieces(double count)
{
    WageRecord r = record(u"甲", 10, 1, 0);
    // With 4 pieces a unit at 1.5, 30 pieces give 30 / 4 × 1.5 = 11.25. With 3 a unit at 1, 10
    // pieces give 10 / 3, written to thirteen significant digits as 3.333333333333.
    r.pieces = count;
    return r;
}

WageRecord leave(const char16_t *name, std::optional<double> days)
{
    WageRecord r = record(name, 10, 1, 0);
    // In the leave case 甲 sums 1.5 + 1.5 = 3, 乙 sums 1 + 1 + 0.5 = 2.5, and 丙 sums an empty cell
    // and 1 to 1.
    r.leave = days;
    return r;
}

// Two records fall in October and November of the default year, and a third is moved to November
// 2013. Searching by year, month, day or nothing therefore gives 1 + 2 = 3, 2 + 4 = 6, 1 and 7
// hours.
const std::vector<WageRecord> threePeriods{record(u"甲", 10, 5, 1), record(u"甲", 11, 5, 2), [] {
                                               WageRecord r = record(u"甲", 11, 5, 4);
                                               r.year = 2013;
                                               return r;
                                           }()};

// Cells per row are: number, name, period, regular hours, overtime hours, pieces, absence days,
// late minutes, leave days, an empty column, regular pay, overtime pay, piece pay, deductions and
// total. Workers keep the order of their first record anywhere in the sheet, even outside the
// period, and are numbered 1, 2, … only over those with rows in it. A year that is not a whole
// number, such as 2012年, selects nothing but still counts as Computed. A name with an apostrophe
// selects just that worker.
INSTANTIATE_TEST_SUITE_P(
    Cases, WageComputation,
    testing::Values(WageCase{"regularHoursSummed",
                             {record(u"甲", 10, 1, 8), record(u"甲", 10, 2, 7.5)},
                             {u"2012", u"10", u""},
                             everyone,
                             rates(u"10"),
                             WageOutcome::Computed,
                             {QStringLiteral("1|甲|2012年10月|15.5|0|0|0|0|0||155|0|0|0|155")}},
                    WageCase{"piecePayDividesFirst",
                             {pieces(30)},
                             {u"2012", u"10", u""},
                             everyone,
                             rates(u"0", u"0", u"4", u"1.5"),
                             WageOutcome::Computed,
                             {QStringLiteral("1|甲|2012年10月|0|0|30|0|0|0||0|0|11.25|0|11.25")}},
                    WageCase{"wholeResultWithoutPoint",
                             {[] {
                                 // Eight overtime hours at 12.5 give exactly 100, which the table
                                 // writes with no decimal point.
                                 WageRecord r = record(u"甲", 10, 1, 0);
                                 r.overtime = 8;
                                 return r;
                             }()},
                             {u"2012", u"10", u""},
                             everyone,
                             rates(u"0", u"12.5"),
                             WageOutcome::Computed,
                             {QStringLiteral("1|甲|2012年10月|0|8|0|0|0|0||0|100|0|0|100")}},
                    WageCase{"thirteenSignificantDigits",
                             {pieces(10)},
                             {u"2012", u"10", u""},
                             everyone,
                             rates(u"0", u"0", u"3", u"1"),
                             WageOutcome::Computed,
                             {QStringLiteral("1|甲|2012年10月|0|0|10|0|0|0||0|0|3.333333333333|0|3.333333333333")}},
                    WageCase{"deductionsAbovePayGiveNegativeTotal",
                             {[] {
                                 // Pay of 8 × 10 = 80 against deductions of 2 × 100 for absence
                                 // plus 30 × 0.5 for lateness, 215 in all, leaves a total of −135.
                                 WageRecord r = record(u"甲", 10, 1, 8);
                                 r.absence = 2;
                                 r.late = 30;
                                 return r;
                             }()},
                             {u"2012", u"10", u""},
                             everyone,
                             rates(u"10", u"0", u"1", u"0", u"100", u"0.5"),
                             WageOutcome::Computed,
                             {QStringLiteral("1|甲|2012年10月|8|0|0|2|30|0||80|0|0|215|-135")}},
                    WageCase{"periodByYear",
                             threePeriods,
                             {u"2012", u"", u""},
                             everyone,
                             rates(u"1"),
                             WageOutcome::Computed,
                             {QStringLiteral("1|甲|2012年|3|0|0|0|0|0||3|0|0|0|3")}},
                    WageCase{"periodByMonthOfEveryYear",
                             threePeriods,
                             {u"", u"11", u""},
                             everyone,
                             rates(u"1"),
                             WageOutcome::Computed,
                             {QStringLiteral("1|甲|11月|6|0|0|0|0|0||6|0|0|0|6")}},
                    WageCase{"periodByDay",
                             threePeriods,
                             {u"2012", u"10", u"5"},
                             everyone,
                             rates(u"1"),
                             WageOutcome::Computed,
                             {QStringLiteral("1|甲|2012年10月5日|1|0|0|0|0|0||1|0|0|0|1")}},
                    WageCase{"noPeriodCountsEveryRecord",
                             threePeriods,
                             {u"", u"", u""},
                             everyone,
                             rates(u"1"),
                             WageOutcome::Computed,
                             {QStringLiteral("1|甲||7|0|0|0|0|0||7|0|0|0|7")}},
                    WageCase{"outsidePeriodNoRowAndNumbersCloseUp",
                             {record(u"甲", 10, 1, 1), record(u"乙", 9, 1, 2), record(u"丙", 10, 1, 3)},
                             {u"2012", u"10", u""},
                             everyone,
                             rates(u"1"),
                             WageOutcome::Computed,
                             {QStringLiteral("1|甲|2012年10月|1|0|0|0|0|0||1|0|0|0|1"),
                              QStringLiteral("2|丙|2012年10月|3|0|0|0|0|0||3|0|0|0|3")}},
                    WageCase{"orderOfFirstRecordInTheWholeSheet",
                             {record(u"乙", 9, 30, 1), record(u"甲", 10, 1, 2), record(u"乙", 10, 2, 4)},
                             {u"2012", u"10", u""},
                             everyone,
                             rates(u"1"),
                             WageOutcome::Computed,
                             {QStringLiteral("1|乙|2012年10月|4|0|0|0|0|0||4|0|0|0|4"),
                              QStringLiteral("2|甲|2012年10月|2|0|0|0|0|0||2|0|0|0|2")}},
                    WageCase{"leaveDaysSummedAsRealsAndEmptyCountsZero",
                             {leave(u"甲", 1.5), leave(u"乙", 1), leave(u"甲", 1.5), leave(u"乙", 1), leave(u"乙", 0.5),
                              leave(u"丙", std::nullopt), leave(u"丙", 1)},
                             {u"2012", u"10", u""},
                             everyone,
                             rates(u"0"),
                             WageOutcome::Computed,
                             {QStringLiteral("1|甲|2012年10月|0|0|0|0|0|3||0|0|0|0|0"),
                              QStringLiteral("2|乙|2012年10月|0|0|0|0|0|2.5||0|0|0|0|0"),
                              QStringLiteral("3|丙|2012年10月|0|0|0|0|0|1||0|0|0|0|0")}},
                    WageCase{"realColumnsUsedAsStored",
                             {[] {
                                 // 0.3 absence days at 20 deduct 6 and give a total of −6, with
                                 // 0.3 shown as stored.
                                 WageRecord r = record(u"甲", 10, 1, 0);
                                 r.absence = 0.3;
                                 return r;
                             }()},
                             {u"2012", u"10", u""},
                             everyone,
                             rates(u"0", u"0", u"1", u"0", u"20"),
                             WageOutcome::Computed,
                             {QStringLiteral("1|甲|2012年10月|0|0|0|0.3|0|0||0|0|0|6|-6")}},
                    WageCase{"typedNameWithApostrophe",
                             {record(u"O'Brien", 10, 1, 8), record(u"甲", 10, 1, 1)},
                             {u"2012", u"10", u""},
                             QStringLiteral("O'Brien"),
                             rates(u"2"),
                             WageOutcome::Computed,
                             {QStringLiteral("1|O'Brien|2012年10月|8|0|0|0|0|0||16|0|0|0|16")}},
                    WageCase{"typedNameWithoutRecordsInPeriod",
                             {record(u"甲", 9, 1, 8)},
                             {u"2012", u"10", u""},
                             QStringLiteral("甲"),
                             rates(u"1"),
                             WageOutcome::Computed,
                             {}},
                    WageCase{"yearNotAWholeNumberGivesNoRows",
                             {record(u"甲", 10, 1, 8)},
                             {u"2012年", u"10", u""},
                             everyone,
                             rates(u"1"),
                             WageOutcome::Computed,
                             {}},
                    WageCase{"fullWidthRateText",
                             {record(u"甲", 10, 1, 8)},
                             {u"2012", u"10", u""},
                             everyone,
                             rates(u"１０"),
                             WageOutcome::Computed,
                             {QStringLiteral("1|甲|2012年10月|8|0|0|0|0|0||80|0|0|0|80")}},
                    WageCase{"zeroPiecesPerUnitRefused",
                             {record(u"甲", 10, 1, 8)},
                             {u"2012", u"10", u""},
                             everyone,
                             rates(u"1", u"0", u"0"),
                             WageOutcome::ZeroPiecesPerUnit,
                             {}},
                    WageCase{"piecesPerUnitReadingAsZeroRefused",
                             {record(u"甲", 10, 1, 8)},
                             {u"2012", u"10", u""},
                             everyone,
                             rates(u"1", u"0", u"-0.0e3"),
                             WageOutcome::ZeroPiecesPerUnit,
                             {}},
                    WageCase{"emptySheetForEveryone",
                             {},
                             {u"2012", u"10", u""},
                             everyone,
                             rates(u"1"),
                             WageOutcome::NothingToCompute,
                             {}},
                    WageCase{"emptySheetForOneName",
                             {},
                             {u"2012", u"10", u""},
                             QStringLiteral("甲"),
                             rates(u"1"),
                             WageOutcome::Computed,
                             {}}),
    [](const testing::TestParamInfo<WageCase> &info) { return std::string(info.param.name); });

TEST(WageComputation, TableFillsTheGridWhichBecomesAFreeTable)
{
    Workspace ws;
    const QString file = ws.path(QStringLiteral("w.mdb"));
    // A book with no password: making and opening it both take an empty QString.
    ASSERT_TRUE(makeWageDatabase(file, sheetName, QString(), {record(u"甲", 10, 1, 8), record(u"乙", 10, 1, 4)}));
    ASSERT_TRUE(ws.db.openDatabase(file, QString()));
    ws.state.sheetName = sheetName;
    // Column 1 of every row below the header gets text, so the test can see that rows past the new
    // table are emptied.
    for (int row = 1; row < ws.grid.rowCount(); ++row)
        ws.grid.setCell(row, 1, QStringLiteral("old"));

    wages::WageRates hourly;
    hourly.regularRate = 10;
    EXPECT_TRUE(wages::computeIntoGrid(ws.ctx, wages::periodCondition(QStringLiteral("2012"), QStringLiteral("10"), {}),
                                       everyone, hourly));

    // A successful run marks the book closed and gives no message.
    EXPECT_TRUE(ws.state.dbClosed);
    EXPECT_TRUE(ws.prompter.messages.empty());
    // The grid takes the table's fifteen columns, with 总工资(元) as the last header, and the shell
    // window widens to 940.
    EXPECT_EQ(ws.grid.columnCount(), 15);
    EXPECT_EQ(ws.grid.getCell(0, 14), QStringLiteral("总工资(元)"));
    EXPECT_EQ(ws.shell.windowWidth(), 940);
    EXPECT_EQ(ws.grid.getCell(2, 1), QStringLiteral("乙"));
    // 乙 worked 4 hours at 10, so its regular pay in column 10 is 40.
    EXPECT_EQ(ws.grid.getCell(2, 10), QStringLiteral("40"));
    // Rows past the two workers lose the old text rather than keeping it.
    for (int row = 3; row < ws.grid.rowCount(); ++row)
        EXPECT_EQ(ws.grid.getCell(row, 1), QString()) << row;
}

// On portrait A4 the wage table turns the paper and prints across one page with every column,
// the name column frozen beside the numbers, and no empty rows below the last worker.
TEST(WageComputation, TheTablePrintsAcrossOneLandscapePage)
{
    Workspace ws;
    const QString file = ws.path(QStringLiteral("w.mdb"));
    std::vector<WageRecord> records;
    // Worker n works 8.5 + n hours, so the last, 工人12, works 20.5 hours.
    for (int n = 1; n <= 12; ++n) {
        records.push_back(record(u"", 10, 1, 8.5 + n));
        records.back().name = QStringLiteral("工人%1").arg(n);
    }
    ASSERT_TRUE(makeWageDatabase(file, sheetName, QString(), records));
    ASSERT_TRUE(ws.db.openDatabase(file, QString()));
    ws.state.sheetName = sheetName;
    ws.grid.setRowCount(60); // the main window's grid has rows to spare
    wages::WageRates hourly;
    hourly.regularRate = 10.25;
    ASSERT_TRUE(wages::computeIntoGrid(ws.ctx, wages::periodCondition(QStringLiteral("2012"), QStringLiteral("10"), {}),
                                       everyone, hourly, wages::MoneyRounding::Fen));
    EXPECT_EQ(ws.grid.frozenColumnCount(), 1);

    const QString pdf = ws.path(QStringLiteral("table.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    // The printer starts on portrait A4 with 10 mm margins, and printOptions takes its settings
    // from the workspace context.
    ASSERT_TRUE(workbench::printTable(ws.grid, printer, workbench::printOptions(ws.ctx)));
    // printTable turns the page to landscape itself before laying out the columns.
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
    const auto pages = pdfPages(pdf);
    ASSERT_TRUE(pages);
    ASSERT_EQ(pages->size(), 1);
    // Every header except that of column 9, the column the rows leave empty, must appear on the
    // one page.
    for (int column = 0; column < 15; ++column) {
        if (column != 9) {
            EXPECT_TRUE(pages->at(0).contains(ws.grid.getCell(0, column))) << column;
        }
    }
    // 12 workers and the totals below: (8.5 + 12) × 10.25 to the 分.
    EXPECT_TRUE(pages->at(0).contains(QStringLiteral("工人12"))) << pages->at(0).toStdString();
    // The exact product 210.125 sits on a half, and the printed figure rounds it up.
    EXPECT_TRUE(pages->at(0).contains(QStringLiteral("210.13")));
    EXPECT_TRUE(pages->at(0).contains(QStringLiteral("合计：12人")));
    // The grid has 60 rows, yet laying it out on a 1046 by 718 area must end at row 12, the last
    // worker.
    const std::vector<workbench::PrintPage> laidOut = workbench::paginate(ws.grid, 1046, 718);
    ASSERT_FALSE(laidOut.empty());
    EXPECT_EQ(laidOut.back().lastRow, 12);
}

TEST(WageComputation, RefusalsSayWhyAndLeaveTheGridAsItWas)
{
    Workspace ws;
    const QString file = ws.path(QStringLiteral("w.mdb"));
    ASSERT_TRUE(makeWageDatabase(file, sheetName, QString(), {}));
    ASSERT_TRUE(ws.db.openDatabase(file, QString()));
    ws.state.sheetName = sheetName;
    ws.grid.setCell(1, 1, QStringLiteral("kept"));

    wages::WageRates zero;
    // Zero pieces per unit is refused with a warning before the sheet is read.
    zero.piecesPerUnit = 0;
    EXPECT_FALSE(wages::computeIntoGrid(ws.ctx, {}, everyone, zero));
    // Default rates pass the pieces-per-unit check, so here the empty sheet is what refuses, with
    // a plain message and no title.
    EXPECT_FALSE(wages::computeIntoGrid(ws.ctx, {}, everyone, {}));

    ASSERT_EQ(ws.prompter.messages.size(), 2u);
    EXPECT_EQ(ws.prompter.messages[0].text, QStringLiteral("计件单位不能为0"));
    EXPECT_EQ(ws.prompter.messages[0].icon, MessageIcon::Warning);
    EXPECT_EQ(ws.prompter.messages[1].text, QStringLiteral("没有可计算的信息"));
    EXPECT_EQ(ws.prompter.messages[1].icon, MessageIcon::None);
    EXPECT_EQ(ws.prompter.messages[1].title, QString());
    // Neither refusal touches the grid or the book: the cell stays, the grid keeps nine columns
    // rather than fifteen, and the book is not marked closed.
    EXPECT_EQ(ws.grid.getCell(1, 1), QStringLiteral("kept"));
    EXPECT_EQ(ws.grid.columnCount(), 9);
    EXPECT_FALSE(ws.state.dbClosed);
}

struct RoundedCase
{
    wages::MoneyRounding rounding;
    QStringList rows;
    QString footer;
};

// Each amount is rounded, and the total is added from the rounded amounts: a row adds up to the
// cent, and so do the totals under the table.
TEST(WageComputation, RoundedAmountsAddUpInEveryRowAndInTheTotals)
{
    Workspace ws;
    const QString file = ws.path(QStringLiteral("w.mdb"));
    WageRecord late = record(u"甲", 10, 2, 7.5);
    late.pieces = 30;
    late.late = 7.5;
    WageRecord absent = record(u"乙", 10, 1, 4);
    absent.absence = 1;
    absent.late = 2.5;
    // 甲 has 8 + 7.5 = 15.5 hours, 30 pieces and 7.5 late minutes; 乙 has 4 hours, one absent day
    // and 2.5 late minutes.
    ASSERT_TRUE(makeWageDatabase(file, sheetName, QStringLiteral("pw"), {record(u"甲", 10, 1, 8), late, absent}));
    ASSERT_TRUE(ws.db.openDatabase(file, QStringLiteral("pw")));
    const auto period = wages::periodCondition(QStringLiteral("2012"), QStringLiteral("10"), {});
    // 10.35 an hour, 4 pieces a unit at 1.5, 50 for a day of absence and 0.03 for a late minute.
    const wages::WageRates perHour = wages::toRates(rates(u"10.35", u"0", u"4", u"1.5", u"50", u"0.03"));
    const QString head = QStringLiteral("1|甲|2012年10月|15.5|0|30|0|7.5|0||");
    const QString second = QStringLiteral("2|乙|2012年10月|4|0|0|1|2.5|0||");
    const QString sums = QStringLiteral("合计|2人|2012年10月|19.5|0|30|1|10|0||");

    // Unrounded, 甲 earns 15.5 × 10.35 = 160.425 plus 11.25, less 7.5 × 0.03 = 0.225, so 171.45. 乙
    // earns 41.4 less 50 + 0.075, so −8.675. At Fen, 160.43 + 11.25 − 0.23 = 171.45 and 41.40 −
    // 50.08 = −8.68, so the footer total is 162.77, not 162.775.
    const RoundedCase cases[] = {
        {wages::MoneyRounding::None,
         {head + QStringLiteral("160.425|0|11.25|0.225|171.45"), second + QStringLiteral("41.4|0|0|50.075|-8.675")},
         sums + QStringLiteral("201.825|0|11.25|50.3|162.775")},
        {wages::MoneyRounding::Fen,
         {head + QStringLiteral("160.43|0.00|11.25|0.23|171.45"),
          second + QStringLiteral("41.40|0.00|0.00|50.08|-8.68")},
         sums + QStringLiteral("201.83|0.00|11.25|50.31|162.77")},
        {wages::MoneyRounding::Jiao,
         {head + QStringLiteral("160.4|0.0|11.3|0.2|171.5"), second + QStringLiteral("41.4|0.0|0.0|50.1|-8.7")},
         sums + QStringLiteral("201.8|0.0|11.3|50.3|162.8")},
        {wages::MoneyRounding::Yuan,
         {head + QStringLiteral("160|0|11|0|171"), second + QStringLiteral("41|0|0|50|-9")},
         sums + QStringLiteral("201|0|11|50|162")},
    };
    // At Yuan, 160 + 11 − 0 = 171 and 41 − 50 = −9, so the footer total is 162, one less than
    // 162.775 rounded.
    for (const RoundedCase &c : cases) {
        // The name only labels failure output.
        const QString name = wages::roundingName(c.rounding);
        const wages::WageTable table = wages::computeWages(ws.db, sheetName, period, everyone, perHour, c.rounding);
        QStringList rows;
        for (const QStringList &row : table.rows)
            rows << row.join(QLatin1Char('|'));
        EXPECT_EQ(rows, c.rows) << name.toStdString();
        ASSERT_EQ(table.lines.size(), 2u);
        EXPECT_EQ(table.lines[1].name, QStringLiteral("乙"));
        // moneyText formats a stored figure the way the table does, so the second worker's total
        // matches the text in its total column.
        EXPECT_EQ(wages::moneyText(table.lines[1].figures.total, c.rounding), table.rows[1].value(14));

        GridModel grid;
        PlainShell shell;
        // A fresh grid and shell for each rounding, so no earlier table can leave its footer
        // behind.
        wages::showWageTable(grid, shell, table);
        EXPECT_EQ(grid.footer().join(QLatin1Char('|')), c.footer) << name.toStdString();
        // The rows of the grid stay those of the table.
        EXPECT_EQ(grid.getCell(3, 1), QString());
    }
}

TEST(WageComputation, TotalsLineNamesEachSumByItsColumn)
{
    Workspace ws;
    const QString file = ws.path(QStringLiteral("w.mdb"));
    ASSERT_TRUE(makeWageDatabase(file, sheetName, QStringLiteral("pw"), {record(u"甲", 10, 1, 8), pieces(30)}));
    ASSERT_TRUE(ws.db.openDatabase(file, QStringLiteral("pw")));
    ws.state.sheetName = sheetName;
    // An empty condition selects every record: 8 hours at 10 give 80, and 30 pieces at 4 a unit
    // and 1.5 give 11.25, 91.25 in all.
    ASSERT_TRUE(wages::computeIntoGrid(ws.ctx, {}, everyone, wages::toRates(rates(u"10", u"0", u"4", u"1.5"))));
    // The footer reads as one sentence, each sum following its column header; the empty column has
    // no entry.
    EXPECT_EQ(footerLine(ws.grid),
              QStringLiteral("合计：1人，正班工时 8，加班工时 0，件数 30，旷工天数 0，迟到分钟 0，请假天数 0，"
                             "正班工资(元) 80，加班工资(元) 0，计件工资(元) 11.25，扣除工资(元) 0，总工资(元) 91.25"));

    // Nothing to total: no footer.
    ASSERT_TRUE(wages::computeIntoGrid(ws.ctx, {}, QStringLiteral("丁"), {}));
    // A name with no records still succeeds, and the footer from the previous run is cleared.
    EXPECT_TRUE(ws.grid.footer().isEmpty());
    EXPECT_EQ(footerLine(ws.grid), QString());
}

TEST(WageComputation, DefaultPeriodIsLastMonthButJanuaryOfThisYear)
{
    // From 31 March the default is February of the same year. From January it stays January of
    // that year rather than going back to the previous December.
    EXPECT_EQ(wages::defaultPeriod(QDate(2013, 3, 31)), std::make_pair(QStringLiteral("2013"), QStringLiteral("2")));
    EXPECT_EQ(wages::defaultPeriod(QDate(2013, 1, 15)), std::make_pair(QStringLiteral("2013"), QStringLiteral("1")));
}

} // namespace

// Wages are never worked out from the part of a damaged book that could be read.
TEST(WageComputation, ABookThatCannotBeReadToItsEndGivesNoTable)
{
    Workspace ws;
    // The book opens, but its sheet cannot be read through to the end.
    ASSERT_TRUE(ws.makeDamagedDatabase(QStringLiteral("w.mdb"), sheetName, QStringLiteral("pw")));
    ASSERT_TRUE(ws.db.openDatabase(ws.path(QStringLiteral("w.mdb")), QStringLiteral("pw")));
    ws.state.sheetName = sheetName;
    ws.grid.setCell(1, 1, QStringLiteral("kept"));

    // computeWages reports ReadFailed instead of the rows it did read; computeIntoGrid turns that
    // into one message and keeps the grid.
    EXPECT_EQ(wages::computeWages(ws.db, sheetName, {}, everyone, {}).outcome, WageOutcome::ReadFailed);
    EXPECT_FALSE(wages::computeIntoGrid(ws.ctx, {}, everyone, {}));
    EXPECT_EQ(ws.prompter.texts(), QStringList{QStringLiteral("读取考勤数据失败")});
    EXPECT_EQ(ws.grid.getCell(1, 1), QStringLiteral("kept"));
}

// "所有" on a sheet that cannot be queried says what an empty one says, and nothing else happens.
TEST(WageComputation, EveryoneOnASheetThatCannotBeQueriedHasNothingToCompute)
{
    const struct
    {
        const char *what;
        RecordCondition period; // a month: computed in place; a year: on a connection of its own
        // Applied after the book is made and opened, so the failure comes at computation time.
        std::function<void(Workspace &)> spoil;
    } cases[] = {
        {"sheet gone", wages::periodCondition(QStringLiteral("2026"), QStringLiteral("3"), {}),
         [](Workspace &ws) { ws.state.sheetName = QStringLiteral("二月"); }},
        {"no book open", wages::periodCondition(QStringLiteral("2026"), QStringLiteral("3"), {}),
         [](Workspace &ws) { ws.db.closeDatabase(); }},
        {"sheet gone, whole year", wages::periodCondition(QStringLiteral("2026"), {}, {}),
         [](Workspace &ws) { ws.state.sheetName = QStringLiteral("二月"); }},
    };
    // Each case gets a fresh Workspace, so messages and grid start empty.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Workspace ws;
        const QString file = ws.path(QStringLiteral("w.mdb"));
        ASSERT_TRUE(makeWageDatabase(file, sheetName, QString(), {}));
        ASSERT_TRUE(ws.db.openDatabase(file, QString()));
        ws.state.sheetName = sheetName;
        ws.grid.setCell(1, 1, QStringLiteral("kept"));
        c.spoil(ws);

        EXPECT_FALSE(wages::computeIntoGrid(ws.ctx, c.period, everyone, {}));
        ASSERT_EQ(ws.prompter.messages.size(), 1u);
        EXPECT_EQ(ws.prompter.messages[0].text, QStringLiteral("没有可计算的信息"));
        EXPECT_EQ(ws.prompter.messages[0].icon, MessageIcon::None);
        EXPECT_EQ(ws.grid.getCell(1, 1), QStringLiteral("kept"));
        // The failed run does not mark the book closed.
        EXPECT_FALSE(ws.state.dbClosed);
    }
}

// A year for everyone is worked out off the window's thread, on a connection of its own: the
// same table; stopped, the grid stays as it was.
TEST(WageComputation, AYearForEveryoneGivesTheSameTableOrStopsLeavingTheGrid)
{
    Workspace ws;
    const QString file = ws.path(QStringLiteral("w.mdb"));
    ASSERT_TRUE(makeWageDatabase(file, sheetName, QStringLiteral("pw"),
                                 {record(u"甲", 10, 1, 8), record(u"乙", 11, 1, 4), record(u"甲", 12, 3, 2.5)}));
    ASSERT_TRUE(ws.db.openDatabase(file, QStringLiteral("pw")));
    ws.state.sheetName = sheetName;
    wages::WageRates hourly;
    hourly.regularRate = 10;
    const RecordCondition year = wages::periodCondition(QStringLiteral("2012"), {}, {});

    ws.grid.setCell(1, 1, QStringLiteral("kept"));
    StoppedShell stopping;
    // The same workspace parts, with the shell swapped for StoppedShell so the run is stopped; the
    // shell records the busy text it was shown.
    AppContext stopped{ws.state, ws.db, ws.grid, ws.prompter, ws.modals, stopping, ws.credentials};
    // Stopped, computeIntoGrid returns false with no message and leaves the grid cell untouched.
    EXPECT_FALSE(wages::computeIntoGrid(stopped, year, everyone, hourly));
    EXPECT_EQ(stopping.what, QStringLiteral("正在计算工资…"));
    EXPECT_EQ(ws.grid.getCell(1, 1), QStringLiteral("kept"));
    EXPECT_TRUE(ws.prompter.messages.empty());

    // The same year on the normal shell must match, cell by cell, a direct computeWages on the
    // open book, with grid rows one below the table rows because of the header.
    ASSERT_TRUE(wages::computeIntoGrid(ws.ctx, year, everyone, hourly));
    const wages::WageTable here = wages::computeWages(ws.db, sheetName, year, everyone, hourly);
    ASSERT_EQ(here.rows.size(), 2u);
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 15; ++column)
            EXPECT_EQ(ws.grid.getCell(row + 1, column), here.rows[row].value(column)) << row << "," << column;
    }
    // 甲 has 8 + 2.5 = 10.5 hours in 2012 at 10, so its total is 105; 乙's 4 November hours make the
    // second row.
    EXPECT_EQ(ws.grid.getCell(1, 14), QStringLiteral("105"));
}
