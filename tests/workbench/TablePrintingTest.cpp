#include <gtest/gtest.h>

#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "Workspace.h"
#include "common/QStringPrinting.h"
#include "config/Config.h"
#include "config/IniFile.h"
#include "grid/GridModel.h"
#include "workbench/TablePrinting.h"

using namespace quorvel;
using namespace quorvel::test;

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
PrintedPdf printAndRead(const GridModel &grid, const workbench::PrintOptions &options = {})
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("table.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    EXPECT_TRUE(workbench::printTable(grid, printer, options));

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
    ASSERT_TRUE(grid.setMerges({}));
    EXPECT_EQ(workbench::paginate(grid, 718, 1046),
              (std::vector<PrintPage>{{0, 46, 0, 2}, {47, 93, 0, 2}, {94, 100, 0, 2}}));

    GridModel empty;
    EXPECT_EQ(workbench::paginate(empty, 718, 1046), (std::vector<PrintPage>{{1, 0, 1, 0}}));
}

// The title takes room on the first page only; every page ends with its number, and nothing
// overlaps.
TEST(TablePrinting, TheTitleStartsTheFirstPageAndEveryPageIsNumbered)
{
    GridModel grid;
    fillTable(grid, 101, 5, 90);
    const PrintedPdf pdf = printAndRead(grid, {QStringLiteral("车间 工资表"), true, false});

    // 1046 pixels less 40 for the title and 28 for the number leave 43 rows below the titles on
    // the first page; 1046 - 28 leave 45 on the others.
    EXPECT_EQ(pdf.pages, 3);
    EXPECT_EQ(pdf.count(QStringLiteral("工资表")), 1);
    EXPECT_EQ(pdf.count(QStringLiteral("第")), 3);
    const auto pageOf = [&pdf](const QString &text) {
        return std::find_if(pdf.words.begin(), pdf.words.end(), [&](const Word &w) { return w.text == text; })->page;
    };
    EXPECT_EQ(pageOf(QStringLiteral("工资表")), 1);
    EXPECT_EQ(pageOf(QStringLiteral("r43c1")), 1);
    EXPECT_EQ(pageOf(QStringLiteral("r44c1")), 2);
    EXPECT_EQ(pageOf(QStringLiteral("r88c1")), 2);
    EXPECT_EQ(pageOf(QStringLiteral("r89c1")), 3);
    EXPECT_EQ(pdf.count(QStringLiteral("页，共")), 3);
    EXPECT_EQ(pdf.overlapping(), QStringList());
}

// The wage table's totals print once, below the rows of the last page, clear of everything else.
TEST(TablePrinting, TheTotalsFollowTheRowsOfTheLastPage)
{
    GridModel grid;
    fillTable(grid, 101, 5, 90);
    grid.setFooter({QStringLiteral("合计"), QStringLiteral("101人")});
    const PrintedPdf pdf = printAndRead(grid, {QStringLiteral("车间 工资表"), true, false});
    ASSERT_GE(pdf.pages, 3);
    const QString totals = QStringLiteral("合计：101人");
    EXPECT_EQ(pdf.count(totals), 1);
    const auto word = std::find_if(pdf.words.begin(), pdf.words.end(), [&](const Word &w) { return w.text == totals; });
    ASSERT_NE(word, pdf.words.end());
    EXPECT_EQ(word->page, pdf.pages);
    EXPECT_EQ(pdf.overlapping(), QStringList());
}

// A table twice as wide as the page, shrunk to fit its width, prints on one page.
TEST(TablePrinting, FittingTheWidthShrinksAWideTableOntoOnePageAcross)
{
    GridModel grid;
    fillTable(grid, 21, 13, 100);
    EXPECT_EQ(printAndRead(grid).pages, 2);
    const PrintedPdf pdf = printAndRead(grid, {QString(), false, true});
    EXPECT_EQ(pdf.pages, 1);
    for (int r = 1; r <= 20; ++r)
        for (int c = 1; c < 13; ++c)
            EXPECT_EQ(pdf.count(QStringLiteral("r%1c%2").arg(r).arg(c)), 1) << r << ',' << c;
}

// Rows below the last one with a text are not printed, however many the grid has.
TEST(TablePrinting, NoEmptyRowsBelowTheLastText)
{
    GridModel grid;
    fillTable(grid, 11, 3, 64);
    grid.setRowCount(200);
    using workbench::PrintPage;
    EXPECT_EQ(workbench::paginate(grid, 718, 1046), (std::vector<PrintPage>{{1, 10, 1, 2}}));
    EXPECT_EQ(printAndRead(grid).pages, 1);

    GridModel titlesOnly;
    titlesOnly.setRowCount(50);
    titlesOnly.setCell(0, 1, QStringLiteral("姓名"));
    EXPECT_EQ(workbench::paginate(titlesOnly, 718, 1046), (std::vector<PrintPage>{{1, 0, 1, 0}}));
}

TEST(TablePrinting, AWideTableTurnsToLandscapeOrShrinksButNotBelowTheLimit)
{
    using workbench::PageFit;
    const struct
    {
        const char *name;
        double table;
        bool landscape;
        bool fitToWidth;
        PageFit fit;
    } cases[] = {
        {"fits_portrait", 700, false, true, {false, 1.0}},
        {"fits_landscape_only", 1000, false, false, {true, 1.0}},
        {"chosen_landscape_kept", 500, true, true, {true, 1.0}},
        {"wider_than_both_kept_as_it_is", 1300, false, false, {false, 1.0}},
        {"wider_than_both_shrunk_on_landscape", 1307.5, false, true, {true, 0.8}},
        {"far_wider_shrunk_to_the_limit", 4000, false, true, {false, 0.0}},
    };
    for (const auto &c : cases) {
        PageFit expected = c.fit;
        if (expected.shrink == 0.0)
            expected = {true, workbench::minimumShrink};
        EXPECT_EQ(workbench::fitPage(c.table, 718, 1046, c.landscape, c.fitToWidth), expected) << c.name;
    }
}

// A table too wide even shrunk to the limit is split into bands of columns, and each band
// repeats the frozen name column beside the row numbers, so that every page says whose the
// figures are.
TEST(TablePrinting, ASplitTableRepeatsItsFrozenColumnsOnEveryPage)
{
    GridModel grid;
    fillTable(grid, 6, 31, 100);
    for (int r = 1; r < 6; ++r)
        grid.setCell(r, 1, QStringLiteral("工人%1").arg(r));
    grid.setFrozenColumnCount(1);
    // The legend under the table starts in the name column and runs across the table.
    grid.setRowCount(7);
    grid.setCell(6, 1, QStringLiteral("说明"));
    grid.mergeCells(CellRange{6, 1, 6, 30});

    const PrintedPdf pdf = printAndRead(grid, {QString(), false, true});
    ASSERT_GE(pdf.pages, 2);
    for (int page = 1; page <= pdf.pages; ++page) {
        for (int r = 1; r < 6; ++r) {
            const QString name = QStringLiteral("工人%1").arg(r);
            EXPECT_EQ(std::count_if(pdf.words.begin(), pdf.words.end(),
                                    [&](const Word &w) { return w.page == page && w.text == name; }),
                      1)
                << name.toStdString() << " on page " << page;
        }
        EXPECT_EQ(std::count_if(pdf.words.begin(), pdf.words.end(),
                                [&](const Word &w) { return w.page == page && w.text == QStringLiteral("说明"); }),
                  1)
            << "legend on page " << page;
    }
    // Every other cell once.
    for (int r = 1; r < 6; ++r)
        for (int c = 2; c < 31; ++c)
            EXPECT_EQ(pdf.count(QStringLiteral("r%1c%2").arg(r).arg(c)), 1) << r << ',' << c;
    EXPECT_EQ(pdf.overlapping(), QStringList());
}

TEST(TablePrinting, TheTitleNamesWhatTheGridShows)
{
    Workspace ws;
    ws.state.sheetName = QStringLiteral("车间");
    ws.grid.setCell(1, 1, QStringLiteral(" 十一月 "));
    ws.grid.setCell(1, 3, QStringLiteral("考勤"));
    struct Case
    {
        const char *name;
        std::function<void()> arrange;
        QString title;
        bool pageNumbers;
    };
    const Case cases[] = {
        {"recordViewOfAMonth",
         [&] {
             ws.state.dbClosed = false;
             ws.state.lastQuery = RecordQuery{QStringLiteral("车间"), {}};
             ws.state.lastQuery->condition.year = QStringLiteral("2026");
             ws.state.lastQuery->condition.month = QStringLiteral("11");
         },
         QStringLiteral("车间  2026年11月"), true},
        {"recordViewOfOneWorker",
         [&] {
             ws.state.lastQuery->condition = {};
             ws.state.lastQuery->condition.name = QStringLiteral("张三");
         },
         QStringLiteral("车间  张三"), true},
        {"theCommandsOwnTitle",
         [&] {
             ws.state.dbClosed = true;
             ws.state.printHints = {QStringLiteral("车间  工资表  2026年11月"), false};
         },
         QStringLiteral("车间  工资表  2026年11月"), true},
        {"aFreeTablesFirstRow", [&] { ws.state.printHints = {}; }, QStringLiteral("十一月  考勤"), true},
        {"switchedOff", [&] { ASSERT_TRUE(workbench::setPrintsTitleAndPageNumbers(ws.ctx.ini(), false)); }, QString(),
         false},
    };
    for (const Case &c : cases) {
        c.arrange();
        const workbench::PrintOptions options = workbench::printOptions(ws.ctx);
        EXPECT_EQ(options.title, c.title) << c.name;
        EXPECT_EQ(options.pageNumbers, c.pageNumbers) << c.name;
    }
    EXPECT_EQ(config::read(ws.ctx.ini(), config::printTitles), QStringLiteral("假"));
}

} // namespace
