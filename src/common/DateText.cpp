#include "common/DateText.h"

#include <QRegularExpression>

#include "common/Numbers.h"

namespace quorvel {

QString dateText(int year, int month, int day)
{
    return QString::number(year) + u'年' + QString::number(month) + u'月' + QString::number(day) + u'日';
}

std::optional<QDate> readDateText(const QString &text, const QDate &within)
{
    // Each form with the parts it gives; the others come from `within`.
    enum Parts { YearMonthDay, MonthDay, Day };
    static const struct
    {
        QRegularExpression pattern;
        Parts parts;
    } forms[] = {
        {QRegularExpression(QStringLiteral("^([1-9][0-9]{3})年([0-9]{1,2})月([0-9]{1,2})日$")), YearMonthDay},
        {QRegularExpression(QStringLiteral("^([1-9][0-9]{3})-([0-9]{1,2})-([0-9]{1,2})$")), YearMonthDay},
        {QRegularExpression(QStringLiteral("^([1-9][0-9]{3})/([0-9]{1,2})/([0-9]{1,2})$")), YearMonthDay},
        {QRegularExpression(QStringLiteral("^([1-9][0-9]{3})\\.([0-9]{1,2})\\.([0-9]{1,2})$")), YearMonthDay},
        {QRegularExpression(QStringLiteral("^([0-9]{1,2})月([0-9]{1,2})[日号]$")), MonthDay},
        {QRegularExpression(QStringLiteral("^([0-9]{1,2})[日号]$")), Day},
    };
    const QString typed = numbers::toHalfWidth(text).trimmed();
    for (const auto &form : forms) {
        const QRegularExpressionMatch match = form.pattern.match(typed);
        if (!match.hasMatch())
            continue;
        if (form.parts != YearMonthDay && !within.isValid())
            return std::nullopt;
        const auto part = [&match](int group) { return match.captured(group).toInt(); };
        QDate date;
        switch (form.parts) {
        case YearMonthDay:
            date = QDate(part(1), part(2), part(3));
            break;
        case MonthDay:
            date = QDate(within.year(), part(1), part(2));
            break;
        case Day:
            date = QDate(within.year(), within.month(), part(1));
            break;
        }
        if (!date.isValid())
            return std::nullopt;
        return date;
    }
    return std::nullopt;
}

} // namespace quorvel
