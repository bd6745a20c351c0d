/*
 * Closes and reopens a month of the current sheet and reports the outcome. Each command first
 * checks that a book and a valid sheet are open and that the month is in range, then calls the
 * history layer and maps its three outcomes to messages; only Done returns true. Closing asks
 * first, with No as the default answer for a month that has not ended yet. Reopening first
 * requires the password to open the book on a separate read-only connection. closedMonthsOfSheet
 * gives the window its list.
 */
#include "records/MonthClosing.h"

#include "common/Clock.h"
#include "common/DateText.h"
#include "context/AppContext.h"
#include "context/AppState.h"
#include "context/Prompter.h"
#include "db/Database.h"
#include "db/SheetSchema.h"

namespace quorvel::records {

namespace {

bool sheetIsOpen(AppContext &ctx)
{
    // Both are needed: an open connection and a valid name for the current sheet.
    if (ctx.db.isOpen() && sheet::isValidName(ctx.state.sheetName))
        return true;
    ctx.prompter.inform(QStringLiteral("请打开考勤表后再执行此操作。"), MessageIcon::Information,
                        QStringLiteral("提示："));
    return false;
}

bool isMonth(AppContext &ctx, history::YearMonth month)
{
    // Years 1 to 9999 and months 1 to 12, the same ranges as the window's spin boxes; {2024, 13}
    // gets the warning.
    if (month.year >= 1 && month.year <= 9999 && month.month >= 1 && month.month <= 12)
        return true;
    ctx.prompter.inform(QStringLiteral("请选择要结账的年份和月份"), MessageIcon::Warning);
    return false;
}

// True when the password opens the book, checked on a connection of its own.
bool opensTheBook(AppContext &ctx, const Secret &password)
{
    // A connection of its own, so the check neither closes nor changes ctx.db; it goes out of
    // scope when the function returns.
    Database check;
    return check.openDatabase(ctx.db.path(), password, Database::OpenMode::ReadOnly);
}

} // namespace

history::YearMonth defaultMonthToClose(const QDate &today)
{
    // addMonths crosses the year: today 2025-01-15 gives {2024, 12}.
    const QDate previous = today.addMonths(-1);
    return {previous.year(), previous.month()};
}

bool closeMonth(AppContext &ctx, history::YearMonth month)
{
    if (!sheetIsOpen(ctx) || !isMonth(ctx, month))
        return false;
    const QString text = history::monthText(month);
    QString question = QStringLiteral("确定将考勤表“%1”的%2结账吗？\n结账后该月的记录不能再添加、修改或删除。")
                           .arg(ctx.state.sheetName, text);
    // A month that has not ended yet: the days still to come could get no hours, so Enter alone
    // must not close it.
    const QDate today = clock::today();
    // The current month or any later one counts as running: with today 2025-03-10, 2025-03 and
    // 2026-01 are running, 2025-02 is not.
    const bool running = month.year > today.year() || (month.year == today.year() && month.month >= today.month());
    if (running)
        question += QStringLiteral("\n%1还没有过完（今天是%2），结账后本月余下的日子也不能再添加工时。")
                        .arg(text, dateText(today.year(), today.month(), today.day()));
    if (!ctx.prompter.ask(question, MessageIcon::Question, QStringLiteral("询问："),
                          running ? DefaultAnswer::No : DefaultAnswer::Yes))
        return false;
    // Unchanged (already closed) returns false like a failure, but only with an informational
    // message.
    switch (history::closeMonth(ctx.db, ctx.state.sheetName, month)) {
    case history::MonthChange::Done:
        ctx.prompter.inform(QStringLiteral("%1已结账").arg(text), MessageIcon::Information);
        return true;
    case history::MonthChange::Unchanged:
        ctx.prompter.inform(QStringLiteral("%1已经结过账").arg(text), MessageIcon::Information);
        return false;
    case history::MonthChange::Failed:
        break;
    }
    // Reached only from Failed.
    ctx.prompter.inform(QStringLiteral("结账失败，考勤表未改变。"), MessageIcon::Warning);
    return false;
}

bool reopenMonth(AppContext &ctx, history::YearMonth month, const Secret &password)
{
    if (!sheetIsOpen(ctx) || !isMonth(ctx, month))
        return false;
    const QString text = history::monthText(month);
    // The password is checked before anything is changed.
    if (!opensTheBook(ctx, password)) {
        ctx.prompter.inform(QStringLiteral("密码错误，%1仍为已结账").arg(text), MessageIcon::Warning);
        return false;
    }
    switch (history::reopenMonth(ctx.db, ctx.state.sheetName, month)) {
    case history::MonthChange::Done:
        ctx.prompter.inform(QStringLiteral("%1已反结账，可以修改").arg(text), MessageIcon::Information);
        return true;
    case history::MonthChange::Unchanged:
        ctx.prompter.inform(QStringLiteral("%1没有结账").arg(text), MessageIcon::Information);
        return false;
    case history::MonthChange::Failed:
        break;
    }
    ctx.prompter.inform(QStringLiteral("反结账失败，考勤表未改变。"), MessageIcon::Warning);
    return false;
}

std::optional<std::vector<history::YearMonth>> closedMonthsOfSheet(AppContext &ctx)
{
    // With no open book, an empty list rather than nullopt, so the window shows no closed months
    // instead of a read failure.
    if (!ctx.db.isOpen())
        return std::vector<history::YearMonth>();
    return history::closedMonths(ctx.db, ctx.state.sheetName);
}

} // namespace quorvel::records
