/*
 * Shows a QPrintPreviewWidget whose pages workbench::printTable draws on the shared QPrinter, with
 * toolbar actions for printing, margins, settings, paging and zoom. m_options is called each time
 * pages are drawn, so a changed title or page-number switch shows on the next redraw. Grid signals
 * only schedule a redraw; scheduleUpdate folds all of them from one pass of the event loop into a
 * single updatePreview. printGrid, which is declared for callers outside the window too, asks for
 * a destination only when the printer has none.
 */
#include "workbench/PrintPreviewWindow.h"

#include <algorithm>

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QInputDialog>
#include <QLabel>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QToolBar>
#include <QVBoxLayout>

#include "grid/GridModel.h"
#include "workbench/TablePrinting.h"

namespace quorvel {

namespace {

// A printer that prints nowhere: no system printer, and no file chosen to print into.
bool printsNowhere(const QPrinter &printer)
{
    // For PDF output the file name decides; for native output QPrinter::isValid does.
    return printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName().isEmpty() : !printer.isValid();
}

} // namespace

bool printGrid(const GridModel &grid, QPrinter &printer, const workbench::PrintOptions &options, QWidget *parent)
{
    if (printsNowhere(printer)) {
        QPrintDialog dialog(&printer, parent);
        dialog.setWindowTitle(QStringLiteral("打印"));
        // Cancelling the dialog prints nothing and returns false; accepting it leaves the chosen
        // destination set on printer, so the next call prints without asking.
        if (dialog.exec() != QDialog::Accepted)
            return false;
    }
    // The result is printTable's own.
    return workbench::printTable(grid, printer, options);
}

PrintPreviewWindow::PrintPreviewWindow(const GridModel &grid, QPrinter &printer,
                                       std::function<workbench::PrintOptions()> options,
                                       std::function<bool()> showSettings, QWidget *parent)
    : QDialog(parent), m_grid(grid), m_printer(printer), m_options(std::move(options)),
      m_printSetup(std::move(showSettings))
{
    setWindowTitle(QStringLiteral("打印预览"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowMaximizeButtonHint);

    m_commands = new QToolBar(this);
    m_commands->setObjectName(QStringLiteral("工具条"));
    m_commands->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The preview draws on the same printer the window was given, so margins and page setup
    // changed here also affect later printing.
    m_preview = new QPrintPreviewWidget(&m_printer, this);
    m_preview->setObjectName(QStringLiteral("预览"));
    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(QStringLiteral("页码"));

    addCommand(QStringLiteral("打印"), [this] { print(); });
    addCommand(QStringLiteral("页边距"), [this] { askMargins(); });
    addCommand(QStringLiteral("打印设置"), [this] { printSetup(); });
    m_commands->addSeparator();
    addCommand(QStringLiteral("上页"), [this] { goToPage(currentPage() - 1); });
    addCommand(QStringLiteral("下页"), [this] { goToPage(currentPage() + 1); });
    addCommand(QStringLiteral("到指定页"), [this] { askPage(); });
    m_commands->addSeparator();
    addCommand(QStringLiteral("放大"), [this] { m_preview->zoomIn(); });
    addCommand(QStringLiteral("缩小"), [this] { m_preview->zoomOut(); });
    addCommand(QStringLiteral("等宽"), [this] { m_preview->fitToWidth(); });
    addCommand(QStringLiteral("等高"), [this] { m_preview->fitInView(); });
    m_commands->addSeparator();
    addCommand(QStringLiteral("退出"), [this] { close(); });
    m_commands->addSeparator();
    m_commands->addWidget(m_pageLabel);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_commands);
    layout->addWidget(m_preview, 1);

    connect(m_preview, &QPrintPreviewWidget::paintRequested, this,
            [this](QPrinter *pages) { workbench::printTable(m_grid, *pages, m_options()); });
    connect(m_preview, &QPrintPreviewWidget::previewChanged, this, &PrintPreviewWindow::showPageNumber);
    // Resets and layout changes can move page breaks, so each one schedules a redraw, as cell
    // changes do below.
    for (auto signal : {&GridModel::wasReset, &GridModel::layoutChanged})
        connect(&m_grid, signal, this, &PrintPreviewWindow::scheduleUpdate);
    connect(&m_grid, &GridModel::cellsChanged, this, &PrintPreviewWindow::scheduleUpdate);

    m_preview->fitToWidth();
    m_preview->updatePreview();

    // Wide enough for every command and the page number; never larger than the screen.
    QSize first(std::max(720, m_commands->sizeHint().width()), 640);
    // The size is bounded only when a screen is known.
    if (const QScreen *shownOn = screen())
        first = first.boundedTo(shownOn->availableGeometry().size());
    resize(first);
}

void PrintPreviewWindow::addCommand(const QString &caption, const std::function<void()> &command)
{
    QAction *action = m_commands->addAction(caption);
    action->setObjectName(caption);
    // The action's object name is its caption, so a command can be found by its caption.
    connect(action, &QAction::triggered, this, command);
}

int PrintPreviewWindow::pageCount() const
{
    return m_preview->pageCount();
}

int PrintPreviewWindow::currentPage() const
{
    return m_preview->currentPage();
}

void PrintPreviewWindow::goToPage(int page)
{
    // Example with 5 pages: page 0 goes to 1 and page 9 goes to 5. With no pages the upper bound
    // stays 1, so the clamp range is never empty.
    m_preview->setCurrentPage(std::clamp(page, 1, std::max(pageCount(), 1)));
    showPageNumber();
}

void PrintPreviewWindow::setMargins(double top, double bottom, double left, double right)
{
    // QMarginsF takes left, top, right, bottom, so the arguments are reordered from this method's
    // top, bottom, left, right.
    m_printer.setPageMargins(QMarginsF(left, top, right, bottom), QPageLayout::Millimeter);
    m_preview->updatePreview();
}

// Many changes of the grid in one command make one new preview.
void PrintPreviewWindow::scheduleUpdate()
{
    // A redraw is already queued and will pick up this change as well.
    if (m_updatePending)
        return;
    m_updatePending = true;
    // The queued call runs once the current command has returned to the event loop. The flag is
    // cleared first, so a change made during the redraw can queue another one.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_updatePending = false;
            m_preview->updatePreview();
        },
        Qt::QueuedConnection);
}

void PrintPreviewWindow::showPageNumber()
{
    m_pageLabel->setText(QStringLiteral(" 第 %1 页，共 %2 页 ").arg(currentPage()).arg(pageCount()));
}

void PrintPreviewWindow::print()
{
    // The result is dropped; a cancelled print leaves the window as it was.
    printGrid(m_grid, m_printer, m_options(), this);
}

void PrintPreviewWindow::printSetup()
{
    // Redraws only when the settings window reports a change.
    if (m_printSetup())
        m_preview->updatePreview();
}

void PrintPreviewWindow::askPage()
{
    bool ok = false;
    // Starts at the current page and accepts 1 up to the page count, with at least 1 as the top.
    const int page = QInputDialog::getInt(this, QStringLiteral("到指定页"), QStringLiteral("页码："), currentPage(), 1,
                                          std::max(pageCount(), 1), 1, &ok);
    if (ok)
        goToPage(page);
}

void PrintPreviewWindow::askMargins()
{
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("页边距"));
    // The fields start from the printer's current margins, in millimetres.
    const QMarginsF now = m_printer.pageLayout().margins(QPageLayout::Millimeter);
    auto *form = new QFormLayout(&dialog);
    auto field = [&dialog, form](const QString &name, const QString &caption, double value) {
        auto *box = new QDoubleSpinBox(&dialog);
        box->setObjectName(name);
        // Each margin takes 0 to 100 mm with one decimal place.
        box->setRange(0, 100);
        box->setDecimals(1);
        box->setSuffix(QStringLiteral(" 毫米"));
        box->setValue(value);
        form->addRow(caption, box);
        return box;
    };
    QDoubleSpinBox *top = field(QStringLiteral("上边距"), QStringLiteral("上："), now.top());
    QDoubleSpinBox *bottom = field(QStringLiteral("下边距"), QStringLiteral("下："), now.bottom());
    QDoubleSpinBox *left = field(QStringLiteral("左边距"), QStringLiteral("左："), now.left());
    QDoubleSpinBox *right = field(QStringLiteral("右边距"), QStringLiteral("右："), now.right());
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Only 确定 applies the values; 取消 leaves the printer margins and the preview untouched.
    if (dialog.exec() == QDialog::Accepted)
        setMargins(top->value(), bottom->value(), left->value(), right->value());
}

} // namespace quorvel
