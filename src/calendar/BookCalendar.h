#pragma once

#include <optional>
#include <vector>

#include <QDate>
#include <QString>

#include "calendar/DayTypes.h"
#include "db/ChangeHistory.h"

namespace quorvel {
class Database;
}

namespace quorvel::settings {
struct BookSettings;
}

// The calendar of a book: the notices imported into it (tables _quorvel_calendar_notices and
// _quorvel_calendar_notice_days) and the clerk's choices for single days
// (_quorvel_calendar_days), with the working week of its settings. The tables are made by
// the first write; a book without them has the shipped notices and no choices.
namespace quorvel::calendar {

inline constexpr char16_t noticesTable[] = u"_quorvel_calendar_notices";
inline constexpr char16_t noticeDaysTable[] = u"_quorvel_calendar_notice_days";
inline constexpr char16_t chosenDaysTable[] = u"_quorvel_calendar_days";

// The day types of the dates first..last of the book; nothing when the book cannot be read.
std::optional<DayCalendar> readCalendar(Database &db, QDate first, QDate last);
// One date's type; nothing when the book cannot be read.
std::optional<DayInfo> readDay(Database &db, QDate date);

// The notices in force: the shipped ones, each replaced by an imported notice of its year.
std::optional<std::vector<YearNotice>> readNotices(Database &db);
// The year has a notice, shipped or imported; nothing when the book cannot be read.
std::optional<bool> hasNotice(Database &db, int year);
// The years whose notice was imported into the book.
std::optional<std::vector<int>> importedYears(Database &db);

// Keeps the notice as the book's notice of its year, replacing one imported before, in one
// transaction; false, with the book as it was, when a statement fails.
[[nodiscard]] bool importNotice(Database &db, const YearNotice &notice);

// The clerk's choice for a date: a type, or none to let the calendar decide again.
[[nodiscard]] bool chooseDayType(Database &db, QDate date, std::optional<DayType> type);

// A change of the book's settings or calendar: the settings it leaves, with the year's notice it
// imports or the day it sets (a type, or none to let the calendar decide again).
struct CalendarChange
{
    const settings::BookSettings *settings = nullptr; // the book's own when null
    std::optional<YearNotice> notice;
    std::optional<std::pair<QDate, std::optional<DayType>>> day;
};

struct ClosedMonthCheck
{
    bool read = false; // false when the book could not be read
    // The first month closed (结账) for any sheet whose pay the change would alter.
    std::optional<history::YearMonth> altered;
};

// Whether the change would alter the pay of a closed month: under 按劳动法 (before or after the
// change) a change of the rule or of its multipliers, or of the type of a day of the month. Under
// 不区分 the day types pay nothing differently.
ClosedMonthCheck closedMonthAltered(Database &db, const CalendarChange &change);

} // namespace quorvel::calendar
