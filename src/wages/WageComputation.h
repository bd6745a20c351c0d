#pragma once

#include <array>
#include <optional>
#include <utility>
#include <vector>

#include <QDate>
#include <QString>
#include <QStringList>

#include "calendar/BookSettings.h"
#include "calendar/PayPeriod.h"
#include "db/RecordQuery.h"
#include "wages/Money.h"

namespace quorvel {

struct AppContext;
class Database;
class GridModel;
class IniFile;
class MainShell;

// Pay over a period, from the records of one sheet.
namespace wages {

// The employee choice that means every employee of the sheet.
inline constexpr char16_t allEmployees[] = u"所有";

inline constexpr char16_t nothingToComputeText[] = u"没有可计算的信息";
// After the period of a month that is closed ("2026年11月（已结账）").
inline constexpr char16_t closedMark[] = u"（已结账）";
// The column of the period in a wage row.
inline constexpr int periodColumn = 2;
inline constexpr char16_t zeroPiecesPerUnitText[] = u"计件单位不能为0";
// The first cell of the totals row.
inline constexpr char16_t totalsText[] = u"合计";

struct WageRates
{
    double regularRate = 0.0;      // per regular hour
    double overtimeRate = 0.0;     // per overtime hour
    double piecesPerUnit = 1.0;    // pieces that earn one pieceRate
    double pieceRate = 0.0;        // per piecesPerUnit pieces
    double absenceDeduction = 0.0; // per day of absence
    double lateDeduction = 0.0;    // per minute late
};

// The six rates as the user typed them (and as kqbpz.ini keeps them).
struct RateTexts
{
    QString regular;
    QString overtime;
    QString piecesPerUnit;
    QString piece;
    QString absence;
    QString late;

    bool operator==(const RateTexts &) const = default;
};

// How overtime is paid and which dates a month means: the book's settings, or a run's own.
struct PayRules
{
    settings::OvertimeRule overtimeRule = settings::OvertimeRule::None;
    settings::Multipliers multipliers;
    int payPeriodStart = payperiod::calendarMonth;

    bool byDayType() const { return overtimeRule == settings::OvertimeRule::Law; }
    bool operator==(const PayRules &) const = default;
};

PayRules payRulesOf(const settings::BookSettings &settings);
// The book's rules; nothing when its settings cannot be read.
std::optional<PayRules> readPayRules(Database &db);

// Under 按劳动法, the columns after 总工资(元): the hours of the three kinds and their pay.
inline constexpr int dayTypeColumnCount = 6;
inline constexpr const char16_t *dayTypeColumnTitles[dayTypeColumnCount] = {
    u"平日加班(时)", u"休息日(时)", u"节假日(时)", u"平日加班工资(元)", u"休息日工资(元)", u"节假日工资(元)"};

// With a roster whose rate sets have monthly items, the columns after 总工资(元) (and after those of
// 按劳动法): 底薪, 补贴 and 其他扣款 pro rata by the days employed, and 应发工资 = 总工资 + 底薪 + 补贴 − 其他扣款.
inline constexpr int monthlyColumnCount = 4;
inline constexpr const char16_t *monthlyColumnTitles[monthlyColumnCount] = {u"底薪(元)", u"补贴(元)", u"其他扣款(元)",
                                                                            u"应发工资(元)"};
// Under the table when the period is not made of whole months and some rate set has monthly items.
inline constexpr char16_t noMonthlyItemsNote[] =
    u"期间不是整月（单日、各年同月或不限期间）：底薪、补贴、其他扣款未计入";

// Each text's leading number; an empty or non-numeric text gives 0.
WageRates toRates(const RateTexts &texts);

// The rates' names as the wage window shows them, with their keys in kqbpz.ini and --rates.
struct RateField
{
    const char16_t *name;     // 正班费
    const char16_t *key;      // zhenban
    QString RateTexts::*text; // its text
    double WageRates::*value; // its number
};
extern const RateField rateFields[6];

// The first rate whose number is not finite (1e309), by its name and text: "正班费超出数值范围：1e309";
// nothing when every rate is a finite number.
std::optional<QString> ratesProblem(const RateTexts &texts);
// The same for rates as numbers.
std::optional<QString> ratesProblem(const WageRates &rates);
// True when some rate that pays or deducts (all but 计件单位) is not 0: with none, every amount of
// the table is 0.
bool anyPayRate(const WageRates &rates);

// The rates kept in kqbpz.ini, with their defaults.
RateTexts readRates(const IniFile &ini);
// Writes the texts unchanged, in the order the program has always written them.
void saveRates(const IniFile &ini, const RateTexts &texts);

// The year and month proposed on opening: last month of this year; in January, January.
std::pair<QString, QString> defaultPeriod(const QDate &today);

// The period from the three date texts; an empty text leaves that part open.
RecordCondition periodCondition(const QString &year, const QString &month, const QString &day);
// "2012年10月", "11月", "" for no period: the parts that are set, as typed.
QString periodText(const RecordCondition &period);
// The dates of a pay month: a year and a month without a day, when the pay period starts on day
// 2..28. Nothing otherwise: the period is then the year, month and day as typed.
std::optional<payperiod::Period> payMonthDates(const RecordCondition &period, int payPeriodStart);
// The period's text as the table shows it: the pay month's dates ("2026年10月26日至2026年11月25日")
// or periodText.
QString periodText(const RecordCondition &period, int payPeriodStart);
// Under 按劳动法, what the calendar does not know of the years the period names (no notice, no
// statutory days); empty otherwise, or when no year is given or the book cannot be read.
QStringList calendarNotes(Database &db, const RecordCondition &period, const PayRules &rules);
// The title a printout of a table of the sheet starts with: "考勤  工资表  2026年11月".
QString printTitle(const QString &sheetName, const QString &what, const QString &period);

enum class WageOutcome {
    Computed,          // rows holds the table (it may have no rows)
    NothingToCompute,  // every employee was asked for and the sheet has no records
    ZeroPiecesPerUnit, // refused before anything was read
    NotFinite,         // a rate, a sum or an amount would not be a finite number: no rows, and why
    ReadFailed,        // the sheet could not be read (to its end): no rows, rather than too few
};

// Under 按劳动法: the hours paid as overtime by the kind of day, and their pay (each rounded once).
// Overtime on a 工作日 or 调休上班 day is 平日加班; every hour of a 休息日 or 法定节假日 counts in its kind.
struct OvertimeKinds
{
    double workdayHours = 0.0;
    double restDayHours = 0.0;
    double holidayHours = 0.0;
    double workdayPay = 0.0;
    double restDayPay = 0.0;
    double holidayPay = 0.0;
};

// One employee's sums over the period and the pay worked out from them.
struct WageFigures
{
    double regular = 0.0;
    double overtime = 0.0;
    double pieces = 0.0;
    double absence = 0.0;
    double late = 0.0;
    double leave = 0.0;
    double regularPay = 0.0;
    double overtimePay = 0.0;
    double piecePay = 0.0;
    double deductions = 0.0;
    double total = 0.0;
    OvertimeKinds kinds; // under 按劳动法 only
    // The monthly items of a roster's rate sets, pro rata, and 应发工资; 0 without them.
    double base = 0.0;
    double allowance = 0.0;
    double otherDeduction = 0.0;
    double payable = 0.0;
};

// The rates a row was paid at over a stretch of its days: a rate set of the roster, or the wage
// window's (--rates) where none is in force.
struct RatePeriod
{
    QDate first; // invalid for records whose 年/月/日 is no date
    QDate last;
    WageRates rates;
    bool fallback = true;

    bool operator==(const RatePeriod &) const = default;
};

// The monthly items of one month (or pay month): each value of the set in force on its last day,
// times the days employed in it over its days, rounded to the fen.
struct MonthlyShare
{
    QDate first;
    QDate last;
    int days = 0;                    // of the month
    int employed = 0;                // days of it from 入职日期 to 离职日期
    std::array<double, 3> values{};  // 底薪, 补贴, 其他扣款 per whole month
    std::array<double, 3> amounts{}; // pro rata, to the fen
};

struct WageLine
{
    QString name;
    QString period; // as the table shows it, with closedMark for a closed month
    WageFigures figures;
    // With a roster (empty without one):
    bool onRoster = false;
    QString number = {}; // 工号
    QString team = {};   // 班组 on the period's last day (or today's)
    // The stretches of days with the rates each was paid at, oldest first.
    std::vector<RatePeriod> ratePeriods = {};
    std::vector<MonthlyShare> monthly = {};
};

struct WageTable
{
    WageOutcome outcome = WageOutcome::Computed;
    // With ReadFailed: every employee was asked for and the sheet could not be queried at all
    // (no book, no such sheet, a damaged one), as opposed to a read that broke off midway.
    bool sheetUnreadable = false;
    // One row per employee with records in the period, in the grid's 15 columns from column 0
    // (row number) to 14 (total); column 9 is the empty gap. Under 按劳动法 the six columns of
    // dayTypeColumnTitles follow.
    std::vector<QStringList> rows;
    // The same rows as numbers, in the same order.
    std::vector<WageLine> lines;
    MoneyRounding rounding = MoneyRounding::None;
    // With NotFinite: which figure, in words for the user ("甲的正班工资(元)超出数值范围").
    QString problem;
    PayRules rules;
    // The period as the rows show it (without closedMark): "2026年11月", or a pay month's dates.
    QString period;
    // Under 按劳动法, what the calendar of the records' years does not know ("2027年没有调休安排：…").
    QStringList calendarNotes;
    // The rows were paid by the book's roster.
    bool byRoster = false;
    // Some row has a monthly item: the columns of monthlyColumnTitles follow.
    bool monthlyItems = false;
    // What the table leaves out and says under it (noMonthlyItemsNote).
    QStringList notes;
};

// The whole period: every figure summed over the employees.
struct WageTotals
{
    int employees = 0;
    WageFigures sums;
};

// Sums of amounts that are rounded are rounded to the same unit again, which only drops the noise
// of adding binary numbers: the totals add up to the cent like the rows.
WageTotals totalsOf(const WageTable &table);
// The totals as a row under the wage table's columns: "合计", "3人", the period, the six sums,
// the gap and the five amounts (and the six of the kinds under 按劳动法, the four monthly columns
// when shown). Empty for a table without rows.
QStringList totalsRow(const WageTable &table);
// The titles of the columns after 总工资(元) that the table has, in their order.
QStringList extraColumnTitles(const WageTable &table);
// A row paid some records at the wage window's rates (--rates): a name not on the roster, or a
// day no rate set of the roster covers.
bool usesFallbackRates(const WageLine &line);

// Sums each employee's records of the period (year, month and day of the condition) and works
// out the pay, each of the four amounts rounded as asked and the total added from the rounded
// amounts, so that a row adds up. employee is allEmployees or one name. With allEmployees the rows come in the
// order of each employee's first record in the sheet; an employee without records in the
// period gets no row, and a year, month or day that is not a whole number gives no rows. A period
// in a closed month carries closedMark after it.
// The rules: with a pay period from day N, a year and month mean that pay month's dates. Under
// 按劳动法 the records are classed by the day type of their date: 正班工资 pays the regular hours of
// 工作日 and 调休上班 days; overtime on those days pays at the workday multiplier, every hour of a
// 休息日 or 法定节假日 at its own, all of the regular rate (the overtime rate is not used); pieces of
// a 休息日 or 法定节假日 count that day's multiplier times in 计件工资. 加班工资 is the sum of the
// three kinds, each rounded once.
// With a roster in the book each record is paid at the rate set in force on its date (the
// worker's, else the team's, else `rates`), and the rows follow the roster (see RatedPay.h);
// a book without one gives the table described above.
WageTable computeWages(Database &db, const QString &sheetName, const RecordCondition &period, const QString &employee,
                       const WageRates &rates, MoneyRounding rounding = MoneyRounding::None,
                       const PayRules &rules = {});

// Lays the grid out with the wage columns and shows the rows from row 1 on; rows below stay empty.
// The totals go below the table as the grid's footer.
void showWageTable(GridModel &grid, MainShell &shell, const WageTable &table);

// The table of the current sheet, computed off the window's thread when it is long work; or the
// message why there is none. Nothing when there is none or the user stopped it.
std::optional<WageTable> computeForWindow(AppContext &ctx, const RecordCondition &period, const QString &employee,
                                          const WageRates &rates, MoneyRounding rounding, const PayRules &rules = {});

// The rule and multipliers the wage window shows, kept as the book's settings when they differ
// from them (every clerk then computes the same), with the book's pay period: the rules to compute
// with. Nothing, with the reason shown, when the multipliers are not valid or the book cannot keep
// them.
std::optional<PayRules> keepPayRules(AppContext &ctx, settings::OvertimeRule rule, const QString &multipliers);

// What the wage window says under its rule: the pay month's dates under a pay period, what the
// calendar does not know of the period's years under 按劳动法, and noMonthlyItemsNote when the
// period leaves out a roster's monthly items. Empty when there is nothing to say.
QString periodNote(Database &db, const RecordCondition &period, const PayRules &rules);

// "计算": the table of the current sheet in the grid, which then is a free table; or the message
// why there is none, with the grid left as it was. True when the table is shown.
bool computeIntoGrid(AppContext &ctx, const RecordCondition &period, const QString &employee, const WageRates &rates,
                     MoneyRounding rounding = MoneyRounding::None, const PayRules &rules = {});

} // namespace wages
} // namespace quorvel
