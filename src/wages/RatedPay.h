#pragma once

#include <map>
#include <optional>
#include <vector>

#include <QDate>
#include <QString>

#include "calendar/DayTypes.h"
#include "calendar/PayPeriod.h"
#include "db/RecordQuery.h"
#include "wages/Money.h"
#include "wages/WageComputation.h"

namespace quorvel::roster {
struct Roster;
struct RateSet;
} // namespace quorvel::roster

// Pay by the book's roster: each record at the rate set in force on its date, the monthly items
// pro rata by the days employed. Pure functions: the records are read in WageComputation.
namespace quorvel::wages {

// Hours and pieces by the kind of their day, for 按劳动法: overtime on a 工作日 or 调休上班 day is
// 平日加班; every hour of a 休息日 or 法定节假日 counts in its kind.
struct DaySplit
{
    double workdayRegular = 0.0;
    double workdayOvertime = 0.0;
    double restDayHours = 0.0;
    double holidayHours = 0.0;
    double workdayPieces = 0.0;
    double restDayPieces = 0.0;
    double holidayPieces = 0.0;

    void add(calendar::DayType type, double regular, double overtime, double pieces);
};

// The records of one name on one day, summed.
struct DayRecords
{
    QString name;
    QDate date;                                          // invalid when the records' 年/月/日 is no date
    WageFigures sums;                                    // the six sums; the amounts are worked out later
    calendar::DayType type = calendar::DayType::Workday; // read under 按劳动法 only
};

// What the roster needs of the period.
struct RatedPeriod
{
    // The first and last day, when the period has them (a pay month, a month, a year).
    std::optional<payperiod::Period> span;
    // The months whose monthly items count, each whole: the pay month, the month, or the twelve
    // months of a year. Empty for a period that is not made of whole months.
    std::vector<payperiod::Period> months;
};

// payMonth: the pay month's dates when the period is one (payMonthDates).
RatedPeriod ratedPeriodOf(const RecordCondition &period, const std::optional<payperiod::Period> &payMonth);

// A rate set's six rates as the wage window has them.
WageRates ratesOf(const roster::RateSet &set);

struct RatedRows
{
    std::vector<WageLine> lines;    // the period of each line is left to the caller
    bool zeroPiecesPerUnit = false; // a rate set with 计件单位 0 would have paid some record
};

// The rows of the period: a worker's records (under the current name or under a former name
// up to its rename) in one row; each day paid at the set in force on it (the worker's own, else
// the team's of that day, else `fallback`), each amount column rounded once per row after its
// rate segments are added. A worker gets a row for records or for a monthly item that is not 0.
// Rows come in roster order, then the names that are no worker's, in the order of their first
// record in the sheet (firstRecord; a name it lacks goes last), paid at `fallback` as without a
// roster.
RatedRows rateRows(const roster::Roster &roster, const std::vector<DayRecords> &days, const RatedPeriod &period,
                   const std::map<QString, qint64> &firstRecord, const WageRates &fallback, const PayRules &rules,
                   MoneyRounding rounding);

} // namespace quorvel::wages
