#pragma once

#include <QStringList>

// The lists of the year, month and day combo boxes of the record windows. Each starts with an
// empty item, which leaves that part of the date open.
namespace quorvel::datechoices {

inline constexpr int yearsBefore = 5;
inline constexpr int yearsAfter = 1;

// "", then the years from yearsBefore before to yearsAfter after the current year.
QStringList years();
// "", "1" .. "12".
QStringList months();
// "", "1" .. "31".
QStringList days();

} // namespace quorvel::datechoices
