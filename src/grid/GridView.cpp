/*
 * Shows a GridModel in a QTableView through a GridItemModel, with a second QTableView laid over
 * the left edge for the frozen columns. The two views share the item model and the selection
 * model, and their vertical scroll bars drive each other. The overlay is masked where merges cross
 * its right edge and is hidden while a frozen cell is being edited. Focus and selection pass both
 * ways between view and grid, and m_syncing stops each side from echoing the other. m_editor
 * tracks the open editor so that the grid raises editStarted and editFinished once per editor.
 */
#include "grid/GridView.h"

#include <algorithm>
#include <climits>
#include <utility>

#include <QAbstractButton>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>

#include "grid/GridItemModel.h"
#include "grid/GridModel.h"

namespace quorvel {

namespace {

// Grid lines are drawn within sane bounds whatever width the grid was given.
constexpr int maxLineWidth = 10;

// Colour keeps red in the low byte, then green, then blue; for example 0x0000FF becomes red 255,
// green 0, blue 0.
QColor toQColor(Colour colour)
{
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

// Uses the item's FontRole when the item model gives one, otherwise the view's font.
QFont cellFont(const QModelIndex &index, const QFont &fallback)
{
    const QVariant font = index.data(Qt::FontRole);
    return font.isValid() ? font.value<QFont>() : fallback;
}

// Draws a cell with its own font and colours and the grid's lines; edits it in a QLineEdit.
class GridDelegate : public QStyledItemDelegate
{
public:
    GridDelegate(const GridModel &grid, QObject *parent) : QStyledItemDelegate(parent), m_grid(grid) {}

    // Paints in layers: the background, a translucent tint for selected cells, the text, the right
    // and bottom grid lines, and the focus frame. save and restore keep pen, font and brush
    // changes from leaking into the next cell.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QRect rect = option.rect;
        // A negative width draws no lines, and a width of 50 draws 10-pixel lines.
        const int line = std::clamp(m_grid.gridLineWidth(), 0, maxLineWidth);
        painter->save();
        painter->fillRect(rect, index.data(Qt::BackgroundRole).value<QColor>());
        if (option.state & QStyle::State_Selected) {
            QColor highlight = option.palette.highlight().color();
            // Alpha 90 of 255 lets the cell's own background show through the selection tint.
            highlight.setAlpha(90);
            painter->fillRect(rect, highlight);
        }

        painter->setFont(cellFont(index, option.font));
        painter->setPen(index.data(Qt::ForegroundRole).value<QColor>());
        // The text is inset 3 px on the left and by 3 plus the line width on the right, so it
        // never runs under this cell's lines.
        const QRect textRect = rect.adjusted(3, 0, -3 - line, -line);
        painter->drawText(textRect, index.data(Qt::TextAlignmentRole).toInt() | Qt::TextSingleLine,
                          index.data(Qt::DisplayRole).toString());

        if (line > 0) {
            const QColor lineColour = toQColor(m_grid.gridLineColour());
            // Each cell draws only its own right and bottom lines, so neighbours share one line;
            // e.g. a rect at x 0 with width 64 and a line of 2 fills x 62..63.
            painter->fillRect(QRect(rect.right() - line + 1, rect.top(), line, rect.height()), lineColour);
            painter->fillRect(QRect(rect.left(), rect.bottom() - line + 1, rect.width(), line), lineColour);
            // The outer edge of the first row and column, since no neighbour draws it.
            if (index.row() == 0)
                painter->fillRect(QRect(rect.left(), rect.top(), rect.width(), line), lineColour);
            if (index.column() == 0)
                painter->fillRect(QRect(rect.left(), rect.top(), line, rect.height()), lineColour);
        }
        if (option.state & QStyle::State_HasFocus) {
            painter->setPen(QPen(option.palette.highlight().color(), 2));
            painter->setBrush(Qt::NoBrush);
            // The frame is inset by the line width so it stays inside the grid lines.
            painter->drawRect(rect.adjusted(1, 1, -line - 1, -line - 1));
        }
        painter->restore();
    }

    // A frameless line edit in the cell's own font, so the edited text looks like the painted
    // text.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        auto *editor = new QLineEdit(parent);
        editor->setFrame(false);
        editor->setFont(cellFont(index, option.font));
        return editor;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // The cast holds because createEditor makes every editor a QLineEdit.
        static_cast<QLineEdit *>(editor)->setText(index.data(Qt::EditRole).toString());
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        // The text goes back through the item model's setData as EditRole.
        model->setData(index, static_cast<QLineEdit *>(editor)->text(), Qt::EditRole);
    }

private:
    const GridModel &m_grid;
};

} // namespace

GridView::GridView(GridModel &grid, QWidget *parent)
    : QTableView(parent), m_grid(grid), m_model(new GridItemModel(grid, this))
{
    // Cells use a pixel size of defaultFontSize, and the overlay gets the same font so its rows
    // match.
    QFont cellsFont = font();
    cellsFont.setPixelSize(GridModel::defaultFontSize);
    setFont(cellsFont);
    // The view's own grid is off because the delegate draws lines in the grid's colour and width.
    setShowGrid(false);
    setWordWrap(false);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setItemDelegate(new GridDelegate(grid, this));
    setModel(m_model);
    // Sideways by pixels: the columns scroll evenly under the frozen ones.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    // The overlay shows the same model, takes no focus and starts no edits, and has no scroll bars
    // because its scrolling follows the main view.
    m_frozen = new QTableView(this);
    m_frozen->setObjectName(QStringLiteral("固定列"));
    m_frozen->setFont(cellsFont);
    m_frozen->setShowGrid(false);
    m_frozen->setWordWrap(false);
    m_frozen->setFocusPolicy(Qt::NoFocus);
    m_frozen->setFrameShape(QFrame::NoFrame);
    m_frozen->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->setVerticalScrollMode(verticalScrollMode());
    m_frozen->setItemDelegate(new GridDelegate(grid, m_frozen));
    m_frozen->setModel(m_model);
    // With a shared selection model, both views show the same selection and current cell.
    m_frozen->setSelectionModel(selectionModel());
    m_frozen->setSelectionMode(selectionMode());
    m_frozen->verticalHeader()->hide();
    // Fixed row heights in both views let the same scroll value line the rows up.
    m_frozen->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_frozen->verticalHeader()->setMinimumSectionSize(1);
    m_frozen->horizontalHeader()->setMinimumSectionSize(0);
    m_frozen->horizontalHeader()->setSectionsClickable(false);
    // Filtered so that clicks on the overlay are reported like clicks on the cells.
    m_frozen->viewport()->installEventFilter(this);
    m_frozen->hide();
    // The bars drive each other; setValue with an unchanged value emits nothing, so the loop
    // stops.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, m_frozen->verticalScrollBar(), &QScrollBar::setValue);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        // Merges move with vertical scrolling, so the overlay's mask is redone.
        if (m_frozen->isVisible())
            maskFrozenView();
    });
    connect(m_frozen->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(), &QScrollBar::setValue);
    // A frozen cell is edited where it lies, with the rest of the grid scrolled back under it.
    connect(m_frozen, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        // The edit opens in the main view; edit() then scrolls it fully left and hides the
        // overlay.
        setCurrentIndex(index);
        edit(index, QAbstractItemView::DoubleClicked, nullptr);
    });

    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->viewport()->installEventFilter(this);
    verticalHeader()->viewport()->installEventFilter(this);
    // The corner where the two header bands meet shows cell (0, 0), the left band's title.
    m_corner = findChild<QAbstractButton *>();
    // The corner button may be missing, so every use checks it.
    if (m_corner)
        m_corner->installEventFilter(this);

    // Widths the user drags go into the grid, mapped to grid columns; widths set by applyLayout
    // are not written back, because m_syncing is set there.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (!m_syncing)
            m_grid.setColumnWidth(m_model->gridColumn(section), size);
    });
    // Both a moved current cell and a changed selection are copied into the grid.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { takeViewFocusAndSelection(); });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { takeViewFocusAndSelection(); });
    // Grid changes made by the view itself are not shown back.
    connect(&m_grid, &GridModel::selectionChanged, this, [this] {
        if (!m_syncing)
            showGridFocusAndSelection();
    });
    connect(&m_grid, &GridModel::layoutChanged, this, &GridView::applyLayout);
    connect(&m_grid, &GridModel::cellsChanged, this, [this](int firstRow, int firstColumn) {
        // Only a change that starts at cell (0, 0) can alter the corner's text.
        if (m_corner && firstRow == 0 && firstColumn == 0)
            m_corner->update();
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        // Editors are dropped by a reset; that edit is over without an end to report.
        m_editor = nullptr;
        // A reset can change counts, spans and indexes, so the layout and the selection are
        // redone.
        applyLayout();
        showGridFocusAndSelection();
    });

    applyLayout();
    showGridFocusAndSelection();
}

// Copies header visibility, sizes, frozen columns and merges from the grid into both views.
// m_syncing is restored to its earlier value rather than cleared, so an enclosing guard stays in
// force.
void GridView::applyLayout()
{
    const bool wasSyncing = std::exchange(m_syncing, true);
    const int rowHeight = m_grid.rowHeight();
    const bool headerRow = m_grid.headerRowCount() > 0;
    const bool headerColumn = m_grid.headerColumnCount() > 0;

    horizontalHeader()->setVisible(headerRow);
    horizontalHeader()->setFixedHeight(rowHeight);
    verticalHeader()->setVisible(headerColumn);
    // The header column is shown as the vertical header, so that header takes the width of grid
    // column 0.
    verticalHeader()->setFixedWidth(m_grid.columnWidth(0));
    if (verticalHeader()->defaultSectionSize() != rowHeight)
        verticalHeader()->setDefaultSectionSize(rowHeight);
    // Each item column takes the width of the grid column it maps to.
    for (int column = 0; column < m_model->columnCount(); ++column)
        setColumnWidth(column, m_grid.columnWidth(m_model->gridColumn(column)));

    m_frozen->horizontalHeader()->setVisible(headerRow);
    m_frozen->horizontalHeader()->setFixedHeight(rowHeight);
    if (m_frozen->verticalHeader()->defaultSectionSize() != rowHeight)
        m_frozen->verticalHeader()->setDefaultSectionSize(rowHeight);
    const int frozen = frozenItemColumns();
    for (int column = 0; column < m_model->columnCount(); ++column) {
        // The overlay hides every column from the first scrolling one on and copies the main
        // view's widths for the rest, so its columns line up.
        m_frozen->setColumnHidden(column, column >= frozen);
        if (column < frozen)
            m_frozen->setColumnWidth(column, columnWidth(column));
    }

    // Merges that reach into a header band show the part below (right of) it.
    clearSpans();
    for (const CellRange &merge : m_grid.merges()) {
        // Merges are held in grid coordinates; the start is clipped to item 0. For example, mapped
        // rows -1..2 become item rows 0..2, a span of 3.
        const int firstRow = std::max(m_model->itemRow(merge.startRow), 0);
        const int firstColumn = std::max(m_model->itemColumn(merge.startColumn), 0);
        const int lastRow = m_model->itemRow(merge.endRow);
        const int lastColumn = m_model->itemColumn(merge.endColumn);
        // Nothing is spanned when the clipped part is empty or a single cell.
        if (lastRow < firstRow || lastColumn < firstColumn || (lastRow == firstRow && lastColumn == firstColumn))
            continue;
        setSpan(firstRow, firstColumn, lastRow - firstRow + 1, lastColumn - firstColumn + 1);
    }
    // The overlay's width depends on the column widths just set.
    placeFrozenView();
    viewport()->update();
    horizontalHeader()->viewport()->update();
    verticalHeader()->viewport()->update();
    if (m_corner)
        m_corner->update();
    m_syncing = wasSyncing;
}

int GridView::frozenItemColumns() const
{
    // At least one item column is always left to scroll: with 5 item columns and a frozen count of
    // 9 this gives 4, and with no columns it gives 0.
    return std::clamp(m_grid.frozenColumnCount(), 0, std::max(m_model->columnCount() - 1, 0));
}

// Over the frozen columns' place at the left of the cells, below nothing and as tall as the
// cells with their titles.
void GridView::placeFrozenView()
{
    const int frozen = frozenItemColumns();
    // The editor lives in the main view under the overlay, so the overlay is hidden while a frozen
    // cell is edited.
    const bool editingFrozen = m_editor && currentIndex().isValid() && currentIndex().column() < frozen;
    if (frozen == 0 || editingFrozen) {
        m_frozen->hide();
        return;
    }
    int width = 0;
    for (int column = 0; column < frozen; ++column)
        width += columnWidth(column);
    const QRect cells = viewport()->geometry();
    // Starting at the header's top lets the overlay's own titles cover the main header's titles.
    const int top = horizontalHeader()->isVisible() ? horizontalHeader()->geometry().top() : cells.top();
    m_frozen->setGeometry(cells.left(), top, std::min(width, cells.width()), cells.bottom() + 1 - top);
    // Brings the overlay to the main view's scroll position before it is shown.
    m_frozen->verticalScrollBar()->setValue(verticalScrollBar()->value());
    maskFrozenView();
    m_frozen->show();
}

// Cuts out of the overlay every merge that starts within the frozen columns and reaches past them,
// so the main view's merged cell shows whole.
void GridView::maskFrozenView()
{
    const int frozen = frozenItemColumns();
    QRegion shown(m_frozen->rect());
    // The cells' rows lie where the frozen view's do: both scroll together.
    const int cellsTop = viewport()->geometry().top() - m_frozen->geometry().top();
    for (const CellRange &merge : m_grid.merges()) {
        const int firstColumn = std::max(m_model->itemColumn(merge.startColumn), 0);
        const int lastColumn = m_model->itemColumn(merge.endColumn);
        const int firstRow = std::max(m_model->itemRow(merge.startRow), 0);
        const int lastRow = m_model->itemRow(merge.endRow);
        if (firstColumn >= frozen || lastColumn < frozen || lastRow < firstRow)
            continue;
        const int top = cellsTop + rowViewportPosition(firstRow);
        const int bottom = cellsTop + rowViewportPosition(lastRow) + rowHeight(lastRow);
        // The top is clamped to cellsTop so a merge scrolled partly above never cuts the header
        // band; e.g. with cellsTop 22 and a merge beginning 44 px above the cells, the cut starts
        // at y 22.
        shown -= QRect(0, std::max(top, cellsTop), m_frozen->width(), bottom - std::max(top, cellsTop));
    }
    // Without cuts the mask is cleared rather than set to the whole rect.
    if (shown == QRegion(m_frozen->rect()))
        m_frozen->clearMask();
    else
        m_frozen->setMask(shown);
}

void GridView::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    // The overlay follows the viewport's new size.
    placeFrozenView();
}

void GridView::updateGeometries()
{
    QTableView::updateGeometries();
    // The check covers calls made before the constructor creates the overlay.
    if (m_frozen)
        placeFrozenView();
}

// The focused cell is never left under the frozen columns: the others scroll out from under them.
void GridView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    const int frozen = frozenItemColumns();
    if (frozen == 0 || !index.isValid()) {
        QTableView::scrollTo(index, hint);
        return;
    }
    const int sideways = horizontalScrollBar()->value();
    QTableView::scrollTo(index, hint);
    if (index.column() < frozen) {
        horizontalScrollBar()->setValue(sideways);
        return;
    }
    const int covered = m_frozen->width() - visualRect(index).left();
    if (covered > 0)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - covered);
}

void GridView::showGridFocusAndSelection()
{
    const bool wasSyncing = std::exchange(m_syncing, true);
    // NoUpdate moves the current index without touching the selection.
    selectionModel()->setCurrentIndex(m_model->indexOf(m_grid.focusRow(), m_grid.focusColumn()),
                                      QItemSelectionModel::NoUpdate);
    const CellRange range = m_grid.selection();
    // A selection is shown only if its end maps to an item; its start is clipped to item 0, as
    // merges are.
    const int lastRow = m_model->itemRow(range.endRow);
    const int lastColumn = m_model->itemColumn(range.endColumn);
    if (range.startRow >= 0 && lastRow >= 0 && lastColumn >= 0) {
        const QItemSelection selection(m_model->index(std::max(m_model->itemRow(range.startRow), 0),
                                                      std::max(m_model->itemColumn(range.startColumn), 0)),
                                       m_model->index(lastRow, lastColumn));
        selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    } else {
        selectionModel()->clearSelection();
    }
    m_syncing = wasSyncing;
}

void GridView::takeViewFocusAndSelection()
{
    // Ignores changes the view makes while copying from the grid.
    if (m_syncing)
        return;
    const bool wasSyncing = std::exchange(m_syncing, true);
    const QModelIndex current = currentIndex();
    if (current.isValid())
        m_grid.setFocus(m_model->gridRow(current.row()), m_model->gridColumn(current.column()));
    else
        m_grid.setFocus(-1, -1);

    // The grid keeps one rectangle: the bounds of what is selected.
    const QItemSelection selection = selectionModel()->selection();
    if (selection.isEmpty()) {
        m_grid.setSelection(CellRange{});
    } else {
        // Example: parts at rows 1..2, columns 1..1 and rows 4..4, columns 3..5 give rows 1..4,
        // columns 1..5.
        int top = INT_MAX, left = INT_MAX, bottom = -1, right = -1;
        for (const QItemSelectionRange &part : selection) {
            top = std::min(top, part.top());
            left = std::min(left, part.left());
            bottom = std::max(bottom, part.bottom());
            right = std::max(right, part.right());
        }
        m_grid.setSelection(CellRange{m_model->gridRow(top), m_model->gridColumn(left), m_model->gridRow(bottom),
                                      m_model->gridColumn(right)});
    }
    m_syncing = wasSyncing;
}

bool GridView::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // Moving on to the next cell from a closing editor: that edit has ended first.
    if (m_closingEditor && m_editor == m_closingEditor)
        finishEdit();
    // Comparing with the widget before the call means editStarted is raised only for a newly
    // opened editor, not when an open one is reused.
    QWidget *before = index.isValid() ? indexWidget(index) : nullptr;
    if (!QTableView::edit(index, trigger, event))
        return false;
    QWidget *editor = indexWidget(index);
    if (editor && editor != before) {
        m_editor = editor;
        if (index.column() < frozenItemColumns()) {
            // The cell was under the overlay; scrolling fully left shows it in the main view, and
            // placeFrozenView hides the overlay while it is edited.
            horizontalScrollBar()->setValue(0);
            placeFrozenView();
        }
        const bool wasSyncing = std::exchange(m_syncing, true);
        // Guarded so that the grid's selectionChanged is not shown back into the view during
        // editing.
        m_grid.setFocus(m_model->gridRow(index.row()), m_model->gridColumn(index.column()));
        m_syncing = wasSyncing;
        m_grid.raiseEditStarted();
    }
    return true;
}

void GridView::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Set during the base call so that an edit opened from inside it finishes this edit first.
    m_closingEditor = editor;
    QTableView::closeEditor(editor, hint);
    m_closingEditor = nullptr;
    // Skipped when edit() has already finished this editor.
    if (editor && m_editor == editor)
        finishEdit();
}

void GridView::commitOpenEdit()
{
    if (!m_editor)
        return;
    // Kept locally because closeEditor clears m_editor through finishEdit.
    QWidget *editor = m_editor;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void GridView::finishEdit()
{
    // Clears the editor before re-placing the overlay, so it is shown again over the frozen
    // columns.
    m_editor = nullptr;
    placeFrozenView();
    m_grid.raiseEditFinished();
}

void GridView::mouseReleaseEvent(QMouseEvent *event)
{
    QTableView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton) {
        // Clicks are reported in GridView's own coordinates, after the base handling.
        const QPoint at = viewport()->mapTo(this, event->position().toPoint());
        m_grid.raiseClicked(at.x(), at.y());
    }
}

bool GridView::eventFilter(QObject *watched, QEvent *event)
{
    // Draws the corner as a single header section titled with cell (0, 0); returning true replaces
    // the default painting.
    if (watched == m_corner && event->type() == QEvent::Paint) {
        QStyleOptionHeader option;
        option.initFrom(m_corner);
        option.rect = m_corner->rect();
        option.position = QStyleOptionHeader::OnlyOneSection;
        option.textAlignment = Qt::AlignCenter;
        option.text = m_grid.getCell(0, 0);
        QPainter painter(m_corner);
        painter.setFont(font());
        m_corner->style()->drawControl(QStyle::CE_Header, &option, &painter, m_corner);
        return true;
    }
    // Clicks on the headers and the overlay are mapped into GridView's coordinates too, so all
    // clicks share one frame; the event still goes on to the base filter.
    if (event->type() == QEvent::MouseButtonRelease &&
        (watched == horizontalHeader()->viewport() || watched == verticalHeader()->viewport() ||
         watched == m_frozen->viewport())) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            const QPoint at = static_cast<QWidget *>(watched)->mapTo(this, mouse->position().toPoint());
            m_grid.raiseClicked(at.x(), at.y());
        }
    }
    return QTableView::eventFilter(watched, event);
}

} // namespace quorvel
