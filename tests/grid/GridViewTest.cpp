#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>

#include "grid/GridItemModel.h"
#include "grid/GridModel.h"
#include "grid/GridView.h"

using namespace quorvel;

namespace {

// A small sheet: titles in row 0, numbers in column 0.
class GridViewTest : public testing::Test
{
protected:
    void SetUp() override
    {
        grid.setColumnCount(4);
        grid.setRowCount(5);
        const QStringList titles{QStringLiteral("编号"), QStringLiteral("姓名"), QStringLiteral("日期"),
                                 QStringLiteral("工时")};
        for (int c = 0; c < titles.size(); ++c)
            grid.setCell(0, c, titles[c]);
        for (int r = 1; r < grid.rowCount(); ++r) {
            grid.setCell(r, 0, QString::number(r));
            for (int c = 1; c < grid.columnCount(); ++c)
                grid.setCell(r, c, QStringLiteral("%1/%2").arg(r).arg(c));
        }
        view.resize(400, 300);
        view.show();
    }

    GridModel grid;
    GridView view{grid};
};

} // namespace

TEST_F(GridViewTest, HeaderBandsShowRowZeroAndColumnZero)
{
    const QAbstractItemModel *model = view.model();
    EXPECT_EQ(model->rowCount(), 4);
    EXPECT_EQ(model->columnCount(), 3);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("姓名"));
    EXPECT_EQ(model->headerData(2, Qt::Vertical).toString(), QStringLiteral("3"));
    EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("1/1"));
    EXPECT_FALSE(view.horizontalHeader()->isHidden());
    EXPECT_FALSE(view.verticalHeader()->isHidden());

    grid.setHeaderRowCount(0);
    EXPECT_TRUE(view.horizontalHeader()->isHidden());
    EXPECT_EQ(model->rowCount(), 5);
    EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("姓名"));

    grid.setCell(0, 2, QStringLiteral("新标题"));
    EXPECT_EQ(model->index(0, 1).data().toString(), QStringLiteral("新标题"));
}

TEST_F(GridViewTest, SizesFollowTheModelAndUserResizingIsWrittenBack)
{
    grid.setColumnWidth(2, 140);
    grid.setRowHeight(30);
    EXPECT_EQ(view.columnWidth(1), 140);
    EXPECT_EQ(view.rowHeight(3), 30);
    EXPECT_EQ(view.verticalHeader()->width(), grid.columnWidth(0));

    view.horizontalHeader()->resizeSection(0, 95);
    EXPECT_EQ(grid.columnWidth(1), 95);
}

TEST_F(GridViewTest, MergesBecomeSpansAsFarAsTheHeaderBandAllows)
{
    grid.mergeCells({1, 1, 2, 2});
    EXPECT_EQ(view.rowSpan(0, 0), 2);
    EXPECT_EQ(view.columnSpan(0, 0), 2);

    grid.mergeCells({0, 3, 3, 3}); // reaches into the header row
    EXPECT_EQ(view.rowSpan(0, 2), 3);
    EXPECT_EQ(view.columnSpan(0, 2), 1);

    grid.splitCell(2, 2);
    EXPECT_EQ(view.rowSpan(0, 0), 1);
    EXPECT_EQ(view.columnSpan(0, 0), 1);
}

TEST_F(GridViewTest, EditingRaisesStartWithTheOldTextAndFinishWithTheNew)
{
    QStringList events;
    QObject::connect(&grid, &GridModel::editStarted, [&] {
        events << QStringLiteral("started %1,%2 %3")
                      .arg(grid.focusRow())
                      .arg(grid.focusColumn())
                      .arg(grid.getCell(grid.focusRow(), grid.focusColumn()));
    });
    QObject::connect(&grid, &GridModel::editFinished,
                     [&] { events << QStringLiteral("finished %1").arg(grid.getCell(2, 3)); });

    const QModelIndex cell = view.model()->index(1, 2);
    view.setCurrentIndex(cell);
    view.edit(cell);
    auto *editor = qobject_cast<QLineEdit *>(view.indexWidget(cell));
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("8.5"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the editor commits and closes through a queued call

    EXPECT_EQ(events, (QStringList{QStringLiteral("started 2,3 2/3"), QStringLiteral("finished 8.5")}));
    EXPECT_EQ(grid.getCell(2, 3), QStringLiteral("8.5"));
}

TEST_F(GridViewTest, FocusAndSelectionStayInStep)
{
    const QAbstractItemModel *model = view.model();
    view.setCurrentIndex(model->index(2, 1));
    EXPECT_EQ(grid.focusRow(), 3);
    EXPECT_EQ(grid.focusColumn(), 2);
    EXPECT_EQ(grid.selection(), (CellRange{3, 2, 3, 2}));

    view.selectionModel()->select(QItemSelection(model->index(0, 0), model->index(1, 2)),
                                  QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(grid.selection(), (CellRange{1, 1, 2, 3}));

    grid.setFocus(4, 1);
    EXPECT_EQ(view.currentIndex(), model->index(3, 0));
    grid.selectCell(1, 3);
    EXPECT_EQ(view.selectionModel()->selectedIndexes(), QModelIndexList{model->index(0, 2)});
    EXPECT_EQ(view.currentIndex(), model->index(3, 0));

    grid.deleteRow(4); // the focus was on the last row
    EXPECT_EQ(grid.focusRow(), 3);
    EXPECT_EQ(view.currentIndex(), model->index(2, 0));
}

TEST_F(GridViewTest, LeftButtonReleaseIsRaisedAsAClick)
{
    std::vector<std::pair<int, int>> clicks;
    QObject::connect(&grid, &GridModel::clicked, [&](int x, int y) { clicks.emplace_back(x, y); });
    const QPoint inViewport = view.visualRect(view.model()->index(1, 1)).center();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, inViewport);
    QTest::mouseClick(view.viewport(), Qt::RightButton, {}, inViewport);

    const QPoint inView = view.viewport()->mapTo(&view, inViewport);
    EXPECT_EQ(clicks, (std::vector<std::pair<int, int>>{{inView.x(), inView.y()}}));
    EXPECT_EQ(grid.focusRow(), 2);
    EXPECT_EQ(grid.focusColumn(), 2);
}

namespace {

// A month sheet's names stay in view while its days scroll sideways: the frozen column lies over
// the left edge of the cells and shows the name of the row beside the scrolled days; a frozen
// name is edited where it lies.
TEST_F(GridViewTest, FrozenColumnsStayInViewWhileTheOthersScroll)
{
    grid.setColumnCount(40);
    for (int c = 4; c < 40; ++c) {
        grid.setCell(0, c, QString::number(c));
        for (int r = 1; r < grid.rowCount(); ++r)
            grid.setCell(r, c, QStringLiteral("%1/%2").arg(r).arg(c));
    }
    QTableView *frozen = view.frozenView();
    ASSERT_NE(frozen, nullptr);
    EXPECT_FALSE(frozen->isVisible());

    grid.setFrozenColumnCount(1);
    QCoreApplication::processEvents();
    ASSERT_TRUE(frozen->isVisible());
    EXPECT_EQ(frozen->width(), grid.columnWidth(1));
    EXPECT_EQ(frozen->geometry().left(), view.viewport()->geometry().left());

    // Far to the right: the name column of the cells has scrolled away, the frozen one has not.
    view.scrollTo(view.itemModel().indexOf(3, 39));
    QCoreApplication::processEvents();
    EXPECT_LT(view.visualRect(view.itemModel().indexOf(3, 1)).right(), 0);
    const QPoint nameAt = frozen->visualRect(view.itemModel().indexOf(3, 1)).center();
    EXPECT_TRUE(frozen->viewport()->rect().contains(nameAt));
    EXPECT_EQ(frozen->indexAt(nameAt).data().toString(), QStringLiteral("3/1"));
    EXPECT_EQ(frozen->horizontalHeader()->isVisible(), true);

    // Moving back left, a day is never left under the frozen column.
    view.scrollTo(view.itemModel().indexOf(3, 2));
    QCoreApplication::processEvents();
    EXPECT_GE(view.visualRect(view.itemModel().indexOf(3, 2)).left(), frozen->width());

    // Editing a name: the cells scroll back and the editor is not covered.
    view.scrollTo(view.itemModel().indexOf(3, 39));
    const QModelIndex name = view.itemModel().indexOf(2, 1);
    view.setCurrentIndex(name);
    view.edit(name);
    EXPECT_FALSE(frozen->isVisible());
    EXPECT_GE(view.visualRect(name).left(), 0);
    auto *editor = qobject_cast<QLineEdit *>(view.indexWidget(name));
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("王五"));
    view.commitOpenEdit();
    EXPECT_EQ(grid.getCell(2, 1), QStringLiteral("王五"));
    EXPECT_TRUE(frozen->isVisible());

    // A legend merged across the last row from the frozen column on is not covered by it: the
    // frozen view leaves that row out and the legend shows whole from the cells beneath.
    view.scrollTo(view.itemModel().indexOf(1, 2));
    const int last = grid.rowCount() - 1;
    grid.mergeCells(CellRange{last, 1, last, 39});
    QCoreApplication::processEvents();
    const auto inFrozen = [&](int row) {
        const QPoint at = view.viewport()->mapTo(&view, view.visualRect(view.itemModel().indexOf(row, 1)).center());
        return frozen->mask().isEmpty() || frozen->mask().contains(frozen->mapFrom(&view, at));
    };
    EXPECT_TRUE(inFrozen(1));
    EXPECT_FALSE(inFrozen(last));

    // A new table has none.
    grid.resetGrid();
    QCoreApplication::processEvents();
    EXPECT_FALSE(frozen->isVisible());
}

} // namespace
