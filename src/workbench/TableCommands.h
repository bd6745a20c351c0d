#pragma once

#include <QtGlobal>

namespace quorvel {

struct AppContext;
class GridModel;

// The commands of the menu "表格(&B)" that shape the grid as a free table. They act on the
// grid only and never touch the database; the structural ones refuse while a sheet is shown.
namespace workbench {

// "添加列": asks for a title and inserts a column before the focus column (appends without one).
void addColumn(AppContext &ctx);
// "插入列": asks for a title and appends a column.
void appendColumn(AppContext &ctx);
// "添加行": appends a row numbered one past the largest number in column 0.
void addRow(AppContext &ctx);
// "插入行": inserts such a row before the focus row (appends without one).
void insertRow(AppContext &ctx);
// "删除行" / "删除列": deletes the focus row (column), without asking.
void deleteRow(AppContext &ctx);
void deleteColumn(AppContext &ctx);
// "清空": after a question, empties every cell outside the title row and the number column.
void clearTable(AppContext &ctx);
// "合并单元格": merges the selected range of at least two cells.
void mergeCells(AppContext &ctx);
// "分解单元格": undoes the merge at the focus cell; allowed while a sheet is shown.
void splitCell(AppContext &ctx);

// The number of the next row: one more than the largest whole number at the start of column 0
// below the title row (0 counting for a text without one), and 1 for a table without numbers.
qint64 nextRowNumber(const GridModel &grid);

// "编辑表头": the one-row title editor takes the grid's column count, widths and titles.
void fillHeaderEditor(const GridModel &grid, GridModel &headerEditor);

} // namespace workbench
} // namespace quorvel
