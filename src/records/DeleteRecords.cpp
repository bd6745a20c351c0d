#include "records/DeleteRecords.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "common/Numbers.h"
#include "context/AppContext.h"
#include "context/AppState.h"
#include "context/Prompter.h"
#include "db/Database.h"
#include "db/RecordQuery.h"
#include "db/SheetSchema.h"
#include "db/Transaction.h"
#include "grid/GridModel.h"
#include "sheets/RecordGrid.h"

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
    Transaction transaction(ctx.db);
    bool deleted = sheet::isValidName(ctx.state.sheetName);
    for (const auto &[row, record] : records) {
        deleted = deleted &&
                  transaction.execute(
                      QStringLiteral("DELETE FROM ") + sheetTable(ctx) + QStringLiteral(" WHERE \"ID\" = ?"), {record});
    }
    if (!deleted || !transaction.commit()) {
        deleteFailed(ctx);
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
    if (!record || !sheet::isValidName(ctx.state.sheetName) ||
        !ctx.db.execute(QStringLiteral("DELETE FROM ") + sheetTable(ctx) + QStringLiteral(" WHERE \"ID\" = ?"),
                        {*record})) {
        deleteFailed(ctx);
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
    if (!ctx.db.execute(QStringLiteral("DELETE FROM ") + sheetTable(ctx) + where->sql, where->values)) {
        deleteFailed(ctx);
        return;
    }
    recordview::refreshRecords(ctx);
}

void clearSheet(AppContext &ctx)
{
    // Every record of the sheet goes: Enter alone must not do it.
    if (!ctx.prompter.ask(QStringLiteral("确定清空考勤表吗？"), MessageIcon::Warning, {}, DefaultAnswer::No))
        return;
    if (!sheet::isValidName(ctx.state.sheetName) || !ctx.db.execute(QStringLiteral("DELETE FROM ") + sheetTable(ctx))) {
        ctx.prompter.inform(QStringLiteral("清空清空考勤表失败"), MessageIcon::None);
        return;
    }
    // The empty sheet is shown; the refresh query stays what it was.
    recordview::loadQuery(ctx, RecordQuery{ctx.state.sheetName, {}});
}

} // namespace quorvel::records
