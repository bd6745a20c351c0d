#include <gtest/gtest.h>

#include <QDir>

#include "TestSupport.h"
#include "WageRecords.h"
#include "Workspace.h"
#include "db/ChangeHistory.h"
#include "grid/GridExport.h"
#include "grid/GridModel.h"
#include "roster/Roster.h"
#include "roster/RosterEdit.h"
#include "wages/MonthSheet.h"
#include "wages/Payslips.h"
#include "wages/WageChart.h"
#include "wages/WageComputation.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

const QString sheetName = QStringLiteral("考勤");
const QString password = QStringLiteral("pw");
const QString everyone = QString::fromUtf16(wages::allEmployees);

WageRecord day(const char16_t *name, int month, int dayOfMonth, double regular, double overtime = 0)
{
    WageRecord r;
    r.name = QString::fromUtf16(name);
    r.year = 2026;
    r.month = month;
    r.day = dayOfMonth;
    r.regular = regular;
    r.overtime = overtime;
    return r;
}

// The wage window's rates for whatever the roster does not cover: 10 an hour, 15 for overtime.
wages::WageRates fallbackRates()
{
    wages::WageRates rates;
    rates.regularRate = 10;
    rates.overtimeRate = 15;
    return rates;
}

const roster::AllRates fallbackValues{10, 15, 0, 1, 0, 0, 0, 0, 0};

// Every item given: the regular and overtime rates and the three monthly items.
roster::GivenRates rateSet(double regular, double overtime, double base = 0, double allowance = 0, double other = 0)
{
    return {regular, overtime, 0.0, 1.0, 0.0, 0.0, base, allowance, other};
}

// The book every case reads (all of 2026; November closed after the roster was entered):
//   甲 A001  own set from 1月1日: 20/h, overtime 30; from 12月16日: 22/h        records 12-15 8h, 12-16 8h + 2h
//   overtime 乙 A002  team 焊工: 25/h from 1月1日, 26/h from 12月1日                     records 11-30 8h, 12-01 8h 丙
//   A003  no set, no team: the wage window's 10/h                            record 12-02 8h 丁 A004  hired 12月20日,
//   own set from then: 20/h, 底薪 3100, 补贴 310        record 12-21 8h 戊 A005  left 12月10日, own set: 20/h, 底薪
//   3000, 其他扣款 155               records 12-01 8h, 12-09 8h 己 A006  was 庚 until the rename on 12月5日, own set
//   20/h                  records 11-20 8h (as 庚, closed), 12-12 8h 辛 A007  own set: 底薪 2000 only no records 临时工
//   not on the roster: the wage window's rates                          records 11-05 4h, 12-03 8h
bool makeRosterBook(Workspace &ws, const QString &file)
{
    const std::vector<WageRecord> records{
        day(u"临时工", 11, 5, 4), day(u"甲", 12, 15, 8), day(u"甲", 12, 16, 8, 2), day(u"乙", 11, 30, 8),
        day(u"乙", 12, 1, 8),     day(u"丙", 12, 2, 8),  day(u"丁", 12, 21, 8),    day(u"戊", 12, 1, 8),
        day(u"戊", 12, 9, 8),     day(u"庚", 11, 20, 8), day(u"庚", 12, 12, 8),    day(u"临时工", 12, 3, 8),
    };
    if (!makeWageDatabase(file, sheetName, password, records) || !ws.db.openDatabase(file, password))
        return false;
    const QDate newYear(2026, 1, 1);
    const auto add = [&ws](const char16_t *name, const char16_t *number, const char16_t *team, QDate hired,
                           std::optional<QDate> left = std::nullopt) -> qint64 {
        roster::WorkerFields fields;
        fields.name = QString::fromUtf16(name);
        fields.number = QString::fromUtf16(number);
        fields.team = QString::fromUtf16(team);
        fields.hired = hired;
        fields.left = left;
        const roster::EditResult added = roster::addWorker(ws.db, fields);
        EXPECT_TRUE(added.done()) << added.message.toStdString();
        return added.id;
    };
    const auto rates = [&ws](qint64 worker, const QString &team, QDate from, const roster::GivenRates &given) {
        const roster::EditResult added = roster::addRateSet(ws.db, {worker, team}, from, given, fallbackValues);
        EXPECT_TRUE(added.done()) << added.message.toStdString();
        return added.done();
    };
    // Entered out of roster order: the rows follow 工号.
    const qint64 xin = add(u"辛", u"A007", u"", newYear);
    const qint64 jia = add(u"甲", u"A001", u"", newYear);
    add(u"乙", u"A002", u"焊工", newYear);
    add(u"丙", u"A003", u"", newYear);
    const qint64 ding = add(u"丁", u"A004", u"", QDate(2026, 12, 20));
    const qint64 wu = add(u"戊", u"A005", u"", newYear, QDate(2026, 12, 10));
    const qint64 geng = add(u"庚", u"A006", u"", newYear);
    const bool ratesAdded = rates(jia, {}, newYear, rateSet(20, 30)) &&
                            rates(jia, {}, QDate(2026, 12, 16), rateSet(22, 30)) &&
                            rates(0, QStringLiteral("焊工"), newYear, rateSet(25, 35)) &&
                            rates(0, QStringLiteral("焊工"), QDate(2026, 12, 1), rateSet(26, 35)) &&
                            rates(ding, {}, QDate(2026, 12, 20), rateSet(20, 0, 3100, 310)) &&
                            rates(wu, {}, newYear, rateSet(20, 0, 3000, 0, 155)) &&
                            rates(geng, {}, newYear, rateSet(20, 0)) && rates(xin, {}, newYear, rateSet(0, 0, 2000));
    if (!ratesAdded || history::closeMonth(ws.db, sheetName, {2026, 11}) != history::MonthChange::Done)
        return false;
    // December's record takes the new name; November's, closed, keeps 庚.
    const roster::EditResult renamed = roster::renameWorker(ws.db, geng, QStringLiteral("己"), QDate(2026, 12, 5));
    EXPECT_TRUE(renamed.done()) << renamed.message.toStdString();
    return renamed.done();
}

QStringList joined(const std::vector<QStringList> &rows)
{
    QStringList lines;
    for (const QStringList &row : rows)
        lines << row.join(QLatin1Char('|'));
    return lines;
}

struct RateCase
{
    const char *name;
    std::array<const char16_t *, 3> period; // year, month, day as typed
    int payPeriodStart;
    QStringList rows; // cells joined by "|"
    QString totals;
    bool monthlyNote; // the monthly items are left out, and the table says so
};

void PrintTo(const RateCase &c, std::ostream *os)
{
    *os << c.name;
}

class RosterWages : public testing::TestWithParam<RateCase>
{
};

// Columns: № | 姓名 | 期间 | 正班工时 | 加班工时 | 件数 | 旷工 | 迟到 | 请假 | | 正班工资 | 加班工资 |
// 计件工资 | 扣除工资 | 总工资 [| 底薪 | 补贴 | 其他扣款 | 应发工资]
TEST_P(RosterWages, PaysEachDayAtTheRateInForce)
{
    const RateCase &c = GetParam();
    Workspace ws;
    ASSERT_TRUE(makeRosterBook(ws, ws.path(QStringLiteral("r.mdb"))));
    wages::PayRules rules;
    rules.payPeriodStart = c.payPeriodStart;
    const wages::WageTable table =
        wages::computeWages(ws.db, sheetName,
                            wages::periodCondition(QString::fromUtf16(c.period[0]), QString::fromUtf16(c.period[1]),
                                                   QString::fromUtf16(c.period[2])),
                            everyone, fallbackRates(), wages::MoneyRounding::None, rules);
    ASSERT_EQ(table.outcome, wages::WageOutcome::Computed);
    EXPECT_EQ(joined(table.rows), c.rows);
    EXPECT_EQ(wages::totalsRow(table).join(QLatin1Char('|')), c.totals);
    EXPECT_EQ(table.notes.contains(QString::fromUtf16(wages::noMonthlyItemsNote)), c.monthlyNote);
    EXPECT_EQ(ws.db.openRecordsetCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RosterWages,
    testing::Values(
        RateCase{"december",
                 {u"2026", u"12", u""},
                 1,
                 {
                     // 8×20 (to the 15th) + 8×22 (from the 16th) = 336; overtime 2×30 = 60
                     QStringLiteral("1|甲|2026年12月|16|2|0|0|0|0||336|60|0|0|396|0|0|0|396"),
                     // the team's raise on the 1st: 8×26
                     QStringLiteral("2|乙|2026年12月|8|0|0|0|0|0||208|0|0|0|208|0|0|0|208"),
                     // no set: the wage window's 8×10
                     QStringLiteral("3|丙|2026年12月|8|0|0|0|0|0||80|0|0|0|80|0|0|0|80"),
                     // hired the 20th: 12 of 31 days, 3100×12/31 = 1200, 310×12/31 = 120; 160+1200+120
                     QStringLiteral("4|丁|2026年12月|8|0|0|0|0|0||160|0|0|0|160|1200|120|0|1480"),
                     // left the 10th: 3000×10/31 = 967.74, 155×10/31 = 50; 320+967.74−50
                     QStringLiteral("5|戊|2026年12月|16|0|0|0|0|0||320|0|0|0|320|967.74|0|50|1237.74"),
                     QStringLiteral("6|己|2026年12月|8|0|0|0|0|0||160|0|0|0|160|0|0|0|160"),
                     // no records, a whole month's 底薪
                     QStringLiteral("7|辛|2026年12月|0|0|0|0|0|0||0|0|0|0|0|2000|0|0|2000"),
                     QStringLiteral("8|临时工|2026年12月|8|0|0|0|0|0||80|0|0|0|80|0|0|0|80"),
                 },
                 QStringLiteral("合计|8人|2026年12月|72|2|0|0|0|0||1344|60|0|0|1404|4167.74|120|50|5641.74"),
                 false},
        RateCase{"closedNovemberWithTheFormerName",
                 {u"2026", u"11", u""},
                 1,
                 {
                     QStringLiteral("1|乙|2026年11月（已结账）|8|0|0|0|0|0||200|0|0|0|200|0|0|0|200"),
                     // a whole month: 3000 − 155
                     QStringLiteral("2|戊|2026年11月（已结账）|0|0|0|0|0|0||0|0|0|0|0|3000|0|155|2845"),
                     // the records under 庚 are 己's
                     QStringLiteral("3|己|2026年11月（已结账）|8|0|0|0|0|0||160|0|0|0|160|0|0|0|160"),
                     QStringLiteral("4|辛|2026年11月（已结账）|0|0|0|0|0|0||0|0|0|0|0|2000|0|0|2000"),
                     QStringLiteral("5|临时工|2026年11月（已结账）|4|0|0|0|0|0||40|0|0|0|40|0|0|0|40"),
                 },
                 QStringLiteral("合计|5人|2026年11月（已结账）|20|0|0|0|0|0||400|0|0|0|400|5000|0|155|5245"),
                 false},
        RateCase{"wholeYear",
                 {u"2026", u"", u""},
                 1,
                 {
                     QStringLiteral("1|甲|2026年|16|2|0|0|0|0||336|60|0|0|396|0|0|0|396"),
                     // 8×25 on 11月30日, 8×26 on 12月1日
                     QStringLiteral("2|乙|2026年|16|0|0|0|0|0||408|0|0|0|408|0|0|0|408"),
                     QStringLiteral("3|丙|2026年|8|0|0|0|0|0||80|0|0|0|80|0|0|0|80"),
                     QStringLiteral("4|丁|2026年|8|0|0|0|0|0||160|0|0|0|160|1200|120|0|1480"),
                     // 11 whole months and 10/31: 33000 + 967.74; 155×11 + 50 = 1755
                     QStringLiteral("5|戊|2026年|16|0|0|0|0|0||320|0|0|0|320|33967.74|0|1755|32532.74"),
                     // one row for 庚's November and 己's December
                     QStringLiteral("6|己|2026年|16|0|0|0|0|0||320|0|0|0|320|0|0|0|320"),
                     QStringLiteral("7|辛|2026年|0|0|0|0|0|0||0|0|0|0|0|24000|0|0|24000"),
                     QStringLiteral("8|临时工|2026年|12|0|0|0|0|0||120|0|0|0|120|0|0|0|120"),
                 },
                 QStringLiteral("合计|8人|2026年|92|2|0|0|0|0||1744|60|0|0|1804|59167.74|120|1755|59336.74"),
                 false},
        RateCase{
            "payMonthFromThe16th",
            {u"2026", u"12", u""},
            16,
            {
                // 11月16日–12月15日: 甲's raise comes after it
                QStringLiteral("1|甲|2026年11月16日至2026年12月15日|8|0|0|0|0|0||160|0|0|0|160|0|0|0|160"),
                QStringLiteral("2|乙|2026年11月16日至2026年12月15日|16|0|0|0|0|0||408|0|0|0|408|0|0|0|408"),
                QStringLiteral("3|丙|2026年11月16日至2026年12月15日|8|0|0|0|0|0||80|0|0|0|80|0|0|0|80"),
                // employed 25 of the pay month's 30 days: 3000×25/30 = 2500, 155×25/30 = 129.17
                QStringLiteral("4|戊|2026年11月16日至2026年12月15日|16|0|0|0|0|0||320|0|0|0|320|2500|0|129.17|2690.83"),
                QStringLiteral("5|己|2026年11月16日至2026年12月15日|16|0|0|0|0|0||320|0|0|0|320|0|0|0|320"),
                QStringLiteral("6|辛|2026年11月16日至2026年12月15日|0|0|0|0|0|0||0|0|0|0|0|2000|0|0|2000"),
                QStringLiteral("7|临时工|2026年11月16日至2026年12月15日|8|0|0|0|0|0||80|0|0|0|80|0|0|0|80"),
            },
            QStringLiteral(
                "合计|7人|2026年11月16日至2026年12月15日|72|0|0|0|0|0||1368|0|0|0|1368|4500|0|129.17|5738.83"),
            false},
        // Not whole months: the monthly items are left out, and the table keeps its 15 columns.
        RateCase{"singleDay",
                 {u"2026", u"12", u"16"},
                 1,
                 {QStringLiteral("1|甲|2026年12月16日|8|2|0|0|0|0||176|60|0|0|236")},
                 QStringLiteral("合计|1人|2026年12月16日|8|2|0|0|0|0||176|60|0|0|236"),
                 true},
        RateCase{"decemberOfEveryYear",
                 {u"", u"12", u""},
                 1,
                 {
                     QStringLiteral("1|甲|12月|16|2|0|0|0|0||336|60|0|0|396"),
                     QStringLiteral("2|乙|12月|8|0|0|0|0|0||208|0|0|0|208"),
                     QStringLiteral("3|丙|12月|8|0|0|0|0|0||80|0|0|0|80"),
                     QStringLiteral("4|丁|12月|8|0|0|0|0|0||160|0|0|0|160"),
                     QStringLiteral("5|戊|12月|16|0|0|0|0|0||320|0|0|0|320"),
                     QStringLiteral("6|己|12月|8|0|0|0|0|0||160|0|0|0|160"),
                     QStringLiteral("7|临时工|12月|8|0|0|0|0|0||80|0|0|0|80"),
                 },
                 QStringLiteral("合计|7人|12月|72|2|0|0|0|0||1344|60|0|0|1404"),
                 true}));

// Under 按劳动法 the multipliers apply to the regular rate in force on the day: 甲's Saturday
// 12月19日 after the raise pays 8 × 2 × 22, the workday overtime of the 16th 2 × 1.5 × 22.
TEST(RosterWagesByLaw, MultipliersApplyToTheRateOfTheDay)
{
    Workspace ws;
    const QString file = ws.path(QStringLiteral("r.mdb"));
    ASSERT_TRUE(makeRosterBook(ws, file));
    ASSERT_TRUE(ws.db.execute(
        QStringLiteral(
            "INSERT INTO %1 (姓名, 日期, 正班工时, 年, 月, 日) VALUES ('甲', '2026年12月19日', 8, 2026, 12, 19)")
            .arg(quoteIdentifier(sheetName))));
    wages::PayRules rules;
    rules.overtimeRule = settings::OvertimeRule::Law;
    rules.multipliers = {1.5, 2, 3};
    const wages::WageTable table =
        wages::computeWages(ws.db, sheetName, wages::periodCondition(QStringLiteral("2026"), QStringLiteral("12"), {}),
                            QStringLiteral("甲"), fallbackRates(), wages::MoneyRounding::Fen, rules);
    ASSERT_EQ(table.outcome, wages::WageOutcome::Computed);
    // 正班 on workdays: 8×20 + 8×22 = 336; 平日加班 2×1.5×22 = 66; 休息日 8×2×22 = 352; 加班 418
    EXPECT_EQ(joined(table.rows),
              QStringList{QStringLiteral("1|甲|2026年12月|24|2|0|0|0|0||336.00|418.00|0.00|0.00|754.00|2|8|0|66.00|352."
                                         "00|0.00")});
}

// The same table through the program: the CSV of `quorvel wages`, with the roster's rates and
// --rates as the fallback, to the cent; without any fallback rate it refuses while someone needs
// one, and gives the table of those the roster pays in full.
TEST(RosterWagesCommand, PrintsTheRosterTableAndRefusesOnlyWhenFallbackRatesAreNeeded)
{
    Workspace ws;
    const QString file = ws.path(QStringLiteral("r.mdb"));
    ASSERT_TRUE(makeRosterBook(ws, file));
    ws.db.closeDatabase();
    const QString runDir = ws.path(QStringLiteral("run"));
    ASSERT_TRUE(QDir().mkpath(runDir));
    const auto wagesRun = [&](const QStringList &extra) {
        return runQuorvel(QStringList{QStringLiteral("wages"), QStringLiteral("--db"), file, QStringLiteral("--sheet"),
                                      sheetName, QStringLiteral("--year"), QStringLiteral("2026"),
                                      QStringLiteral("--month"), QStringLiteral("12"), QStringLiteral("--rounding"),
                                      QStringLiteral("fen"), QStringLiteral("--data-dir"), runDir,
                                      QStringLiteral("--password-stdin")} +
                              extra,
                          "pw\n");
    };
    const ProgramRun run = wagesRun({QStringLiteral("--rates"), QStringLiteral("zhenban=10,jiaban=15")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QString period = QStringLiteral("2026年12月");
    EXPECT_EQ(
        lines.value(0).trimmed(),
        QStringLiteral("编号,姓名,日期,正班工时,加班工时,件数,旷工天数,迟到分钟,请假天数,,正班工资(元),加班工资(元),"
                       "计件工资(元),扣除工资(元),总工资(元),底薪(元),补贴(元),其他扣款(元),应发工资(元)"))
        << run.out.toStdString();
    const QStringList expected{
        QStringLiteral("1,甲,%1,16,2,0,0,0,0,,336.00,60.00,0.00,0.00,396.00,0.00,0.00,0.00,396.00"),
        QStringLiteral("2,乙,%1,8,0,0,0,0,0,,208.00,0.00,0.00,0.00,208.00,0.00,0.00,0.00,208.00"),
        QStringLiteral("3,丙,%1,8,0,0,0,0,0,,80.00,0.00,0.00,0.00,80.00,0.00,0.00,0.00,80.00"),
        QStringLiteral("4,丁,%1,8,0,0,0,0,0,,160.00,0.00,0.00,0.00,160.00,1200.00,120.00,0.00,1480.00"),
        QStringLiteral("5,戊,%1,16,0,0,0,0,0,,320.00,0.00,0.00,0.00,320.00,967.74,0.00,50.00,1237.74"),
        QStringLiteral("6,己,%1,8,0,0,0,0,0,,160.00,0.00,0.00,0.00,160.00,0.00,0.00,0.00,160.00"),
        QStringLiteral("7,辛,%1,0,0,0,0,0,0,,0.00,0.00,0.00,0.00,0.00,2000.00,0.00,0.00,2000.00"),
        QStringLiteral("8,临时工,%1,8,0,0,0,0,0,,80.00,0.00,0.00,0.00,80.00,0.00,0.00,0.00,80.00"),
        QStringLiteral("合计,8人,%1,72,2,0,0,0,0,,1344.00,60.00,0.00,0.00,1404.00,4167.74,120.00,50.00,5641.74"),
    };
    for (const QString &row : expected)
        EXPECT_TRUE(lines.contains(row.arg(period)) || lines.contains(row.arg(period) + QLatin1Char('\r')))
            << row.arg(period).toStdString() << "\n"
            << run.out.toStdString();

    // No rates in kqbpz.ini nor on the line: 丙 and 临时工 would be paid nothing.
    const ProgramRun refused = wagesRun({});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_EQ(refused.out, QString());
    EXPECT_TRUE(refused.err.contains(QStringLiteral("没有设置工资标准"))) << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains(QStringLiteral("丙、临时工"))) << refused.err.toStdString();
    // 甲 alone is paid by the roster in full.
    const ProgramRun alone = wagesRun({QStringLiteral("--employee"), QStringLiteral("甲")});
    EXPECT_EQ(alone.exitCode, 0) << alone.err.toStdString();
    EXPECT_TRUE(alone.out.contains(QStringLiteral("1,甲,2026年12月,16,2,0,0,0,0,,336.00,60.00")))
        << alone.out.toStdString();
}

// The slips say whose they are, the rates of each stretch of days, and each monthly item with
// its fraction.
TEST(RosterWagesPayslips, ShowNumberTeamRatePeriodsAndFractions)
{
    Workspace ws;
    const QString file = ws.path(QStringLiteral("r.mdb"));
    ASSERT_TRUE(makeRosterBook(ws, file));
    const wages::WageTable table =
        wages::computeWages(ws.db, sheetName, wages::periodCondition(QStringLiteral("2026"), QStringLiteral("12"), {}),
                            everyone, fallbackRates(), wages::MoneyRounding::Fen);
    ASSERT_EQ(table.outcome, wages::WageOutcome::Computed);
    const QString pdf = ws.path(QStringLiteral("slips.pdf"));
    QString error;
    ASSERT_TRUE(wages::savePayslipPdf(pdf, table, fallbackRates(), &error, 8)) << error.toStdString();
    const auto pages = pdfPages(pdf);
    ASSERT_TRUE(pages.has_value());
    // One line per fact, whatever the page's layout puts between the words.
    QString text = pages->join(QLatin1Char('\n'));
    text.remove(QLatin1Char(' '));
    for (const QString &expected : {
             QStringLiteral("工号：A001"),
             QStringLiteral("班组：焊工"),
             QStringLiteral("12月1日–12月15日正班20元/小时"),
             QStringLiteral("12月16日–12月31日正班22元/小时"),
             // 乙 was paid at one set in December: the team's from the 1st
             QStringLiteral("工资标准：正班26元/小时，加班35元/小时"),
             // 辛 has no records: only the monthly item
             QStringLiteral("金额取整到分；底薪2000"),
             QStringLiteral("底薪3100×12/31=1200.00"),
             QStringLiteral("补贴310×12/31=120.00"),
             QStringLiteral("底薪3000×10/31=967.74"),
             QStringLiteral("其他扣款155×10/31=50.00"),
             QStringLiteral("实发工资：1480.00元"),
         })
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
}

// 考勤月报 has one row per worker, in roster order, with the records of a former name; the chart
// draws what is paid (应发工资) when the table has monthly items.
TEST(RosterWagesViews, MonthSheetAndChartFollowTheRoster)
{
    Workspace ws;
    ASSERT_TRUE(makeRosterBook(ws, ws.path(QStringLiteral("r.mdb"))));
    const wages::MonthSheet november = wages::computeMonthSheet(ws.db, sheetName, 2026, 11);
    ASSERT_TRUE(november.read);
    QStringList names;
    for (const QStringList &row : november.rows)
        names << row.value(1);
    EXPECT_EQ(names, (QStringList{QStringLiteral("乙"), QStringLiteral("己"), QStringLiteral("临时工")}));
    // 己's 20th, recorded as 庚
    EXPECT_EQ(november.rows.at(1).value(1 + 20), QStringLiteral("8"));

    const wages::WageTable table =
        wages::computeWages(ws.db, sheetName, wages::periodCondition(QStringLiteral("2026"), QStringLiteral("12"), {}),
                            everyone, fallbackRates(), wages::MoneyRounding::Fen);
    GridModel grid;
    PlainShell shell;
    wages::showWageTable(grid, shell, table);
    const wages::WageChartData chart = wages::chartOf(grid);
    EXPECT_EQ(chart.totalTitle, QStringLiteral("应发工资(元)"));
    EXPECT_EQ(chart.names.size(), 8);
    ASSERT_EQ(chart.totals.size(), 8u);
    EXPECT_DOUBLE_EQ(chart.totals[3], 1480.0);  // 丁
    EXPECT_DOUBLE_EQ(chart.totals[4], 1237.74); // 戊
}

// A book without a roster keeps the table it always had: no monthly columns, names in the order
// of their first record, the wage window's rates for everyone.
TEST(RosterWagesWithoutRoster, TheTableIsAsBefore)
{
    Workspace ws;
    const QString file = ws.path(QStringLiteral("plain.mdb"));
    ASSERT_TRUE(makeWageDatabase(file, sheetName, password,
                                 {day(u"乙", 12, 1, 8), day(u"甲", 12, 2, 8, 2), day(u"乙", 12, 3, 4)}));
    ASSERT_TRUE(ws.db.openDatabase(file, password));
    const wages::WageTable table =
        wages::computeWages(ws.db, sheetName, wages::periodCondition(QStringLiteral("2026"), QStringLiteral("12"), {}),
                            everyone, fallbackRates());
    EXPECT_FALSE(table.byRoster);
    EXPECT_EQ(joined(table.rows), (QStringList{QStringLiteral("1|乙|2026年12月|12|0|0|0|0|0||120|0|0|0|120"),
                                               QStringLiteral("2|甲|2026年12月|8|2|0|0|0|0||80|30|0|0|110")}));
    EXPECT_TRUE(table.notes.isEmpty());
}

} // namespace
