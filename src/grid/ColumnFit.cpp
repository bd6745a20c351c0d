#include "grid/ColumnFit.h"

#include <algorithm>

#include <QFontMetrics>
#include <QGuiApplication>

#include "grid/GridModel.h"

namespace quorvel {

void widenColumnsToFit(GridModel &grid, int lastRow, const QStringList &alsoFit)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    QFont font = QGuiApplication::font();
    font.setPixelSize(GridModel::defaultFontSize);
    const QFontMetrics metrics(font);
    // The cell's margins and grid line; a title also has the header's frame.
    constexpr int cellPadding = 10;
    constexpr int titlePadding = 16;
    const int last = std::min(lastRow, grid.rowCount() - 1);
    for (int column = 0; column < grid.columnCount(); ++column) {
        int needed = metrics.horizontalAdvance(grid.getCell(0, column)) + titlePadding;
        for (int row = 1; row <= last; ++row)
            needed = std::max(needed, metrics.horizontalAdvance(grid.getCell(row, column)) + cellPadding);
        if (column < alsoFit.size())
            needed = std::max(needed, metrics.horizontalAdvance(alsoFit[column]) + cellPadding);
        if (needed > grid.columnWidth(column))
            grid.setColumnWidth(column, needed);
    }
}

} // namespace quorvel
