#include <gtest/gtest.h>

#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "common/QStringPrinting.h"
#include "grid/GridModel.h"
#include "workbench/TablePrinting.h"

using namespace quorvel;

namespace {

struct Word
{
    int page;
    QRectF box;
    QString text;
};

struct PrintedPdf
{
    int pages = 0;
    std::vector<Word> words;

    int count(const QString &text) const
    {
        return int(std::count_if(words.begin(), words.end(), [&](const Word &w) { return w.text == text; }));
    }
    // Pairs of words on one page whose boxes overlap by more than a hair.
    QStringList overlapping() const
    {
        QStringList found;
        for (size_t i = 0; i < words.size(); ++i) {
            for (size_t j = i + 1; j < words.size(); ++j) {
                const Word &a = words[i];
                const Word &b = words[j];
                const QRectF both = a.box.intersected(b.box);
                if (a.page == b.page && both.width() > 0.5 && both.height() > 0.5)
                    found << a.text + QStringLiteral(" / ") + b.text;
            }
        }
        return found;
    }
};

// Prints on A4 with margins of 10 mm into a PDF and reads its words back with pdftotext.
PrintedPdf printAndRead(const GridModel &grid)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("table.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    EXPECT_TRUE(workbench::printTable(grid, printer));

    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(pdftotext.waitForFinished(60000));
    const QString html = QString::fromUtf8(pdftotext.readAllStandardOutput());

    PrintedPdf result;
    static const QRegularExpression tag(QString::fromUtf8(
        R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0) == QStringLiteral("<page ")) {
            ++result.pages;
            continue;
        }
        result.words.push_back({result.pages,
                                QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                       QPointF(m.captured(3).toDouble(), m.captured(4).toDouble())),
                                m.captured(5)});
    }
    return result;
}

// Titles in row 0, numbers in column 0, "r<row>c<column>" elsewhere.
void fillTable(GridModel &grid, int rows, int columns, int columnWidth)
{
    grid.setRowCount(rows);
    grid.setColumnCount(columns);
    for (int c = 1; c < columns; ++c) {
        grid.setColumnWidth(c, columnWidth);
        grid.setCell(0, c, QStringLiteral("工资%1").arg(c));
    }
    for (int r = 1; r < rows; ++r) {
        grid.setCell(r, 0, QString::number(r));
        for (int c = 1; c < columns; ++c)
            grid.setCell(r, c, QStringLiteral("r%1c%2").arg(r).arg(c));
    }
}

// A4 less 10 mm margins is 190 x 277 mm, 718 x 1046 grid pixels: with a title row of 22
// pixels, 46 rows of 22 pixels fit below it; beside a number column of 64 pixels, six columns
// of 100 pixels.
TEST(TablePrinting, EveryCellOnWholeRowPagesWithTitlesRepeated)
{
    GridModel grid;
    fillTable(grid, 101, 5, 90);
    grid.setCell(1, 1, QStringLiteral("十一月工资表"));
    grid.mergeCells(CellRange{1, 1, 1, 4});
    grid.setFontSize(CellRange{1, 1, 1, 1}, 16);
    grid.setFontStyle(CellRange{1, 1, 1, 1}, Bold);
    grid.setBackColour(CellRange{1, 1, 1, 4}, 0x00FFFF);

    const PrintedPdf pdf = printAndRead(grid);

    EXPECT_EQ(pdf.pages, 3); // 46 + 46 + 8 rows
    EXPECT_EQ(pdf.count(QStringLiteral("十一月工资表")), 1);
    for (int c = 1; c < 5; ++c)
        EXPECT_EQ(pdf.count(QStringLiteral("工资%1").arg(c)), 3) << c;
    for (int r = 2; r <= 100; ++r) {
        EXPECT_EQ(pdf.count(QString::number(r)), 1) << r;
        for (int c = 1; c < 5; ++c)
            EXPECT_EQ(pdf.count(QStringLiteral("r%1c%2").arg(r).arg(c)), 1) << r << ',' << c;
    }
    EXPECT_EQ(pdf.count(QStringLiteral("r1c2")), 0); // under the merged title
    EXPECT_EQ(pdf.overlapping(), QStringList());
}

TEST(TablePrinting, WideTablesGoDownThenOverWithTheNumbersRepeated)
{
    GridModel grid;
    fillTable(grid, 61, 13, 100);

    const PrintedPdf pdf = printAndRead(grid);

    EXPECT_EQ(pdf.pages, 4); // rows 1-46 and 47-60, columns 1-6 and 7-12
    for (int r = 1; r <= 60; ++r) {
        EXPECT_EQ(pdf.count(QString::number(r)), 2) << r;
        for (int c = 1; c < 13; ++c)
            EXPECT_EQ(pdf.count(QStringLiteral("r%1c%2").arg(r).arg(c)), 1) << r << ',' << c;
    }
    const auto page = [&pdf](const QString &text) {
        return std::find_if(pdf.words.begin(), pdf.words.end(), [&](const Word &w) { return w.text == text; })->page;
    };
    EXPECT_EQ(page(QStringLiteral("r47c6")), 2);
    EXPECT_EQ(page(QStringLiteral("r1c7")), 3);
    EXPECT_EQ(pdf.overlapping(), QStringList());
}

TEST(TablePrinting, PageBreaksKeepMergedCellsWhole)
{
    GridModel grid;
    fillTable(grid, 101, 3, 64);
    grid.mergeCells(CellRange{45, 1, 48, 1});
    grid.mergeCells(CellRange{1, 2, 100, 2}); // taller than a page: cut where it must be
    using workbench::PrintPage;
    EXPECT_EQ(workbench::paginate(grid, 718, 1046),
              (std::vector<PrintPage>{{1, 44, 1, 2}, {45, 90, 1, 2}, {91, 100, 1, 2}}));

    grid.setHeaderRowCount(0); // row 0 is a row like any other and is not repeated
    grid.setHeaderColumnCount(0);
    grid.resetGrid();
    EXPECT_EQ(workbench::paginate(grid, 718, 1046),
              (std::vector<PrintPage>{{0, 46, 0, 2}, {47, 93, 0, 2}, {94, 100, 0, 2}}));

    GridModel empty;
    EXPECT_EQ(workbench::paginate(empty, 718, 1046), (std::vector<PrintPage>{{1, 0, 1, 0}}));
}

} // namespace
