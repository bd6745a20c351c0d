/*
 * Builds the record view in the grid: headers on row 0, records from row 1 on. setRecordColumns
 * lays out the columns and moves the main window between the plain and wage widths. loadRecords
 * streams a Recordset into the grid in blocks and sizes the columns. show, loadQuery and
 * refreshRecords run queries and decide how a failure is shown. The last helpers give back column
 * names, restore titles and set the caption.
 */
#include "sheets/RecordGrid.h"

#include <vector>

#include <QStringList>

#include "config/Config.h"
#include "context/AppContext.h"
#include "context/AppState.h"
#include "context/MainShell.h"
#include "context/Prompter.h"
#include "db/Database.h"
#include "db/RecordQuery.h"
#include "db/SheetSchema.h"
#include "grid/ColumnFit.h"
#include "grid/GridModel.h"

namespace quorvel::recordview {
namespace {

const QStringList &recordHeaders()
{
    // Nine titles in the sheet's column order; their count must equal recordColumnCount.
    static const QStringList headers{
        QStringLiteral("编号"),     QStringLiteral("姓名"),     QStringLiteral("日期"),
        QStringLiteral("正班工时"), QStringLiteral("加班工时"), QStringLiteral("件数"),
        QStringLiteral("旷工天数"), QStringLiteral("迟到分钟"), QStringLiteral("请假天数"),
    };
    return headers;
}

const QStringList &wageHeaders()
{
    static const QStringList headers{
        QStringLiteral("正班工资(元)"), QStringLiteral("加班工资(元)"), QStringLiteral("计件工资(元)"),
        QStringLiteral("扣除工资(元)"), QStringLiteral("总工资(元)"),
    };
    return headers;
}

constexpr int recordColumnCount = 9;
constexpr int wageColumnCount = 15;
// Column 9 is the gap, and the five wage columns are 10 to 14, so 15 columns in all:
// firstWageColumn + 4 = 14 = wageColumnCount - 1.
constexpr int firstWageColumn = 10;
// Rows are handed to the grid in blocks, so a long result never holds two full copies.
constexpr int loadBlockRows = 4096;
// The rows whose texts the columns are widened for: about a screenful.
constexpr int firstScreenRows = 60;

} // namespace

void setRecordColumns(GridModel &grid, MainShell &shell, bool withWages)
{
    grid.setColumnCount(recordColumnCount);
    grid.setColumnWidth(2, dateColumnWidth);
    for (int c = 0; c < recordColumnCount; ++c)
        grid.setCell(0, c, recordHeaders().at(c));
    if (withWages) {
        // Widened to 940 only when the window is narrower than 820.
        if (shell.windowWidth() < wageLayoutMinWidth)
            shell.setWindowWidth(wageLayoutWidth);
        grid.setColumnCount(wageColumnCount);
        grid.setColumnWidth(recordColumnCount, wageGapWidth);
        for (int i = 0; i < wageHeaders().size(); ++i) {
            grid.setColumnWidth(firstWageColumn + i, wageColumnWidth);
            grid.setCell(0, firstWageColumn + i, wageHeaders().at(i));
        }
    } else if (shell.windowWidth() == wageLayoutMinWidth) {
        shell.setWindowWidth(plainLayoutWidth);
    }
}

bool loadRecords(GridModel &grid, MainShell &shell, Database &db, Recordset *records)
{
    // Reset first, so no rows of an earlier result remain.
    grid.resetGrid();
    setRecordColumns(grid, shell, false);
    // A null result gives headers only and still counts as whole.
    if (!records)
        return true;

    records->moveFirst();
    int row = 1;
    std::vector<QStringList> block;
    block.reserve(loadBlockRows);
    // The longest text of each column (by characters), for the column widths.
    QStringList longest(recordColumnCount);
    // Writes the block from row on, then moves row past it: 4096 rows fill rows 1 to 4096, and the
    // next block starts at 4097.
    auto flush = [&] {
        grid.setRows(row, block);
        row += static_cast<int>(block.size());
        block.clear();
    };
    while (!records->isEof()) {
        QStringList cells;
        cells.reserve(recordColumnCount);
        // Fields are numbered from 1; field 1 to 9 fill grid columns 0 to 8.
        for (int field = 1; field <= recordColumnCount; ++field) {
            cells << records->readText(field);
            if (cells.back().size() > longest[field - 1].size())
                longest[field - 1] = cells.back();
        }
        block.push_back(std::move(cells));
        if (static_cast<int>(block.size()) == loadBlockRows)
            flush();
        records->moveNext();
    }
    if (!block.empty())
        flush();
    widenColumnsToFit(grid, firstScreenRows, longest);
    // A read error shows only after the loop ends; the grid is then reset, so no partial result
    // stays on screen, and false is returned.
    const bool whole = !records->failed();
    db.closeRecordset(records);
    if (!whole) {
        grid.resetGrid();
        setRecordColumns(grid, shell, false);
    }
    return whole;
}

QString readFailedMessage()
{
    return QStringLiteral("读取考勤数据失败");
}

namespace {

// The records are on screen: edits go back to the sheet again.
bool show(AppContext &ctx, Recordset *records)
{
    if (!loadRecords(ctx.grid, ctx.shell, ctx.db, records)) {
        ctx.prompter.inform(readFailedMessage(), MessageIcon::Warning);
        return false;
    }
    // A null result loads an empty view and marks the book closed, and show returns false without
    // a message.
    ctx.state.dbClosed = !records;
    return records != nullptr;
}

} // namespace

bool loadQuery(AppContext &ctx, const RecordQuery &query)
{
    Recordset *records = nullptr;
    // With no statement, records stays null and the view empties.
    if (const auto statement = selectRecords(query))
        records = ctx.db.query(statement->sql, statement->values);
    return show(ctx, records);
}

void refreshRecords(AppContext &ctx)
{
    if (!ctx.state.lastQuery)
        return;
    const auto statement = selectRecords(*ctx.state.lastQuery);
    if (!statement)
        return;
    // Unlike loadQuery, a failing query here leaves the grid as it is.
    if (Recordset *records = ctx.db.query(statement->sql, statement->values))
        show(ctx, records);
}

std::optional<QString> recordColumnAt(int gridColumn)
{
    // Only grid columns 0 to 8 name a sheet column; the gap and wage columns give nullopt.
    if (gridColumn < 0 || gridColumn >= recordColumnCount)
        return std::nullopt;
    return QString::fromUtf16(sheet::columns[static_cast<size_t>(gridColumn)].name);
}

void restoreRecordTitles(GridModel &grid)
{
    // Bounded by the grid's own column count as well.
    for (int c = 0; c < recordColumnCount && c < grid.columnCount(); ++c)
        grid.setCell(0, c, recordHeaders().at(c));
}

QString captionFor(const QString &sheetName)
{
    return QStringLiteral("Quorvel——") + sheetName;
}

void showSheetTitle(AppContext &ctx, bool remember)
{
    // Written before the caption changes; without remember, the next start keeps the sheet it had.
    if (remember)
        config::write(ctx.ini(), config::currentSheet, ctx.state.sheetName);
    ctx.shell.setCaption(captionFor(ctx.state.sheetName));
    ctx.state.dbClosed = false;
}

} // namespace quorvel::recordview
