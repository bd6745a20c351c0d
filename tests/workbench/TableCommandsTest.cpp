/*
 * These tests cover the table commands on a free table built by fillTable. The commands add,
 * insert, delete, clear, merge and split rows, columns and cells, with prompter inputs and answers
 * queued in advance to stand for the user. FreeTable marks the database closed because, as
 * RefusedWhileSheetShown checks, the other commands refuse while it is open. Splitting and filling
 * the title editor still work while it is open. Row numbers come from nextRowNumber, one past the
 * largest leading number in column 0.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Workspace.h"
#include "common/QStringPrinting.h"
#include "workbench/ColumnArithmetic.h"
#include "workbench/TableCommands.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

// A free table: titles in row 0, numbers in column 0, texts "r,c" elsewhere.
void fillTable(GridModel &grid, int rows, int columns)
{
    // Cell (0,0) is left empty, so the first title row starts with a blank.
    grid.resetGrid();
    grid.setRowCount(rows);
    grid.setColumnCount(columns);
    for (int c = 1; c < columns; ++c)
        grid.setCell(0, c, QStringLiteral("列%1").arg(c));
    for (int r = 1; r < rows; ++r) {
        grid.setCell(r, 0, QString::number(r));
        for (int c = 1; c < columns; ++c)
            grid.setCell(r, c, QStringLiteral("%1,%2").arg(r).arg(c));
    }
}

// Joins each row with '|', so one comparison covers the whole grid.
QStringList texts(const GridModel &grid)
{
    QStringList all;
    for (int r = 0; r < grid.rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < grid.columnCount(); ++c)
            row << grid.getCell(r, c);
        all << row.join(u'|');
    }
    return all;
}

struct FreeTable : Workspace
{
    FreeTable()
    {
        state.dbClosed = true;
        fillTable(grid, 4, 4);
    }
};

// A std::function over AppContext holds plain commands and the lambda that picks an operation
// alike.
struct Refused
{
    const char *name;
    std::function<void(AppContext &)> command;
    const char16_t *message;
};

class RefusedWhileSheetShown : public testing::TestWithParam<Refused>
{
};

TEST_P(RefusedWhileSheetShown, SaysSoAndLeavesTheGridAlone)
{
    // dbClosed is not set here. An input and a Yes answer are queued, so any command that got past
    // the check would have what it asks for; the single warning and the unchanged grid prove it
    // stopped first.
    Workspace ws;
    fillTable(ws.grid, 4, 4);
    ws.grid.setFocus(2, 2);
    ws.grid.setSelection(CellRange{1, 1, 3, 3});
    ws.prompter.inputs.push_back(QStringLiteral("新列"));
    ws.prompter.answers.push_back(true);
    const QStringList before = texts(ws.grid);

    GetParam().command(ws.ctx);

    ASSERT_EQ(ws.prompter.messages.size(), 1u);
    EXPECT_EQ(ws.prompter.messages[0].text, QString::fromUtf16(GetParam().message));
    EXPECT_EQ(ws.prompter.messages[0].icon, MessageIcon::Warning);
    EXPECT_EQ(texts(ws.grid), before);
    EXPECT_TRUE(ws.grid.merges().empty());
}

// Structural commands and column arithmetic give different refusals, as the last case shows.
constexpr char16_t structural[] = u"数据库打开状态不能进行此操作！请先关闭数据库。";
constexpr char16_t arithmetic[] = u"数据库打开状态不能进行表格编辑操作。";

INSTANTIATE_TEST_SUITE_P(TableCommands, RefusedWhileSheetShown,
                         testing::Values(Refused{"addColumn", workbench::addColumn, structural},
                                         Refused{"appendColumn", workbench::appendColumn, structural},
                                         Refused{"addRow", workbench::addRow, structural},
                                         Refused{"insertRow", workbench::insertRow, structural},
                                         Refused{"deleteRow", workbench::deleteRow, structural},
                                         Refused{"deleteColumn", workbench::deleteColumn, structural},
                                         Refused{"clearTable", workbench::clearTable, structural},
                                         Refused{"mergeCells", workbench::mergeCells, structural},
                                         Refused{"computeColumns",
                                                 [](AppContext &ctx) {
                                                     workbench::computeColumns(ctx, workbench::ColumnOp::Add);
                                                 },
                                                 arithmetic}),
                         [](const testing::TestParamInfo<Refused> &info) { return std::string(info.param.name); });

// Splitting needs only the focus cell inside the merge. The title editor gets one row holding row
// 0's titles and the source's column widths, such as 120 for column 2.
TEST(TableCommands, SplitAndTitleEditorWorkWhileSheetShown)
{
    Workspace ws;
    fillTable(ws.grid, 4, 4);
    ws.grid.mergeCells(CellRange{1, 1, 2, 2});
    ws.grid.setFocus(2, 2);
    workbench::splitCell(ws.ctx);
    EXPECT_TRUE(ws.grid.merges().empty());

    ws.grid.setColumnWidth(2, 120);
    GridModel editor;
    editor.setHeaderRowCount(0);
    editor.setHeaderColumnCount(0);
    workbench::fillHeaderEditor(ws.grid, editor);
    EXPECT_EQ(editor.rowCount(), 1);
    ASSERT_EQ(editor.columnCount(), 4);
    EXPECT_EQ(editor.columnWidth(2), 120);
    EXPECT_EQ(editor.getCell(0, 3), QStringLiteral("列3"));
    EXPECT_TRUE(ws.prompter.messages.empty());
}

TEST(TableCommands, SplitWithoutFocusDoesNothing)
{
    FreeTable t;
    t.grid.mergeCells(CellRange{1, 1, 2, 2});
    workbench::splitCell(t.ctx);
    // Without a focus cell the merge stays and no message is shown.
    EXPECT_EQ(t.grid.merges().size(), 1u);
    EXPECT_TRUE(t.prompter.messages.empty());
}

struct Numbering
{
    const char *name;
    QStringList column0; // rows 1..
    qint64 next;
};

class RowNumbering : public testing::TestWithParam<Numbering>
{
};

TEST_P(RowNumbering, IsOnePastTheLargestLeadingNumber)
{
    GridModel grid;
    grid.setRowCount(int(GetParam().column0.size()) + 1);
    for (int r = 0; r < GetParam().column0.size(); ++r)
        grid.setCell(r + 1, 0, GetParam().column0[r]);
    EXPECT_EQ(workbench::nextRowNumber(grid), GetParam().next);
}

// Worked values: 1, 2, 7 gives 8. "abc" counts as 0 and "2x" as 2, so the next is 3. "１２" counts
// as 12, giving 13. Empty and -5 give 1, as do no rows. A number too large for qint64 gives its
// maximum, not one past it.
INSTANTIATE_TEST_SUITE_P(
    TableCommands, RowNumbering,
    testing::Values(Numbering{"gap", {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("7")}, 8},
                    Numbering{"letters", {QStringLiteral("abc"), QStringLiteral("2x")}, 3},
                    Numbering{"fullWidth", {QStringLiteral("１２"), QStringLiteral("3")}, 13},
                    Numbering{"emptyOrNegative", {QString(), QStringLiteral("-5")}, 1}, Numbering{"noRows", {}, 1},
                    Numbering{"largest", {QStringLiteral("99999999999999999999")}, 9223372036854775807}),
    [](const testing::TestParamInfo<Numbering> &info) { return std::string(info.param.name); });

// insertRow without focus appends row 4 numbered 4. addRow appends numbered 5 despite the focus.
// insertRow with focus on row 2 then puts number 6 at row 2 and pushes "2,1" down to row 3.
TEST(TableCommands, RowsAppendOrInsertAtTheFocusWithTheNextNumber)
{
    FreeTable t;
    workbench::insertRow(t.ctx); // no focus: appends like addRow
    EXPECT_EQ(t.grid.rowCount(), 5);
    EXPECT_EQ(t.grid.getCell(4, 0), QStringLiteral("4"));

    t.grid.setFocus(2, 1);
    workbench::addRow(t.ctx); // appends even with a focus cell
    EXPECT_EQ(t.grid.getCell(5, 0), QStringLiteral("5"));
    workbench::insertRow(t.ctx);
    EXPECT_EQ(t.grid.rowCount(), 7);
    EXPECT_EQ(t.grid.getCell(2, 0), QStringLiteral("6"));
    EXPECT_EQ(t.grid.getCell(3, 1), QStringLiteral("2,1"));
}

TEST(TableCommands, ColumnsPairOppositeToRows)
{
    FreeTable t;
    // Inputs are used in order: 甲 is appended at column 4, and 乙 is inserted at the focus column
    // 2, moving "1,2" to column 3. The empty string still adds column 6 and 丙 lands at column 7.
    // The queue is then empty, so the last two calls get no title and add nothing.
    t.prompter.inputs = {QStringLiteral("甲"), QStringLiteral("乙"), QString(), QStringLiteral("丙")};

    workbench::addColumn(t.ctx); // no focus: appends
    EXPECT_EQ(t.grid.getCell(0, 4), QStringLiteral("甲"));

    t.grid.setFocus(1, 2);
    workbench::addColumn(t.ctx); // before the focus column
    EXPECT_EQ(t.grid.getCell(0, 2), QStringLiteral("乙"));
    EXPECT_EQ(t.grid.getCell(1, 3), QStringLiteral("1,2"));

    workbench::appendColumn(t.ctx); // an empty title is a title
    EXPECT_EQ(t.grid.columnCount(), 7);
    EXPECT_EQ(t.grid.getCell(0, 6), QString());

    workbench::appendColumn(t.ctx); // appends even with a focus cell
    EXPECT_EQ(t.grid.getCell(0, 7), QStringLiteral("丙"));
    EXPECT_EQ(t.prompter.texts().first(), QStringLiteral("输入列标题："));

    workbench::addColumn(t.ctx); // cancelled
    workbench::appendColumn(t.ctx);
    EXPECT_EQ(t.grid.columnCount(), 8);
}

TEST(TableCommands, DeletingNeedsAFocusCellAndKeepsTheLastRowAndColumn)
{
    FreeTable t;
    // Both deletions are refused without focus. With focus at (2,2), row 2 and column 2 go, so
    // "3,3" moves to (2,2). Further deletions stop at a single row and column.
    workbench::deleteRow(t.ctx);
    workbench::deleteColumn(t.ctx);
    EXPECT_EQ(t.prompter.texts(),
              (QStringList{QStringLiteral("请选择要删除的行"), QStringLiteral("请选择要删除的列")}));
    EXPECT_EQ(t.prompter.messages[0].icon, MessageIcon::None);
    EXPECT_EQ(t.grid.rowCount(), 4);

    t.grid.setFocus(2, 2);
    workbench::deleteRow(t.ctx);
    workbench::deleteColumn(t.ctx);
    EXPECT_EQ(t.grid.rowCount(), 3);
    EXPECT_EQ(t.grid.columnCount(), 3);
    EXPECT_EQ(t.grid.getCell(2, 2), QStringLiteral("3,3"));

    for (int i = 0; i < 5; ++i) {
        workbench::deleteRow(t.ctx);
        workbench::deleteColumn(t.ctx);
    }
    EXPECT_EQ(t.grid.rowCount(), 1);
    EXPECT_EQ(t.grid.columnCount(), 1);
}

TEST(TableCommands, ClearingAsksAndKeepsTitlesNumbersFormatsAndMerges)
{
    FreeTable t;
    t.grid.mergeCells(CellRange{1, 1, 1, 2});
    t.grid.setBackColour(CellRange{2, 2, 2, 2}, 0x00FF00);
    const QStringList before = texts(t.grid);

    // No answer is queued, so the question counts as No and nothing changes. Yes then empties
    // every cell except row 0 and column 0, keeping the merge and colours. With only the title row
    // left, the titles still stay.
    workbench::clearTable(t.ctx); // answered No
    EXPECT_EQ(texts(t.grid), before);
    ASSERT_EQ(t.prompter.messages.size(), 1u);
    EXPECT_EQ(t.prompter.messages[0].text, QStringLiteral("确定清空表格数据吗？"));
    EXPECT_EQ(t.prompter.messages[0].icon, MessageIcon::Question);
    EXPECT_EQ(t.prompter.messages[0].title, QStringLiteral("询问："));

    t.prompter.answers.push_back(true);
    workbench::clearTable(t.ctx);
    EXPECT_EQ(texts(t.grid), (QStringList{QStringLiteral("|列1|列2|列3"), QStringLiteral("1|||"),
                                          QStringLiteral("2|||"), QStringLiteral("3|||")}));
    EXPECT_EQ(t.grid.merges().size(), 1u);
    EXPECT_EQ(t.grid.backColour(2, 2), 0x00FF00);

    GridModel &grid = t.grid;
    grid.setRowCount(1);
    t.prompter.answers.push_back(true);
    workbench::clearTable(t.ctx);
    EXPECT_EQ(grid.getCell(0, 1), QStringLiteral("列1"));
}

TEST(TableCommands, MergingNeedsTwoCells)
{
    FreeTable t;
    // An empty selection and a single selected cell both warn. A two-cell vertical selection
    // becomes a merge of exactly that range.
    workbench::mergeCells(t.ctx); // nothing selected
    t.grid.selectCell(1, 1);
    workbench::mergeCells(t.ctx);
    EXPECT_TRUE(t.grid.merges().empty());
    EXPECT_EQ(t.prompter.texts(), QStringList(2, QStringLiteral("最少选择两个单元格才能进行合并")));
    EXPECT_EQ(t.prompter.messages[1].icon, MessageIcon::Warning);

    t.grid.setSelection(CellRange{1, 1, 2, 1});
    workbench::mergeCells(t.ctx);
    ASSERT_EQ(t.grid.merges().size(), 1u);
    EXPECT_EQ(t.grid.merges()[0], (CellRange{1, 1, 2, 1}));
}

} // namespace
