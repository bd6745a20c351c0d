/*
 * Checks the export of a GridModel to CSV and to a workbook. cellNumber decides which cell texts
 * count as numbers and with how many decimals. csvBytes and save write CSV with an optional byte
 * order mark and keep formula-like texts from running. saveXlsx writes a workbook whose cells,
 * merges, widths and bold styles are read back with readXlsx. fillTable builds the table shared by
 * several tests. The last test checks that a failed export reports an error and leaves the
 * existing file unchanged.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "common/Csv.h"
#include "common/QStringPrinting.h"
#include "grid/GridExport.h"
#include "grid/GridModel.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

// A text is a number only in a plain form: an optional minus, no leading zero before more digits,
// and digits with an optional fraction or an exponent. A plus sign, grouping comma, blank, bare
// point, full-width digit, date, non-finite value or more than 15 digits keeps it a text. decimals
// counts the digits after the point, so "1345.125" gives 3, and is -1 in exponent form.
TEST(GridExport, ANumberIsATextInTheFormTheGridShowsNumbers)
{
    struct Case
    {
        const char *text;
        std::optional<double> value;
        int decimals;
    };
    const Case cases[] = {
        {"8", 8, 0},
        {"7.5", 7.5, 1},
        {"-20", -20, 0},
        {"0", 0, 0},
        {"0.25", 0.25, 2},
        {"1345.125", 1345.125, 3},
        {"0.3333333333333", 0.3333333333333, 13},
        {"1e+20", 1e20, -1},
        {"-2.5e-05", -2.5e-05, -1},
        {"123456789012345", 123456789012345.0, 0}, // 15 digits: exact in a double
        {"0.000123456789012345", 0.000123456789012345, 18},
        {"", std::nullopt, 0},
        {"+5", std::nullopt, 0},
        {"1,000", std::nullopt, 0},
        {"007", std::nullopt, 0}, // a code keeps its zeros
        {"00.5", std::nullopt, 0},
        {" 8", std::nullopt, 0},
        {"8 ", std::nullopt, 0},
        {"8.", std::nullopt, 0},
        {".5", std::nullopt, 0},
        {"-", std::nullopt, 0},
        {"1e", std::nullopt, 0},
        {"1e999", std::nullopt, 0}, // not finite
        {"inf", std::nullopt, 0},
        {"nan", std::nullopt, 0},
        {"８", std::nullopt, 0},
        {"2026年11月9日", std::nullopt, 0},
        {"2026-11-09", std::nullopt, 0},
        {"1234567890123456", std::nullopt, 0},   // 16 digits would not come back the same
        {"110101199001011234", std::nullopt, 0}, // an identity number
    };
    for (const Case &c : cases) {
        const auto number = gridexport::cellNumber(QString::fromUtf8(c.text));
        ASSERT_EQ(number.has_value(), c.value.has_value()) << c.text;
        if (number) {
            // Exact equality is expected: the parsed value must equal the literal written from the
            // same text.
            EXPECT_EQ(number->value, *c.value) << c.text;
            EXPECT_EQ(number->decimals, c.decimals) << c.text;
        }
    }
}

// A wage-like table: titles, numbers, a date, a code, a merged and bold total, empty rows below.
void fillTable(GridModel &grid)
{
    // Only rows 0 to 4 are filled. Row 5 is reached by the merge at the end, and rows 6 and 7 stay
    // empty and drop out of the export.
    grid.setRowCount(8);
    grid.setColumnCount(5);
    grid.setColumnWidth(1, 100);
    // The last row given has three cells, so its other two columns stay empty. "007" stays a text,
    // while 12.5 in the name column exports as a number.
    grid.setRows(0,
                 {{QStringLiteral("编号"), QStringLiteral("姓名"), QStringLiteral("日期"), QStringLiteral("正班工时"),
                   QStringLiteral("总工资(元)")},
                  {QStringLiteral("1"), QStringLiteral("张三"), QStringLiteral("2026年11月9日"), QStringLiteral("8"),
                   QStringLiteral("1345.125")},
                  {QStringLiteral("2"), QStringLiteral("007"), QString(), QStringLiteral("7.5"), QStringLiteral("-20")},
                  {QStringLiteral("3"), QStringLiteral("合计"), QString(), QString(), QStringLiteral("1325.125")},
                  {QStringLiteral("4"), QStringLiteral("12.5"), QStringLiteral("R&D <1>")}});
    // The range runs over zero-based row 3, columns 1 to 3, which the workbook names B4:D4; the
    // next merge becomes B5:B6.
    grid.mergeCells(CellRange{3, 1, 3, 3});
    grid.setFontStyle(CellRange{3, 1, 3, 1}, Bold);
    grid.mergeCells(CellRange{4, 1, 5, 1}); // reaches into an empty row, which is exported
}

TEST(GridExport, XlsxKeepsNumbersAsNumbersTextsAsSharedStringsMergesBoldAndWidths)
{
    GridModel grid;
    fillTable(grid);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("工资.xlsx"));
    QString error;
    ASSERT_TRUE(gridexport::saveXlsx(grid, path, &error)) << error.toStdString();
    // Only the target file is left in the directory, so the write leaves no temporary file beside
    // it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("工资.xlsx")});

    const XlsxContent xlsx = readXlsx(path);
    // "s:" marks a shared string and "n:" a number. C4 and D4 lie under the merge from B4 and
    // appear with empty content, while empty cells outside a merge, such as C3, do not appear.
    const std::map<QString, QString> expected{
        {QStringLiteral("A1"), QStringLiteral("s:编号")},
        {QStringLiteral("B1"), QStringLiteral("s:姓名")},
        {QStringLiteral("C1"), QStringLiteral("s:日期")},
        {QStringLiteral("D1"), QStringLiteral("s:正班工时")},
        {QStringLiteral("E1"), QStringLiteral("s:总工资(元)")},
        {QStringLiteral("A2"), QStringLiteral("n:1")},
        {QStringLiteral("B2"), QStringLiteral("s:张三")},
        {QStringLiteral("C2"), QStringLiteral("s:2026年11月9日")},
        {QStringLiteral("D2"), QStringLiteral("n:8")},
        {QStringLiteral("E2"), QStringLiteral("n:1345.125")},
        {QStringLiteral("A3"), QStringLiteral("n:2")},
        {QStringLiteral("B3"), QStringLiteral("s:007")},
        {QStringLiteral("D3"), QStringLiteral("n:7.5")},
        {QStringLiteral("E3"), QStringLiteral("n:-20")},
        {QStringLiteral("A4"), QStringLiteral("n:3")},
        {QStringLiteral("B4"), QStringLiteral("s:合计")},
        {QStringLiteral("C4"), QString()},
        {QStringLiteral("D4"), QString()},
        {QStringLiteral("E4"), QStringLiteral("n:1325.125")},
        {QStringLiteral("A5"), QStringLiteral("n:4")},
        {QStringLiteral("B5"), QStringLiteral("n:12.5")},
        {QStringLiteral("C5"), QStringLiteral("s:R&D <1>")},
    };
    EXPECT_EQ(xlsx.cells, expected);
    EXPECT_EQ(xlsx.merges, (QStringList{QStringLiteral("B4:D4"), QStringLiteral("B5:B6")}));

    // The grid's width of 100 pixels, in the spreadsheet's units of 7 pixels.
    static const QRegularExpression column(QStringLiteral("<col min=\"2\" max=\"2\" width=\"([0-9.]+)\""));
    const auto width = column.match(xlsx.sheetXml);
    ASSERT_TRUE(width.hasMatch()) << xlsx.sheetXml.toStdString();
    EXPECT_NEAR(width.captured(1).toDouble() * 7, 100, 0.1);
    // The titles and the total are bold; a number shows the decimals the grid shows.
    EXPECT_EQ(xlsx.stylesXml.count(QStringLiteral("<b/>")), 1) << xlsx.stylesXml.toStdString();
    for (const char *format : {"formatCode=\"0.000\"", "formatCode=\"0.0\""})
        EXPECT_TRUE(xlsx.stylesXml.contains(QString::fromUtf8(format))) << format;
}

TEST(GridExport, CsvHasAByteOrderMarkAndEndsWithTheLastRowThatHoldsSomething)
{
    GridModel grid;
    fillTable(grid);
    // Row 5 appears as ",,,,", empty but covered by the merge from row 4, and rows 6 and 7 are
    // left out. Every line ends in CR LF, and "R&D <1>" needs no quotes since it has no comma or
    // quote.
    const QByteArray expected = "\xEF\xBB\xBF"
                                "编号,姓名,日期,正班工时,总工资(元)\r\n"
                                "1,张三,2026年11月9日,8,1345.125\r\n"
                                "2,007,,7.5,-20\r\n"
                                "3,合计,,,1325.125\r\n"
                                "4,12.5,R&D <1>,,\r\n"
                                ",,,,\r\n";
    EXPECT_EQ(gridexport::csvBytes(grid), expected);
    // Without the mark, the bytes are the same minus the 3-byte mark.
    EXPECT_EQ(gridexport::csvBytes(grid, false), expected.mid(3));

    QTemporaryDir dir;
    // The upper-case ".CSV" suffix still produces the CSV bytes, byte order mark included.
    const QString path = dir.filePath(QStringLiteral("工资.CSV"));
    ASSERT_TRUE(gridexport::save(grid, path));
    EXPECT_EQ(readAll(path), expected);
}

// A text that a spreadsheet would run as a formula gets a leading ', in the grid's CSV and in
// the rows the command line writes as bytes alike; numbers and other texts stay as they are.
TEST(GridExport, CsvKeepsFormulaTextsFromRunning)
{
    const struct
    {
        const char *cell;
        const char *written;
    } cases[] = {
        {"=HYPERLINK(\"http://x\",\"点\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"点\"\")\""},
        {"+cmd|' /C calc'!A0", "'+cmd|' /C calc'!A0"},
        {"-2+3", "'-2+3"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"-", "'-"},
        {"=1,2", "\"'=1,2\""},
        {"-20", "-20"},
        {"-1.5e3", "-1.5e3"},
        {"+5", "+5"},
        {"a=b", "a=b"},
        {"张三", "张三"},
        {"", ""},
    };
    for (const auto &c : cases) {
        const QString cell = QString::fromUtf8(c.cell);
        EXPECT_EQ(csv::line({cell, QStringLiteral("x")}), QString::fromUtf8(c.written) + QStringLiteral(",x\r\n"))
            << c.cell;
        // quoteFieldFrom rewrites the string in place from offset 2, leaving the "1," before it
        // untouched, and gives the same result as csv::line.
        std::string buffer = "1,";
        csv::quoteFieldFrom(buffer.append(c.cell), 2);
        EXPECT_EQ(buffer, std::string("1,") + c.written) << c.cell;
    }
    GridModel grid;
    grid.setRowCount(2);
    grid.setColumnCount(2);
    grid.setCell(1, 0, QStringLiteral("=1+1"));
    grid.setCell(1, 1, QStringLiteral("-3"));
    EXPECT_TRUE(gridexport::csvBytes(grid, false).endsWith("'=1+1,-3\r\n")) << gridexport::csvBytes(grid).constData();
}

// The totals line below a wage table is the last row of an export, in bold in a workbook.
TEST(GridExport, TheTotalsBelowTheGridFollowTheLastRow)
{
    GridModel grid;
    fillTable(grid);
    grid.setFooter(
        {QStringLiteral("合计"), QStringLiteral("2人"), QString(), QStringLiteral("15.5"), QStringLiteral("1325.125")});
    // The footer row follows the last exported row, the empty merged row 5.
    EXPECT_TRUE(gridexport::csvBytes(grid, false).endsWith(",,,,\r\n合计,2人,,15.5,1325.125\r\n"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("工资.xlsx"));
    QString error;
    ASSERT_TRUE(gridexport::saveXlsx(grid, path, &error)) << error.toStdString();
    const XlsxContent xlsx = readXlsx(path);
    EXPECT_EQ(xlsx.cells.at(QStringLiteral("A7")), QStringLiteral("s:合计"));
    EXPECT_EQ(xlsx.cells.at(QStringLiteral("B7")), QStringLiteral("s:2人"));
    EXPECT_EQ(xlsx.cells.at(QStringLiteral("D7")), QStringLiteral("n:15.5"));
    EXPECT_EQ(xlsx.cells.at(QStringLiteral("E7")), QStringLiteral("n:1325.125"));
    // The footer is workbook row 7, and nothing is written after it.
    EXPECT_EQ(xlsx.cells.count(QStringLiteral("A8")), 0u);
}

// A workbook that cannot be written whole leaves the file that was there and no temporary file.
TEST(GridExport, AFailedExportLeavesTheOldFileAndNothingElse)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("工资.xlsx"));
    ASSERT_TRUE(writeAll(path, "the export of last month"));

    GridModel tooLong;
    tooLong.setRowCount(2);
    tooLong.setColumnCount(2);
    // Two ways to fail: a 40000-character cell, and 16385 columns, one past the workbook's
    // 16384-column limit.
    tooLong.setCell(1, 1, QString(40000, QLatin1Char('x'))); // past a spreadsheet cell's 32767 characters
    GridModel tooWide;
    tooWide.setColumnCount(16385);
    for (const GridModel *grid : {&tooLong, &tooWide}) {
        QString error;
        EXPECT_FALSE(gridexport::saveXlsx(*grid, path, &error));
        EXPECT_FALSE(error.isEmpty());
        // After each failure the old contents remain and the directory holds only that one file.
        EXPECT_EQ(readAll(path), "the export of last month");
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("工资.xlsx")});
    }

    QString error;
    // Saving CSV into a folder that does not exist fails and fills in the error text.
    EXPECT_FALSE(gridexport::save(tooLong, dir.filePath(QStringLiteral("无此文件夹/工资.csv")), &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
