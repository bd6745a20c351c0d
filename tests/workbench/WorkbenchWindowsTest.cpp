/*
 * Drives the cell properties, appearance and print preview windows through their controls, found
 * by object name, and checks what lands in the GridModel and the ini file. The cell properties
 * window reads the focus cell once and writes each change at once to the range selected when it
 * opened; the appearance window shows changes on the grid at once but writes them to the ini only
 * on its first button; the preview counts pages and follows the grid as it changes. The windows
 * close with deleteLater, so posted deletions are delivered before checking that their QPointer is
 * null.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QTest>

#include "Workspace.h"
#include "common/QStringPrinting.h"
#include "config/Config.h"
#include "config/IniFile.h"
#include "workbench/Appearance.h"
#include "workbench/AppearanceWindow.h"
#include "workbench/CellPropertiesWindow.h"
#include "workbench/ColourPickerWidget.h"
#include "workbench/PrintPreviewWindow.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Looks the control up by its object name; a missing one records a failure naming it but still
// returns null.
template <typename T> T *control(QWidget &window, const char16_t *name)
{
    auto *found = window.findChild<T *>(QString::fromUtf16(name));
    EXPECT_NE(found, nullptr) << QString::fromUtf16(name).toStdString();
    return found;
}

TEST(CellPropertiesWindow, ShowsTheFocusCellAndFormatsTheRangeSelectedAtOpening)
{
    // The focus cell (2,2) gets bold and underline, size 14 and a green background; (1,1) only
    // bold, and the selection spans rows 1-2, columns 1-2.
    Workspace ws;
    GridModel &grid = ws.grid;
    grid.setFontStyle(CellRange{2, 2, 2, 2}, Bold | Underline);
    grid.setFontSize(CellRange{2, 2, 2, 2}, 14);
    grid.setBackColour(CellRange{2, 2, 2, 2}, 0x00FF00);
    grid.setFontStyle(CellRange{1, 1, 1, 1}, Bold);
    grid.setFocus(2, 2);
    grid.setSelection(CellRange{1, 1, 2, 2});

    // QPointer turns null once the window deletes itself, which the end of the test checks.
    QPointer<CellPropertiesWindow> window = new CellPropertiesWindow(ws.ctx, nullptr);
    window->show();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("选中单元格属性"));
    // The background picker shows the focus cell's colour, and the text picker the grid text
    // colour, since that cell has no text colour of its own.
    EXPECT_EQ(control<ColourPickerWidget>(*window, u"颜色选择器1")->colour(), 0x00FF00u);
    EXPECT_EQ(control<ColourPickerWidget>(*window, u"颜色选择器2")->colour(), grid.gridTextColour());
    // The boxes match the focus cell's Bold | Underline, not the bold-only (1,1).
    EXPECT_TRUE(control<QCheckBox>(*window, u"选择框1")->isChecked());
    EXPECT_FALSE(control<QCheckBox>(*window, u"选择框2")->isChecked());
    EXPECT_TRUE(control<QCheckBox>(*window, u"选择框3")->isChecked());
    EXPECT_FALSE(control<QCheckBox>(*window, u"选择框4")->isChecked());
    auto *height = control<QComboBox>(*window, u"组合框1");
    EXPECT_EQ(height->currentText(), QStringLiteral("14"));
    EXPECT_EQ(grid.fontSize(1, 1), GridModel::defaultFontSize); // opening changes nothing

    // Selecting elsewhere after opening does not move the window's target range.
    grid.setSelection(CellRange{3, 3, 3, 3}); // the window keeps its range

    // Ticking italic sets all four styles alike on the range; bold was ticked, strike-out not.
    QTest::mouseClick(control<QCheckBox>(*window, u"选择框2"), Qt::LeftButton);
    // (1,2) had no style yet now has all three, so the window writes the whole set of ticked boxes
    // rather than toggling italic per cell.
    for (const auto &[row, column] : {std::pair(1, 1), std::pair(1, 2), std::pair(2, 2)})
        EXPECT_EQ(grid.fontStyle(row, column), Bold | Italic | Underline) << row << ',' << column;
    EXPECT_EQ(grid.fontStyle(3, 3), 0);

    // Each keystroke applies the text so far: "2" gives size 2, "20" gives 20, while "200" is
    // rejected and the grid keeps 20.
    height->lineEdit()->clear();
    QTest::keyClicks(height->lineEdit(), QStringLiteral("2"));
    EXPECT_EQ(grid.fontSize(1, 2), 2);
    QTest::keyClicks(height->lineEdit(), QStringLiteral("0"));
    EXPECT_EQ(grid.fontSize(1, 2), 20); // every intermediate text
    QTest::keyClicks(height->lineEdit(), QStringLiteral("0"));
    EXPECT_EQ(grid.fontSize(1, 2), 20); // 200 is not applied, the box keeps it
    EXPECT_EQ(height->currentText(), QStringLiteral("200"));
    height->setCurrentIndex(1);
    // setCurrentIndex alone does not emit textActivated, which Qt sends only for user choices, so
    // the signal is emitted here by hand; the second entry applies size 9.
    Q_EMIT height->textActivated(height->currentText());
    EXPECT_EQ(grid.fontSize(2, 1), 9);

    // Only the text colour of the range changes; the background set earlier stays, and the cell
    // outside the range keeps the grid colour.
    control<ColourPickerWidget>(*window, u"颜色选择器2")->pick(0x0000FF);
    EXPECT_EQ(grid.textColour(2, 1), 0x0000FF);
    EXPECT_EQ(grid.backColour(2, 2), 0x00FF00); // the background stays
    EXPECT_EQ(grid.textColour(3, 3), grid.gridTextColour());
    control<ColourPickerWidget>(*window, u"颜色选择器1")->pick(0xFF0000);
    EXPECT_EQ(grid.backColour(1, 2), 0xFF0000);

    // The second button closes the window and undoes nothing already applied.
    QTest::mouseClick(control<QPushButton>(*window, u"按钮2"), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(grid.fontStyle(2, 2), Bold | Italic | Underline); // nothing undone
}

TEST(AppearanceWindow, ChangesShowAtOnceAndSaveKeepsThemForTheNextStart)
{
    Workspace ws;
    GridModel &grid = ws.grid;
    // The same ini the window saves into, read back below.
    const IniFile ini = ws.ctx.ini();

    QPointer<AppearanceWindow> window = new AppearanceWindow(ws.ctx, nullptr);
    window->show();
    EXPECT_EQ(control<ColourPickerWidget>(*window, u"颜色_线色")->colour(), grid.gridLineColour());
    EXPECT_EQ(control<ColourPickerWidget>(*window, u"颜色_表头色")->colour(), grid.headerBackColour());
    auto *width = control<QLineEdit>(*window, u"编辑框1");
    EXPECT_EQ(width->text(), QStringLiteral("1"));
    EXPECT_TRUE(control<QCheckBox>(*window, u"选择框1")->isChecked());

    control<ColourPickerWidget>(*window, u"颜色_字颜色")->pick(0x0000FF);
    control<ColourPickerWidget>(*window, u"颜色_背景")->pick(0xEEEEEE);
    control<ColourPickerWidget>(*window, u"颜色_表头色")->pick(0x00FF00);
    control<ColourPickerWidget>(*window, u"颜色_线色")->pick(0x808080);
    // Unticking the first box hides the header row only; the header column stays at 1.
    QTest::mouseClick(control<QCheckBox>(*window, u"选择框1"), Qt::LeftButton);
    // Selecting all first makes "3" replace the "1" instead of being appended.
    width->selectAll();
    QTest::keyClicks(width, QStringLiteral("3"));
    EXPECT_EQ(grid.gridTextColour(), 0x0000FFu);
    EXPECT_EQ(grid.gridBackColour(), 0xEEEEEEu);
    EXPECT_EQ(grid.headerBackColour(), 0x00FF00u);
    EXPECT_EQ(grid.gridLineColour(), 0x808080u);
    EXPECT_EQ(grid.headerRowCount(), 0);
    EXPECT_EQ(grid.headerColumnCount(), 1);
    EXPECT_EQ(grid.gridLineWidth(), 3);
    // The text becomes "30", out of bounds, so the grid keeps width 3.
    QTest::keyClicks(width, QStringLiteral("0"));
    EXPECT_EQ(grid.gridLineWidth(), 3);                          // 30 is not applied
    EXPECT_EQ(config::read(ini, config::textColour), QString()); // nothing saved yet

    // The first button saves every field to the ini and closes.
    QTest::mouseClick(control<QPushButton>(*window, u"按钮1"), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    // The ini keeps the text as typed, even though it was never applied.
    EXPECT_EQ(config::read(ini, config::gridLineWidth), QStringLiteral("30")); // as typed
    EXPECT_EQ(config::read(ini, config::showHeaderRow), QStringLiteral("假"));
    EXPECT_EQ(config::read(ini, config::showHeaderColumn), QStringLiteral("真"));

    GridModel nextStart;
    // A fresh model reads the saved settings as at the next start; the width of 30 is out of
    // bounds and falls back to 1.
    workbench::applyAppearance(ini, nextStart);
    EXPECT_EQ(nextStart.gridTextColour(), 0x0000FFu);
    EXPECT_EQ(nextStart.headerBackColour(), 0x00FF00u);
    EXPECT_EQ(nextStart.headerRowCount(), 0);
    EXPECT_EQ(nextStart.gridLineWidth(), 1); // 30 is out of bounds

    // "取消" closes and writes nothing; what was shown stays.
    window = new AppearanceWindow(ws.ctx, nullptr);
    window->show();
    control<ColourPickerWidget>(*window, u"颜色_字颜色")->pick(0x123456);
    QTest::mouseClick(control<QPushButton>(*window, u"按钮2"), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(grid.gridTextColour(), 0x123456u);
    EXPECT_EQ(config::read(ini, config::textColour), QStringLiteral("255"));
}

TEST(PrintPreviewWindow, ShowsThePagesAndFollowsTheGrid)
{
    GridModel grid;
    grid.setRowCount(101);
    // 100 rows of text at 46 rows per A4 page make 46 + 46 + 8, three pages.
    grid.setColumnCount(2); // rows with a text: empty rows below the last text are not printed
    for (int r = 1; r <= 100; ++r)
        grid.setCell(r, 1, QString::number(r));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);

    PrintPreviewWindow window(
        grid, printer, [] { return workbench::PrintOptions{}; }, [] { return false; }, nullptr);
    window.show();
    // Lets the preview lay out its pages before they are counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("打印预览"));
    EXPECT_EQ(window.pageCount(), 3);
    for (const char16_t *caption :
         {u"打印", u"页边距", u"打印设置", u"上页", u"下页", u"到指定页", u"放大", u"缩小", u"等宽", u"等高", u"退出"})
        EXPECT_NE(window.findChild<QAction *>(QString::fromUtf16(caption)), nullptr)
            << QString::fromUtf16(caption).toStdString();

    window.findChild<QAction *>(QStringLiteral("下页"))->trigger();
    EXPECT_EQ(window.currentPage(), 2);
    // A page past the end lands on the last page, 3.
    window.goToPage(9);
    EXPECT_EQ(window.currentPage(), 3);

    // 200 rows of text make 46 * 4 + 16, five pages, once events have run and the preview has
    // followed the grid.
    grid.setRowCount(201);
    for (int r = 101; r <= 200; ++r)
        grid.setCell(r, 1, QString::number(r));
    QCoreApplication::processEvents();
    EXPECT_EQ(window.pageCount(), 5);
    // A margin of 150 leaves less room on each page, so the same rows need more pages.
    window.setMargins(10, 150, 10, 10);
    EXPECT_GT(window.pageCount(), 5);
}

} // namespace
