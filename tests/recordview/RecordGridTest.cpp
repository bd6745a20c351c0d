#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QGuiApplication>

#include "TestSupport.h"
#include "Workspace.h"
#include "db/RecordQuery.h"
#include "grid/GridModel.h"
#include "recordview/RecordGrid.h"
#include "sheets/SheetCommands.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

TEST(RecordView, LayoutWithAndWithoutWagesFollowsTheWindowWidthRules)
{
    struct Case
    {
        int width;
        bool wages;
        int widthAfter;
        int columns;
    };
    const Case cases[] = {
        {605, true, 940, 15}, {900, true, 900, 15}, {940, false, 940, 9}, {820, false, 554, 9}, {821, false, 821, 9},
    };
    for (const Case &c : cases) {
        Workspace ws;
        ws.shell.setWindowWidth(c.width);
        recordview::setRecordColumns(ws.grid, ws.shell, c.wages);
        EXPECT_EQ(ws.shell.windowWidth(), c.widthAfter) << c.width << c.wages;
        EXPECT_EQ(ws.grid.columnCount(), c.columns);
        EXPECT_EQ(ws.grid.columnWidth(2), 90);
        EXPECT_EQ(ws.grid.getCell(0, 0), QStringLiteral("编号"));
        EXPECT_EQ(ws.grid.getCell(0, 8), QStringLiteral("请假天数"));
        if (c.wages) {
            EXPECT_EQ(ws.grid.columnWidth(9), 10);
            EXPECT_EQ(ws.grid.getCell(0, 9), QString());
            EXPECT_EQ(ws.grid.columnWidth(14), 80);
            EXPECT_EQ(ws.grid.getCell(0, 14), QStringLiteral("总工资(元)"));
        }
    }
}

TEST(RecordView, LoadShowsValuesInTheirFormatsAndLeavesLaterRowsEmpty)
{
    Workspace ws;
    ASSERT_TRUE(ws.makeDatabase(QStringLiteral("ygkqsj.mdb"), QStringLiteral("表"), QString()));
    ASSERT_TRUE(ws.db.openDatabase(ws.state.dbPath, QString()));
    ASSERT_TRUE(ws.db.execute(
        QStringLiteral("INSERT INTO \"表\" (姓名, 日期, 正班工时, 加班工时, 件数, 旷工天数, 迟到分钟, 请假天数) "
                       "VALUES ('甲', '2026年1月2日', 8, ?, NULL, 0.1, 0, 1.5)"),
        {1.0 / 3.0}));
    for (int row = 1; row <= 10; ++row)
        ws.grid.setCell(row, 1, QStringLiteral("old"));

    recordview::loadQuery(ws.ctx, RecordQuery{QStringLiteral("表"), {}});

    const QStringList expected{QStringLiteral("1"),
                               QStringLiteral("甲"),
                               QStringLiteral("2026年1月2日"),
                               QStringLiteral("8"),
                               QStringLiteral("0.3333333333333"),
                               QString(),
                               QStringLiteral("0.1"),
                               QStringLiteral("0"),
                               QStringLiteral("1.5")};
    for (int c = 0; c < 9; ++c)
        EXPECT_EQ(ws.grid.getCell(1, c), expected[c]) << c;
    EXPECT_EQ(ws.grid.getCell(2, 1), QString());
    EXPECT_EQ(ws.grid.rowCount(), 16);
    EXPECT_EQ(ws.db.openRecordsetCount(), 0);
}

TEST(RecordView, LoadGrowsTheGridAndRefreshKeepsItWhenTheQueryFails)
{
    Workspace ws;
    std::vector<Workspace::Record> many;
    for (int i = 0; i < 40; ++i)
        many.push_back({QStringLiteral("工%1").arg(i), 2026, 1, 1 + i % 28, 8});
    ASSERT_TRUE(ws.makeDatabase(QStringLiteral("ygkqsj.mdb"), QStringLiteral("表"), QString(), many));
    ASSERT_TRUE(sheets::openCurrent(ws.ctx, ws.state.dbPath, Secret(QString())));
    ws.state.lastQuery = RecordQuery{QStringLiteral("表"), {}};

    recordview::refreshRecords(ws.ctx);
    EXPECT_EQ(ws.shownNames().size(), 40);
    EXPECT_EQ(ws.grid.rowCount(), 41);

    ws.state.lastQuery = RecordQuery{QStringLiteral("无此表"), {}};
    recordview::refreshRecords(ws.ctx);
    EXPECT_EQ(ws.shownNames().size(), 40);

    // A failing query loaded directly shows the empty record view.
    recordview::loadQuery(ws.ctx, RecordQuery{QStringLiteral("无此表"), {}});
    EXPECT_TRUE(ws.shownNames().isEmpty());
    EXPECT_EQ(ws.grid.getCell(0, 1), QStringLiteral("姓名"));
}

} // namespace

// A book with a damaged page: the records before it are not shown as if they were all.
TEST(RecordView, ARecordReadThatFailsMidwayShowsNothingAndSaysSo)
{
    Workspace ws;
    ASSERT_TRUE(ws.makeDamagedDatabase(QStringLiteral("ygkqsj.mdb"), QStringLiteral("表"), QStringLiteral("pw")));
    ASSERT_TRUE(ws.db.openDatabase(ws.state.dbPath, QStringLiteral("pw")));
    ws.state.sheetName = QStringLiteral("表");

    EXPECT_FALSE(recordview::loadQuery(ws.ctx, RecordQuery{ws.state.sheetName, {}}));
    EXPECT_TRUE(ws.shownNames().isEmpty());
    EXPECT_EQ(ws.prompter.texts(), QStringList{QStringLiteral("读取考勤数据失败")});
}

// The widest date of the year shows whole on screen and in print, whatever the font, also when
// it first appears far below the first screen (a month of a larger workshop).
TEST(RecordView, ColumnsAreAtLeastAsWideAsTheirTitleAndTexts)
{
    Workspace ws;
    std::vector<Workspace::Record> records(200, {QStringLiteral("张三"), 2026, 1, 1, 8});
    records.push_back({QStringLiteral("欧阳明月欧阳明月"), 2026, 12, 28, 8});
    ASSERT_TRUE(ws.makeDatabase(QStringLiteral("ygkqsj.mdb"), QStringLiteral("表"), QString(), records));
    ASSERT_TRUE(ws.db.openDatabase(ws.state.dbPath, QString()));
    ASSERT_TRUE(recordview::loadQuery(ws.ctx, RecordQuery{QStringLiteral("表"), {}}));

    QFont font = QGuiApplication::font();
    font.setPixelSize(GridModel::defaultFontSize);
    const QFontMetrics metrics(font);
    for (int column = 0; column < ws.grid.columnCount(); ++column) {
        for (const int row : {0, 1, 201})
            EXPECT_GT(ws.grid.columnWidth(column), metrics.horizontalAdvance(ws.grid.getCell(row, column)))
                << ws.grid.getCell(row, column).toStdString();
    }
    EXPECT_GE(ws.grid.columnWidth(2), recordview::dateColumnWidth); // the designed widths are the least
}

// The whole sheet is read off the window's thread; stopping it leaves the grid as it was.
TEST(RecordView, AStoppedWholeSheetLeavesTheGridAsItWas)
{
    Workspace ws;
    std::vector<Workspace::Record> records(50, {QStringLiteral("张三"), 2026, 1, 1, 8});
    ASSERT_TRUE(ws.makeDatabase(QStringLiteral("ygkqsj.mdb"), QStringLiteral("表"), QStringLiteral("pw"), records));
    ASSERT_TRUE(sheets::openCurrent(ws.ctx, ws.state.dbPath, Secret(QStringLiteral("pw"))));
    ASSERT_TRUE(recordview::loadQuery(ws.ctx, RecordQuery{QStringLiteral("表"), {}}));
    ASSERT_EQ(ws.shownNames().size(), 50);
    ws.grid.setCell(1, 1, QStringLiteral("shown"));

    StoppedShell stopping;
    AppContext ctx{ws.state, ws.db, ws.grid, ws.prompter, ws.modals, stopping, ws.credentials};
    EXPECT_FALSE(recordview::loadQuery(ctx, RecordQuery{QStringLiteral("表"), {}}));
    RecordCondition year;
    year.year = QStringLiteral("2026");
    EXPECT_FALSE(recordview::loadQuery(ctx, RecordQuery{QStringLiteral("表"), year}));

    EXPECT_EQ(stopping.what, QStringLiteral("正在读取考勤记录…"));
    EXPECT_TRUE(stopping.cancellable);
    EXPECT_EQ(ws.grid.getCell(1, 1), QStringLiteral("shown"));
    EXPECT_EQ(ws.shownNames().size(), 50);
    EXPECT_TRUE(ws.prompter.texts().isEmpty());
}
