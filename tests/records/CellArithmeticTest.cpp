#include <gtest/gtest.h>

#include "Workspace.h"
#include "common/QStringPrinting.h"
#include "db/RecordQuery.h"
#include "records/CellArithmetic.h"
#include "recordview/RecordGrid.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

const QString sheetName = QStringLiteral("一月");

// Rows 1..3 show three records with 正班工时 8, 8 and 7.5 and no 加班工时; row 4 is empty.
void showSheet(Workspace &ws)
{
    ASSERT_TRUE(ws.showSheet(sheetName, {{QStringLiteral("张三"), 2012, 9, 5, 8},
                                         {QStringLiteral("李四"), 2012, 9, 5, 8},
                                         {QStringLiteral("王五"), 2012, 9, 6, 7.5}}));
}

void select(Workspace &ws, int startRow, int startColumn, int endRow, int endColumn)
{
    ws.grid.setFocus(startRow, startColumn);
    ws.grid.setSelection(CellRange{startRow, startColumn, endRow, endColumn});
}

// Rows 1..rows of a column as stored, in record order.
QStringList storedColumn(Workspace &ws, const QString &column)
{
    QStringList texts;
    Recordset *rows = ws.db.query(
        QStringLiteral("SELECT %1 FROM %2 ORDER BY ID").arg(quoteIdentifier(column), quoteIdentifier(sheetName)));
    for (; rows && !rows->isEof(); rows->moveNext())
        texts << rows->readText(1);
    ws.db.closeRecordset(rows);
    return texts;
}

QStringList asked()
{
    return {QStringLiteral("输入要计算的值")};
}

QStringList gridColumn(Workspace &ws, int column, int rows = 3)
{
    QStringList texts;
    for (int row = 1; row <= rows; ++row)
        texts << ws.grid.getCell(row, column);
    return texts;
}

TEST(CellArithmetic, FreeTableChangesEverySelectedCell)
{
    struct Case
    {
        QString cell;
        records::CellOp op;
        std::optional<QString> typed;
        QString result;
    };
    using records::CellOp;
    const Case cases[] = {
        {QStringLiteral("8"), CellOp::Add, QStringLiteral("0.5"), QStringLiteral("8.5")},
        {QStringLiteral("abc"), CellOp::Add, QStringLiteral("2"), QStringLiteral("2")},
        {QStringLiteral("１０"), CellOp::Subtract, QStringLiteral("3"), QStringLiteral("7")},
        {QStringLiteral("10"), CellOp::Divide, QStringLiteral("3"), QStringLiteral("3.333333333333")},
        {QStringLiteral("7"), CellOp::Multiply, QStringLiteral(""), QStringLiteral("0")},
        {QStringLiteral("7"), CellOp::Multiply, QStringLiteral("2x"), QStringLiteral("14")},
        {QStringLiteral("1"), CellOp::Divide, QStringLiteral("0"), QStringLiteral("inf")},
        {QStringLiteral("0"), CellOp::Divide, QStringLiteral("0"), QStringLiteral("nan")},
        {QStringLiteral("7"), CellOp::Add, std::nullopt, QStringLiteral("7")}, // cancelled
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.cell + QLatin1Char(' ') + c.typed.value_or(QStringLiteral("<cancel>"))).toStdString());
        Workspace ws;
        ws.state.dbClosed = true;
        ws.grid.setCell(2, 0, c.cell); // column 0 too: a free table has no 编号
        ws.grid.setCell(2, 1, c.cell);
        select(ws, 2, 0, 2, 1);
        ws.prompter.inputs.push_back(c.typed);

        records::applyToCells(ws.ctx, c.op);

        EXPECT_EQ(ws.grid.getCell(2, 0), c.result);
        EXPECT_EQ(ws.grid.getCell(2, 1), c.result);
        EXPECT_EQ(ws.prompter.texts(), asked()); // no message after the input box
    }
}

TEST(CellArithmetic, SheetStoresNumberColumnsOfRecordsAndShowsWhatWasStored)
{
    Workspace ws;
    showSheet(ws);
    // 编号 to 加班工时 over the three records and the empty row below them.
    select(ws, 1, 0, 4, 4);
    ws.prompter.inputs.push_back(QStringLiteral("0.5"));

    records::applyToCells(ws.ctx, records::CellOp::Add);

    const QStringList regular{QStringLiteral("8.5"), QStringLiteral("8.5"), QStringLiteral("8")};
    EXPECT_EQ(gridColumn(ws, 3), regular);
    EXPECT_EQ(storedColumn(ws, QStringLiteral("正班工时")), regular);
    const QStringList overtime(3, QStringLiteral("0.5"));
    EXPECT_EQ(gridColumn(ws, 4), overtime);
    EXPECT_EQ(storedColumn(ws, QStringLiteral("加班工时")), overtime);
    EXPECT_EQ(gridColumn(ws, 1), (QStringList{QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五")}));
    EXPECT_EQ(gridColumn(ws, 0), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    EXPECT_EQ(ws.grid.getCell(4, 3), QString());
    EXPECT_EQ(ws.grid.getCell(4, 4), QString());
    EXPECT_EQ(ws.prompter.texts(), asked()); // no message after the input box
}

TEST(CellArithmetic, RefusedCellsStayWhileTheOthersAreStoredWhateverTheTitles)
{
    Workspace ws;
    showSheet(ws);
    ws.grid.setCell(0, 4, QStringLiteral("正班工时")); // a title is a label: column 4 stays 加班工时
    select(ws, 1, 3, 3, 4);
    ws.prompter.inputs.push_back(QStringLiteral("0"));

    records::applyToCells(ws.ctx, records::CellOp::Divide);

    // 8 / 0 is infinite and 0 / 0 not a number, which no number column takes.
    EXPECT_EQ(gridColumn(ws, 3), (QStringList{QStringLiteral("8"), QStringLiteral("8"), QStringLiteral("7.5")}));
    EXPECT_EQ(gridColumn(ws, 4), QStringList(3, QString()));
    EXPECT_EQ(storedColumn(ws, QStringLiteral("正班工时")),
              (QStringList{QStringLiteral("8"), QStringLiteral("8"), QStringLiteral("7.5")}));

    ws.prompter.inputs.push_back(QStringLiteral("2"));
    records::applyToCells(ws.ctx, records::CellOp::Multiply);

    EXPECT_EQ(gridColumn(ws, 3), (QStringList{QStringLiteral("16"), QStringLiteral("16"), QStringLiteral("15")}));
    EXPECT_EQ(storedColumn(ws, QStringLiteral("正班工时")), gridColumn(ws, 3));
    EXPECT_EQ(gridColumn(ws, 4), QStringList(3, QStringLiteral("0")));
    EXPECT_EQ(storedColumn(ws, QStringLiteral("加班工时")), gridColumn(ws, 4));
}

TEST(CellArithmetic, NoFocusCellIsToldAfterTheValueWasAsked)
{
    Workspace ws;
    showSheet(ws);
    ws.grid.setFocus(-1, -1);
    ws.prompter.inputs.push_back(QStringLiteral("1"));

    records::applyToCells(ws.ctx, records::CellOp::Add);

    EXPECT_EQ(ws.prompter.texts(), asked() << QStringLiteral("请选择要执行计算的单元格"));
    EXPECT_EQ(ws.prompter.messages.at(1).icon, MessageIcon::None);
    EXPECT_TRUE(ws.prompter.inputs.empty());
}

TEST(CellArithmetic, WithoutConnectionNothingChanges)
{
    Workspace ws;
    showSheet(ws);
    ws.db.closeDatabase();
    select(ws, 1, 3, 3, 3);
    ws.prompter.inputs.push_back(QStringLiteral("1"));

    records::applyToCells(ws.ctx, records::CellOp::Add);

    EXPECT_EQ(gridColumn(ws, 3), (QStringList{QStringLiteral("8"), QStringLiteral("8"), QStringLiteral("7.5")}));
    EXPECT_EQ(ws.prompter.texts(), asked() << QStringLiteral("计算结果未能保存到考勤数据库"));
}

} // namespace
