/*
 * A non-modal window over the current database's sheets. It is filled once, when built, from
 * sheetsToOffer. Open opens the chosen sheet and closes the window. Delete removes the sheet from
 * the book and from the list.
 */
#include "sheets/OpenSheetWindow.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "sheets/SheetCommands.h"

namespace quorvel {

OpenSheetWindow::OpenSheetWindow(AppContext &ctx, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_sheets(new QComboBox(this)),
      m_delete(new QPushButton(QStringLiteral("删除"), this))
{
    setWindowTitle(QStringLiteral("打开考勤表"));
    // The window frees itself when closed, so no pointer to it may be kept afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(298, 74);

    m_sheets->setObjectName(QStringLiteral("组合框1"));
    m_sheets->setMinimumWidth(140);
    auto *open = new QPushButton(QStringLiteral("打开"), this);
    open->setObjectName(QStringLiteral("按钮1"));
    open->setDefault(true);

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("选择考勤表："), this));
    layout->addWidget(m_sheets, 1);
    layout->addWidget(open);
    layout->addWidget(m_delete);

    // Reopens the connection on the current database, so it also reconnects a closed one.
    m_sheets->addItems(sheets::sheetsToOffer(m_ctx));
    // With no sheets, currentText stays empty, and openSheet and deleteSheet both refuse an empty
    // name.
    if (m_sheets->count() > 0)
        m_sheets->setCurrentIndex(0);

    connect(open, &QPushButton::clicked, this, &OpenSheetWindow::openChosen);
    connect(m_delete, &QPushButton::clicked, this, &OpenSheetWindow::deleteChosen);
}

void OpenSheetWindow::openChosen()
{
    // A refused open leaves the window up for another choice.
    if (sheets::openSheet(m_ctx, m_sheets->currentText()))
        close();
}

void OpenSheetWindow::deleteChosen()
{
    // Removed only when the deletion succeeded, so the list keeps matching the book.
    if (sheets::deleteSheet(m_ctx, m_sheets->currentText()))
        m_sheets->removeItem(m_sheets->currentIndex());
}

} // namespace quorvel
