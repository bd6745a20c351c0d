/*
 * Defines book-settings, which prints, and optionally changes, the working week, overtime rule,
 * overtime multipliers and pay period start stored in a book. bookSettings runs applyOptions
 * twice. The first pass, on a default BookSettings, rejects bad options before the book is opened;
 * the second, on the settings read from the book, lets options that were not given keep the book's
 * values. A change must pass calendar::settingsChangeRefusal before it is written, and
 * settingsText prints the result as CSV lines.
 */
#include <ostream>

#include <QDir>

#include "app/cli/Command.h"
#include "app/cli/CommandLine.h"
#include "app/cli/CommandSupport.h"
#include "calendar/BookSettings.h"
#include "calendar/CalendarCommands.h"
#include "calendar/PayPeriod.h"
#include "common/Numbers.h"
#include "db/Database.h"

namespace quorvel::cli {
namespace {

// Each Option's name is also the first CSV field of its line in settingsText, so the output rows
// carry the option names.
const Option overtimeRule{QStringLiteral("overtime-rule"), QStringLiteral("none|law")};
const Option multipliers{QStringLiteral("multipliers"), QStringLiteral("a,b,c")};
const Option week{QStringLiteral("week"), QStringLiteral("1-5|1-6|...")};
const Option payPeriodStart{QStringLiteral("pay-period-start"), QStringLiteral("N")};

// Produces four CSV lines in a fixed order: week, overtime-rule, multipliers and pay-period-start.
// Each line holds the option name, the stored value as text, and a readable description.
QString settingsText(const settings::BookSettings &settings)
{
    const settings::Multipliers &m = settings.multipliers;
    return csvLine({week.name, settings.week.text(), settings.week.description()}) +
           csvLine({overtimeRule.name, settings::overtimeRuleKey(settings.overtimeRule),
                    settings::overtimeRuleText(settings.overtimeRule)}) +
           csvLine({multipliers.name, settings::multipliersText(m),
                    QStringLiteral("平日加班%1倍，休息日%2倍，节假日%3倍")
                        .arg(numbers::formatDouble(m.workday), numbers::formatDouble(m.restDay),
                             numbers::formatDouble(m.holiday))}) +
           csvLine({payPeriodStart.name, QString::number(settings.payPeriodStart),
                    payperiod::startText(settings.payPeriodStart)});
}

// The settings the options ask for, on top of the book's; the message when one is not valid.
std::optional<QString> applyOptions(const Invocation &run, settings::BookSettings &settings)
{
    // optionalValue tells an absent option apart from a given one, and a given option replaces
    // only its own field of settings.
    if (const auto rule = run.optionalValue(overtimeRule.name)) {
        const auto parsed = settings::overtimeRuleFromKey(rule->trimmed());
        if (!parsed)
            return QStringLiteral("--overtime-rule 须为 none（不区分）或 law（按劳动法）");
        settings.overtimeRule = *parsed;
    }
    if (const auto text = run.optionalValue(multipliers.name)) {
        QString error;
        const auto parsed = settings::parseMultipliers(*text, &error);
        if (!parsed)
            return QStringLiteral("--multipliers: ") + error;
        settings.multipliers = *parsed;
    }
    if (const auto text = run.optionalValue(week.name)) {
        const auto parsed = calendar::WorkingWeek::parse(*text);
        if (!parsed)
            return QStringLiteral("--week 须为 1（周一）到 7（周日）的日子和范围，如 1-5 或 1-3,6");
        settings.week = *parsed;
    }
    if (const auto text = run.optionalValue(payPeriodStart.name)) {
        const qint64 start = numbers::textToInteger(text->trimmed());
        // The integer from textToInteger counts only once the text has passed
        // isWholeNumberLiteral; a value such as 0 fails start < 1 and gets the message asking for
        // 1 or a day from 2 to 28.
        if (!numbers::isWholeNumberLiteral(*text) || start < 1 || start > payperiod::latestStart ||
            !payperiod::isValidStart(static_cast<int>(start)))
            return QStringLiteral("--pay-period-start 须为 1（自然月）或 2 到 28 之间的日子");
        settings.payPeriodStart = static_cast<int>(start);
    }
    return std::nullopt;
}

int bookSettings(Invocation &run)
{
    // Any one of the four options makes the run a change and opens the book for writing; with none
    // given, the book opens read-only and the settings are only printed.
    const bool changing = run.isSet(overtimeRule.name) || run.isSet(multipliers.name) || run.isSet(week.name) ||
                          run.isSet(payPeriodStart.name);
    // Checked before the book is opened: a bad option changes nothing.
    settings::BookSettings check;
    // check starts from a default-constructed BookSettings, so this pass tests each option on its
    // own and does not test it against the book.
    if (const auto message = applyOptions(run, check))
        return fail(run.err, *message);
    Database database;
    if (!database.openDatabase(run.book, run.password,
                               changing ? Database::OpenMode::ReadWrite : Database::OpenMode::ReadOnly))
        return fail(run.err, cannotOpenMessage(database, run.book));
    auto settings = settings::readBookSettings(database);
    if (!settings)
        return fail(run.err, QStringLiteral("读取账簿设置失败：%1").arg(QDir::toNativeSeparators(run.book)));
    if (changing) {
        // Applying the options again onto the book's own settings keeps the stored values of every
        // field no option names.
        if (const auto message = applyOptions(run, *settings))
            return fail(run.err, *message);
        // The combined settings are checked against this database; on a refusal its text is
        // printed and nothing is written.
        if (const auto refusal = calendar::settingsChangeRefusal(database, *settings))
            return fail(run.err, *refusal);
        if (!settings::writeBookSettings(database, *settings))
            return fail(run.err, QStringLiteral("保存失败：考勤数据库不能写入，设置没有改变"));
    }
    // The settings are printed whether or not anything changed; after a change, they are the
    // settings just written.
    writeText(run.out, settingsText(*settings));
    // A failed flush fails the run, even after a successful write.
    if (!run.out.flush())
        return fail(run.err, outputFailedMessage());
    return 0;
}

} // namespace

const Command &bookSettingsCommand()
{
    static const Command command{
        QStringLiteral("book-settings"),
        CommandGroup::Writing,
        {overtimeRule, multipliers, week, payPeriodStart},
        {QStringLiteral("--db 文件 [--overtime-rule none|law] [--multipliers a,b,c] [--week 1-5|1-6|...]"),
         QStringLiteral("[--pay-period-start N]：考勤数据库自己的设置（工作周，1 为周一；平日加班、休息日和"),
         QStringLiteral("节假日的倍数，至少 1.5,2,3；工资月从 N 日起，1 为自然月）；设置给出的项，然后全部输出")},
        &bookSettings};
    return command;
}

} // namespace quorvel::cli
