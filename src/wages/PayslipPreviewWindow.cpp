/*
 * Shows a wage table's payslips in a print preview dialog and runs printing, PDF saving, paging
 * and zoom from a toolbar. The dialog owns a high-resolution A4 printer with 12 mm margins and a
 * preview widget that draws through it. Each time the preview asks for pages, printPayslips paints
 * the kept table into the preview's printer, so the preview, the paper and the PDF use one layout.
 * Page moves go through goToPage, which clamps the page and refreshes the label; the label also
 * follows every previewChanged signal. Questions and messages to the user go through the Prompter
 * that is passed in.
 */
#include "wages/PayslipPreviewWindow.h"

#include <algorithm>

#include <QLabel>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>
#include <QToolBar>
#include <QVBoxLayout>

#include "common/Logging.h"
#include "common/Numbers.h"
#include "common/SafeFile.h"
#include "context/Prompter.h"
#include "wages/Payslips.h"

namespace quorvel {

// The table is moved in and the rates copied, both held const, so every repaint, print and PDF
// shows the figures computed when the window opened.
PayslipPreviewWindow::PayslipPreviewWindow(wages::WageTable table, const wages::WageRates &rates, Prompter &prompter,
                                           QWidget *parent)
    : QDialog(parent), m_table(std::move(table)), m_rates(rates), m_prompter(prompter),
      m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setWindowTitle(QStringLiteral("打印工资条"));
    // The dialog deletes itself once closed, so a caller must not use its pointer after close().
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    m_printer->setPageSize(QPageSize(QPageSize::A4));
    m_printer->setPageMargins(QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
    m_printer->setDocName(QStringLiteral("工资条"));

    m_commands = new QToolBar(this);
    m_commands->setObjectName(QStringLiteral("工具条"));
    m_commands->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The preview draws through m_printer, which the unique_ptr owns; the destructor deletes the
    // preview first.
    m_preview = new QPrintPreviewWidget(m_printer.get(), this);
    m_preview->setObjectName(QStringLiteral("预览"));
    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(QStringLiteral("页码"));

    // Each command becomes a toolbar action whose object name is its caption, so the action can be
    // found by that caption.
    addCommand(QStringLiteral("打印"), [this] { print(); });
    addCommand(QStringLiteral("保存为PDF"), [this] { saveAsPdf(); });
    m_commands->addSeparator();
    // These step from the current page; goToPage clamps, so on the first or last page they stay
    // where they are.
    addCommand(QStringLiteral("上页"), [this] { goToPage(currentPage() - 1); });
    addCommand(QStringLiteral("下页"), [this] { goToPage(currentPage() + 1); });
    addCommand(QStringLiteral("到指定页"), [this] { askPage(); });
    m_commands->addSeparator();
    addCommand(QStringLiteral("放大"), [this] { m_preview->zoomIn(); });
    addCommand(QStringLiteral("缩小"), [this] { m_preview->zoomOut(); });
    addCommand(QStringLiteral("等宽"), [this] { m_preview->fitToWidth(); });
    addCommand(QStringLiteral("整页"), [this] { m_preview->fitInView(); });
    m_commands->addSeparator();
    addCommand(QStringLiteral("退出"), [this] { close(); });
    m_commands->addSeparator();
    m_commands->addWidget(m_pageLabel);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_commands);
    layout->addWidget(m_preview, 1);

    // Each page request repaints the kept table into the printer the preview hands over, using the
    // same call print() uses.
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this,
            [this](QPrinter *pages) { wages::printPayslips(m_table, m_rates, *pages); });
    // Keeps the page label in step with changes made inside the widget itself.
    connect(m_preview, &QPrintPreviewWidget::previewChanged, this, &PayslipPreviewWindow::showPageNumber);
    m_preview->fitToWidth();
    m_preview->updatePreview();

    // Wide enough for all toolbar buttons and at least 640×720, then shrunk to the screen's free
    // area; e.g. a 900-wide toolbar on a screen with 1366×700 free gives 900×700.
    QSize first(std::max(640, m_commands->sizeHint().width()), 720);
    if (const QScreen *shownOn = screen())
        first = first.boundedTo(shownOn->availableGeometry().size());
    resize(first);
}

PayslipPreviewWindow::~PayslipPreviewWindow()
{
    // Members are destroyed before the QDialog base deletes its children, so without this the
    // child preview would still exist after the printer it points to was freed.
    delete m_preview; // before the printer it shows
}

void PayslipPreviewWindow::addCommand(const QString &caption, const std::function<void()> &command)
{
    QAction *action = m_commands->addAction(caption);
    action->setObjectName(caption);
    // The std::function is copied into the connection, so the caller's temporary lambda may go
    // away.
    connect(action, &QAction::triggered, this, command);
}

int PayslipPreviewWindow::pageCount() const
{
    return m_preview->pageCount();
}

int PayslipPreviewWindow::currentPage() const
{
    return m_preview->currentPage();
}

void PayslipPreviewWindow::goToPage(int page)
{
    // Pages count from 1, and the upper bound is at least 1 so std::clamp keeps a valid range even
    // with no pages; e.g. goToPage(0) shows page 1, and goToPage(9) of 4 pages shows page 4.
    m_preview->setCurrentPage(std::clamp(page, 1, std::max(pageCount(), 1)));
    showPageNumber();
}

void PayslipPreviewWindow::askPage()
{
    // At least 1, so the prompt reads 1～1 rather than 1～0 when there are no pages.
    const int pages = std::max(pageCount(), 1);
    const auto typed = m_prompter.inputText(QStringLiteral("页码（1～%1）：").arg(pages), QStringLiteral("到指定页"));
    // No text back from the prompt leaves the page unchanged, with no message.
    if (!typed)
        return;
    const auto page = numbers::typedWholeNumber(*typed);
    // Text that is not a whole number, or lies outside 1..pages (e.g. 0, or 7 of 5 pages), is
    // echoed back trimmed in the warning.
    if (!page || *page < 1 || *page > pages) {
        m_prompter.inform(QStringLiteral("没有第 %1 页，工资条共 %2 页").arg(typed->trimmed()).arg(pages),
                          MessageIcon::Warning);
        return;
    }
    // Already checked to lie in 1..pages, so it fits in an int.
    goToPage(static_cast<int>(*page));
}

void PayslipPreviewWindow::showPageNumber()
{
    m_pageLabel->setText(QStringLiteral(" 第 %1 页，共 %2 页 ").arg(currentPage()).arg(pageCount()));
}

void PayslipPreviewWindow::saveAsPdf()
{
    const auto path = m_prompter.chooseFile(FileDialogKind::Save, QStringLiteral("保存为PDF"),
                                            QStringLiteral("PDF 文件(*.pdf)"), QStringLiteral("pdf"));
    if (!path)
        return;
    QString reason;
    // The PDF is laid out afresh from the kept table and rates, not copied from the preview.
    if (wages::savePayslipPdf(*path, m_table, m_rates, &reason))
        m_prompter.inform(QStringLiteral("工资条已保存"), MessageIcon::Information);
    else {
        // The detailed reason goes only to the log; the user sees the text safefile gives for the
        // path.
        qCWarning(lcWages).noquote() << "cannot save the payslips to" << *path << "-" << reason;
        m_prompter.inform(QStringLiteral("保存失败：") + safefile::writeFailureText(*path), MessageIcon::Warning);
    }
}

void PayslipPreviewWindow::print()
{
    // A printer that prints nowhere (no system printer, no file chosen) asks where first.
    const bool nowhere = m_printer->outputFormat() == QPrinter::PdfFormat ? m_printer->outputFileName().isEmpty()
                                                                          : !m_printer->isValid();
    // Cancelling the dialog prints nothing; accepting leaves the choice in m_printer, so later
    // prints go straight there without asking.
    if (nowhere) {
        QPrintDialog dialog(m_printer.get(), this);
        dialog.setWindowTitle(QStringLiteral("打印"));
        if (dialog.exec() != QDialog::Accepted)
            return;
    }
    // The slips are painted again into the real printer; a false result from printPayslips gives
    // one warning.
    if (!wages::printPayslips(m_table, m_rates, *m_printer))
        m_prompter.inform(QStringLiteral("打印失败"), MessageIcon::Warning);
}

} // namespace quorvel
