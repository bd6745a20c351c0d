/*
 * Menu commands that change the free table through GridModel: they add, append, insert and delete
 * rows and columns, clear the table, merge and split cells, and copy the title row into a header
 * editor grid. The editing commands first call refusedWhileSheetShown, which tells the user and
 * stops them while a sheet is shown; splitCell makes no such check. New rows get their number in
 * column 0 from nextRowNumber.
 */
#include "workbench/TableCommands.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "common/Numbers.h"
#include "context/AppContext.h"
#include "context/AppState.h"
#include "context/Prompter.h"
#include "grid/GridModel.h"

namespace quorvel::workbench {

namespace {

// True (after telling the user) while the grid is the view of a sheet.
bool refusedWhileSheetShown(AppContext &ctx)
{
    if (ctx.state.dbClosed)
        return false;
    ctx.prompter.inform(QStringLiteral("数据库打开状态不能进行此操作！请先关闭数据库。"), MessageIcon::Warning);
    return true;
}

std::optional<QString> askColumnTitle(AppContext &ctx)
{
    // A cancelled prompt gives no value, and addColumn and appendColumn then do nothing.
    return ctx.prompter.inputText(QStringLiteral("输入列标题："));
}

} // namespace

void addColumn(AppContext &ctx)
{
    if (refusedWhileSheetShown(ctx))
        return;
    const auto title = askColumnTitle(ctx);
    if (!title)
        return;
    // Without a focus cell the position is -1, which appends.
    ctx.grid.insertColumn(*title, ctx.grid.focusColumn());
}

void appendColumn(AppContext &ctx)
{
    if (refusedWhileSheetShown(ctx))
        return;
    if (const auto title = askColumnTitle(ctx))
        ctx.grid.insertColumn(*title);
}

qint64 nextRowNumber(const GridModel &grid)
{
    qint64 largest = 0;
    // Row 0 holds titles, so the scan starts at row 1. Example: column 0 holding 3, 7 and 5 gives
    // 8; a grid with only the title row gives 1.
    for (int row = 1; row < grid.rowCount(); ++row)
        largest = std::max(largest, numbers::textToInteger(grid.getCell(row, 0)));
    // A column 0 already at the largest number keeps it rather than wrapping round.
    return largest == std::numeric_limits<qint64>::max() ? largest : largest + 1;
}

void addRow(AppContext &ctx)
{
    if (refusedWhileSheetShown(ctx))
        return;
    ctx.grid.insertRow(numbers::formatInteger(nextRowNumber(ctx.grid)));
}

void insertRow(AppContext &ctx)
{
    if (refusedWhileSheetShown(ctx))
        return;
    // The new row goes in at the focus row, but its column 0 text is still one above the largest
    // number, wherever the row lands.
    ctx.grid.insertRow(numbers::formatInteger(nextRowNumber(ctx.grid)), ctx.grid.focusRow());
}

void deleteRow(AppContext &ctx)
{
    if (refusedWhileSheetShown(ctx))
        return;
    if (ctx.grid.focusRow() < 0) {
        ctx.prompter.inform(QStringLiteral("请选择要删除的行"), MessageIcon::None);
        return;
    }
    // Deletes only the focus row, even when the selection spans more rows.
    ctx.grid.deleteRow(ctx.grid.focusRow());
}

void deleteColumn(AppContext &ctx)
{
    if (refusedWhileSheetShown(ctx))
        return;
    if (ctx.grid.focusColumn() < 0) {
        ctx.prompter.inform(QStringLiteral("请选择要删除的列"), MessageIcon::None);
        return;
    }
    ctx.grid.deleteColumn(ctx.grid.focusColumn());
}

void clearTable(AppContext &ctx)
{
    if (refusedWhileSheetShown(ctx))
        return;
    // Only a yes answer goes on.
    if (!ctx.prompter.ask(QStringLiteral("确定清空表格数据吗？"), MessageIcon::Question, QStringLiteral("询问：")))
        return;
    // Titles in row 0 and numbers in column 0 stay; formats, merges and sizes too.
    ctx.grid.clearCells(CellRange{1, 1, ctx.grid.rowCount() - 1, ctx.grid.columnCount() - 1});
}

void mergeCells(AppContext &ctx)
{
    if (refusedWhileSheetShown(ctx))
        return;
    const CellRange selection = ctx.grid.selection();
    // A span of one in either direction means at least two cells, so a 1 by 2 selection already
    // merges.
    if (selection.endColumn - selection.startColumn >= 1 || selection.endRow - selection.startRow >= 1) {
        ctx.grid.mergeCells(selection);
        return;
    }
    ctx.prompter.inform(QStringLiteral("最少选择两个单元格才能进行合并"), MessageIcon::Warning);
}

void splitCell(AppContext &ctx)
{
    // Without a focus cell nothing happens, and no message is shown.
    if (ctx.grid.focusRow() >= 0)
        ctx.grid.splitCell(ctx.grid.focusRow(), ctx.grid.focusColumn());
}

void fillHeaderEditor(const GridModel &grid, GridModel &headerEditor)
{
    // Copies the row height, the column count and each column width, then the row 0 texts, so the
    // header editor lines up column for column with the grid.
    headerEditor.setRowHeight(grid.rowHeight());
    headerEditor.setColumnCount(grid.columnCount());
    for (int column = 0; column < grid.columnCount(); ++column) {
        headerEditor.setColumnWidth(column, grid.columnWidth(column));
        headerEditor.setCell(0, column, grid.getCell(0, column));
    }
}

} // namespace quorvel::workbench
