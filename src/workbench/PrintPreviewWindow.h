#pragma once

#include <functional>

#include <QDialog>

#include "workbench/TablePrinting.h"

class QLabel;
class QPrinter;
class QPrintPreviewWidget;
class QToolBar;

namespace quorvel {

class GridModel;

// "打印预览": the pages of the grid as "打印" would print them, with the commands 打印, 页边距,
// 打印设置, 上页, 下页, 到指定页, 放大, 缩小, 等宽, 等高 and 退出. The pages follow changes of
// the grid while the window is open.
class PrintPreviewWindow : public QDialog
{
    Q_OBJECT

public:
    // options gives the title and page numbers as they are when the pages are drawn; showSettings
    // shows 打印设置 and says whether anything changed.
    PrintPreviewWindow(const GridModel &grid, QPrinter &printer, std::function<workbench::PrintOptions()> options,
                       std::function<bool()> showSettings, QWidget *parent);

    QPrintPreviewWidget *preview() const { return m_preview; }
    int pageCount() const;
    int currentPage() const;
    // The preview's commands, by caption.
    void goToPage(int page);
    void setMargins(double top, double bottom, double left, double right); // millimetres

private:
    void addCommand(const QString &caption, const std::function<void()> &command);
    void askMargins();
    void askPage();
    void printSetup();
    void print();
    void showPageNumber();
    void scheduleUpdate();

    const GridModel &m_grid;
    QPrinter &m_printer;
    std::function<workbench::PrintOptions()> m_options;
    std::function<bool()> m_printSetup;
    QPrintPreviewWidget *m_preview;
    QLabel *m_pageLabel;
    QToolBar *m_commands;
    bool m_updatePending = false;
};

// "打印": every page of the grid on the printer. Where the system has no printer and no file
// was chosen for it, the print dialog asks where to print first. False when nothing was printed.
bool printGrid(const GridModel &grid, QPrinter &printer, const workbench::PrintOptions &options, QWidget *parent);

} // namespace quorvel
