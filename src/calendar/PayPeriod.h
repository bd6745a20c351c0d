#pragma once

#include <QDate>
#include <QString>

// Pay periods: a calendar month (自然月), or from day N of the month before to day N−1 of the
// pay month (上月N日至本月N−1日, N from 2 to 28). A pay month is named after the month it ends in:
// with N = 26, "2026年11月" is 2026-10-26 .. 2026-11-25.
namespace quorvel::payperiod {

// The start day of a calendar month.
inline constexpr int calendarMonth = 1;
inline constexpr int latestStart = 28;

// 1 (自然月) or 2..28.
bool isValidStart(int start);

struct PayMonth
{
    int year = 0;
    int month = 0;
    bool operator==(const PayMonth &) const = default;
};

struct Period
{
    QDate first;
    QDate last;
    bool operator==(const Period &) const = default;
};

// The dates of the pay month; invalid dates for an invalid month or start.
Period periodOf(PayMonth month, int start);
// The pay month a date is paid in.
PayMonth payMonthOf(QDate date, int start);

// "2026年11月"
QString payMonthText(PayMonth month);
// "2026年10月26日至2026年11月25日"
QString periodText(const Period &period);
// "自然月" or "上月26日至本月25日"
QString startText(int start);

} // namespace quorvel::payperiod
