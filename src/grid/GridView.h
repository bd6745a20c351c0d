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

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyLayout();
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
};

} // namespace quorvel
