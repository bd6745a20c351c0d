/*
 * These tests cover computeColumns, which combines the numbers of each selected row from left to
 * right and writes the result into the last selected column. Each parameterised case puts operands
 * in row 1 from column 1, puts "old" in the result column so an overwrite is visible, and selects
 * that row. Every test sets dbClosed, so the table may be edited. Further tests cover selections
 * that include header rows and selections narrower than three columns.
 */
#include <gtest/gtest.h>

#include "Workspace.h"
#include "common/QStringPrinting.h"
#include "workbench/ColumnArithmetic.h"

using namespace quorvel;
using namespace quorvel::test;
using workbench::ColumnOp;

namespace {

struct Case
{
    const char *name;
    ColumnOp op;
    QStringList operands; // columns 1.., the result goes into the column after them
    QString result;
};

class ColumnArithmetic : public testing::TestWithParam<Case>
{
};

// Worked size: two operands fill columns 1 and 2, last is 3, and the grid gets 4 columns.
TEST_P(ColumnArithmetic, ComputesLeftToRightIntoTheLastColumn)
{
    Workspace ws;
    ws.state.dbClosed = true;
    const Case &c = GetParam();
    const int last = int(c.operands.size()) + 1;
    ws.grid.setColumnCount(last + 1);
    for (int i = 0; i < c.operands.size(); ++i)
        ws.grid.setCell(1, i + 1, c.operands[i]);
    ws.grid.setCell(1, last, QStringLiteral("old"));
    ws.grid.setSelection(CellRange{1, 1, 1, last});

    workbench::computeColumns(ws.ctx, c.op);

    EXPECT_EQ(ws.grid.getCell(1, last), c.result);
    EXPECT_TRUE(ws.prompter.messages.empty());
}

// Worked results: 10 − 4 − 1 = 5 and 100 / 5 / 2 = 10, both folded left to right. An empty cell,
// "abc" or "元12" counts as 0, so 3 × 4 × empty gives 0 and 0 / "abc" gives nan. "12元" counts as
// 12. Full-width "１２．５" plus "－２" gives 10.5. 1/3 shows thirteen decimals, 0.1 + 0.2 shows 0.3,
// large products take exponent form, and overflow or division by zero shows inf or -inf.
INSTANTIATE_TEST_SUITE_P(
    Table, ColumnArithmetic,
    testing::Values(
        Case{"addWithEmptyCell", ColumnOp::Add, {QStringLiteral("3"), QStringLiteral("4")}, QStringLiteral("7")},
        Case{"multiplyTwo", ColumnOp::Multiply, {QStringLiteral("3"), QStringLiteral("4")}, QStringLiteral("12")},
        Case{"multiplyByEmptyCell",
             ColumnOp::Multiply,
             {QStringLiteral("3"), QStringLiteral("4"), QString()},
             QStringLiteral("0")},
        Case{
            "tenthsWithoutNoise", ColumnOp::Add, {QStringLiteral("0.1"), QStringLiteral("0.2")}, QStringLiteral("0.3")},
        Case{"subtractLeftToRight",
             ColumnOp::Subtract,
             {QStringLiteral("10"), QStringLiteral("4"), QStringLiteral("1")},
             QStringLiteral("5")},
        Case{"divideLeftToRight",
             ColumnOp::Divide,
             {QStringLiteral("100"), QStringLiteral("5"), QStringLiteral("2")},
             QStringLiteral("10")},
        Case{"thirteenDigits",
             ColumnOp::Divide,
             {QStringLiteral("1"), QStringLiteral("3")},
             QStringLiteral("0.3333333333333")},
        Case{
            "leadingNumberOnly", ColumnOp::Add, {QStringLiteral("12元"), QStringLiteral("元12")}, QStringLiteral("12")},
        Case{"fullWidth", ColumnOp::Add, {QStringLiteral("１２．５"), QStringLiteral("－２")}, QStringLiteral("10.5")},
        Case{"exponent", ColumnOp::Multiply, {QStringLiteral("1e10"), QStringLiteral("1e10")}, QStringLiteral("1e+20")},
        Case{"overflow", ColumnOp::Multiply, {QStringLiteral("1e300"), QStringLiteral("1e300")}, QStringLiteral("inf")},
        Case{"byZero", ColumnOp::Divide, {QStringLiteral("1"), QStringLiteral("0")}, QStringLiteral("inf")},
        Case{"negativeByZero", ColumnOp::Divide, {QStringLiteral("-1"), QString()}, QStringLiteral("-inf")},
        Case{"zeroByZero", ColumnOp::Divide, {QStringLiteral("0"), QStringLiteral("abc")}, QStringLiteral("nan")}),
    [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

// With no header rows, row 0 is selected and computed like any other. Row 0 gives 0 + 10 = 10 and
// row 2 gives 2 + 10 = 12. Row 3 and column 4 lie outside the selection and stay empty.
TEST(ColumnArithmetic, EveryRowOfTheSelectionHeadersIncluded)
{
    Workspace ws;
    ws.state.dbClosed = true;
    ws.grid.resetGrid();
    ws.grid.setHeaderRowCount(0);
    ws.grid.setColumnCount(5);
    for (int r = 0; r < 4; ++r) {
        ws.grid.setCell(r, 1, QString::number(r));
        ws.grid.setCell(r, 2, QStringLiteral("10"));
    }
    ws.grid.setSelection(CellRange{0, 1, 2, 3});

    workbench::computeColumns(ws.ctx, ColumnOp::Add);

    EXPECT_EQ(ws.grid.getCell(0, 3), QStringLiteral("10"));
    EXPECT_EQ(ws.grid.getCell(2, 3), QStringLiteral("12"));
    EXPECT_EQ(ws.grid.getCell(3, 3), QString()); // below the selection
    EXPECT_EQ(ws.grid.getCell(0, 4), QString());
}

// Both the empty selection and the two-column one give the same iconless message, and neither
// writes to the grid.
TEST(ColumnArithmetic, NeedsThreeColumns)
{
    Workspace ws;
    ws.state.dbClosed = true;
    ws.grid.setColumnCount(4);
    ws.grid.setCell(1, 1, QStringLiteral("3"));
    ws.grid.setCell(1, 2, QStringLiteral("4"));

    workbench::computeColumns(ws.ctx, ColumnOp::Add); // nothing selected
    ws.grid.setSelection(CellRange{1, 1, 1, 2});
    workbench::computeColumns(ws.ctx, ColumnOp::Add);

    const QString message = QStringLiteral("执行计算操作最少选择三列。前两列为要计算的数值，后一列用于存储计算结果");
    EXPECT_EQ(ws.prompter.texts(), (QStringList{message, message}));
    EXPECT_EQ(ws.prompter.messages[0].icon, MessageIcon::None);
    EXPECT_EQ(ws.grid.getCell(1, 2), QStringLiteral("4"));
    EXPECT_EQ(ws.grid.getCell(1, 3), QString());
}

} // namespace
