#include "records/DeleteRecords.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "common/Numbers.h"
#include "context/AppContext.h"
#include "context/AppState.h"
#include "context/Prompter.h"
#include "db/ChangeHistory.h"
#include "db/Database.h"
#include "db/RecordQuery.h"
#include "db/SheetSchema.h"
#include "db/Transaction.h"
#include "grid/GridModel.h"
#include "recordview/RecordGrid.h"

namespace quorvel::records {

namespace {

void deleteFailed(AppContext &ctx)
{
    ctx.prompter.inform(QStringLiteral("删除失败"), MessageIcon::Warning);
}

QString sheetTable(const AppContext &ctx)
{
    return quoteIdentifier(ctx.state.sheetName);
}

// Deletes the records that each clause selects, keeping them in the change history under the
// command's name, all in one transaction. Done or NothingChanged when the deletion was committed.
history::Result deleteRecorded(AppContext &ctx, const QString &command, const std::vector<BoundSql> &clauses)
{
    if (!sheet::isValidName(ctx.state.sheetName))
        return {};
    Transaction transaction(ctx.db);
    history::ChangeRecorder recorder(ctx.db, transaction, ctx.state.sheetName, command);
    const bool deleted = recorder.started() && transaction.step([&] {
        for (const BoundSql &where : clauses) {
            if (!recorder.keepRows(where.sql, where.values) ||
                !ctx.db.execute(QStringLiteral("DELETE FROM ") + sheetTable(ctx) + where.sql, where.values))
                return false;
        }
        return true;
    });
    return deleted ? recorder.commit() : history::Result{};
}

BoundSql recordNumbered(qint64 record)
{
    return {QStringLiteral(" WHERE \"ID\" = ?"), {record}};
}

bool committed(const history::Result &result)
{
    return result.outcome == history::Outcome::Done || result.outcome == history::Outcome::NothingChanged;
}

// The warning for a deletion that was not committed: the closed month that refused it, or the
// failure's own text.
void tellNotDeleted(AppContext &ctx, const history::Result &result, const QString &failedText, MessageIcon icon)
{
    if (result.outcome == history::Outcome::ClosedMonth)
        ctx.prompter.inform(history::closedMonthMessage(result.closed), MessageIcon::Warning);
    else
        ctx.prompter.inform(failedText, icon);
}

// How many records meet the condition; empty when the statement cannot run.
std::optional<qint64> countMatching(AppContext &ctx, const BoundSql &where)
{
    Recordset *counted =
        ctx.db.query(QStringLiteral("SELECT COUNT(*) FROM ") + sheetTable(ctx) + where.sql, where.values);
    if (!counted)
        return std::nullopt;
    const std::optional<qint64> count =
        counted->isEof() ? std::nullopt : std::optional<qint64>(counted->readField(1).integer);
    ctx.db.closeRecordset(counted);
    return count;
}

// Several selected rows: one question with the count, then every selected record in one
// transaction. False when fewer than two records are selected, which "删除" handles alone.
bool deleteSelectedRecords(AppContext &ctx)
{
    GridModel &grid = ctx.grid;
    const CellRange selection = grid.selection();
    std::vector<std::pair<int, qint64>> records; // grid row and record number
    for (int row = std::max(selection.startRow, 1); row >= 1 && row <= selection.endRow; ++row) {
        if (const auto record = numbers::typedWholeNumber(grid.getCell(row, 0)))
            records.emplace_back(row, *record);
    }
    if (records.size() < 2)
        return false;
    if (!ctx.prompter.ask(QStringLiteral("确定删除%1条记录吗？").arg(records.size()), MessageIcon::Question,
                          QStringLiteral("询问：")))
        return true;
    std::vector<BoundSql> clauses;
    for (const auto &entry : records)
        clauses.push_back(recordNumbered(entry.second));
    const history::Result result = deleteRecorded(ctx, QStringLiteral("删除"), clauses);
    if (!committed(result)) {
        tellNotDeleted(ctx, result, QStringLiteral("删除失败"), MessageIcon::Warning);
        return true;
    }
    // From the bottom up, so that the rows above keep their numbers.
    for (auto it = records.rbegin(); it != records.rend(); ++it)
        grid.deleteRow(it->first);
    grid.selectCell(std::min(records.front().first, grid.rowCount() - 1), grid.focusColumn());
    return true;
}

} // namespace

void deleteFocusRecord(AppContext &ctx)
{
    if (ctx.state.dbClosed) {
        ctx.prompter.inform(QStringLiteral("请先打开考勤表再执行此操作"), MessageIcon::Warning);
        return;
    }
    GridModel &grid = ctx.grid;
    const int row = grid.focusRow();
    if (row == -1) {
        ctx.prompter.inform(QStringLiteral("请选择要删除的记录"), MessageIcon::Warning);
        return;
    }
    if (deleteSelectedRecords(ctx))
        return;
    const auto record = numbers::typedWholeNumber(grid.getCell(row, 0));
    // An empty or foreign 编号 fails as the statement with it would.
    const history::Result result =
        record ? deleteRecorded(ctx, QStringLiteral("删除"), {recordNumbered(*record)}) : history::Result{};
    if (!committed(result)) {
        tellNotDeleted(ctx, result, QStringLiteral("删除失败"), MessageIcon::Warning);
        return;
    }
    // A record that was gone already still leaves the grid.
    grid.deleteRow(grid.focusRow());
    grid.selectCell(row, grid.focusColumn());
}

void deleteMatchingRecords(AppContext &ctx, const RecordCondition &condition)
{
    const auto where = whereClause(condition);
    const auto count = where && sheet::isValidName(ctx.state.sheetName) ? countMatching(ctx, *where) : std::nullopt;
    if (!count) {
        deleteFailed(ctx);
        return;
    }
    if (*count == 0) {
        ctx.prompter.inform(QStringLiteral("没有符合条件的记录"), MessageIcon::Information);
        return;
    }
    if (!ctx.prompter.ask(QStringLiteral("确定删除%1条记录吗？").arg(*count), MessageIcon::Question,
                          QStringLiteral("询问：")))
        return;
    const history::Result result = deleteRecorded(ctx, QStringLiteral("删除指定记录"), {*where});
    if (!committed(result)) {
        tellNotDeleted(ctx, result, QStringLiteral("删除失败"), MessageIcon::Warning);
        return;
    }
    recordview::refreshRecords(ctx);
}

void clearSheet(AppContext &ctx)
{
    // Every record of the sheet goes: Enter alone must not do it. The question names the sheet and
    // what it holds; a sheet that cannot be counted is only named.
    const auto count = sheet::isValidName(ctx.state.sheetName) ? countMatching(ctx, BoundSql{}) : std::nullopt;
    const QString what =
        count ? QStringLiteral("\n考勤表“%1”的 %2 条记录将全部删除。").arg(ctx.state.sheetName).arg(*count)
              : QStringLiteral("\n考勤表“%1”").arg(ctx.state.sheetName);
    if (!ctx.prompter.ask(QStringLiteral("确定清空考勤表吗？") + what, MessageIcon::Warning, {}, DefaultAnswer::No))
        return;
    const history::Result result = deleteRecorded(ctx, QStringLiteral("清空考勤表"), {BoundSql{}});
    if (!committed(result)) {
        tellNotDeleted(ctx, result, QStringLiteral("清空清空考勤表失败"), MessageIcon::None);
        return;
    }
    // The empty sheet is shown; the refresh query stays what it was.
    recordview::loadQuery(ctx, RecordQuery{ctx.state.sheetName, {}});
}

} // namespace quorvel::records
