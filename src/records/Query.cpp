#include "records/Query.h"

#include "context/AppContext.h"
#include "context/AppState.h"
#include "db/Database.h"
#include "recordview/RecordGrid.h"
#include "roster/Roster.h"

namespace quorvel::records {

RecordCondition recordCondition(const QString &name, const QString &year, const QString &month, const QString &day)
{
    const auto part = [](const QString &text) { return text.isEmpty() ? std::nullopt : std::optional(text); };
    RecordCondition condition;
    condition.name = part(name);
    condition.year = part(year);
    condition.month = part(month);
    condition.day = part(day);
    return condition;
}

void queryRecords(AppContext &ctx, const RecordCondition &typed)
{
    // A worker of the roster is found under former names too, for the records dated up to each
    // rename (those of closed months keep the old name).
    RecordCondition condition = typed;
    if (condition.name && ctx.db.isOpen()) {
        if (const std::optional<roster::Roster> roster = roster::readRoster(ctx.db)) {
            if (const roster::Worker *worker = roster->workerByName(*condition.name)) {
                for (const roster::FormerName &former : worker->formerNames)
                    condition.formerNames.emplace_back(former.name, former.until);
            }
        }
    }
    const RecordQuery query{ctx.state.sheetName, condition};
    ctx.state.lastQuery = query;
    recordview::loadQuery(ctx, query);
}

QPoint queryWindowPosition(const QRect &mainFrame, const QSize &queryFrame)
{
    // Integer division truncates toward zero, also for a query window wider than the main one.
    return {mainFrame.left() + (mainFrame.width() - queryFrame.width()) / 2,
            mainFrame.top() + mainFrame.height() - queryWindowOverlap};
}

} // namespace quorvel::records
