#pragma once

#include <vector>

#include <QDate>
#include <QString>
#include <QStringList>

#include "calendar/DayTypes.h"
#include "calendar/PayPeriod.h"

namespace quorvel {

struct AppContext;
class Database;
class GridModel;

// "考勤月报": one month of a sheet on one page, workers down and the month's days across.
namespace wages {

// The marks after a day's regular hours ("8+△"), explained by the legend below the workers.
inline constexpr char16_t overtimeMark[] = u"+";
inline constexpr char16_t absenceMark[] = u"×";
inline constexpr char16_t lateMark[] = u"△";
inline constexpr char16_t leaveMark[] = u"○";
inline constexpr char16_t monthSheetLegend[] =
    u"说明：格中数字为正班工时；+ 加班，× 旷工，△ 迟到，○ "
    u"请假；灰底为休息日，红色日期为法定节假日，“班”为调休上班日；右侧为本月合计";
// The title of a make-up workday ("10班"), and the colours of the day types (0x00BBGGRR).
inline constexpr char16_t makeUpWorkdayMark[] = u"班";
inline constexpr quint32 restDayShade = 0xE4E4E4;
inline constexpr quint32 statutoryTitleColour = 0x0000C0;

// The grid's column widths: the number column, the name, each day, each sum.
inline constexpr int monthNumberWidth = 36;
inline constexpr int monthNameWidth = 64;
inline constexpr int monthDayWidth = 30;
inline constexpr int monthSumWidth = 60;

struct MonthSheet
{
    bool read = true; // false when the records could not be read to their end
    int days = 0;     // of the month, or of the pay month
    // The date of each day column (index 0 is the first); a pay month from the 26th starts on the
    // 26th of the month before. Empty: the days 1 to days.
    std::vector<QDate> dates;
    // One row per worker with records in the month, in the order of each one's first record (with
    // a roster: its workers in roster order, each with the records of former names, then the other
    // names by their first record):
    // number, name, a text per day (empty without a record) and the sums of regular hours,
    // overtime hours, days absent, minutes late and days of leave.
    std::vector<QStringList> rows;
    // The type of each day of the month (index 0 is the 1st); empty when the book's calendar
    // cannot be read, and the sheet is then shown without them.
    std::vector<calendar::DayType> dayTypes;
};

// The text of a day with records: its regular hours with the marks of what else it holds
// ("0" when they hold nothing).
QString dayText(double regular, double overtime, double absence, double late, double leave);

// The month's records of the sheet, read with the year and month as bound values. With a pay period
// from day N (2..28) the month is the pay month: day N of the month before to day N−1 of this one.
MonthSheet computeMonthSheet(Database &db, const QString &sheetName, int year, int month,
                             int payPeriodStart = payperiod::calendarMonth);

// The grid holds the sheet: the title row, a row per worker and the legend below.
void showMonthSheet(GridModel &grid, const MonthSheet &sheet);

// "考勤月报" of the current sheet into the grid, which then is a free table printed with a title
// and shrunk to the page's width; or a message why not, with the grid as it was. True when shown.
// The month follows the book's pay period.
bool monthSheetIntoGrid(AppContext &ctx, int year, int month);

} // namespace wages
} // namespace quorvel
