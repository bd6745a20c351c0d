#include <functional>

#include <gtest/gtest.h>

#include "Workspace.h"
#include "common/QStringPrinting.h"
#include "db/RecordQuery.h"
#include "records/GridEdit.h"
#include "records/Query.h"
#include "recordview/RecordGrid.h"
#include "wages/WageComputation.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

const QString sheetName = QStringLiteral("一月");

// Rows 1..3 show 张三, 李四, 王五 of the sheet, in that order; row 4 is empty.
void showSheet(Workspace &ws)
{
    ASSERT_TRUE(ws.showSheet(sheetName, {{QStringLiteral("张三"), 2012, 9, 5, 8},
                                         {QStringLiteral("李四"), 2012, 9, 5, 8},
                                         {QStringLiteral("王五"), 2012, 9, 6, 7.5}}));
}

// The user types text into a cell, as the grid's events report it.
void typeInto(Workspace &ws, int row, int column, const QString &text)
{
    ws.grid.setFocus(row, column);
    records::beginCellEdit(ws.ctx);
    ws.grid.setCell(row, column, text);
    records::finishCellEdit(ws.ctx);
}

// A column of a record as the grid would show it; "<none>" when there is no such record.
QString stored(Workspace &ws, int id, const QString &column)
{
    Database check;
    if (!check.openDatabase(ws.state.dbPath, QString()))
        return QStringLiteral("<no file>");
    Recordset *row = check.query(
        QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?").arg(quoteIdentifier(column), quoteIdentifier(sheetName)),
        {id});
    const QString text = row && !row->isEof() ? row->readText(1) : QStringLiteral("<none>");
    check.closeRecordset(row);
    return text;
}

TEST(GridEdit, EditsAreStoredOrUndoneSilently)
{
    struct Case
    {
        const char *what;
        int row;
        int column;
        QString typed;
        bool keeps; // the record takes it and the grid keeps it
        std::function<void(Workspace &)> before = {};
    };
    const QString name21 = QString(21, QChar(u'长'));
    const Case cases[] = {
        {"hours 8 to 8.5", 1, 3, QStringLiteral("8.5"), true},
        {"blanks around a number", 1, 3, QStringLiteral(" 9 "), true},
        {"name with an apostrophe", 2, 1, QStringLiteral("O'Brien"), true},
        {"name emptied", 2, 1, QString(), true},
        {"letters in a number column", 1, 5, QStringLiteral("abc"), false},
        {"full-width digit", 1, 3, QStringLiteral("８"), false},
        {"number too large", 1, 3, QStringLiteral("1e400"), false},
        {"two signs", 1, 3, QStringLiteral("--1"), false},
        {"number emptied", 1, 3, QString(), false},
        {"name of 21 characters", 2, 1, name21, false},
        {"column 0 (编号)", 1, 0, QStringLiteral("7"), false},
        {"row without a record", 4, 3, QStringLiteral("8"), false},
        {"no database connected", 1, 3, QStringLiteral("9"), false, [](Workspace &ws) { ws.db.closeDatabase(); }},
        {"record deleted behind the grid", 1, 3, QStringLiteral("9"), false,
         [](Workspace &ws) {
             EXPECT_TRUE(ws.db.execute(QStringLiteral("DELETE FROM %1 WHERE ID = 1").arg(quoteIdentifier(sheetName))));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Workspace ws;
        showSheet(ws);
        if (c.before)
            c.before(ws);
        const QString oldText = ws.grid.getCell(c.row, c.column);
        const QString column = ws.grid.getCell(0, c.column);
        const QString storedBefore = stored(ws, c.row, column);

        typeInto(ws, c.row, c.column, c.typed);

        EXPECT_EQ(ws.grid.getCell(c.row, c.column), c.keeps ? c.typed : oldText);
        if (c.keeps) {
            EXPECT_EQ(stored(ws, c.row, column),
                      c.column == 3 ? QString::number(c.typed.trimmed().toDouble()) : c.typed);
            EXPECT_EQ(stored(ws, c.row + 1, column), ws.grid.getCell(c.row + 1, c.column)); // the next record untouched
        } else if (c.row != 4 && c.column != 0 && column == QStringLiteral("正班工时")) {
            EXPECT_EQ(stored(ws, c.row, column), storedBefore);
        }
        EXPECT_TRUE(ws.prompter.messages.empty());
    }
}

// A record's day is its 年, 月 and 日: the text beside them must say the same day, in one form.
TEST(GridEdit, DateEditStoresTheProgramsFormWithItsNumbers)
{
    struct Case
    {
        QString typed;
        QString stored;           // 日期, as the grid shows it afterwards
        QString year, month, day; // the record had 2012, 9, 5
    };
    const Case cases[] = {
        {QStringLiteral("2013年1月15日"), QStringLiteral("2013年1月15日"), QStringLiteral("2013"), QStringLiteral("1"),
         QStringLiteral("15")},
        {QStringLiteral("2026年03月05日"), QStringLiteral("2026年3月5日"), QStringLiteral("2026"), QStringLiteral("3"),
         QStringLiteral("5")},
        {QStringLiteral("2026-12-24"), QStringLiteral("2026年12月24日"), QStringLiteral("2026"), QStringLiteral("12"),
         QStringLiteral("24")},
        {QStringLiteral("9月15日"), QStringLiteral("2012年9月15日"), QStringLiteral("2012"), QStringLiteral("9"),
         QStringLiteral("15")},
        {QStringLiteral("15号"), QStringLiteral("2012年9月15日"), QStringLiteral("2012"), QStringLiteral("9"),
         QStringLiteral("15")},
        {QStringLiteral("２０１３年10月2日"), QStringLiteral("2013年10月2日"), QStringLiteral("2013"),
         QStringLiteral("10"), QStringLiteral("2")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        Workspace ws;
        showSheet(ws);

        typeInto(ws, 1, records::dateGridColumn, c.typed);

        EXPECT_EQ(ws.grid.getCell(1, 2), c.stored);
        EXPECT_EQ(stored(ws, 1, QStringLiteral("日期")), c.stored);
        EXPECT_EQ(stored(ws, 1, QStringLiteral("年")), c.year);
        EXPECT_EQ(stored(ws, 1, QStringLiteral("月")), c.month);
        EXPECT_EQ(stored(ws, 1, QStringLiteral("日")), c.day);
        EXPECT_EQ(stored(ws, 2, QStringLiteral("日")), QStringLiteral("5"));
        EXPECT_TRUE(ws.prompter.messages.empty());
    }
}

// A text that is no date would leave the record counted on a day other than the one it shows.
TEST(GridEdit, TextsThatAreNoDateAreRefusedWithAWarningThatNamesThem)
{
    for (const QString &typed :
         {QStringLiteral("hello"), QString(), QStringLiteral("2013年13月40日"), QStringLiteral("2013年0月5日"),
          QStringLiteral("2013年2月29日"), QStringLiteral("2012年4月31日"), QStringLiteral("9月32日"),
          QStringLiteral("2012年9月0日"), QStringLiteral("2026-02-30"), QStringLiteral("99999999999年1日"),
          QStringLiteral("31日")}) { // the record's September has 30 days
        SCOPED_TRACE(typed.toStdString());
        Workspace ws;
        showSheet(ws);
        const QString oldText = ws.grid.getCell(1, records::dateGridColumn);

        typeInto(ws, 1, records::dateGridColumn, typed);

        EXPECT_EQ(ws.grid.getCell(1, records::dateGridColumn), oldText);
        EXPECT_EQ(stored(ws, 1, QStringLiteral("日期")), oldText);
        EXPECT_EQ(stored(ws, 1, QStringLiteral("日")), QStringLiteral("5"));
        EXPECT_EQ(ws.prompter.texts(),
                  QStringList{QStringLiteral("日期无效：") + typed +
                              QStringLiteral("\n日期可写作2026年3月5日、2026-3-5、3月5日或5日。")});
    }
}

// After "编辑表头" a title is only a label: the edit goes to the column it was made in.
TEST(GridEdit, ARenamedTitleDoesNotRedirectTheEdit)
{
    Workspace ws;
    showSheet(ws);
    ws.grid.setCell(0, 4, QStringLiteral("正班工时")); // 加班工时 renamed
    const QString regularBefore = stored(ws, 1, QStringLiteral("正班工时"));

    typeInto(ws, 1, 4, QStringLiteral("3"));

    EXPECT_EQ(ws.grid.getCell(1, 4), QStringLiteral("3"));
    EXPECT_EQ(stored(ws, 1, QStringLiteral("加班工时")), QStringLiteral("3"));
    EXPECT_EQ(stored(ws, 1, QStringLiteral("正班工时")), regularBefore);
}

// After 计算工资 the grid is a free table; once 查询 shows records again, edits are stored again.
TEST(GridEdit, RecordsShownAgainAfterTheWageTableTakeEditsAgain)
{
    Workspace ws;
    showSheet(ws);
    ASSERT_TRUE(wages::computeIntoGrid(ws.ctx, {}, QString::fromUtf16(wages::allEmployees), {}));
    ASSERT_TRUE(ws.state.dbClosed);

    records::queryRecords(ws.ctx, records::recordCondition(QStringLiteral("张三"), {}, {}, {}));
    typeInto(ws, 1, 3, QStringLiteral("6"));

    EXPECT_EQ(stored(ws, 1, QStringLiteral("正班工时")), QStringLiteral("6"));
    EXPECT_FALSE(ws.state.dbClosed);
}

TEST(GridEdit, FreeTableKeepsEditsInTheGridOnly)
{
    Workspace ws;
    showSheet(ws);
    ws.state.dbClosed = true;

    typeInto(ws, 1, 3, QStringLiteral("abc"));
    typeInto(ws, 1, 0, QStringLiteral("x"));

    EXPECT_EQ(ws.grid.getCell(1, 3), QStringLiteral("abc"));
    EXPECT_EQ(ws.grid.getCell(1, 0), QStringLiteral("x"));
    EXPECT_EQ(stored(ws, 1, QStringLiteral("正班工时")), QStringLiteral("8"));
}

TEST(GridEdit, HeaderEditorTitleReplacesTheColumnTitleAndEditsStillReachTheColumn)
{
    Workspace ws;
    showSheet(ws);
    GridModel header;
    header.setRowCount(1);
    header.setColumnCount(9);
    header.setCell(0, 3, QStringLiteral("正班"));
    header.setFocus(0, 3);

    records::copyHeaderTitle(header, ws.grid);
    typeInto(ws, 1, 3, QStringLiteral("9"));

    EXPECT_EQ(ws.grid.getCell(0, 3), QStringLiteral("正班"));
    EXPECT_EQ(ws.grid.getCell(1, 3), QStringLiteral("9"));
    EXPECT_EQ(stored(ws, 1, QStringLiteral("正班工时")), QStringLiteral("9"));
}

} // namespace
