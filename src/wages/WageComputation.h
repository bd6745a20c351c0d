#pragma once

#include <utility>
#include <vector>

#include <QDate>
#include <QString>
#include <QStringList>

#include "db/RecordQuery.h"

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
    ReadFailed,        // the sheet could not be read (to its end): no rows, rather than too few
};

struct WageTable
{
    WageOutcome outcome = WageOutcome::Computed;
    // One row per employee with records in the period, in the grid's 15 columns from column 0
    // (row number) to 14 (total); column 9 is the empty gap.
    std::vector<QStringList> rows;
};

// Sums each employee's records of the period (year, month and day of the condition) and works
// out the pay. employee is allEmployees or one name. With allEmployees the rows come in the
// order of each employee's first record in the sheet; an employee without records in the
// period gets no row, and a year, month or day that is not a whole number gives no rows. A period
// in a closed month carries closedMark after it.
WageTable computeWages(Database &db, const QString &sheetName, const RecordCondition &period, const QString &employee,
                       const WageRates &rates);

// Lays the grid out with the wage columns and shows the rows from row 1 on; rows below stay empty.
void showWageTable(GridModel &grid, MainShell &shell, const WageTable &table);

// "计算": the table of the current sheet in the grid, which then is a free table; or the message
// why there is none, with the grid left as it was. True when the table is shown.
bool computeIntoGrid(AppContext &ctx, const RecordCondition &period, const QString &employee, const WageRates &rates);

} // namespace wages
} // namespace quorvel
