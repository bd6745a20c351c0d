#pragma once

#include <optional>

#include <QDate>
#include <QString>

namespace quorvel {

// 2012年11月9日: the numbers in decimal digits without leading zeros.
QString dateText(int year, int month, int day);

// A date as the user types it into a record: 2026年3月5日 (also 2026年03月05日), 2026-3-5,
// 2026/3/5 and 2026.3.5; 3月5日 takes the year of `within`, 5日 and 5号 its year and month.
// Full-width digits and signs count as ASCII, blanks around the text are ignored, the year has
// four digits (1000 to 9999). Empty for any other text, and for a day that its month does not have.
std::optional<QDate> readDateText(const QString &text, const QDate &within);

} // namespace quorvel
