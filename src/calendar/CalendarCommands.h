#pragma once

#include <optional>

#include <QDate>
#include <QString>

#include "calendar/BookSettings.h"
#include "calendar/DayTypes.h"

namespace quorvel {
struct AppContext;
class Database;
} // namespace quorvel

// What the window 工作日历 and the command line do to a book's calendar and settings: the same
// checks and the same messages for both.
namespace quorvel::calendar {

// The largest year file read (public files are a few kilobytes).
inline constexpr qint64 maxNoticeFileBytes = 1024 * 1024;

struct ImportOutcome
{
    bool imported = false;
    int year = 0;
    // "已导入2027年的节假日安排（35天）", or why nothing was imported.
    QString message;
};

// Reads, checks and imports a year's file into the book, all or nothing; refused when it would
// change a day of a closed month under 按劳动法.
ImportOutcome importNoticeFile(Database &db, const QString &path);

// 导入 of the window: asks for the file, asks before it replaces a year imported before, and
// says what happened. True when a year was imported.
bool importNoticeCommand(AppContext &ctx);

// The clerk's choice for a day (none: the calendar decides again); a message when it fails.
bool chooseDayCommand(AppContext &ctx, QDate date, std::optional<DayType> type);

// Keeps the working week and the pay period in the book, the rest of its settings as they are;
// a message when it fails.
bool saveCalendarSettingsCommand(AppContext &ctx, const WorkingWeek &week, int payPeriodStart);

// Why the book's settings cannot become these: the change would alter the pay of a closed (结账)
// month ("2026年11月已结账，不能修改"), or the book cannot be read. Nothing when they can.
std::optional<QString> settingsChangeRefusal(Database &db, const settings::BookSettings &settings);

// What the window shows above its month when the year's days are not all known: the year has no
// notice, or no statutory days. Empty when all is known.
QString yearNote(const DayCalendar &calendar, int year);

} // namespace quorvel::calendar
