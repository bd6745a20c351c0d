#include "records/UndoChanges.h"

#include "context/AppContext.h"
#include "context/AppState.h"
#include "context/Prompter.h"
#include "db/Database.h"
#include "recordview/RecordGrid.h"
#include "roster/RosterEdit.h"

namespace quorvel::records {

namespace {

bool bookIsOpen(AppContext &ctx)
{
    if (ctx.db.isOpen())
        return true;
    ctx.prompter.inform(QStringLiteral("请打开考勤表后再执行此操作。"), MessageIcon::Information,
                        QStringLiteral("提示："));
    return false;
}

QString question(AppContext &ctx, const std::vector<history::Change> &taken)
{
    const history::Change &change = taken.front();
    if (taken.size() == 1) {
        // A change of another sheet than the one shown names its sheet.
        const QString where = change.sheet.compare(ctx.state.sheetName, Qt::CaseInsensitive) == 0
                                  ? QString()
                                  : QStringLiteral("考勤表“%1”中的").arg(change.sheet);
        return QStringLiteral("撤销%1“%2”（%3 条记录）吗？").arg(where, change.command).arg(change.rows);
    }
    qint64 rows = 0;
    for (const history::Change &each : taken)
        rows += each.rows;
    return QStringLiteral("撤销最近的 %1 项变更（共 %2 条记录）吗？").arg(taken.size()).arg(rows);
}

// Asks, then takes back the changes (newest first) as one transaction.
bool undo(AppContext &ctx, const std::vector<history::Change> &named)
{
    // A rename of the roster is one change per sheet and goes back whole: the question names
    // all of them.
    const std::vector<history::Change> taken = roster::withWholeRenames(ctx.db, named).value_or(named);
    if (!ctx.prompter.ask(question(ctx, taken), MessageIcon::Question, QStringLiteral("询问：")))
        return false;
    // Exactly the changes the question named: one that another program made meanwhile stays.
    const history::Result result = roster::undoChanges(ctx.db, taken);
    switch (result.outcome) {
    case history::Outcome::Done:
    case history::Outcome::NothingChanged:
        break;
    case history::Outcome::ClosedMonth:
        ctx.prompter.inform(history::closedMonthMessage(result.closed) + QStringLiteral("，撤销未执行。"),
                            MessageIcon::Warning);
        return false;
    case history::Outcome::NewerChange:
        ctx.prompter.inform(QStringLiteral("有新的修改，请重新撤销"), MessageIcon::Warning);
        return false;
    case history::Outcome::RecordsChanged: {
        QString text = QStringLiteral("以下记录在这项变更之后又被修改过，撤销未执行：\n") +
                       result.changedRecords.join(QLatin1Char('\n'));
        if (result.changedRecordCount > result.changedRecords.size())
            text += QStringLiteral("\n……共 %1 条").arg(result.changedRecordCount);
        ctx.prompter.inform(text, MessageIcon::Warning);
        return false;
    }
    case history::Outcome::Failed:
        ctx.prompter.inform(QStringLiteral("撤销失败，考勤表未改变。"), MessageIcon::Warning);
        return false;
    }
    // The grid shows the records as they are now; a free table stays as it is.
    if (!ctx.state.dbClosed)
        recordview::refreshRecords(ctx);
    return true;
}

} // namespace

std::optional<std::vector<history::Change>> recordedChanges(AppContext &ctx)
{
    // After "关闭数据库" there is no book to list.
    if (!ctx.db.isOpen())
        return std::vector<history::Change>();
    auto changes = history::listChanges(ctx.db);
    if (!changes)
        ctx.prompter.inform(QStringLiteral("读取变更记录失败"), MessageIcon::Warning);
    return changes;
}

bool undoLastChange(AppContext &ctx)
{
    if (!bookIsOpen(ctx))
        return false;
    const auto changes = recordedChanges(ctx);
    if (!changes)
        return false;
    if (changes->empty()) {
        ctx.prompter.inform(QStringLiteral("没有可以撤销的变更"), MessageIcon::Information);
        return false;
    }
    return undo(ctx, {changes->front()});
}

bool undoChangesThrough(AppContext &ctx, qint64 changeId)
{
    if (!bookIsOpen(ctx))
        return false;
    const auto changes = recordedChanges(ctx);
    if (!changes)
        return false;
    std::vector<history::Change> taken;
    for (const history::Change &change : *changes) {
        if (change.id < changeId)
            break;
        taken.push_back(change);
    }
    if (taken.empty() || taken.back().id != changeId) {
        // Taken back or dropped from the history meanwhile.
        ctx.prompter.inform(QStringLiteral("这项变更已不在变更记录中"), MessageIcon::Information);
        return false;
    }
    return undo(ctx, taken);
}

} // namespace quorvel::records
