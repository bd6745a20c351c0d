#pragma once

#include <optional>
#include <utility>
#include <vector>

#include <QDate>
#include <QString>
#include <QStringList>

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
// The title a printout of a table of the sheet starts with: "考勤  工资表  2026年11月".
QString printTitle(const QString &sheetName, const QString &what, const QString &period);

enum class WageOutcome {
    Computed,          // rows holds the table (it may have no rows)
    NothingToCompute,  // every employee was asked for and the sheet has no records
    ZeroPiecesPerUnit, // refused before anything was read
    NotFinite,         // a rate, a sum or an amount would not be a finite number: no rows, and why
    ReadFailed,        // the sheet could not be read (to its end): no rows, rather than too few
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
};

struct WageLine
{
    QString name;
    QString period; // as the table shows it, with closedMark for a closed month
    WageFigures figures;
};

struct WageTable
{
    WageOutcome outcome = WageOutcome::Computed;
    // With ReadFailed: every employee was asked for and the sheet could not be queried at all
    // (no book, no such sheet, a damaged one), as opposed to a read that broke off midway.
    bool sheetUnreadable = false;
    // One row per employee with records in the period, in the grid's 15 columns from column 0
    // (row number) to 14 (total); column 9 is the empty gap.
    std::vector<QStringList> rows;
    // The same rows as numbers, in the same order.
    std::vector<WageLine> lines;
    MoneyRounding rounding = MoneyRounding::None;
    // With NotFinite: which figure, in words for the user ("甲的正班工资(元)超出数值范围").
    QString problem;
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
// the gap and the five amounts. Empty for a table without rows.
QStringList totalsRow(const WageTable &table);

// Sums each employee's records of the period (year, month and day of the condition) and works
// out the pay, each of the four amounts rounded as asked and the total added from the rounded
// amounts, so that a row adds up. employee is allEmployees or one name. With allEmployees the rows come in the
// order of each employee's first record in the sheet; an employee without records in the
// period gets no row, and a year, month or day that is not a whole number gives no rows. A period
// in a closed month carries closedMark after it.
WageTable computeWages(Database &db, const QString &sheetName, const RecordCondition &period, const QString &employee,
                       const WageRates &rates, MoneyRounding rounding = MoneyRounding::None);

// Lays the grid out with the wage columns and shows the rows from row 1 on; rows below stay empty.
// The totals go below the table as the grid's footer.
void showWageTable(GridModel &grid, MainShell &shell, const WageTable &table);

// The table of the current sheet, computed off the window's thread when it is long work; or the
// message why there is none. Nothing when there is none or the user stopped it.
std::optional<WageTable> computeForWindow(AppContext &ctx, const RecordCondition &period, const QString &employee,
                                          const WageRates &rates, MoneyRounding rounding);

// "计算": the table of the current sheet in the grid, which then is a free table; or the message
// why there is none, with the grid left as it was. True when the table is shown.
bool computeIntoGrid(AppContext &ctx, const RecordCondition &period, const QString &employee, const WageRates &rates,
                     MoneyRounding rounding = MoneyRounding::None);

} // namespace wages
} // namespace quorvel
