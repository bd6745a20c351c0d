#include <ostream>

#include <QDate>
#include <QDir>

#include "app/cli/Command.h"
#include "app/cli/CommandLine.h"
#include "app/cli/CommandSupport.h"
#include "calendar/BookCalendar.h"
#include "calendar/CalendarCommands.h"
#include "common/Numbers.h"
#include "db/Database.h"

namespace quorvel::cli {
namespace {

constexpr int firstYear = 1900;
constexpr int lastYear = 2200;

int printCalendar(Invocation &run)
{
    const QString yearText = run.value(options::year.name);
    const qint64 year = numbers::textToInteger(yearText.trimmed());
    if (!run.isSet(options::year.name) || !numbers::isWholeNumberLiteral(yearText) || year < firstYear ||
        year > lastYear)
        return fail(run.err, QStringLiteral("缺少 --year 年，或年份不在%1到%2之间").arg(firstYear).arg(lastYear));
    Database database;
    if (!database.openDatabase(run.book, run.password, Database::OpenMode::ReadOnly))
        return fail(run.err, cannotOpenMessage(database, run.book));
    const QDate first(static_cast<int>(year), 1, 1);
    const auto days = calendar::readCalendar(database, first, QDate(first.year(), 12, 31));
    if (!days)
        return fail(run.err, QStringLiteral("读取工作日历失败：%1").arg(QDir::toNativeSeparators(run.book)));
    QString text = csvLine({QStringLiteral("日期"), QStringLiteral("类型"), QStringLiteral("名称")});
    for (QDate date = first; date.year() == first.year(); date = date.addDays(1)) {
        const calendar::DayInfo day = days->day(date);
        text += csvLine({date.toString(Qt::ISODate), calendar::dayTypeText(day.type), day.name});
    }
    writeText(run.out, text);
    if (!run.out.flush())
        return fail(run.err, outputFailedMessage());
    // The calendar is whole, but a note says what it could not know.
    if (const QString note = calendar::yearNote(*days, first.year()); !note.isEmpty())
        writeText(run.err, note + QLatin1Char('\n'));
    return 0;
}

} // namespace

const Command &calendarCommand()
{
    static const Command command{
        QStringLiteral("calendar"),
        CommandGroup::Reading,
        {options::year},
        {QStringLiteral("--db 文件 --year 年"),
         QStringLiteral("该年的每一天：日期、类型（工作日、休息日、法定节假日、调休上班）和节日名称")},
        &printCalendar};
    return command;
}

} // namespace quorvel::cli
