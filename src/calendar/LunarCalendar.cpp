#include "calendar/LunarCalendar.h"

#include <cstdlib>
#include <memory>
#include <optional>

#include <unicode/ucal.h>

#include "calendar/Astronomy.h"
#include "common/Logging.h"

namespace quorvel::lunar {

namespace {

struct CalendarCloser
{
    void operator()(UCalendar *calendar) const { ucal_close(calendar); }
};
using Calendar = std::unique_ptr<UCalendar, CalendarCloser>;

// The Chinese calendar of ICU, in Beijing's fixed offset (the calendar's own time zone).
Calendar chineseCalendar()
{
    UErrorCode status = U_ZERO_ERROR;
    static const UChar zone[] = u"GMT+08:00";
    Calendar calendar(ucal_open(zone, -1, "zh_CN@calendar=chinese", UCAL_DEFAULT, &status));
    if (U_FAILURE(status)) {
        qCWarning(lcCalendar) << "ICU cannot open the Chinese calendar:" << u_errorName(status);
        return nullptr;
    }
    return calendar;
}

struct LunarDay
{
    int month = 0; // 1..12
    bool leap = false;
    int day = 0;
};

std::optional<LunarDay> lunarDayOf(UCalendar *calendar, QDate date)
{
    UErrorCode status = U_ZERO_ERROR;
    // Noon in Beijing: well inside the civil day.
    const UDate millis = static_cast<double>(QDate(1970, 1, 1).daysTo(date)) * 86400000.0 + 4 * 3600000.0;
    ucal_setMillis(calendar, millis, &status);
    LunarDay day;
    day.month = ucal_get(calendar, UCAL_MONTH, &status) + 1;
    day.leap = ucal_get(calendar, UCAL_IS_LEAP_MONTH, &status) != 0;
    day.day = ucal_get(calendar, UCAL_DATE, &status);
    if (U_FAILURE(status)) {
        qCWarning(lcCalendar) << "ICU cannot convert a date to the Chinese calendar:" << u_errorName(status);
        return std::nullopt;
    }
    return day;
}

// Where to look for the first day of a lunar month: from the 11th of the Gregorian month of the
// same number, the lunar month begins within the next 60 days (正月 from 21 January, 五月 from
// 23 May, 八月 from 24 August at the earliest).
QDate searchStart(int year, int month)
{
    return QDate(year, month, 1).addDays(10);
}

} // namespace

QDate lunarDate(int year, int month, int day)
{
    if (year < 1986 || year > 2200 || month < 1 || month > 12 || day < 1 || day > 30)
        return {};
    const Calendar calendar = chineseCalendar();
    if (!calendar)
        return {};
    // ICU's first day of the month: the first date of the window it numbers day 1 of that month.
    QDate icuStart;
    const QDate from = searchStart(year, month);
    for (QDate date = from; date < from.addDays(60); date = date.addDays(1)) {
        const auto lunarDay = lunarDayOf(calendar.get(), date);
        if (!lunarDay)
            return {};
        if (lunarDay->month == month && !lunarDay->leap && lunarDay->day == 1) {
            icuStart = date;
            break;
        }
    }
    if (!icuStart.isValid()) {
        qCWarning(lcCalendar) << "ICU gives no first day of lunar month" << month << "in" << year;
        return {};
    }
    // The month begins on the day of its new moon, in Beijing time.
    const QDate newMoon = astronomy::newMoonNear(icuStart);
    const QDate start = newMoon.isValid() && std::abs(newMoon.daysTo(icuStart)) <= 1 ? newMoon : icuStart;
    const QDate result = start.addDays(day - 1);
    return result.year() == year ? result : QDate();
}

QDate newYearsEve(int year)
{
    const QDate newYear = lunarDate(year, 1, 1);
    return newYear.isValid() ? newYear.addDays(-1) : QDate();
}

} // namespace quorvel::lunar
