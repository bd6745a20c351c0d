/*
 * Presents a GridModel through QAbstractTableModel. Item coordinates are grid coordinates minus
 * the header bands, and header cells are served through headerData rather than data. Grid signals
 * are forwarded as Qt model signals: aboutToReset and wasReset become the reset pair, cellsChanged
 * is split into header and item updates, and layoutChanged repaints everything. Edits made in a
 * view go back through setData to GridModel::setCell, whose cellsChanged comes back here as
 * dataChanged.
 */
#include "grid/GridItemModel.h"

#include <algorithm>

#include <QColor>
#include <QFont>

#include "grid/GridModel.h"

namespace quorvel {

namespace {

// Font heights are applied within sane bounds whatever a cell holds.
constexpr int minFontPixels = 1;
constexpr int maxFontPixels = 72;

// The low byte is red, the next green and the third blue; higher bits are dropped. Traced:
// 0x00FF8000 gives red 0x00, green 0x80 and blue 0xFF.
QColor toQColor(qint64 colour)
{
    const auto c = static_cast<quint32>(colour);
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

} // namespace

GridItemModel::GridItemModel(GridModel &grid, QObject *parent) : QAbstractTableModel(parent), m_grid(grid)
{
    // The grid emits aboutToReset before it changes, so beginResetModel still sees the old counts.
    connect(&m_grid, &GridModel::aboutToReset, this, [this] { beginResetModel(); });
    connect(&m_grid, &GridModel::wasReset, this, [this] { endResetModel(); });
    connect(&m_grid, &GridModel::cellsChanged, this, &GridItemModel::onCellsChanged);
    connect(&m_grid, &GridModel::layoutChanged, this, &GridItemModel::onLayoutChanged);
}

int GridItemModel::gridRow(int itemRow) const
{
    return itemRow + m_grid.headerRowCount();
}

int GridItemModel::gridColumn(int itemColumn) const
{
    return itemColumn + m_grid.headerColumnCount();
}

int GridItemModel::itemRow(int gridRow) const
{
    const int row = gridRow - m_grid.headerRowCount();
    // -1 makes index() return an invalid index for header cells.
    return row >= 0 ? row : -1;
}

int GridItemModel::itemColumn(int gridColumn) const
{
    const int column = gridColumn - m_grid.headerColumnCount();
    return column >= 0 ? column : -1;
}

QModelIndex GridItemModel::indexOf(int gridRow, int gridColumn) const
{
    return index(itemRow(gridRow), itemColumn(gridColumn));
}

int GridItemModel::rowCount(const QModelIndex &parent) const
{
    // Header rows are not items, and a valid parent has no children because the table is flat.
    return parent.isValid() ? 0 : m_grid.rowCount() - m_grid.headerRowCount();
}

int GridItemModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_grid.columnCount() - m_grid.headerColumnCount();
}

QVariant GridItemModel::cellData(int row, int column, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return m_grid.getCell(row, column);
    case Qt::FontRole: {
        // Cells without a font of their own use the view's font, so most cells need no QFont.
        const auto own = m_grid.cellFormat(row, column);
        if (!own.fontSize && own.fontStyle == 0)
            return {};
        QFont font;
        // The pixel size is the cell's own or the grid's default, clamped to 1..72, so a cell that
        // sets only a style still gets a size.
        font.setPixelSize(std::clamp(m_grid.fontSize(row, column), minFontPixels, maxFontPixels));
        font.setBold(own.fontStyle & Bold);
        font.setItalic(own.fontStyle & Italic);
        font.setUnderline(own.fontStyle & Underline);
        font.setStrikeOut(own.fontStyle & StrikeOut);
        return font;
    }
    case Qt::ForegroundRole:
        // Every cell reports a colour, either its own or the grid's or header band's, as GridModel
        // resolves it.
        return toQColor(m_grid.textColour(row, column));
    case Qt::BackgroundRole:
        return toQColor(m_grid.backColour(row, column));
    case Qt::TextAlignmentRole:
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant GridItemModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    return cellData(gridRow(index.row()), gridColumn(index.column()), role);
}

bool GridItemModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    m_grid.setCell(gridRow(index.row()), gridColumn(index.column()), value.toString());
    return true;
}

Qt::ItemFlags GridItemModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

// A horizontal section shows the row-0 cell of its column, and a vertical section the column-0
// cell of its row, with every role a cell has. When there is no band in that direction, there is
// no header data.
QVariant GridItemModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    int row = 0;
    int column = 0;
    if (orientation == Qt::Horizontal) {
        if (m_grid.headerRowCount() == 0)
            return {};
        column = gridColumn(section);
    } else {
        if (m_grid.headerColumnCount() == 0)
            return {};
        row = gridRow(section);
    }
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return cellData(row, column, role);
}

void GridItemModel::onCellsChanged(int firstRow, int firstColumn, int lastRow, int lastColumn)
{
    const int headerRows = m_grid.headerRowCount();
    const int headerColumns = m_grid.headerColumnCount();
    // Traced with one header row and one header column: a change over grid (0,0) to (3,5) updates
    // horizontal sections 0 to 4, vertical sections 0 to 2, and items (0,0) to (2,4). The max
    // turns -1 from a header coordinate into 0 at the start of a range.
    if (firstRow < headerRows && lastColumn >= headerColumns)
        Q_EMIT headerDataChanged(Qt::Horizontal, std::max(itemColumn(firstColumn), 0), itemColumn(lastColumn));
    if (firstColumn < headerColumns && lastRow >= headerRows)
        Q_EMIT headerDataChanged(Qt::Vertical, std::max(itemRow(firstRow), 0), itemRow(lastRow));
    if (lastRow >= headerRows && lastColumn >= headerColumns) {
        Q_EMIT dataChanged(index(std::max(itemRow(firstRow), 0), std::max(itemColumn(firstColumn), 0)),
                           index(itemRow(lastRow), itemColumn(lastColumn)));
    }
}

// Each signal is sent only when its range holds at least one item or section; a grid with only a
// header row has no item rows.
void GridItemModel::onLayoutChanged()
{
    // Colours of every cell may have changed; the views repaint what they show.
    if (rowCount() > 0 && columnCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    if (columnCount() > 0)
        Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    if (rowCount() > 0)
        Q_EMIT headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
}

} // namespace quorvel
