#pragma once

#include <QDate>

// Dates of the Chinese lunar calendar. ICU's Chinese calendar (its C API) numbers the months and
// places the leap months; the first day of each month is then taken from our own new-moon
// computation, because ICU's lower-precision astronomy puts a few month starts a day off where
// the new moon falls within minutes of Beijing midnight (正月初一 2027 and 2030 among them).
namespace quorvel::lunar {

// The Gregorian date, within the Gregorian year, of the given day of the given (non-leap) lunar
// month: 正月初一 is (year, 1, 1), 端午 (year, 5, 5), 中秋 (year, 8, 15). Invalid when it cannot
// be computed (a year outside 1986..2200, or ICU failed; the log says why).
QDate lunarDate(int year, int month, int day);

// 除夕: the day before 正月初一 of the Gregorian year (the last day of 腊月, whether it has 29 or
// 30 days).
QDate newYearsEve(int year);

} // namespace quorvel::lunar
