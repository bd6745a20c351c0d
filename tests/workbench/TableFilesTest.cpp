/*
 * Tests saving a table to a file and reading it back through workbench::saveTable, openTable and
 * openTableFile, with a Workspace whose prompter hands out queued paths and records dialog titles
 * and messages. Snapshot captures the grid's size, header counts, texts, merges, formats and
 * grid-wide colours, so a reopened table can be compared whole; header background and line width
 * are left out of it and checked on their own, as the current appearance they must keep. A
 * successful open sets state.dbClosed, while a cancelled or failed open leaves the grid and that
 * flag alone.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "Workspace.h"
#include "common/QStringPrinting.h"
#include "grid/TableFile.h"
#include "workbench/TableFiles.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

// What a table holds, for comparing two of them.
struct Snapshot
{
    // Compared along with the texts, so a table that comes back with a different shape fails even
    // if its texts happen to match.
    int rows, columns, headerRows, headerColumns;
    // One entry per cell, row by row, rows * columns entries in all, so a text that moves to
    // another cell also breaks equality.
    QStringList texts;
    std::vector<CellRange> merges;
    // Keyed by (row, column), holding only the cells the grid reports a format for.
    std::map<std::pair<int, int>, CellFormat> formats;
    // The three grid-wide colours; header background and line width are not captured, so opening a
    // file may keep the current ones without failing the comparison.
    Colour line, back, text;

    explicit Snapshot(const GridModel &g)
        : rows(g.rowCount()), columns(g.columnCount()), headerRows(g.headerRowCount()),
          headerColumns(g.headerColumnCount()), merges(g.merges()), formats(g.cellFormats()), line(g.gridLineColour()),
          back(g.gridBackColour()), text(g.gridTextColour())
    {
        // Reads every cell, empty ones included, so a cell emptied by a round trip shows as a
        // difference.
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                texts << g.getCell(r, c);
    }
    // The defaulted comparison compares each field in turn and needs == on CellRange, CellFormat
    // and Colour.
    bool operator==(const Snapshot &) const = default;
};

// Found by googletest to print a Snapshot in failure messages; merges and formats appear only as
// counts, and the two header counts are printed side by side with no separator.
void PrintTo(const Snapshot &s, std::ostream *out)
{
    *out << s.rows << 'x' << s.columns << " headers " << s.headerRows << s.headerColumns << ' '
         << s.texts.join(u'|').toStdString() << " merges " << s.merges.size() << " formats " << s.formats.size();
}

// A wage table as the user finishes it: a merged, coloured title row and a hidden header row.
void makeWageTable(GridModel &grid)
{
    // Starts from resetGrid so that the same table is built whatever the grid held before.
    grid.resetGrid();
    grid.setRowCount(5);
    grid.setColumnCount(4);
    // With no header row, row 0 holds the hidden column titles as ordinary cells.
    grid.setHeaderRowCount(0);
    grid.setCell(0, 0, QStringLiteral("序号"));
    grid.setCell(0, 1, QStringLiteral("姓名"));
    grid.setCell(0, 3, QStringLiteral("合计"));
    grid.setCell(1, 1, QStringLiteral("十一月工资表"));
    // Merges row 1 from column 1 to 3; the background covers the whole range but the text colour,
    // size and style only its first cell.
    grid.mergeCells(CellRange{1, 1, 1, 3});
    grid.setBackColour(CellRange{1, 1, 1, 3}, 0x00FFFF);
    grid.setTextColour(CellRange{1, 1, 1, 1}, 0x0000FF);
    grid.setFontSize(CellRange{1, 1, 1, 1}, 20);
    grid.setFontStyle(CellRange{1, 1, 1, 1}, Bold | Underline);
    grid.setCell(2, 1, QStringLiteral("O'Brien"));
    grid.setCell(2, 3, QStringLiteral("1234.5"));
    // The grid-wide colours are part of Snapshot, so they too must come back from the file.
    grid.setGridLineColour(0x808080);
    grid.setGridBackColour(0xF0F0F0);
    grid.setGridTextColour(0x202020);
}

TEST(TableFiles, SavedTableComesBackAsAFreeTableInTheCurrentAppearance)
{
    Workspace ws; // a sheet is shown: saving works all the same
    makeWageTable(ws.grid);
    const Snapshot saved(ws.grid);
    const QString file = ws.path(QStringLiteral("工资.kqb"));
    ws.prompter.files.push_back(file);
    workbench::saveTable(ws.ctx);

    // Changes the appearance after saving: header rows and line colour must come back from the
    // file, while header background and line width must keep the values set here.
    ws.grid.resetGrid();
    ws.grid.setHeaderRowCount(1);
    ws.grid.setGridLineColour(0);
    ws.grid.setHeaderBackColour(0x123456);
    ws.grid.setGridLineWidth(3);
    ws.prompter.files.push_back(file);
    workbench::openTable(ws.ctx);

    EXPECT_TRUE(ws.prompter.messages.empty());
    EXPECT_EQ(ws.prompter.fileTitles, (std::vector<QString>{QStringLiteral("保存"), QStringLiteral("打开")}));
    EXPECT_EQ(Snapshot(ws.grid), saved);
    EXPECT_EQ(ws.grid.headerBackColour(), 0x123456u);
    EXPECT_EQ(ws.grid.gridLineWidth(), 3);
    // Opening a table file sets this flag.
    EXPECT_TRUE(ws.state.dbClosed);
}

TEST(TableFiles, CancelledDialogsChangeNothing)
{
    Workspace ws;
    // With no path queued in the prompter, both dialogs act as cancelled.
    workbench::saveTable(ws.ctx);
    workbench::openTable(ws.ctx);
    EXPECT_TRUE(ws.prompter.messages.empty());
    EXPECT_FALSE(ws.state.dbClosed);
    EXPECT_TRUE(QDir(ws.dir.path()).entryList({QStringLiteral("*.kqb")}).isEmpty());
}

TEST(TableFiles, AFileThatCannotBeReadLeavesEverythingAsItWas)
{
    Workspace ws;
    makeWageTable(ws.grid);
    const Snapshot before(ws.grid);
    const QString file = ws.path(QStringLiteral("bad.kqb"));
    // Writes a file that stops in the middle of its JSON object, so reading it must fail.
    ASSERT_TRUE(writeAll(file, QByteArray("{\"format\":\"quorvel-table\",\"version\":1,\"rowCount\":")));
    ws.prompter.files = {file, ws.path(QStringLiteral("missing.kqb"))};

    workbench::openTable(ws.ctx);
    workbench::openTable(ws.ctx);

    // Both the unreadable file and the missing one give the same text, and the grid is left as it
    // was.
    EXPECT_EQ(ws.prompter.texts(), QStringList(2, QStringLiteral("打开失败")));
    EXPECT_EQ(ws.prompter.messages[0].icon, MessageIcon::Warning);
    EXPECT_EQ(Snapshot(ws.grid), before);
    EXPECT_FALSE(ws.state.dbClosed);
}

// A table file opened from the file manager comes in on the command line: no file dialog.
TEST(TableFiles, AFileGivenByPathOpensWithoutAsking)
{
    Workspace ws;
    makeWageTable(ws.grid);
    const Snapshot saved(ws.grid);
    const QString file = ws.path(QStringLiteral("工资.kqb"));
    ws.prompter.files.push_back(file);
    workbench::saveTable(ws.ctx);
    ws.grid.resetGrid();

    // A path is given directly, so no file dialog is asked; fileTitles keeps only the save dialog.
    workbench::openTableFile(ws.ctx, file);
    EXPECT_EQ(ws.prompter.fileTitles, (std::vector<QString>{QStringLiteral("保存")}));
    EXPECT_TRUE(ws.prompter.messages.empty());
    EXPECT_EQ(Snapshot(ws.grid), saved);
    EXPECT_TRUE(ws.state.dbClosed);

    // Cleared so that the failed open below can be seen not to set it.
    ws.state.dbClosed = false;
    workbench::openTableFile(ws.ctx, ws.path(QStringLiteral("missing.kqb")));
    EXPECT_EQ(ws.prompter.texts(), QStringList{QStringLiteral("打开失败")});
    EXPECT_EQ(Snapshot(ws.grid), saved);
    EXPECT_FALSE(ws.state.dbClosed);
}

TEST(TableFiles, AFailedSaveSaysSo)
{
    Workspace ws;
    makeWageTable(ws.grid);
    // The folder does not exist in the workspace, so the save cannot write.
    ws.prompter.files = {ws.path(QStringLiteral("no-such-folder/a.kqb"))};
    workbench::saveTable(ws.ctx);
    EXPECT_EQ(ws.prompter.texts(), QStringList{QStringLiteral("保存失败")});
    EXPECT_EQ(ws.prompter.messages[0].icon, MessageIcon::Warning);
}

} // namespace

namespace {

TEST(TableFiles, AHundredThousandRowsComeBack)
{
    Workspace ws;
    std::vector<QStringList> rows;
    for (int r = 1; r <= 100'000; ++r)
        rows.push_back({QString::number(r), QStringLiteral("员工%1").arg(r), QStringLiteral("8.5")});
    // Writing from row 1 keeps row 0, giving 100,001 rows.
    ws.grid.setRows(1, rows);
    const QString file = ws.path(QStringLiteral("big.kqb"));
    // The same path serves the save dialog and then the open dialog.
    ws.prompter.files = {file, file};
    workbench::saveTable(ws.ctx);
    // Shrinking to 2 rows before opening means the 100,001 rows checked below can only have come
    // from the file.
    ws.grid.setRowCount(2);

    workbench::openTable(ws.ctx);

    EXPECT_TRUE(ws.prompter.messages.empty());
    EXPECT_EQ(ws.grid.rowCount(), 100'001);
    EXPECT_EQ(ws.grid.getCell(100'000, 1), QStringLiteral("员工100000"));
}

} // namespace
