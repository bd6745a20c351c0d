#include "calendar/PayPeriod.h"

#include "common/DateText.h"

namespace quorvel::payperiod {

bool isValidStart(int start)
{
    return start == calendarMonth || (start >= 2 && start <= latestStart);
}

Period periodOf(PayMonth month, int start)
{
    const QDate first(month.year, month.month, 1);
    if (!first.isValid() || !isValidStart(start))
        return {};
    if (start == calendarMonth)
        return {first, first.addMonths(1).addDays(-1)};
    // Day N of the month before through day N−1 of the pay month; N ≤ 28 exists in every month.
    const QDate before = first.addMonths(-1);
    return {QDate(before.year(), before.month(), start), QDate(month.year, month.month, start - 1)};
}

PayMonth payMonthOf(QDate date, int start)
{
    if (!date.isValid() || !isValidStart(start))
        return {};
    if (start == calendarMonth || date.day() < start)
        return {date.year(), date.month()};
    const QDate next = QDate(date.year(), date.month(), 1).addMonths(1);
    return {next.year(), next.month()};
}

QString payMonthText(PayMonth month)
{
    return QStringLiteral("%1年%2月").arg(month.year).arg(month.month);
}

QString periodText(const Period &period)
{
    return dateText(period.first.year(), period.first.month(), period.first.day()) + QStringLiteral("至") +
           dateText(period.last.year(), period.last.month(), period.last.day());
}

QString startText(int start)
{
    if (start == calendarMonth)
        return QStringLiteral("自然月");
    return QStringLiteral("上月%1日至本月%2日").arg(start).arg(start - 1);
}

} // namespace quorvel::payperiod
