#pragma once

#include <QAbstractTableModel>

namespace quorvel {

class GridModel;

// Shows a GridModel to Qt's item views. While the grid has a header row, grid row 0 is the
// horizontal header and item row r is grid row r + 1; the header column likewise. Without
// header bands item and grid coordinates are the same.
class GridItemModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit GridItemModel(GridModel &grid, QObject *parent = nullptr);

    GridModel &grid() const { return m_grid; }

    int gridRow(int itemRow) const;
    int gridColumn(int itemColumn) const;
    // -1 for a grid row (column) inside the header band.
    int itemRow(int gridRow) const;
    int itemColumn(int gridColumn) const;
    // Invalid for a cell inside a header band or outside the grid.
    QModelIndex indexOf(int gridRow, int gridColumn) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    // What a grid cell shows for a role, wherever it sits.
    QVariant cellData(int row, int column, int role) const;
    void onCellsChanged(int firstRow, int firstColumn, int lastRow, int lastColumn);
    void onLayoutChanged();

    GridModel &m_grid;
};

} // namespace quorvel
