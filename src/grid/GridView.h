#pragma once

#include <QPointer>
#include <QTableView>

class QAbstractButton;

namespace quorvel {

class GridModel;
class GridItemModel;

// The grid on screen: a table view over a GridModel with the model's header bands, sizes,
// merges, fonts, colours and grid lines. The model's focus and selection follow the view's and
// the other way round; editing, its end and left clicks are raised as the model's events.
// The model's frozen columns lie over the left edge of the cells in a view of their own, so that
// they stay in view while the others scroll sideways under them.
class GridView : public QTableView
{
    Q_OBJECT

public:
    explicit GridView(GridModel &grid, QWidget *parent = nullptr);

    GridModel &grid() const { return m_grid; }
    GridItemModel &itemModel() const { return *m_model; }

    using QTableView::edit;

    // The cell being edited takes the editor's text and the edit ends, as if Enter was pressed.
    void commitOpenEdit();

    // The view of the frozen columns; hidden while the grid has none.
    QTableView *frozenView() const { return m_frozen; }
    // The focused cell is never left under the frozen columns.
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void updateGeometries() override;

private:
    void applyLayout();
    // The item columns frozen in place; none while the grid has no frozen columns.
    int frozenItemColumns() const;
    void placeFrozenView();
    // Leaves out of the frozen view the rows of merged cells that reach past the frozen columns
    // (a legend below a table), so that their text shows whole from the cells beneath.
    void maskFrozenView();
    void showGridFocusAndSelection();
    void takeViewFocusAndSelection();
    void finishEdit();

    GridModel &m_grid;
    GridItemModel *m_model;
    // Set while the view is being made to match the model, so that it is not written back.
    bool m_syncing = false;
    QPointer<QWidget> m_editor;
    QWidget *m_closingEditor = nullptr;
    QAbstractButton *m_corner = nullptr;
    QTableView *m_frozen = nullptr;
};

} // namespace quorvel
