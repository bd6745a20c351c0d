#include "calendar/BookSettings.h"

#include <algorithm>
#include <cmath>

#include <QStringList>

#include "calendar/PayPeriod.h"
#include "common/Logging.h"
#include "common/Numbers.h"
#include "db/Database.h"
#include "db/Transaction.h"

namespace quorvel::settings {

namespace {

const QString weekKey = QStringLiteral("working_week");
const QString ruleKey = QStringLiteral("overtime_rule");
const QString multipliersKey = QStringLiteral("multipliers");
const QString payPeriodKey = QStringLiteral("pay_period_start");

QString table()
{
    return quoteIdentifier(QString::fromUtf16(settingsTable));
}

// The table exists; nothing when the book cannot be read.
std::optional<bool> tableExists(Database &db)
{
    return db.hasTable(QString::fromUtf16(settingsTable));
}

} // namespace

QString overtimeRuleKey(OvertimeRule rule)
{
    return rule == OvertimeRule::Law ? QStringLiteral("law") : QStringLiteral("none");
}

QString overtimeRuleText(OvertimeRule rule)
{
    return rule == OvertimeRule::Law ? QStringLiteral("按劳动法") : QStringLiteral("不区分");
}

std::optional<OvertimeRule> overtimeRuleFromKey(const QString &key)
{
    if (key == QStringLiteral("none"))
        return OvertimeRule::None;
    if (key == QStringLiteral("law"))
        return OvertimeRule::Law;
    return std::nullopt;
}

QString multipliersText(const Multipliers &multipliers)
{
    return QStringList{numbers::formatDouble(multipliers.workday), numbers::formatDouble(multipliers.restDay),
                       numbers::formatDouble(multipliers.holiday)}
        .join(QLatin1Char(','));
}

std::optional<QString> multipliersProblem(const Multipliers &multipliers)
{
    const struct
    {
        const char16_t *name;
        double value;
        double least;
    } checks[] = {
        {u"平日加班倍数", multipliers.workday, legalMinimum.workday},
        {u"休息日倍数", multipliers.restDay, legalMinimum.restDay},
        {u"节假日倍数", multipliers.holiday, legalMinimum.holiday},
    };
    for (const auto &check : checks) {
        if (!std::isfinite(check.value) || check.value > largestMultiplier)
            return QStringLiteral("%1须在%2至%3之间")
                .arg(QString::fromUtf16(check.name), numbers::formatDouble(check.least),
                     numbers::formatDouble(largestMultiplier));
        if (check.value < check.least)
            return QStringLiteral("%1不能低于%2（劳动法第四十四条）")
                .arg(QString::fromUtf16(check.name), numbers::formatDouble(check.least));
    }
    return std::nullopt;
}

std::optional<Multipliers> parseMultipliers(const QString &text, QString *error)
{
    const QStringList parts = numbers::toHalfWidth(text).split(QLatin1Char(','));
    if (parts.size() != 3 ||
        !std::all_of(parts.begin(), parts.end(), [](const QString &part) { return numbers::isNumberLiteral(part); })) {
        if (error)
            *error = QStringLiteral("倍数须是三个数，以逗号分开，如 1.5,2,3");
        return std::nullopt;
    }
    const Multipliers multipliers{numbers::textToNumber(parts[0]), numbers::textToNumber(parts[1]),
                                  numbers::textToNumber(parts[2])};
    if (const auto problem = multipliersProblem(multipliers)) {
        if (error)
            *error = *problem;
        return std::nullopt;
    }
    return multipliers;
}

std::optional<BookSettings> readBookSettings(Database &db)
{
    BookSettings settings;
    const std::optional<bool> exists = tableExists(db);
    if (!exists)
        return std::nullopt;
    if (!*exists)
        return settings;
    Recordset *rows = db.query(QStringLiteral("SELECT key, value FROM %1").arg(table()));
    if (!rows)
        return std::nullopt;
    for (; !rows->isEof(); rows->moveNext()) {
        const QString key = rows->readField(1).toText();
        const QString value = rows->readField(2).toText();
        bool understood = true;
        if (key == weekKey) {
            const auto week = calendar::WorkingWeek::parse(value);
            understood = week.has_value();
            settings.week = week.value_or(calendar::WorkingWeek());
        } else if (key == ruleKey) {
            const auto rule = overtimeRuleFromKey(value);
            understood = rule.has_value();
            settings.overtimeRule = rule.value_or(OvertimeRule::None);
        } else if (key == multipliersKey) {
            const auto multipliers = parseMultipliers(value, nullptr);
            understood = multipliers.has_value();
            settings.multipliers = multipliers.value_or(Multipliers());
        } else if (key == payPeriodKey) {
            const bool whole = numbers::isWholeNumberLiteral(value);
            const int start = whole ? static_cast<int>(numbers::textToInteger(value.trimmed())) : 0;
            understood = whole && payperiod::isValidStart(start);
            settings.payPeriodStart = understood ? start : payperiod::calendarMonth;
        }
        if (!understood)
            qCWarning(lcCalendar) << "the book's setting" << key << "cannot be read; its default holds";
    }
    const bool whole = !rows->failed();
    db.closeRecordset(rows);
    if (!whole)
        return std::nullopt;
    return settings;
}

bool writeBookSettings(Database &db, const BookSettings &settings)
{
    if (multipliersProblem(settings.multipliers) || !payperiod::isValidStart(settings.payPeriodStart) ||
        settings.week.text().isEmpty())
        return false;
    const std::pair<QString, QString> values[] = {
        {weekKey, settings.week.text()},
        {ruleKey, overtimeRuleKey(settings.overtimeRule)},
        {multipliersKey, multipliersText(settings.multipliers)},
        {payPeriodKey, QString::number(settings.payPeriodStart)},
    };
    Transaction transaction(db);
    const bool written = transaction.step([&] {
        if (!db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (key TEXT PRIMARY KEY, value TEXT NOT NULL)")
                            .arg(table())))
            return false;
        for (const auto &[key, value] : values) {
            if (!db.execute(QStringLiteral("INSERT OR REPLACE INTO %1 (key, value) VALUES (?, ?)").arg(table()),
                            {key, value}))
                return false;
        }
        return true;
    });
    return written && transaction.commit();
}

} // namespace quorvel::settings
