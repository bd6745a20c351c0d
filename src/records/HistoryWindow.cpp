/*
 * Shows the book's recorded changes in a read-only four-column table, the details of the selected
 * change below it, and undoes changes through the selected one. The constructor builds the
 * widgets, wires row selection to showDetails, the undo button to undoSelected and refresh to
 * reload, then reads the list once. Each change's ID rides in column 0's UserRole, and reload
 * stamps the list with the database's open serial. undoSelected acts on an ID only while that
 * serial is unchanged, and reads the list again after every undo.
 */
#include "records/HistoryWindow.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

#include "context/AppContext.h"
#include "db/ChangeHistory.h"
#include "db/Database.h"
#include "records/UndoChanges.h"

namespace quorvel {

namespace {

// Selectable and enabled but without the editable flag, so no cell of the list can be typed into;
// the table takes the item over on setItem.
QTableWidgetItem *cell(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

} // namespace

HistoryWindow::HistoryWindow(AppContext &ctx, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_list(new QTableWidget(0, 4, this)), m_details(new QPlainTextEdit(this)),
      m_hint(new QLabel(QStringLiteral("撤销选中的变更及其后的所有变更（从最近的开始）。"), this)),
      m_undo(new QPushButton(QStringLiteral("撤销"), this)), m_refresh(new QPushButton(QStringLiteral("刷新"), this))
{
    setWindowTitle(QStringLiteral("变更记录"));
    // Closing deletes the dialog together with its child widgets.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(560, 460);
    m_details->setObjectName(QStringLiteral("变更详情"));
    m_details->setReadOnly(true);
    m_details->setPlaceholderText(QStringLiteral("选中一次变更，这里列出它改了哪些记录、哪些项目，从什么改成什么。"));

    m_list->setHorizontalHeaderLabels(
        {QStringLiteral("时间"), QStringLiteral("考勤表"), QStringLiteral("操作"), QStringLiteral("记录数")});
    // Whole rows, one at a time, so currentRow names exactly one change to detail or undo.
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setStretchLastSection(true);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_hint, 1);
    buttons->addWidget(m_undo);
    buttons->addWidget(m_refresh);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 3);
    layout->addWidget(m_details, 2);
    layout->addLayout(buttons);

    // reload's selectRow(0) also fires this, so the newest listed change is detailed without a
    // click.
    connect(m_list, &QTableWidget::itemSelectionChanged, this, &HistoryWindow::showDetails);
    connect(m_undo, &QPushButton::clicked, this, &HistoryWindow::undoSelected);
    connect(m_refresh, &QPushButton::clicked, this, &HistoryWindow::reload);
    reload();
}

void HistoryWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as restoring a minimised window;
    // only shows the program asks for re-read, so a restore keeps the current selection.
    if (!event->spontaneous())
        reload();
}

void HistoryWindow::reload()
{
    // Cleared first, so a failed read leaves an empty list and an empty details pane.
    m_list->setRowCount(0);
    m_details->clear();
    // Taken before the read, so the stamp belongs to the connection the listed IDs come from.
    m_listedSerial = m_ctx.db.openSerial();
    const auto changes = records::recordedChanges(m_ctx);
    if (!changes)
        return;
    m_list->setRowCount(static_cast<int>(changes->size()));
    int row = 0;
    for (const history::Change &change : *changes) {
        QTableWidgetItem *time = cell(change.at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        // showDetails and undoSelected both read the change ID back from this column-0 item.
        time->setData(Qt::UserRole, change.id);
        m_list->setItem(row, 0, time);
        m_list->setItem(row, 1, cell(change.sheet));
        m_list->setItem(row, 2, cell(change.command));
        m_list->setItem(row, 3, cell(QString::number(change.rows)));
        ++row;
    }
    m_list->resizeColumnsToContents();
    // An empty history selects nothing and leaves the details pane cleared.
    if (row > 0)
        m_list->selectRow(0);
}

void HistoryWindow::showDetails()
{
    const int row = m_list->currentRow();
    // No current row, or a row without its column-0 item, has no ID to look up.
    if (row < 0 || !m_list->item(row, 0)) {
        m_details->clear();
        return;
    }
    const auto lines = history::changeDetails(m_ctx.db, m_list->item(row, 0)->data(Qt::UserRole).toLongLong());
    // One line per detail; nullopt shows a message that the details cannot be read.
    m_details->setPlainText(lines ? lines->join(QLatin1Char('\n')) : QStringLiteral("无法读取这次变更的详情。"));
}

void HistoryWindow::undoSelected()
{
    const int row = m_list->currentRow();
    if (row < 0 || !m_list->item(row, 0))
        return;
    // The book was opened again or another one (打开数据库, 还原) since the list was read.
    if (m_ctx.db.openSerial() != m_listedSerial) {
        // The listed IDs belong to another opening of the book, so nothing is undone; the fresh
        // list must be chosen from again.
        reload();
        return;
    }
    records::undoChangesThrough(m_ctx, m_list->item(row, 0)->data(Qt::UserRole).toLongLong());
    // Read again whatever the undo did, so the list shows the history as it now stands.
    reload();
}

} // namespace quorvel
