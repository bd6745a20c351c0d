/*
 * Holds a check box for titles and page numbers, which is read from and written to the ini file
 * through workbench helpers. A button opens QPageSetupDialog on the shared printer. The switch is
 * written only in accept, while page setup changes the printer as soon as its own dialog is
 * accepted.
 */
#include "workbench/PrintSettingsWindow.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

#include "context/AppContext.h"
#include "context/Prompter.h"
#include "workbench/TablePrinting.h"

namespace quorvel {

PrintSettingsWindow::PrintSettingsWindow(AppContext &ctx, QPrinter &printer, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_ini(ctx.ini()), m_printer(printer)
{
    setWindowTitle(QStringLiteral("打印设置"));
    auto *layout = new QVBoxLayout(this);
    m_titles = new QCheckBox(QStringLiteral("打印标题和页码"), this);
    m_titles->setObjectName(QStringLiteral("打印标题和页码"));
    // Shows the stored switch, so the box reflects the ini file each time the window opens.
    m_titles->setChecked(workbench::printsTitleAndPageNumbers(m_ini));
    layout->addWidget(m_titles);
    auto *hint = new QLabel(
        QStringLiteral("第一页上方印表名和时期（自由表格印第一行），\n每页下方印“第 n 页，共 m 页”。"), this);
    hint->setObjectName(QStringLiteral("说明"));
    hint->setIndent(20);
    layout->addWidget(hint);
    layout->addSpacing(8);
    auto *page = new QPushButton(QStringLiteral("纸张、方向和页边距…"), this);
    page->setObjectName(QStringLiteral("页面设置"));
    layout->addWidget(page, 0, Qt::AlignLeft);
    connect(page, &QPushButton::clicked, this, &PrintSettingsWindow::pageSetup);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &PrintSettingsWindow::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->setSizeConstraint(QLayout::SetMinimumSize);
}

void PrintSettingsWindow::pageSetup()
{
    QPageSetupDialog dialog(&m_printer, this);
    dialog.setWindowTitle(QStringLiteral("页面设置"));
    // QPageSetupDialog writes accepted changes into m_printer itself, so 取消 on this window does
    // not undo them.
    dialog.exec();
}

void PrintSettingsWindow::accept()
{
    // When the write fails, the user is told and the window stays open, so the choice is kept on
    // screen.
    if (!workbench::setPrintsTitleAndPageNumbers(m_ini, m_titles->isChecked())) {
        m_ctx.prompter.inform(QStringLiteral("打印设置未能保存"), MessageIcon::Warning);
        return;
    }
    // The window closes as accepted only after the write succeeded.
    QDialog::accept();
}

} // namespace quorvel
