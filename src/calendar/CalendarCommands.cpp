#include "calendar/CalendarCommands.h"

#include <algorithm>

#include <QFile>
#include <QFileInfo>

#include "calendar/BookCalendar.h"
#include "common/Logging.h"
#include "context/AppContext.h"
#include "context/Prompter.h"
#include "db/Database.h"

namespace quorvel::calendar {

namespace {

QString savingFailed()
{
    return QStringLiteral("保存失败：考勤数据库不能写入，工作日历没有改变");
}

// Why the change cannot be made: it would alter a closed month's pay, or the book cannot be read.
std::optional<QString> closedMonthRefusal(Database &db, const CalendarChange &change)
{
    const ClosedMonthCheck check = closedMonthAltered(db, change);
    if (!check.read) {
        qCWarning(lcCalendar) << "the closed months and calendar cannot be read:" << db.lastError();
        return QStringLiteral("读取考勤数据失败");
    }
    if (check.altered)
        return history::closedMonthMessage(*check.altered);
    return std::nullopt;
}

} // namespace

ImportOutcome importNoticeFile(Database &db, const QString &path)
{
    ImportOutcome outcome;
    QFile file(path);
    const QFileInfo info(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        outcome.message = QStringLiteral("不能读取文件：%1").arg(path);
        return outcome;
    }
    if (file.size() > maxNoticeFileBytes) {
        outcome.message = QStringLiteral("文件太大，不是节假日安排文件：%1").arg(path);
        return outcome;
    }
    const QByteArray bytes = file.read(maxNoticeFileBytes + 1);
    QString reason;
    const auto notice = parseNoticeFile(bytes, &reason);
    if (!notice) {
        outcome.message = QStringLiteral("没有导入：%1").arg(reason);
        return outcome;
    }
    outcome.year = notice->year;
    if (const auto refusal = closedMonthRefusal(db, CalendarChange{nullptr, *notice, std::nullopt})) {
        outcome.message = QStringLiteral("没有导入：%1").arg(*refusal);
        return outcome;
    }
    if (!importNotice(db, *notice)) {
        qCWarning(lcCalendar) << "importing a year's notice failed:" << db.lastError();
        outcome.message = QStringLiteral("导入失败：考勤数据库不能写入，工作日历没有改变");
        return outcome;
    }
    outcome.imported = true;
    outcome.message = QStringLiteral("已导入%1年的节假日安排（%2天）")
                          .arg(notice->year)
                          .arg(static_cast<qint64>(notice->days.size()));
    return outcome;
}

bool importNoticeCommand(AppContext &ctx)
{
    const auto path =
        ctx.prompter.chooseFile(FileDialogKind::Open, QStringLiteral("导入节假日安排"),
                                QStringLiteral("节假日安排 (*.json);;所有文件 (*)"), QStringLiteral("json"));
    if (!path)
        return false;
    // Peek at the year first, so that the question names it; the import checks the file again.
    QFile file(*path);
    if (file.open(QIODevice::ReadOnly) && file.size() <= maxNoticeFileBytes) {
        if (const auto notice = parseNoticeFile(file.readAll(), nullptr)) {
            const auto imported = importedYears(ctx.db);
            if (imported && std::find(imported->begin(), imported->end(), notice->year) != imported->end() &&
                !ctx.prompter.ask(QStringLiteral("%1年的节假日安排已导入过，用这个文件替换吗？").arg(notice->year),
                                  MessageIcon::Question))
                return false;
        }
    }
    const ImportOutcome outcome = importNoticeFile(ctx.db, *path);
    ctx.prompter.inform(outcome.message, outcome.imported ? MessageIcon::Information : MessageIcon::Warning);
    return outcome.imported;
}

bool chooseDayCommand(AppContext &ctx, QDate date, std::optional<DayType> type)
{
    if (const auto refusal = closedMonthRefusal(ctx.db, CalendarChange{nullptr, std::nullopt, std::pair{date, type}})) {
        ctx.prompter.inform(*refusal, MessageIcon::Warning);
        return false;
    }
    if (chooseDayType(ctx.db, date, type))
        return true;
    qCWarning(lcCalendar) << "a day's type could not be kept:" << ctx.db.lastError();
    ctx.prompter.inform(savingFailed(), MessageIcon::Warning);
    return false;
}

bool saveCalendarSettingsCommand(AppContext &ctx, const WorkingWeek &week, int payPeriodStart)
{
    auto current = settings::readBookSettings(ctx.db);
    if (current) {
        current->week = week;
        current->payPeriodStart = payPeriodStart;
        if (const auto refusal = closedMonthRefusal(ctx.db, CalendarChange{&*current, std::nullopt, std::nullopt})) {
            ctx.prompter.inform(*refusal, MessageIcon::Warning);
            return false;
        }
        if (settings::writeBookSettings(ctx.db, *current))
            return true;
    }
    qCWarning(lcCalendar) << "the book's settings could not be kept:" << ctx.db.lastError();
    ctx.prompter.inform(QStringLiteral("保存失败：考勤数据库不能读写，设置没有改变"), MessageIcon::Warning);
    return false;
}

std::optional<QString> settingsChangeRefusal(Database &db, const settings::BookSettings &settings)
{
    return closedMonthRefusal(db, CalendarChange{&settings, std::nullopt, std::nullopt});
}

QString yearNote(const DayCalendar &calendar, int year)
{
    if (!calendar.hasStatutoryDays(year))
        return noStatutoryDaysMessage(year);
    if (!calendar.hasNotice(year))
        return noNoticeMessage(year);
    return {};
}

} // namespace quorvel::calendar
