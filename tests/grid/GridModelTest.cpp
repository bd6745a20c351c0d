/*
 * Tests GridModel through its public calls: cell texts, per-cell formats and their fallbacks, row
 * and column inserts and deletes with the shifts they cause in formats, merges and focus, bulk row
 * writes, selection, change signals and the footer tied to a table. The helpers build grids whose
 * cells hold "row,column", so after a shift a test can tell which original cell landed where. A
 * parameterised suite runs one range through formatting, clearing and merging to check that every
 * range operation clips or rejects a range the same way. QSignalSpy counts the grid's signals
 * where a test checks what a change announces.
 */
#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "grid/GridModel.h"

using namespace quorvel;

namespace {

// Gives the text that fill stores in each cell; cellName(2, 1) is "2,1", so a test can compare a
// shifted cell with the text it started with.
QString cellName(int row, int column)
{
    return QStringLiteral("%1,%2").arg(row).arg(column);
}

// A grid of the given size whose every cell holds "row,column".
void fill(GridModel &grid, int rows, int columns)
{
    // Both counts are set before any setCell, because setCell outside the grid is dropped and does
    // not grow it.
    grid.setColumnCount(columns);
    grid.setRowCount(rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            grid.setCell(r, c, cellName(r, c));
}

// Reads a row across the grid's current column count, so the list is as long as the grid is wide
// after any column insert or delete.
QStringList rowTexts(const GridModel &grid, int row)
{
    QStringList texts;
    for (int c = 0; c < grid.columnCount(); ++c)
        texts << grid.getCell(row, c);
    return texts;
}

// Collects only the positions that hold a format; the comparison with cellsOf expects them in
// row-then-column order, the order cellsOf lists them.
std::vector<std::pair<int, int>> formattedCells(const GridModel &grid)
{
    std::vector<std::pair<int, int>> cells;
    for (const auto &entry : grid.cellFormats())
        cells.push_back(entry.first);
    return cells;
}

// Lists every cell of a range row by row, e.g. {3, 2, 4, 3} gives (3,2), (3,3), (4,2), (4,3); an
// empty optional gives an empty list, meaning nothing is affected.
std::vector<std::pair<int, int>> cellsOf(std::optional<CellRange> range)
{
    std::vector<std::pair<int, int>> cells;
    if (range)
        for (int r = range->startRow; r <= range->endRow; ++r)
            for (int c = range->startColumn; c <= range->endColumn; ++c)
                cells.emplace_back(r, c);
    return cells;
}

// One range case: range is passed as it is, and affected is the clipped range expected to change,
// or nullopt when the whole range must be ignored.
struct RangeCase
{
    const char *name;
    CellRange range;
    std::optional<CellRange> affected;
};

// GoogleTest calls this to print a parameter in failure output, so a failing case shows its name
// instead of raw bytes.
void PrintTo(const RangeCase &c, std::ostream *os)
{
    *os << c.name;
}

class GridRangeTest : public testing::TestWithParam<RangeCase>
{
};

} // namespace

// Every range operation treats a range alike: bad corners are ignored, the rest is clipped.
TEST_P(GridRangeTest, FormatsAndClearsOnlyTheClippedRange)
{
    const RangeCase &c = GetParam();
    GridModel grid;
    // A 5 by 4 grid: rows 0 to 4 and columns 0 to 3 are the valid corners every case is clipped
    // against.
    fill(grid, 5, 4);

    // No cell has a format beforehand, so the formatted cells afterwards are exactly the cells the
    // range reached.
    grid.setBackColour(c.range, 0x0000FF);
    EXPECT_EQ(formattedCells(grid), cellsOf(c.affected));

    // fill gave every cell a non-empty text, so the empty cells afterwards are exactly the cleared
    // ones.
    grid.clearCells(c.range);
    std::vector<std::pair<int, int>> emptied;
    for (int r = 0; r < grid.rowCount(); ++r)
        for (int col = 0; col < grid.columnCount(); ++col)
            if (grid.getCell(r, col).isEmpty())
                emptied.emplace_back(r, col);
    EXPECT_EQ(emptied, cellsOf(c.affected));

    grid.mergeCells(c.range);
    // A range clipped to one cell makes no merge, as the singleCell case shows, so only a
    // multi-cell clipped range is expected in merges().
    const bool merges =
        c.affected && !(c.affected->startRow == c.affected->endRow && c.affected->startColumn == c.affected->endColumn);
    EXPECT_EQ(grid.merges(), merges ? std::vector<CellRange>{*c.affected} : std::vector<CellRange>{});
}

// pastTheEndIsClipped shows the clipping: {3, 2, 10, 10} on the 5 by 4 grid becomes {3, 2, 4, 3};
// reversed or negative corners are not swapped or clipped but make the whole call a no-op, and
// whollyBelow starts at row 7, past the last row 4.
INSTANTIATE_TEST_SUITE_P(Ranges, GridRangeTest,
                         testing::Values(RangeCase{"inside", {1, 1, 2, 2}, CellRange{1, 1, 2, 2}},
                                         RangeCase{"singleCell", {0, 0, 0, 0}, CellRange{0, 0, 0, 0}},
                                         RangeCase{"pastTheEndIsClipped", {3, 2, 10, 10}, CellRange{3, 2, 4, 3}},
                                         RangeCase{"negativeStart", {-1, 0, 2, 2}, std::nullopt},
                                         RangeCase{"negativeEnd", {0, 0, 2, -1}, std::nullopt},
                                         RangeCase{"reversedRows", {3, 0, 1, 1}, std::nullopt},
                                         RangeCase{"reversedColumns", {0, 3, 1, 1}, std::nullopt},
                                         RangeCase{"whollyBelow", {7, 0, 9, 1}, std::nullopt}),
                         [](const testing::TestParamInfo<RangeCase> &info) { return std::string(info.param.name); });

TEST(GridModelTest, CellsHoldAnyTextUnchanged)
{
    GridModel grid;
    grid.setColumnCount(5);
    grid.setRowCount(2);
    // A very long text, the empty text, non-Latin text, a NUL followed by a character outside the
    // Basic Multilingual Plane, and a text of 0x8000 characters; each must read back unchanged.
    const QStringList texts{QString(40000, QLatin1Char('x')), QString(), QStringLiteral("张三"),
                            QString(QChar(0)) + QString(QChar(0x8001)) + QStringLiteral("\U0001F600"),
                            QString(0x8000, QChar(0x7FFF))};
    for (int c = 0; c < texts.size(); ++c)
        grid.setCell(1, c, texts[c]);
    EXPECT_EQ(rowTexts(grid, 1), texts);

    // Replacing a long text with a short one must not disturb the other cells of the row.
    grid.setCell(1, 0, QStringLiteral("短"));
    EXPECT_EQ(grid.getCell(1, 0), QStringLiteral("短"));
    EXPECT_EQ(grid.getCell(1, 4), texts[4]);

    // Row 2 is one past the two rows and row -1 is before the first: both writes are dropped and
    // the grid does not grow.
    grid.setCell(2, 0, QStringLiteral("outside"));
    grid.setCell(-1, 0, QStringLiteral("outside"));
    EXPECT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(grid.getCell(2, 0), QString());
    // Column 5 is one past the five columns; a read outside the grid returns an empty text.
    EXPECT_EQ(grid.getCell(0, 5), QString());
}

TEST(GridModelTest, FormatsFallBackToTheGridDefaults)
{
    GridModel grid;
    fill(grid, 3, 3);
    grid.setGridTextColour(0x112233);
    grid.setGridBackColour(0x445566);
    grid.setHeaderBackColour(0x778899);

    // With no format set, a body cell reports the grid-wide defaults.
    EXPECT_EQ(grid.fontSize(1, 1), GridModel::defaultFontSize);
    EXPECT_EQ(grid.fontStyle(1, 1), 0);
    EXPECT_EQ(grid.textColour(1, 1), 0x112233);
    EXPECT_EQ(grid.backColour(1, 1), 0x445566);
    // Row 0 and column 0 are the default header bands, so their background falls back to the
    // header colour instead of the grid's.
    EXPECT_EQ(grid.backColour(0, 1), 0x778899);
    EXPECT_EQ(grid.backColour(1, 0), 0x778899);
    // Positions outside the 3 by 3 grid report -1 from every format getter rather than a default.
    for (const auto &[row, column] : {std::pair(3, 0), std::pair(0, 3), std::pair(-1, 0)}) {
        EXPECT_EQ(grid.fontSize(row, column), -1);
        EXPECT_EQ(grid.fontStyle(row, column), -1);
        EXPECT_EQ(grid.textColour(row, column), -1);
        EXPECT_EQ(grid.backColour(row, column), -1);
    }

    grid.setFontSize({1, 1, 1, 1}, 20);
    grid.setFontStyle({1, 1, 1, 1}, Bold | Underline);
    grid.setTextColour({1, 1, 1, 1}, 0xFF);
    grid.setBackColour({0, 1, 0, 1}, 0x00FF00);
    EXPECT_EQ(grid.fontSize(1, 1), 20);
    // Bold | Underline reads back as the combined flags, 5.
    EXPECT_EQ(grid.fontStyle(1, 1), 5);
    EXPECT_EQ(grid.textColour(1, 1), 0xFF);
    // The background was set on (0,1) only, so (1,1) still shows the grid default.
    EXPECT_EQ(grid.backColour(1, 1), 0x445566);
    EXPECT_EQ(grid.backColour(0, 1), 0x00FF00);

    // Style flags are replaced as a whole; a cell back at its defaults keeps no format.
    grid.setFontStyle({0, 1, 0, 1}, Italic);
    // Style 0 replaces Italic rather than adding to it.
    grid.setFontStyle({0, 1, 0, 1}, 0);
    // An empty CellFormat clears the background of (0,1) too, so only (1,1) keeps an entry, giving
    // a size of 1.
    grid.setCellFormat(0, 1, CellFormat{});
    EXPECT_EQ(grid.cellFormats().size(), 1u);
}

TEST(GridModelTest, InsertRowShiftsTextsFormatsMergesAndFocus)
{
    GridModel grid;
    fill(grid, 4, 4);
    grid.setFontStyle({2, 2, 2, 2}, Bold);
    // One merge starts on row 2 and one spans across it, so the insert must move the first and
    // stretch the second.
    grid.mergeCells({2, 1, 3, 2});
    grid.mergeCells({1, 3, 3, 3});
    grid.setFocus(2, 2);

    // The new row goes before old row 2; its title lands in column 0 and its other cells stay
    // empty.
    grid.insertRow(QStringLiteral("new"), 2);

    EXPECT_EQ(grid.rowCount(), 5);
    EXPECT_EQ(rowTexts(grid, 2), (QStringList{QStringLiteral("new"), {}, {}, {}}));
    EXPECT_EQ(grid.getCell(3, 1), cellName(2, 1));
    EXPECT_EQ(grid.getCell(1, 1), cellName(1, 1));
    EXPECT_EQ(grid.fontStyle(3, 2), Bold);
    EXPECT_EQ(grid.fontStyle(2, 2), 0);
    // {2, 1, 3, 2} starts at row 2 and moves whole to {3, 1, 4, 2}; {1, 3, 3, 3} starts above the
    // insert and stretches to end at row 4.
    EXPECT_EQ(grid.merges(), (std::vector<CellRange>{{3, 1, 4, 2}, {1, 3, 4, 3}}));
    EXPECT_EQ(grid.focusRow(), 3);
    EXPECT_EQ(grid.focusColumn(), 2);
}

TEST(GridModelTest, InsertRowAppendsWhenThePositionIsMissingInTheHeaderOrPastTheEnd)
{
    // No position, the header row 0, -1, the row count 4 and 9 past the end all append the row at
    // index 4.
    for (const std::optional<int> position : {std::optional<int>(), std::optional<int>(0), std::optional<int>(-1),
                                              std::optional<int>(4), std::optional<int>(9)}) {
        GridModel grid;
        fill(grid, 4, 2);
        grid.insertRow(QStringLiteral("7"), position);
        EXPECT_EQ(grid.getCell(4, 0), QStringLiteral("7"));
        EXPECT_EQ(grid.getCell(0, 0), cellName(0, 0));
    }
    GridModel noHeader;
    fill(noHeader, 2, 2);
    // With no header row, row 0 is a body row, so inserting there puts the title at the top.
    noHeader.setHeaderRowCount(0);
    noHeader.insertRow(QStringLiteral("top"), 0);
    EXPECT_EQ(noHeader.getCell(0, 0), QStringLiteral("top"));
}

TEST(GridModelTest, DeleteRowShiftsUpAndKeepsTheFocusNumber)
{
    GridModel grid;
    fill(grid, 5, 3);
    grid.setBackColour({2, 0, 2, 0}, 1);
    grid.setBackColour({3, 0, 3, 0}, 2);
    grid.mergeCells({1, 1, 3, 1}); // shrinks
    grid.mergeCells({2, 2, 2, 2}); // one cell: no merge
    grid.mergeCells({3, 0, 4, 0}); // moves up
    grid.setFocus(2, 1);

    // Row 2's format goes with the row and row 3's moves up; {1, 1, 3, 1} loses one row, {3, 0, 4,
    // 0} moves up by one, and the one-cell merge was never stored.
    grid.deleteRow(2);

    EXPECT_EQ(grid.rowCount(), 4);
    EXPECT_EQ(grid.getCell(2, 0), cellName(3, 0));
    EXPECT_EQ(grid.getCell(3, 2), cellName(4, 2));
    EXPECT_EQ(grid.backColour(2, 0), 2);
    EXPECT_EQ(grid.cellFormats().size(), 1u);
    EXPECT_EQ(grid.merges(), (std::vector<CellRange>{{1, 1, 2, 1}, {2, 0, 3, 0}}));
    // The focus keeps number 2, which now holds what was row 3.
    EXPECT_EQ(grid.focusRow(), 2);

    // {1, 1, 2, 1} shrinks to one cell and is dropped, while {2, 0, 3, 0} moves up to {1, 0, 2,
    // 0}.
    grid.deleteRow(1); // the shrunk merge is down to one cell and goes
    EXPECT_EQ(grid.merges(), (std::vector<CellRange>{{1, 0, 2, 0}}));

    grid.setFocus(2, 1);
    // Row 2 is the last of three rows here; after the delete the focus number 2 is past the end
    // and drops to the new last row, 1.
    grid.deleteRow(2);
    EXPECT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(grid.focusRow(), 1);

    // Rows 5 and -1 are outside the grid and are ignored.
    grid.deleteRow(5);
    grid.deleteRow(-1);
    grid.deleteRow(0);
    // Only original row 3 is left; the second deleteRow(0) leaves that single row in place, so the
    // count stays 1.
    grid.deleteRow(0);
    EXPECT_EQ(grid.rowCount(), 1);
    EXPECT_EQ(grid.getCell(0, 0), cellName(3, 0));
}

TEST(GridModelTest, InsertColumnPutsTheTitleInRowZeroAndFitsItsWidth)
{
    GridModel grid;
    fill(grid, 3, 3);
    grid.setTextColour({1, 1, 1, 2}, 9);
    grid.mergeCells({1, 0, 1, 2});
    grid.setFocus(2, 2);
    grid.setColumnWidth(1, 99);

    // The new column goes before old column 1; its title fills row 0 and its other cells stay
    // empty.
    grid.insertColumn(QStringLiteral("考勤记录总表名称"), 1);

    EXPECT_EQ(grid.columnCount(), 4);
    EXPECT_EQ(rowTexts(grid, 0),
              (QStringList{cellName(0, 0), QStringLiteral("考勤记录总表名称"), cellName(0, 1), cellName(0, 2)}));
    EXPECT_EQ(rowTexts(grid, 2), (QStringList{cellName(2, 0), {}, cellName(2, 1), cellName(2, 2)}));
    // The new column's width is fitted to its title, 120 for this title, while old column 1's
    // width of 99 moves to column 2.
    EXPECT_EQ(grid.columnWidth(1), 8 + 14 * 8);
    EXPECT_EQ(grid.columnWidth(2), 99);
    // The text colour set on columns 1 and 2 of row 1 moves to columns 2 and 3, and the new column
    // 1 reads the grid default 0.
    EXPECT_EQ(grid.textColour(1, 2), 9);
    EXPECT_EQ(grid.textColour(1, 3), 9);
    EXPECT_EQ(grid.textColour(1, 1), 0);
    // The merge spans column 1, so it stretches from ending at column 2 to ending at column 3.
    EXPECT_EQ(grid.merges(), (std::vector<CellRange>{{1, 0, 1, 3}}));
    EXPECT_EQ(grid.focusColumn(), 3);

    // Column 0 is the header column, so an insert there appends at the end and the column keeps
    // the default width.
    grid.insertColumn(QStringLiteral("x"), 0); // into the header column: appended
    EXPECT_EQ(grid.getCell(0, 4), QStringLiteral("x"));
    EXPECT_EQ(grid.columnWidth(4), GridModel::defaultColumnWidth);
}

TEST(GridModelTest, DeleteColumnShiftsLeftAndKeepsTheFocusNumber)
{
    GridModel grid;
    fill(grid, 3, 4);
    grid.setFontSize({1, 3, 1, 3}, 30);
    grid.mergeCells({0, 1, 2, 2});
    grid.setColumnWidth(3, 120);
    grid.setFocus(1, 3);

    // Texts, the format at (1,3) and column 3's width of 120 all move one column left; the merge
    // loses column 1 and ends at column 1.
    grid.deleteColumn(1);

    EXPECT_EQ(rowTexts(grid, 1), (QStringList{cellName(1, 0), cellName(1, 2), cellName(1, 3)}));
    EXPECT_EQ(grid.fontSize(1, 2), 30);
    EXPECT_EQ(grid.columnWidth(2), 120);
    EXPECT_EQ(grid.merges(), (std::vector<CellRange>{{0, 1, 2, 1}}));
    // Focus 3 is past the new last column 2, so it drops to 2.
    EXPECT_EQ(grid.focusColumn(), 2);

    grid.deleteColumn(2); // the focus was on the last column
    EXPECT_EQ(grid.focusColumn(), 1);
    // Deleting column 2 removes the only formatted cell, leaving no formats.
    EXPECT_TRUE(grid.cellFormats().empty());
}

TEST(GridModelTest, ResetGridEmptiesCellsAndDropsFormatsAndMergesOnly)
{
    GridModel grid;
    fill(grid, 4, 3);
    grid.setHeaderColumnCount(0);
    grid.setColumnWidth(2, 150);
    grid.setRowHeight(30);
    grid.setGridLineWidth(3);
    grid.setGridBackColour(0x123456);
    grid.setBackColour({1, 1, 2, 2}, 0xFF);
    grid.mergeCells({1, 1, 2, 2});

    // Only texts, formats and merges go; counts, header bands, sizes, line width and colours keep
    // the values set above.
    grid.resetGrid();

    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(rowTexts(grid, r), (QStringList{{}, {}, {}}));
    EXPECT_TRUE(grid.cellFormats().empty());
    EXPECT_TRUE(grid.merges().empty());
    EXPECT_EQ(grid.rowCount(), 4);
    EXPECT_EQ(grid.columnCount(), 3);
    EXPECT_EQ(grid.headerRowCount(), 1);
    EXPECT_EQ(grid.headerColumnCount(), 0);
    EXPECT_EQ(grid.columnWidth(2), 150);
    EXPECT_EQ(grid.rowHeight(), 30);
    EXPECT_EQ(grid.gridLineWidth(), 3);
    EXPECT_EQ(grid.gridBackColour(), 0x123456u);
}

TEST(GridModelTest, SetRowsReplacesTheGivenRowsAndGrowsInOneReset)
{
    GridModel grid;
    fill(grid, 4, 3);
    QSignalSpy aboutToReset(&grid, &GridModel::aboutToReset);
    QSignalSpy wasReset(&grid, &GridModel::wasReset);

    // Rows 2 to 4 are written and the four-row grid grows to five; short rows are padded with
    // empty cells and texts past the three columns are dropped.
    grid.setRows(2, {{QStringLiteral("a"), QStringLiteral("b")},
                     {QStringLiteral("c")},
                     {QStringLiteral("d"), QStringLiteral("e"), QStringLiteral("f"), QStringLiteral("dropped")}});

    // The whole write, growth included, is announced as a single reset pair.
    EXPECT_EQ(aboutToReset.count(), 1);
    EXPECT_EQ(wasReset.count(), 1);
    EXPECT_EQ(grid.rowCount(), 5);
    EXPECT_EQ(rowTexts(grid, 1), (QStringList{cellName(1, 0), cellName(1, 1), cellName(1, 2)}));
    EXPECT_EQ(rowTexts(grid, 2), (QStringList{QStringLiteral("a"), QStringLiteral("b"), {}}));
    EXPECT_EQ(rowTexts(grid, 3), (QStringList{QStringLiteral("c"), {}, {}}));
    EXPECT_EQ(rowTexts(grid, 4), (QStringList{QStringLiteral("d"), QStringLiteral("e"), QStringLiteral("f")}));

    // Writing one row at 1 never shrinks the grid; rows below the written block keep their texts.
    grid.setRows(1, {{QStringLiteral("x")}}); // rows after it stay
    EXPECT_EQ(grid.rowCount(), 5);
    EXPECT_EQ(grid.getCell(2, 0), QStringLiteral("a"));
}

TEST(GridModelTest, HoldsASheetOfHundredsOfThousandsOfRecords)
{
    constexpr int records = 365'000;
    GridModel grid;
    grid.setColumnCount(9);
    std::vector<QStringList> block;
    // Blocks of up to 4096 rows start at row 1, and row advances by the size of the block just
    // written: 89 full blocks cover 364,544 rows and a last block of 456 ends at row 365,000.
    for (int row = 1; row <= records; row += static_cast<int>(block.size())) {
        block.clear();
        for (int r = row; r < row + 4096 && r <= records; ++r)
            block.push_back({QString::number(r), QStringLiteral("张三"), QStringLiteral("2012年9月5日"),
                             QStringLiteral("8"), QStringLiteral("2"), QStringLiteral("100"), QStringLiteral("0"),
                             QStringLiteral("5"), QStringLiteral("0.5")});
        grid.setRows(row, block);
    }
    // Row 0 is never written, but setRows grows the grid to hold row 365,000, so there are records
    // + 1 rows.
    EXPECT_EQ(grid.rowCount(), records + 1);
    EXPECT_EQ(grid.getCell(records, 0), QString::number(records));
    EXPECT_EQ(grid.getCell(records, 8), QStringLiteral("0.5"));
    EXPECT_EQ(grid.getCell(200'000, 2), QStringLiteral("2012年9月5日"));
}

TEST(GridModelTest, SelectionIsNormalisedAndSelectCellLeavesTheFocus)
{
    GridModel grid;
    fill(grid, 5, 5);
    grid.setFocus(1, 1);
    grid.setSelection({3, 4, 1, 2});
    // Unlike the range operations, a selection with reversed corners is swapped into order, not
    // ignored.
    EXPECT_EQ(grid.selection(), (CellRange{1, 2, 3, 4}));
    grid.setSelection({2, 2, 9, 9});
    // A selection past the 5 by 5 grid is clipped to row and column 4.
    EXPECT_EQ(grid.selection(), (CellRange{2, 2, 4, 4}));
    grid.selectCell(4, 0);
    EXPECT_EQ(grid.selection(), (CellRange{4, 0, 4, 0}));
    EXPECT_EQ(grid.focusRow(), 1);
    EXPECT_EQ(grid.focusColumn(), 1);
    // An all-negative selection reads back as -1 corners.
    grid.setSelection({-1, -1, -1, -1});
    EXPECT_EQ(grid.selectionStartRow(), -1);
    EXPECT_EQ(grid.selectionEndColumn(), -1);
}

TEST(GridModelTest, ChangesAnnounceThemselves)
{
    GridModel grid;
    fill(grid, 3, 3);
    QSignalSpy cells(&grid, &GridModel::cellsChanged);
    QSignalSpy layout(&grid, &GridModel::layoutChanged);
    QSignalSpy reset(&grid, &GridModel::wasReset);

    grid.setCell(1, 2, QStringLiteral("x"));
    grid.setBackColour({0, 1, 9, 9}, 5);
    // Each cell change reports its range as start row, start column, end row, end column: (1,2)
    // for the edit, and the background range clipped to {0, 1, 2, 2}.
    ASSERT_EQ(cells.count(), 2);
    EXPECT_EQ(cells.at(0), (QList<QVariant>{1, 2, 1, 2}));
    EXPECT_EQ(cells.at(1), (QList<QVariant>{0, 1, 2, 2}));

    grid.setGridLineColour(1);
    grid.setColumnWidth(0, 10);
    grid.mergeCells({1, 1, 2, 2});
    // Line colour, column width and a merge together emit layoutChanged three times.
    EXPECT_EQ(layout.count(), 3);

    grid.setRowCount(6);
    grid.setHeaderRowCount(0);
    grid.deleteColumn(0);
    // Row count, header band and column delete changes are each announced as a reset, with no
    // further cellsChanged.
    EXPECT_EQ(reset.count(), 3);
    EXPECT_EQ(cells.count(), 2);
}

// A load read elsewhere takes the grid's rows below the titles in one step, whichever grid is longer.
TEST(GridModelTest, TakeRowsMovesTheTextsBelowTheTitles)
{
    for (const int gridRows : {2, 6}) {
        GridModel grid;
        grid.setColumnCount(3);
        grid.setRowCount(gridRows);
        grid.setCell(0, 1, QStringLiteral("姓名"));
        for (int row = 1; row < gridRows; ++row)
            grid.setCell(row, 1, QStringLiteral("old"));
        GridModel read;
        read.setColumnCount(3);
        // setRows grows the source to four rows, so it carries rows 1 to 3 below its empty title
        // row.
        read.setRows(1, {{QStringLiteral("1"), QStringLiteral("甲")},
                         {QStringLiteral("2"), QStringLiteral("乙"), QStringLiteral("x")},
                         {QStringLiteral("3"), QStringLiteral("丙")}});
        QSignalSpy reset(&grid, &GridModel::wasReset);

        // Rows from 1 on are moved out of read into the grid, which keeps its own title row 0.
        grid.takeRows(read, 1);

        EXPECT_EQ(reset.count(), 1);
        // With 2 rows the grid grows to 4; with 6 it keeps 6 and its rows past the moved ones are
        // emptied.
        EXPECT_EQ(grid.rowCount(), std::max(gridRows, 4));
        EXPECT_EQ(grid.getCell(0, 1), QStringLiteral("姓名"));
        EXPECT_EQ(grid.getCell(1, 1), QStringLiteral("甲"));
        EXPECT_EQ(grid.getCell(2, 2), QStringLiteral("x"));
        EXPECT_EQ(grid.getCell(3, 1), QStringLiteral("丙"));
        EXPECT_EQ(grid.getCell(4, 1), QString()) << gridRows; // rows beyond the read ones are emptied
        // The source gives up its moved rows and keeps only its row 0.
        EXPECT_EQ(read.rowCount(), 1);
    }
}

// The totals below a table belong to it: a change to the numbers they sum, or whatever replaces
// the table, takes them; titles and empty rows added below do not.
TEST(GridModelTest, FooterGoesWithTheTableItWasSetFor)
{
    // Totals with an empty entry, so an empty text inside a footer is kept as it is.
    const QStringList totals{QStringLiteral("合计"), QStringLiteral("2人"), QString(), QStringLiteral("15.5")};
    struct Replacement
    {
        const char *name;
        std::function<void(GridModel &)> replace;
        QStringList footerAfter;
    };
    // footerAfter is totals where the footer must survive and empty or another footer where it
    // must be replaced.
    const std::vector<Replacement> cases{
        {"title edit keeps it", [](GridModel &g) { g.setCell(0, 1, QStringLiteral("x")); }, totals},
        {"more rows keep it", [](GridModel &g) { g.setRowCount(10); }, totals},
        {"cell edit", [](GridModel &g) { g.setCell(1, 1, QStringLiteral("x")); }, {}},
        {"fewer rows", [](GridModel &g) { g.setRowCount(2); }, {}},
        {"cleared cells",
         [](GridModel &g) {
             // Clearing one body cell counts as a change to the numbers, so it drops the footer.
             g.clearCells({1, 1, 1, 1});
         },
         {}},
        {"deleted row", [](GridModel &g) { g.deleteRow(1); }, {}},
        {"inserted column", [](GridModel &g) { g.insertColumn(QStringLiteral("新")); }, {}},
        {"reset", [](GridModel &g) { g.resetGrid(); }, {}},
        {"rows taken from a load",
         [](GridModel &g) {
             GridModel read;
             // The source matches the grid's width, so only the loss of the footer is tested.
             read.setColumnCount(g.columnCount());
             read.setRows(1, {{QStringLiteral("1")}});
             g.takeRows(read, 1);
         },
         {}},
        {"table without footer", [](GridModel &g) { g.assignTable(GridModel()); }, {}},
        {"table with its own footer",
         [](GridModel &g) {
             GridModel other;
             // assignTable takes the other table's footer along with its contents.
             other.setFooter({QStringLiteral("合计"), QStringLiteral("9人")});
             g.assignTable(other);
         },
         {QStringLiteral("合计"), QStringLiteral("9人")}},
    };
    for (const Replacement &c : cases) {
        GridModel grid;
        fill(grid, 4, 5);
        EXPECT_TRUE(grid.footer().isEmpty());
        QSignalSpy changed(&grid, &GridModel::footerChanged);
        grid.setFooter(totals);
        EXPECT_EQ(grid.footer(), totals);
        c.replace(grid);
        EXPECT_EQ(grid.footer(), c.footerAfter) << c.name;
        // setFooter emits once; a change that drops or replaces the footer emits a second time.
        EXPECT_EQ(changed.count(), c.footerAfter == totals ? 1 : 2) << c.name;
    }
}
