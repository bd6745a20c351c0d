#include "recordview/RecordGrid.h"

#include <vector>

#include <QStringList>

#include "common/Secret.h"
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

namespace {

// Reads the result into the grid's rows from row 1 on, in blocks, counting them on the way.
// The longest text of each column (by characters) comes back, for the column widths; false
// when the engine could not read to the end or the work was asked to stop.
bool readRows(GridModel &grid, Recordset *records, WorkProgress *progress, QStringList &longest)
{
    records->moveFirst();
    int row = 1;
    std::vector<QString> block;
    block.reserve(loadBlockRows);
    longest = QStringList(recordColumnCount);
    auto flush = [&] {
        const int rows = static_cast<int>(block.size());
        grid.setPackedRows(row, block);
        row += rows;
        block.clear();
        if (progress)
            progress->setCount(row - 1);
    };
    QString scratch;
    while (!records->isEof()) {
        PackedRowWriter writer(scratch);
        for (int field = 1; field <= recordColumnCount; ++field) {
            const QStringView text = writer.cell([&](QString &out) { records->appendText(field, out); });
            if (text.size() > longest[field - 1].size())
                longest[field - 1] = text.toString();
        }
        writer.finish();
        // A copy of its own size: the scratch string keeps its room for the next row.
        block.emplace_back(scratch.constData(), scratch.size());
        if (static_cast<int>(block.size()) == loadBlockRows) {
            flush();
            if (progress && progress->stopRequested())
                return false;
        }
        records->moveNext();
    }
    if (!block.empty())
        flush();
    return !records->failed();
}

} // namespace

bool loadRecords(GridModel &grid, MainShell &shell, Database &db, Recordset *records)
{
    grid.resetGrid();
    setRecordColumns(grid, shell, false);
    if (!records)
        return true;
    QStringList longest;
    const bool whole = readRows(grid, records, nullptr, longest);
    db.closeRecordset(records);
    if (!whole) {
        grid.resetGrid();
        setRecordColumns(grid, shell, false);
        return false;
    }
    widenColumnsToFit(grid, firstScreenRows, longest);
    return true;
}

QString readFailedMessage()
{
    return QStringLiteral("读取考勤数据失败");
}

namespace {

// The records are on screen: edits go back to the sheet again. A query that failed shows the
// empty record view and leaves the grid's state as it was: the caption names the sheet still.
bool show(AppContext &ctx, Recordset *records)
{
    if (!loadRecords(ctx.grid, ctx.shell, ctx.db, records)) {
        ctx.prompter.inform(readFailedMessage(), MessageIcon::Warning);
        return false;
    }
    if (records)
        ctx.state.dbClosed = false;
    ctx.state.printHints = {};
    return records != nullptr;
}

// Whole sheets and whole years: long enough to be read off the window's thread.
bool isLarge(const RecordQuery &query)
{
    const RecordCondition &c = query.condition;
    return !c.name && !c.dateText && !c.month && !c.day;
}

enum class Reading { Read, QueryFailed, ReadFailed, Stopped };

// Reads the records on a connection of its own, off the window's thread, into rows; the grid
// changes only once they are all there, so a stopped read leaves it as it was. A query that
// fails shows the empty record view when showEmpty, and changes nothing otherwise.
bool loadLarge(AppContext &ctx, const BoundSql &statement, bool showEmpty)
{
    GridModel rows;
    rows.setColumnCount(recordColumnCount);
    QStringList longest;
    Reading reading = Reading::Read;
    const QString path = ctx.db.path();
    const Secret key = ctx.db.connectionKey();
    const LongWork work{QStringLiteral("正在读取考勤记录…"), QStringLiteral("已读取 %1 条记录"), true};
    const bool finished = ctx.shell.runLongWork(work, [&](WorkProgress &progress) {
        Database reader;
        if (!reader.openDatabase(path, key, Database::OpenMode::ReadOnly)) {
            reading = Reading::ReadFailed;
            return;
        }
        reader.watchStopFlag(&progress.stopFlag());
        Recordset *records = reader.query(statement.sql, statement.values);
        if (!records) {
            reading = progress.stopRequested() ? Reading::Stopped : Reading::QueryFailed;
            return;
        }
        const bool whole = readRows(rows, records, &progress, longest);
        reader.closeRecordset(records);
        if (!whole)
            reading = progress.stopRequested() ? Reading::Stopped : Reading::ReadFailed;
    });
    if (!finished || reading == Reading::Stopped)
        return false;
    if (reading == Reading::QueryFailed) {
        if (showEmpty)
            show(ctx, nullptr);
        return false;
    }
    ctx.grid.resetGrid();
    setRecordColumns(ctx.grid, ctx.shell, false);
    ctx.state.printHints = {};
    if (reading == Reading::ReadFailed) {
        ctx.prompter.inform(readFailedMessage(), MessageIcon::Warning);
        return false;
    }
    ctx.grid.takeRows(rows, 1);
    widenColumnsToFit(ctx.grid, firstScreenRows, longest);
    ctx.state.dbClosed = false;
    return true;
}

Recordset *runQuery(AppContext &ctx, const BoundSql &statement)
{
    return ctx.db.query(statement.sql, statement.values);
}

} // namespace

bool loadQuery(AppContext &ctx, const RecordQuery &query)
{
    const auto statement = selectRecords(query);
    if (!statement)
        return show(ctx, nullptr);
    if (isLarge(query) && ctx.db.isOpen())
        return loadLarge(ctx, *statement, true);
    return show(ctx, runQuery(ctx, *statement));
}

void refreshRecords(AppContext &ctx)
{
    if (!ctx.state.lastQuery)
        return;
    const auto statement = selectRecords(*ctx.state.lastQuery);
    if (!statement || !ctx.db.isOpen())
        return;
    if (isLarge(*ctx.state.lastQuery)) {
        loadLarge(ctx, *statement, false);
        return;
    }
    if (Recordset *records = runQuery(ctx, *statement))
        show(ctx, records);
}

std::optional<QString> recordColumnAt(int gridColumn)
{
    if (gridColumn < 0 || gridColumn >= recordColumnCount)
        return std::nullopt;
    return QString::fromUtf16(sheet::columns[static_cast<size_t>(gridColumn)].name);
}

void restoreRecordTitles(GridModel &grid)
{
    for (int c = 0; c < recordColumnCount && c < grid.columnCount(); ++c)
        grid.setCell(0, c, recordHeaders().at(c));
}

QString captionFor(const QString &sheetName)
{
    return QStringLiteral("Quorvel——") + sheetName;
}

void showSheetTitle(AppContext &ctx, bool remember)
{
    if (remember)
        config::write(ctx.ini(), config::currentSheet, ctx.state.sheetName);
    ctx.shell.setCaption(captionFor(ctx.state.sheetName) +
                         (ctx.state.readOnly ? QStringLiteral("（只读）") : QString()));
    ctx.state.dbClosed = false;
    ctx.state.printHints = {};
}

} // namespace quorvel::recordview
