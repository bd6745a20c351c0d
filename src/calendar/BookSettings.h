#pragma once

#include <optional>

#include <QString>

#include "calendar/DayTypes.h"

namespace quorvel {
class Database;
}

// The settings every machine and every clerk of a book must share, kept in the book itself
// (the table _quorvel_book_settings, made by the first write): the working week, the overtime
// rule with its multipliers, and the pay period. A book without the table has the defaults.
namespace quorvel::settings {

inline constexpr char16_t settingsTable[] = u"_quorvel_book_settings";

enum class OvertimeRule {
    None, // 不区分: every overtime hour at one rate
    Law,  // 按劳动法: by day type, at the multipliers below
};
// "none" / "law", and the window's words "不区分" / "按劳动法".
QString overtimeRuleKey(OvertimeRule rule);
QString overtimeRuleText(OvertimeRule rule);
std::optional<OvertimeRule> overtimeRuleFromKey(const QString &key);

// Multiples of the regular rate: extended hours on a workday, work on a rest day, work on a
// statutory holiday. The law's minimums (劳动法 第四十四条) are the defaults.
struct Multipliers
{
    double workday = 1.5;
    double restDay = 2.0;
    double holiday = 3.0;
    bool operator==(const Multipliers &) const = default;
};
inline constexpr Multipliers legalMinimum{};
// The largest multiplier accepted (a typing error guard).
inline constexpr double largestMultiplier = 10.0;

// "1.5,2,3"
QString multipliersText(const Multipliers &multipliers);
// Three numbers separated by commas; nothing, with the reason, otherwise or when one is below
// its legal minimum.
std::optional<Multipliers> parseMultipliers(const QString &text, QString *error);
// Why the multipliers cannot be kept ("休息日倍数不能低于2（劳动法第四十四条）"); nothing when they can.
std::optional<QString> multipliersProblem(const Multipliers &multipliers);

struct BookSettings
{
    calendar::WorkingWeek week;
    OvertimeRule overtimeRule = OvertimeRule::None;
    Multipliers multipliers;
    // 1 for calendar months (自然月), else the day 2..28 a pay month starts in the month before.
    int payPeriodStart = 1;
    bool operator==(const BookSettings &) const = default;
};

// The book's settings; the defaults for a book that has none; nothing when they cannot be read.
// A stored value the program cannot read counts as its default (and is logged).
std::optional<BookSettings> readBookSettings(Database &db);
// Writes every setting in one transaction (the table is made when missing); false, with the
// book as it was, when the settings are not valid or a statement fails.
[[nodiscard]] bool writeBookSettings(Database &db, const BookSettings &settings);

} // namespace quorvel::settings
