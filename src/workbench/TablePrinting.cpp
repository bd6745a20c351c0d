#include "workbench/TablePrinting.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>

#include "common/TextWrap.h"
#include "config/Config.h"
#include "config/IniFile.h"
#include "context/AppContext.h"
#include "context/AppState.h"
#include "grid/GridModel.h"
#include "workbench/Appearance.h"
#include "workbench/CellProperties.h"

namespace quorvel::workbench {

namespace {

using Span = std::pair<int, int>;

QColor toQColor(qint64 colour)
{
    const auto c = static_cast<quint32>(colour);
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Splits first..last into runs that fit `room`, each holding at least one item. A break that
// would fall inside a span starting after the run's first item moves before that span.
std::vector<Span> runs(int first, int last, const std::function<double(int)> &size, double room,
                       const std::vector<Span> &spans, double firstRoom)
{
    std::vector<Span> result;
    int start = first;
    while (start <= last) {
        int end = start;
        double used = size(start);
        const double here = result.empty() ? firstRoom : room;
        while (end < last && used + size(end + 1) <= here) {
            ++end;
            used += size(end);
        }
        for (bool moved = true; moved;) {
            moved = false;
            for (const auto &[spanStart, spanEnd] : spans) {
                if (spanStart > start && spanStart <= end && spanEnd > end) {
                    end = spanStart - 1;
                    moved = true;
                }
            }
        }
        result.emplace_back(start, end);
        start = end + 1;
    }
    if (result.empty())
        result.emplace_back(first, first - 1);
    return result;
}

// A merge as the body shows it: the part below and right of the header bands, or nothing
// when less than two cells of it are left there.
std::optional<CellRange> bodyPart(const GridModel &grid, const CellRange &merge)
{
    CellRange part = merge;
    part.startRow = std::max(part.startRow, grid.headerRowCount());
    part.startColumn = std::max(part.startColumn, grid.headerColumnCount());
    if (part.endRow < part.startRow || part.endColumn < part.startColumn)
        return std::nullopt;
    if (part.startRow == part.endRow && part.startColumn == part.endColumn)
        return std::nullopt;
    return part;
}

// The frozen columns that the grid has, right of its header column.
int frozenColumns(const GridModel &grid)
{
    return std::clamp(grid.frozenColumnCount(), 0, grid.columnCount() - grid.headerColumnCount());
}

enum Edge { NoEdge = 0, TopEdge = 1, LeftEdge = 2 };

struct CellPainter
{
    QPainter &painter;
    const GridModel &grid;
    QFont baseFont;
    int lineWidth;

    void paint(const QRectF &rect, int row, int column, bool header, int edges) const
    {
        painter.fillRect(rect, toQColor(grid.backColour(row, column)));

        QFont font = baseFont;
        font.setPixelSize(std::clamp(grid.fontSize(row, column), minFontHeight, maxFontHeight));
        const int style = grid.fontStyle(row, column);
        font.setBold(style & Bold);
        font.setItalic(style & Italic);
        font.setUnderline(style & Underline);
        font.setStrikeOut(style & StrikeOut);

        const QString text = grid.getCell(row, column);
        if (!text.isEmpty()) {
            painter.save();
            painter.setClipRect(rect);
            painter.setFont(font);
            painter.setPen(toQColor(grid.textColour(row, column)));
            if (header)
                painter.drawText(rect.adjusted(0, 0, -lineWidth, -lineWidth), Qt::AlignCenter | Qt::TextSingleLine,
                                 text);
            else
                painter.drawText(rect.adjusted(3, 0, -3 - lineWidth, -lineWidth),
                                 Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
            painter.restore();
        }

        if (lineWidth > 0) {
            // Smoothed, lines thinner than a screen pixel stay visible in a reduced preview.
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(toQColor(grid.gridLineColour()), lineWidth, Qt::SolidLine, Qt::FlatCap));
            const double half = lineWidth / 2.0;
            const double right = rect.right() - half;
            const double bottom = rect.bottom() - half;
            painter.drawLine(QLineF(right, rect.top(), right, rect.bottom()));
            painter.drawLine(QLineF(rect.left(), bottom, rect.right(), bottom));
            // The outer edges of the page, which no neighbour draws.
            if (edges & TopEdge)
                painter.drawLine(QLineF(rect.left(), rect.top() + half, rect.right(), rect.top() + half));
            if (edges & LeftEdge)
                painter.drawLine(QLineF(rect.left() + half, rect.top(), rect.left() + half, rect.bottom()));
            painter.restore();
        }
    }
};

} // namespace

PageFit fitPage(double tableWidth, double portraitWidth, double landscapeWidth, bool landscape, bool fitToWidth)
{
    const double here = landscape ? landscapeWidth : portraitWidth;
    const double turned = landscape ? portraitWidth : landscapeWidth;
    PageFit fit{landscape, 1.0};
    if (tableWidth <= here)
        return fit;
    if (tableWidth <= turned) {
        fit.landscape = !landscape;
        return fit;
    }
    if (!fitToWidth)
        return fit;
    if (turned > here)
        fit.landscape = !landscape;
    fit.shrink = std::max(minimumShrink, std::max(here, turned) / tableWidth);
    return fit;
}

std::vector<PrintPage> paginate(const GridModel &grid, double areaWidth, double areaHeight,
                                std::optional<double> firstAreaHeight)
{
    const int headerRows = grid.headerRowCount();
    const int headerColumns = grid.headerColumnCount();
    const int frozen = frozenColumns(grid);
    const int rowHeight = grid.rowHeight();

    std::vector<Span> rowSpans;
    std::vector<Span> columnSpans;
    for (const CellRange &merge : grid.merges()) {
        if (const auto part = bodyPart(grid, merge)) {
            rowSpans.emplace_back(part->startRow, part->endRow);
            columnSpans.emplace_back(part->startColumn, part->endColumn);
        }
    }

    const auto rowBlocks = runs(
        headerRows, std::max(grid.lastRowWithText(), headerRows - 1), [rowHeight](int) { return double(rowHeight); },
        areaHeight - headerRows * rowHeight, rowSpans, firstAreaHeight.value_or(areaHeight) - headerRows * rowHeight);
    // The header column and the frozen columns are on every page; the others share what is left.
    double columnRoom = areaWidth - (headerColumns > 0 ? grid.columnWidth(0) : 0);
    for (int column = headerColumns; column < headerColumns + frozen; ++column)
        columnRoom -= grid.columnWidth(column);
    const auto columnBands = runs(
        headerColumns + frozen, grid.columnCount() - 1,
        [&grid](int column) { return double(grid.columnWidth(column)); }, columnRoom, columnSpans, columnRoom);

    std::vector<PrintPage> pages;
    pages.reserve(rowBlocks.size() * columnBands.size());
    for (const auto &[firstColumn, lastColumn] : columnBands) {
        for (const auto &[firstRow, lastRow] : rowBlocks)
            pages.push_back(PrintPage{firstRow, lastRow, firstColumn, lastColumn});
    }
    return pages;
}

void paintPage(QPainter &painter, const GridModel &grid, const PrintPage &page)
{
    const CellPainter cells{painter, grid, QFont(), std::clamp(grid.gridLineWidth(), minLineWidth, maxLineWidth)};
    const bool headerRow = grid.headerRowCount() > 0;
    const bool headerColumn = grid.headerColumnCount() > 0;
    const double rowHeight = grid.rowHeight();
    const double left = headerColumn ? grid.columnWidth(0) : 0;
    const double top = headerRow ? rowHeight : 0;

    // The page's columns from left to right: the frozen ones, then its own; and the left edge of
    // each, one more for the right edge of the last.
    std::vector<int> columns;
    const int firstFrozen = grid.headerColumnCount();
    for (int column = firstFrozen; column < firstFrozen + frozenColumns(grid); ++column)
        columns.push_back(column);
    for (int column = page.firstColumn; column <= page.lastColumn; ++column)
        columns.push_back(column);
    std::vector<double> xs{left};
    for (const int column : columns)
        xs.push_back(xs.back() + grid.columnWidth(column));
    const auto shown = static_cast<int>(columns.size());
    auto y = [&](int row) { return top + (row - page.firstRow) * rowHeight; };
    auto edges = [](double cellLeft, double cellTop) {
        return (cellTop == 0 ? TopEdge : NoEdge) | (cellLeft == 0 ? LeftEdge : NoEdge);
    };

    if (headerRow && headerColumn)
        cells.paint(QRectF(0, 0, left, rowHeight), 0, 0, true, TopEdge | LeftEdge);
    if (headerRow) {
        for (int i = 0; i < shown; ++i)
            cells.paint(QRectF(xs[size_t(i)], 0, xs[size_t(i) + 1] - xs[size_t(i)], rowHeight), 0, columns[size_t(i)],
                        true, edges(xs[size_t(i)], 0));
    }
    if (headerColumn) {
        for (int row = page.firstRow; row <= page.lastRow; ++row)
            cells.paint(QRectF(0, y(row), left, rowHeight), row, 0, true, edges(0, y(row)));
    }

    for (int row = page.firstRow; row <= page.lastRow; ++row) {
        for (int i = 0; i < shown; ++i) {
            const int column = columns[size_t(i)];
            const auto merge = grid.mergeAt(row, column);
            const auto part = merge ? bodyPart(grid, *merge) : std::nullopt;
            if (!part) {
                const QRectF rect(xs[size_t(i)], y(row), xs[size_t(i) + 1] - xs[size_t(i)], rowHeight);
                cells.paint(rect, row, column, false, edges(rect.left(), rect.top()));
                continue;
            }
            // A merged cell is drawn once, over the columns of it on this page (which lie side by
            // side, the frozen ones included), with the text of its first cell.
            const int firstRow = std::max(part->startRow, page.firstRow);
            int first = i;
            while (first > 0 && part->contains(row, columns[size_t(first) - 1]))
                --first;
            if (row != firstRow || i != first)
                continue;
            int last = i;
            while (last + 1 < shown && part->contains(row, columns[size_t(last) + 1]))
                ++last;
            const int lastRow = std::min(part->endRow, page.lastRow);
            const QRectF rect(QPointF(xs[size_t(first)], y(firstRow)), QPointF(xs[size_t(last) + 1], y(lastRow + 1)));
            cells.paint(rect, part->startRow, part->startColumn, false, edges(rect.left(), rect.top()));
        }
    }
}

bool printsTitleAndPageNumbers(const IniFile &ini)
{
    return config::read(ini, config::printTitles) != QString::fromUtf16(config::falseText);
}

bool setPrintsTitleAndPageNumbers(const IniFile &ini, bool on)
{
    return config::write(ini, config::printTitles, QString::fromUtf16(on ? config::trueText : config::falseText));
}

PrintOptions printOptions(const AppContext &ctx)
{
    PrintOptions options;
    options.fitToWidth = ctx.state.printHints.fitToWidth;
    if (!printsTitleAndPageNumbers(ctx.ini()))
        return options;
    options.pageNumbers = true;
    if (!ctx.state.printHints.title.isEmpty()) {
        options.title = ctx.state.printHints.title;
    } else if (!ctx.state.dbClosed) {
        QStringList parts{ctx.state.sheetName};
        if (ctx.state.lastQuery) {
            const RecordCondition &shown = ctx.state.lastQuery->condition;
            QString period;
            if (shown.year)
                period += *shown.year + QStringLiteral("年");
            if (shown.month)
                period += *shown.month + QStringLiteral("月");
            if (shown.day)
                period += *shown.day + QStringLiteral("日");
            parts << period << shown.dateText.value_or(QString()) << shown.name.value_or(QString());
        }
        parts.removeAll(QString());
        options.title = parts.join(QStringLiteral("  "));
    } else {
        // A free table's own title is its first row, below the column titles while they are shown.
        QStringList texts;
        for (const QStringView cell : ctx.grid.rowCells(ctx.grid.headerRowCount()))
            if (!cell.trimmed().isEmpty())
                texts << cell.trimmed().toString();
        options.title = texts.join(QStringLiteral("  "));
    }
    return options;
}

QString pageNumberText(int page, int pages)
{
    return QStringLiteral("第 %1 页，共 %2 页").arg(page).arg(pages);
}

namespace {

// The table's whole width in grid pixels, the header column included while it is shown.
double tableWidth(const GridModel &grid)
{
    double width = 0;
    for (int column = 0; column < grid.columnCount(); ++column)
        width += grid.columnWidth(column);
    return width;
}

void paintBand(QPainter &painter, const QRectF &band, const QString &text, int pixelSize, bool bold, int flags)
{
    QFont font;
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    painter.save();
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(band, flags | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(text, Qt::ElideRight, int(band.width())));
    painter.restore();
}

QFont totalsFont()
{
    QFont font;
    font.setPixelSize(12);
    return font;
}

// The totals in lines of the band's width, broken between their items.
QStringList totalsLines(const QString &text, double width)
{
    const QFontMetricsF metrics(totalsFont());
    return textwrap::wrapBetweenItems(text, width,
                                      [&metrics](const QString &line) { return metrics.horizontalAdvance(line); });
}

double totalsLineHeight()
{
    return QFontMetricsF(totalsFont()).lineSpacing();
}

void paintTotals(QPainter &painter, const QRectF &band, const QStringList &lines)
{
    painter.save();
    painter.setFont(totalsFont());
    painter.setPen(Qt::black);
    QRectF line(band.left(), band.top(), band.width(), totalsLineHeight());
    for (const QString &text : lines) {
        painter.drawText(line, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
        line.translate(0, line.height());
    }
    painter.restore();
}

} // namespace

bool printTable(const GridModel &grid, QPagedPaintDevice &device, const PrintOptions &options)
{
    // The paper is turned before painting starts; from then on the page's size is fixed.
    const QPageLayout layout = device.pageLayout();
    const auto widthTurned = [&layout](QPageLayout::Orientation orientation) {
        QPageLayout turned = layout;
        turned.setOrientation(orientation);
        return turned.paintRect(QPageLayout::Inch).width() * gridPixelsPerInch;
    };
    const bool landscape = layout.orientation() == QPageLayout::Landscape;
    const PageFit fit = fitPage(tableWidth(grid), widthTurned(QPageLayout::Portrait),
                                widthTurned(QPageLayout::Landscape), landscape, options.fitToWidth);
    if (fit.landscape != landscape)
        device.setPageOrientation(fit.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);

    QPainter painter;
    if (!painter.begin(&device))
        return false;
    const double scaleX = device.logicalDpiX() / gridPixelsPerInch;
    const double scaleY = device.logicalDpiY() / gridPixelsPerInch;
    const double width = device.width() / scaleX;
    const double height = device.height() / scaleY;
    const double top = options.title.isEmpty() ? 0.0 : titleBandHeight;
    const double numbersBand = options.pageNumbers ? pageNumberBandHeight : 0.0;
    // The wage table's totals, below the last page's rows.
    const QStringList totals = totalsLines(footerLine(grid), width);
    const double totalsBand =
        totals.isEmpty() ? 0.0 : std::max(totalsBandHeight, double(totals.size()) * totalsLineHeight() + 8);
    const double bottom = numbersBand + totalsBand;
    // Shrunk to the width, never enlarged; the bands keep their size.
    const double shrink = fit.shrink;
    const auto pages = paginate(grid, width / shrink, (height - bottom) / shrink, (height - top - bottom) / shrink);
    for (size_t i = 0; i < pages.size(); ++i) {
        if (i > 0 && !device.newPage())
            return false;
        painter.save();
        painter.scale(scaleX, scaleY);
        const double tableTop = i == 0 ? top : 0.0;
        if (i == 0 && top > 0)
            paintBand(painter, QRectF(0, 0, width, top - 8), options.title, 18, true,
                      Qt::AlignHCenter | Qt::AlignVCenter);
        if (numbersBand > 0)
            paintBand(painter, QRectF(0, height - numbersBand, width, numbersBand),
                      pageNumberText(int(i) + 1, int(pages.size())), 12, false, Qt::AlignHCenter | Qt::AlignBottom);
        if (totalsBand > 0 && i + 1 == pages.size())
            paintTotals(painter, QRectF(0, height - bottom + 4, width, totalsBand - 4), totals);
        painter.translate(0, tableTop);
        painter.scale(shrink, shrink);
        paintPage(painter, grid, pages[i]);
        painter.restore();
    }
    return painter.end();
}

} // namespace quorvel::workbench
