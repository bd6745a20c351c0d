#include "grid/ColumnFit.h"

#include <algorithm>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>

#include "grid/GridModel.h"

namespace quorvel {
namespace {

// The widths of texts measured before, in one font: the same dates, names and numbers come back
// with every load, and measuring a text costs far more than looking it up.
class TextWidths
{
public:
    int of(const QFont &font, const QFontMetrics &metrics, QStringView text)
    {
        if (text.isEmpty())
            return 0;
        if (font != m_font || m_widths.size() > maxKept) {
            m_widths.clear();
            m_font = font;
        }
        const QString key = text.toString();
        const auto it = m_widths.constFind(key);
        if (it != m_widths.constEnd())
            return *it;
        const int width = metrics.horizontalAdvance(key);
        m_widths.insert(key, width);
        return width;
    }

private:
    static constexpr qsizetype maxKept = 20000;
    QFont m_font;
    QHash<QString, int> m_widths;
};

} // namespace

void widenColumnsToFit(GridModel &grid, int lastRow, const QStringList &alsoFit)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    QFont font = QGuiApplication::font();
    font.setPixelSize(GridModel::defaultFontSize);
    const QFontMetrics metrics(font);
    static TextWidths widths; // the window's thread only
    // The cell's margins and grid line; a title also has the header's frame.
    constexpr int cellPadding = 10;
    constexpr int titlePadding = 16;
    std::vector<int> needed(static_cast<size_t>(grid.columnCount()), 0);
    const int last = std::min(lastRow, grid.rowCount() - 1);
    for (int row = 0; row <= last; ++row) {
        const std::vector<QStringView> cells = grid.rowCells(row);
        const int padding = row == 0 ? titlePadding : cellPadding;
        for (size_t column = 0; column < cells.size() && column < needed.size(); ++column)
            needed[column] = std::max(needed[column], widths.of(font, metrics, cells[column]) + padding);
    }
    for (int column = 0; column < grid.columnCount(); ++column) {
        int width = std::max(needed[static_cast<size_t>(column)], titlePadding);
        if (column < alsoFit.size())
            width = std::max(width, widths.of(font, metrics, alsoFit[column]) + cellPadding);
        if (width > grid.columnWidth(column))
            grid.setColumnWidth(column, width);
    }
}

} // namespace quorvel
