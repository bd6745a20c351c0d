#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "Workspace.h"
#include "common/Clock.h"
#include "common/QStringPrinting.h"
#include "db/RecordQuery.h"
#include "records/DateBoxesWidget.h"
#include "records/DeleteRecords.h"
#include "records/DeleteRecordsWindow.h"
#include "records/Query.h"
#include "recordview/RecordGrid.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

const QString sheetName = QStringLiteral("一月");

// The sheet shown in the grid with every record, in this order.
void showSheet(Workspace &ws)
{
    ASSERT_TRUE(ws.showSheet(sheetName, {{QStringLiteral("张三"), 2013, 5, 1, 8},
                                         {QStringLiteral("李四"), 2013, 5, 1, 8},
                                         {QStringLiteral("O'Brien"), 2013, 5, 2, 8},
                                         {QStringLiteral("张三"), 2012, 12, 31, 8}}));
}

// The names of the sheet's records, in record order, read from the file.
QStringList storedNames(Workspace &ws)
{
    Database check;
    QStringList names;
    if (!check.openDatabase(ws.state.dbPath, QString()))
        return {QStringLiteral("<no file>")};
    Recordset *rows = check.query(QStringLiteral("SELECT 姓名 FROM %1 ORDER BY ID").arg(quoteIdentifier(sheetName)));
    for (; rows && !rows->isEof(); rows->moveNext())
        names << rows->readText(1);
    check.closeRecordset(rows);
    return names;
}

const QStringList allNames{QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("O'Brien"),
                           QStringLiteral("张三")};

struct FixedToday
{
    FixedToday() { clock::setNow(QDateTime(QDate(2013, 5, 20), QTime(9, 0))); }
    ~FixedToday() { clock::setNow(QDateTime()); }
};

TEST(DeleteRecords, DeleteRemovesTheFocusRecordAndSelectsTheRowThatMovedUp)
{
    Workspace ws;
    showSheet(ws);
    ws.grid.setFocus(2, 3);

    records::deleteFocusRecord(ws.ctx);

    const QStringList left{QStringLiteral("张三"), QStringLiteral("O'Brien"), QStringLiteral("张三")};
    EXPECT_EQ(storedNames(ws), left);
    EXPECT_EQ(ws.shownNames(), left);
    EXPECT_EQ(ws.grid.selection(), (CellRange{2, 3, 2, 3}));
    EXPECT_EQ(ws.grid.getCell(2, 1), QStringLiteral("O'Brien"));
    EXPECT_TRUE(ws.prompter.messages.empty());
}

TEST(DeleteRecords, SeveralSelectedRecordsGoAfterOneQuestionWithTheirCount)
{
    for (const bool answer : {false, true}) {
        Workspace ws;
        showSheet(ws);
        ws.grid.setFocus(2, 1);
        ws.grid.setSelection({2, 1, 3, 3});
        ws.prompter.answers.push_back(answer);

        records::deleteFocusRecord(ws.ctx);

        EXPECT_EQ(ws.prompter.texts(), QStringList{QStringLiteral("确定删除2条记录吗？")});
        const QStringList left = answer ? QStringList{QStringLiteral("张三"), QStringLiteral("张三")} : allNames;
        EXPECT_EQ(storedNames(ws), left);
        EXPECT_EQ(ws.shownNames(), left);
    }
}

TEST(DeleteRecords, DeleteRefusalsChangeNothing)
{
    struct Case
    {
        const char *what;
        std::function<void(Workspace &)> arrange;
        QString message;
    };
    const Case cases[] = {
        {"free table", [](Workspace &ws) { ws.state.dbClosed = true; }, QStringLiteral("请先打开考勤表再执行此操作")},
        {"no focus cell", [](Workspace &ws) { ws.grid.setFocus(-1, -1); }, QStringLiteral("请选择要删除的记录")},
        {"row without a record", [](Workspace &ws) { ws.grid.setFocus(6, 1); }, QStringLiteral("删除失败")},
        {"no database connected", [](Workspace &ws) { ws.db.closeDatabase(); }, QStringLiteral("删除失败")},
        {"编号 that is no number", [](Workspace &ws) { ws.grid.setCell(1, 0, QStringLiteral("1 or 1=1")); },
         QStringLiteral("删除失败")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Workspace ws;
        showSheet(ws);
        ws.grid.setFocus(1, 1);
        c.arrange(ws);
        const int rows = ws.grid.rowCount();

        records::deleteFocusRecord(ws.ctx);

        EXPECT_EQ(ws.prompter.texts(), QStringList{c.message});
        EXPECT_EQ(ws.prompter.messages.at(0).icon, MessageIcon::Warning);
        EXPECT_EQ(storedNames(ws), allNames);
        EXPECT_EQ(ws.grid.rowCount(), rows);
    }
}

TEST(DeleteRecords, DeleteWindowConditionAsksWithTheCountFirst)
{
    struct Case
    {
        const char *what;
        QString name, year, month, day;
        bool answer;
        QStringList asked;
        QStringList left;
    };
    const QString ask2 = QStringLiteral("确定删除2条记录吗？");
    const Case cases[] = {
        {"this year",
         {},
         QStringLiteral("2013"),
         {},
         {},
         true,
         {QStringLiteral("确定删除3条记录吗？")},
         {QStringLiteral("张三")}},
        {"answered No", {}, QStringLiteral("2013"), {}, {}, false, {QStringLiteral("确定删除3条记录吗？")}, allNames},
        {"every box empty", {}, {}, {}, {}, true, {QStringLiteral("确定删除4条记录吗？")}, {}},
        {"a name in every year",
         QStringLiteral("张三"),
         {},
         {},
         {},
         true,
         {ask2},
         {QStringLiteral("李四"), QStringLiteral("O'Brien")}},
        {"name with an apostrophe",
         QStringLiteral("O'Brien"),
         QStringLiteral("2013"),
         QStringLiteral("05"),
         {},
         true,
         {QStringLiteral("确定删除1条记录吗？")},
         {QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("张三")}},
        {"one day",
         {},
         QStringLiteral("2013"),
         QStringLiteral("5"),
         QStringLiteral("1"),
         true,
         {ask2},
         {QStringLiteral("O'Brien"), QStringLiteral("张三")}},
        {"no match", QStringLiteral("赵六"), {}, {}, {}, true, {QStringLiteral("没有符合条件的记录")}, allNames},
        {"month 13", {}, {}, QStringLiteral("13"), {}, true, {QStringLiteral("没有符合条件的记录")}, allNames},
        {"year that is no number", {}, QStringLiteral("abc"), {}, {}, true, {QStringLiteral("删除失败")}, allNames},
        {"day with a point", {}, {}, {}, QStringLiteral("1.5"), true, {QStringLiteral("删除失败")}, allNames},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Workspace ws;
        showSheet(ws);
        ws.prompter.answers.push_back(c.answer);

        records::deleteMatchingRecords(ws.ctx, records::recordCondition(c.name, c.year, c.month, c.day));

        EXPECT_EQ(ws.prompter.texts(), c.asked);
        EXPECT_EQ(storedNames(ws), c.left);
        EXPECT_EQ(ws.shownNames(), c.left);
    }
}

TEST(DeleteRecords, DeleteWindowRefreshesWithTheLastQuery)
{
    Workspace ws;
    showSheet(ws);
    RecordCondition one;
    one.name = QStringLiteral("张三");
    ws.state.lastQuery = RecordQuery{sheetName, one};
    recordview::refreshRecords(ws.ctx);
    ws.prompter.answers.push_back(true);

    records::deleteMatchingRecords(ws.ctx, records::recordCondition({}, QStringLiteral("2012"), {}, {}));

    EXPECT_EQ(ws.shownNames(), QStringList{QStringLiteral("张三")});
    EXPECT_EQ(ws.grid.getCell(1, 2), QStringLiteral("2013年5月1日"));
    EXPECT_EQ(ws.state.lastQuery, (RecordQuery{sheetName, one}));
}

TEST(DeleteRecords, WithoutConnectionTheDeleteWindowFails)
{
    Workspace ws;
    showSheet(ws);
    ws.db.closeDatabase();

    records::deleteMatchingRecords(ws.ctx, records::recordCondition({}, {}, {}, {}));

    EXPECT_EQ(ws.prompter.texts(), QStringList{QStringLiteral("删除失败")});
    EXPECT_EQ(storedNames(ws), allNames);
}

TEST(DeleteRecords, ClearingAsksAndShowsTheEmptySheetWithoutChangingTheRefreshQuery)
{
    struct Case
    {
        const char *what;
        bool answer;
        bool connected;
        QStringList texts;
        QStringList left;
    };
    // The question names the sheet and how many records go.
    const QString question =
        QStringLiteral("确定清空考勤表吗？\n考勤表“%1”的 %2 条记录将全部删除。").arg(sheetName).arg(allNames.size());
    const QString uncounted = QStringLiteral("确定清空考勤表吗？\n考勤表“%1”").arg(sheetName);
    const Case cases[] = {
        {"answered Yes", true, true, {question}, {}},
        {"answered No", false, true, {question}, allNames},
        {"no database connected", true, false, {uncounted, QStringLiteral("清空清空考勤表失败")}, allNames},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Workspace ws;
        showSheet(ws);
        RecordCondition year;
        year.year = QStringLiteral("2013");
        ws.state.lastQuery = RecordQuery{sheetName, year};
        if (!c.connected)
            ws.db.closeDatabase();
        ws.prompter.answers.push_back(c.answer);

        records::clearSheet(ws.ctx);

        EXPECT_EQ(ws.prompter.texts(), c.texts);
        EXPECT_EQ(ws.prompter.messages.at(0).icon, MessageIcon::Warning);
        EXPECT_EQ(ws.prompter.messages.at(0).defaultAnswer, DefaultAnswer::No); // Enter alone keeps the sheet
        EXPECT_EQ(storedNames(ws), c.left);
        EXPECT_EQ(ws.shownNames(), c.left);
        EXPECT_EQ(ws.state.lastQuery, (RecordQuery{sheetName, year}));
    }
}

TEST(DeleteRecordsWindow, OpensWithThisYearAndDeletesWhatItsBoxesSay)
{
    FixedToday today;
    Workspace ws;
    showSheet(ws);
    DeleteRecordsWindow window(ws.ctx, nullptr);
    window.show();
    auto *name = window.findChild<QComboBox *>(QStringLiteral("姓名框"));
    auto *year = window.findChild<QComboBox *>(QStringLiteral("组合框_年"));
    auto *month = window.findChild<QComboBox *>(QStringLiteral("组合框_月"));
    auto *button = window.findChild<QPushButton *>(QStringLiteral("按钮1"));
    ASSERT_TRUE(name && year && month && button);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("删除指定记录"));
    EXPECT_EQ(name->currentText(), QString());
    EXPECT_EQ(year->currentText(), QStringLiteral("2013"));
    EXPECT_EQ(month->currentText(), QString());

    name->setFocus();
    QInputMethodEvent typing;
    typing.setCommitString(QStringLiteral("张三"));
    QCoreApplication::sendEvent(name->lineEdit(), &typing);
    ws.prompter.answers.push_back(true);
    QTest::mouseClick(button, Qt::LeftButton);

    EXPECT_EQ(ws.prompter.texts(), QStringList{QStringLiteral("确定删除1条记录吗？")});
    const QStringList left{QStringLiteral("李四"), QStringLiteral("O'Brien"), QStringLiteral("张三")};
    EXPECT_EQ(storedNames(ws), left);
    EXPECT_EQ(ws.shownNames(), left);
    EXPECT_EQ(name->currentText(), QStringLiteral("张三")); // the window keeps its texts
}

} // namespace
