#include <tuple>

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "Workspace.h"
#include "common/Clock.h"
#include "common/QStringPrinting.h"
#include "db/RecordQuery.h"
#include "records/Query.h"
#include "records/QueryWindow.h"
#include "recordview/RecordGrid.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

const QString sheetName = QStringLiteral("一月");

class QueryTest : public testing::Test
{
protected:
    QueryTest()
    {
        clock::setNow(QDateTime(QDate(2012, 11, 20), QTime(9, 0)));
        EXPECT_TRUE(ws.makeDatabase(QStringLiteral("a.mdb"), sheetName, QString(),
                                    {{QStringLiteral("张三"), 2011, 11, 3, 8},
                                     {QStringLiteral("李四"), 2012, 9, 1, 8},
                                     {QStringLiteral("张三"), 2012, 11, 9, 8},
                                     {QStringLiteral("O'Brien"), 2012, 11, 9, 8}}));
        EXPECT_TRUE(ws.db.openDatabase(ws.path(QStringLiteral("a.mdb")), QString()));
        ws.state.sheetName = sheetName;
    }
    ~QueryTest() override { clock::setNow(QDateTime()); }

    // The shown records as "name date".
    QStringList shown() const
    {
        QStringList rows;
        for (int row = 1; row < ws.grid.rowCount() && !ws.grid.getCell(row, 0).isEmpty(); ++row)
            rows << ws.grid.getCell(row, 1) + u' ' + ws.grid.getCell(row, 2);
        return rows;
    }

    Workspace ws;
};

TEST(QueryCondition, HasAPartForEachTextThatIsNotEmpty)
{
    RecordCondition nameAndYear;
    nameAndYear.name = QStringLiteral("张三");
    nameAndYear.year = QStringLiteral("2012");
    EXPECT_EQ(records::recordCondition(QStringLiteral("张三"), QStringLiteral("2012"), QString(), QString()),
              nameAndYear);

    // Texts stay as they stand: blanks are no empty text.
    RecordCondition blankNameAndDay;
    blankNameAndDay.name = QStringLiteral(" ");
    blankNameAndDay.day = QStringLiteral("09");
    EXPECT_EQ(records::recordCondition(QStringLiteral(" "), QString(), QString(), QStringLiteral("09")),
              blankNameAndDay);

    EXPECT_EQ(records::recordCondition({}, {}, {}, {}), RecordCondition{});
}

TEST_F(QueryTest, ShowsTheMatchingRecordsAndBecomesTheRefreshQuery)
{
    struct Case
    {
        QString name, year, month, day;
        QStringList shown;
    };
    const QString zhang2011 = QStringLiteral("张三 2011年11月3日");
    const QString li = QStringLiteral("李四 2012年9月1日");
    const QString zhang2012 = QStringLiteral("张三 2012年11月9日");
    const QString obrien = QStringLiteral("O'Brien 2012年11月9日");
    const Case cases[] = {
        {{}, QStringLiteral("2012"), QStringLiteral("11"), {}, {zhang2012, obrien}},
        {{}, {}, {}, {}, {zhang2011, li, zhang2012, obrien}},
        {{}, {}, QStringLiteral("11"), {}, {zhang2011, zhang2012, obrien}},
        {QStringLiteral("张三"), QStringLiteral("2012"), {}, {}, {zhang2012}},
        {QStringLiteral("O'Brien"), {}, {}, {}, {obrien}},
        {{}, QStringLiteral("2012"), QStringLiteral("09"), QStringLiteral("1"), {li}},
        {QStringLiteral("王五"), {}, {}, {}, {}},
        {QStringLiteral("张三 "), {}, {}, {}, {}},
    };
    for (const Case &c : cases) {
        const RecordCondition condition = records::recordCondition(c.name, c.year, c.month, c.day);
        records::queryRecords(ws.ctx, condition);
        EXPECT_EQ(shown(), c.shown);
        EXPECT_EQ(ws.state.lastQuery, (RecordQuery{sheetName, condition}));
    }
}

TEST_F(QueryTest, FailingQueryShowsNoRecordsAndRefreshesChangeNothingAfterwards)
{
    for (const QString &month : {QStringLiteral("abc"), QStringLiteral("11.5")}) {
        records::queryRecords(ws.ctx, records::recordCondition({}, {}, {}, {}));
        records::queryRecords(ws.ctx, records::recordCondition({}, {}, month, {}));
        EXPECT_TRUE(shown().isEmpty());
        EXPECT_EQ(ws.grid.getCell(0, 1), QStringLiteral("姓名"));
        ASSERT_TRUE(ws.state.lastQuery.has_value());
        EXPECT_EQ(ws.state.lastQuery->condition.month, month);

        ws.grid.setCell(1, 1, QStringLiteral("留下"));
        recordview::refreshRecords(ws.ctx);
        EXPECT_EQ(ws.grid.getCell(1, 1), QStringLiteral("留下"));
    }
}

// The grid stays the sheet's view after a failed query: the caption names the sheet, and edits
// still reach it once records are shown again.
TEST_F(QueryTest, FailingQueryKeepsTheSheetView)
{
    recordview::showSheetTitle(ws.ctx, false);
    for (const auto &[what, sheet, year] : {std::tuple{"year not a number", sheetName, QStringLiteral("abc")},
                                            std::tuple{"sheet gone", QStringLiteral("二月"), QStringLiteral("2012")}}) {
        SCOPED_TRACE(what);
        ws.state.sheetName = sheet;
        records::queryRecords(ws.ctx, records::recordCondition({}, year, {}, {}));
        EXPECT_TRUE(shown().isEmpty());
        EXPECT_FALSE(ws.state.dbClosed);
        EXPECT_EQ(ws.shell.caption(), recordview::captionFor(sheetName));
    }
    // A free table (the wage table) stays one when the query fails, too.
    ws.state.sheetName = sheetName;
    ws.state.dbClosed = true;
    records::queryRecords(ws.ctx, records::recordCondition({}, QStringLiteral("abc"), {}, {}));
    EXPECT_TRUE(ws.state.dbClosed);
    records::queryRecords(ws.ctx, records::recordCondition({}, QStringLiteral("2012"), {}, {}));
    EXPECT_FALSE(ws.state.dbClosed);
}

TEST(QueryPlacement, OverTheBottomEdgeOfTheMainWindowCentred)
{
    struct Case
    {
        QRect main;
        QSize query;
        QPoint at;
    };
    const Case cases[] = {
        {{50, 50, 605, 585}, {459, 64}, {50 + 73, 50 + 585 - 70}},
        {{0, 0, 554, 400}, {459, 64}, {47, 330}},
        // Narrower than the query window: the quotient is truncated toward zero (-59 / 2 = -29).
        {{10, 20, 400, 300}, {459, 64}, {10 - 29, 250}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(records::queryWindowPosition(c.main, c.query), c.at);
}

TEST_F(QueryTest, WindowOpensOnTheCurrentMonthAndQueriesWhatIsTyped)
{
    QWidget main;
    main.setGeometry(100, 100, 605, 585);
    QueryWindow w(ws.ctx, &main);
    w.placeOverParent();
    // The frame as it is before showing: the offscreen platform adds a frame afterwards.
    const QPoint placed(100 + (605 - w.frameGeometry().width()) / 2, 100 + 585 - 70);
    w.show();
    EXPECT_EQ(w.pos(), placed);

    const auto combo = [&w](const char16_t *name) { return w.findChild<QComboBox *>(QString::fromUtf16(name)); };
    EXPECT_EQ(combo(u"组合框_年")->currentText(), QStringLiteral("2012"));
    EXPECT_EQ(combo(u"组合框_月")->currentText(), QStringLiteral("11"));
    EXPECT_EQ(combo(u"组合框_日")->currentText(), QString());
    EXPECT_EQ(combo(u"姓名框")->currentText(), QString());
    EXPECT_EQ(combo(u"组合框_年")->itemText(1), QStringLiteral("2007"));
    EXPECT_EQ(combo(u"组合框_年")->itemText(combo(u"组合框_年")->count() - 1), QStringLiteral("2013"));

    auto *query = w.findChild<QPushButton *>(QStringLiteral("按钮1"));
    QTest::mouseClick(query, Qt::LeftButton);
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("张三 2012年11月9日"), QStringLiteral("O'Brien 2012年11月9日")}));

    QInputMethodEvent typed;
    typed.setCommitString(QStringLiteral("张三"));
    QCoreApplication::sendEvent(combo(u"姓名框")->lineEdit(), &typed);
    combo(u"组合框_年")->setCurrentIndex(0);
    QTest::mouseClick(query, Qt::LeftButton);
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("张三 2011年11月3日"), QStringLiteral("张三 2012年11月9日")}));
    RecordCondition expected;
    expected.name = QStringLiteral("张三");
    expected.month = QStringLiteral("11");
    EXPECT_EQ(ws.state.lastQuery, (RecordQuery{sheetName, expected}));
}

} // namespace
