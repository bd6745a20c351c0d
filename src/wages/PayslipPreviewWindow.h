#pragma once

#include <functional>
#include <memory>

#include <QDialog>

#include "wages/WageComputation.h"

class QLabel;
class QPrinter;
class QPrintPreviewWidget;
class QToolBar;

namespace quorvel {

class Prompter;

// "打印工资条": the slips of a computed wage table as they print, with 打印, 保存为PDF, 上页, 下页,
// 到指定页, 放大, 缩小, 等宽, 整页 and 退出. The table is the one computed when the window opened.
class PayslipPreviewWindow : public QDialog
{
    Q_OBJECT

public:
    PayslipPreviewWindow(wages::WageTable table, const wages::WageRates &rates, Prompter &prompter, QWidget *parent);
    ~PayslipPreviewWindow() override;

    QPrintPreviewWidget *preview() const { return m_preview; }
    int pageCount() const;
    int currentPage() const;
    void goToPage(int page);
    // "到指定页": asks for a page number and shows that page; a number that is not a page says so.
    void askPage();
    // "保存为PDF": asks for a file and writes the slips there; says whether it worked.
    void saveAsPdf();
    // "打印": the slips on the printer, asking where first when it prints nowhere.
    void print();

private:
    void addCommand(const QString &caption, const std::function<void()> &command);
    void showPageNumber();

    const wages::WageTable m_table;
    const wages::WageRates m_rates;
    Prompter &m_prompter;
    std::unique_ptr<QPrinter> m_printer;
    QPrintPreviewWidget *m_preview;
    QLabel *m_pageLabel;
    QToolBar *m_commands;
};

} // namespace quorvel
