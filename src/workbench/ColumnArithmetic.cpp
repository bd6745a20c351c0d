/*
 * For each selected row, folds the selected columns from left to right with one arithmetic
 * operation and writes the result into the last selected column. combine applies a single step of
 * the fold.
 */
#include "workbench/ColumnArithmetic.h"

#include "common/Numbers.h"
#include "context/AppContext.h"
#include "context/AppState.h"
#include "context/Prompter.h"
#include "grid/GridModel.h"

namespace quorvel::workbench {

namespace {

double combine(double value, ColumnOp op, double operand)
{
    switch (op) {
    case ColumnOp::Add:
        return value + operand;
    case ColumnOp::Subtract:
        return value - operand;
    case ColumnOp::Multiply:
        return value * operand;
    case ColumnOp::Divide:
        return value / operand; // a zero divisor gives the IEEE result
    }
    // Reached only for a value outside the four enumerators, which leaves the running value
    // unchanged.
    return value;
}

} // namespace

void computeColumns(AppContext &ctx, ColumnOp op)
{
    if (!ctx.state.dbClosed) {
        ctx.prompter.inform(QStringLiteral("数据库打开状态不能进行表格编辑操作。"), MessageIcon::Warning);
        return;
    }
    GridModel &grid = ctx.grid;
    const int first = grid.selectionStartColumn();
    const int last = grid.selectionEndColumn();
    // Columns 2 to 3 give a difference of 1 and are refused; columns 2 to 4 give three columns and
    // pass.
    if (last - first < 2) {
        ctx.prompter.inform(QStringLiteral("执行计算操作最少选择三列。前两列为要计算的数值，后一列用于存储计算结果"),
                            MessageIcon::None);
        return;
    }
    for (int row = grid.selectionStartRow(); row <= grid.selectionEndRow(); ++row) {
        double value = numbers::textToNumber(grid.getCell(row, first));
        for (int column = first + 1; column < last; ++column)
            value = combine(value, op, numbers::textToNumber(grid.getCell(row, column)));
        grid.setCell(row, last, numbers::formatDouble(value));
    }
}

} // namespace quorvel::workbench
