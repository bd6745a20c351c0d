/*
 * Turns a GridModel into a spreadsheet file, either as CSV bytes or as an xlsx workbook built with
 * libxlsxwriter; save chooses between them by the path's suffix. Both writers take rows 0 to
 * exportedRowCount − 1, then add the footer as one more row. For xlsx, cellNumber decides for each
 * cell whether it goes in as a number with a decimals format or as a string, and Formats creates
 * each needed lxw_format once per workbook. saveXlsx checks the sheet limits, fills a temporary
 * file reserved beside the target, and replaces the target only after filling and closing have
 * both succeeded.
 */
#include "grid/GridExport.h"

#include <charconv>
#include <cmath>
#include <map>
#include <memory>
#include <string>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <xlsxwriter.h>

#include "common/Csv.h"
#include "common/Logging.h"
#include "common/SafeFile.h"
#include "grid/GridModel.h"

namespace quorvel::gridexport {

namespace {

// Doubles hold every decimal number of up to 15 significant digits exactly as typed.
constexpr int maxSignificantDigits = 15;
// Number formats with more decimals than this keep the general format.
constexpr int maxFormatDecimals = 20;

// Only ASCII 0 to 9 count, so digits of other scripts keep a cell a text, and the string later
// handed to std::from_chars holds ASCII only.
bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

std::optional<CellNumber> cellNumber(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && text[i] == QLatin1Char('-'))
        ++i;
    const qsizetype wholeStart = i;
    while (i < n && isDigit(text[i]))
        ++i;
    const qsizetype wholeDigits = i - wholeStart;
    // No whole digits ("-", ".5"), or a zero followed by more whole digits ("01"), makes the cell
    // a text.
    if (wholeDigits == 0 || (wholeDigits > 1 && text[wholeStart] == QLatin1Char('0')))
        return std::nullopt;
    int decimals = 0;
    if (i < n && text[i] == QLatin1Char('.')) {
        ++i;
        const qsizetype fractionStart = i;
        while (i < n && isDigit(text[i]))
            ++i;
        decimals = static_cast<int>(i - fractionStart);
        // A point with no digits after it, as in "8.", makes the cell a text.
        if (decimals == 0)
            return std::nullopt;
    }
    const qsizetype mantissaEnd = i;
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        ++i;
        if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
            ++i;
        const qsizetype exponentStart = i;
        while (i < n && isDigit(text[i]))
            ++i;
        if (i == exponentStart)
            return std::nullopt;
        // The exponent form keeps the general number format, whatever decimals the mantissa had.
        decimals = -1;
    }
    // Anything left over, such as a space, comma or letter, makes the cell a text.
    if (i != n)
        return std::nullopt;

    // Significant digits: those of the mantissa from its first non-zero digit.
    int significant = 0;
    bool leading = true;
    // The loop skips the point, which is not a digit, and the zeros before the first other digit,
    // and it stops before the exponent: "0.00120" counts 3, and "100" counts 3.
    for (qsizetype k = wholeStart; k < mantissaEnd; ++k) {
        if (!isDigit(text[k]) || (leading && text[k] == QLatin1Char('0')))
            continue;
        leading = false;
        ++significant;
    }
    if (significant > maxSignificantDigits)
        return std::nullopt;

    // Every character here has passed the checks above, so the conversion keeps each as one byte.
    // A value outside double's range, such as "1e999", is refused by the error or finiteness check
    // and stays a text.
    const std::string ascii = text.toString().toStdString();
    double value = 0.0;
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (error != std::errc() || end != ascii.data() + ascii.size() || !std::isfinite(value))
        return std::nullopt;
    return CellNumber{value, decimals};
}

// The first loop walks up from the bottom and stops at the first row whose packed string holds any
// cell. A merge can raise the count, but never past the grid's last row. Traced: text down to row
// 4 gives 5; a merge over rows 3 to 8 in a 7-row grid raises it to min(8, 6) + 1 = 7.
int exportedRowCount(const GridModel &grid)
{
    int rows = 0;
    for (int row = grid.rowCount() - 1; row >= 0 && rows == 0; --row) {
        if (!grid.rowCells(row).empty())
            rows = row + 1;
    }
    for (const CellRange &merge : grid.merges())
        rows = std::max(rows, std::min(merge.endRow, grid.rowCount() - 1) + 1);
    return rows;
}

QByteArray csvBytes(const GridModel &grid, bool byteOrderMark)
{
    QByteArray bytes = byteOrderMark ? QByteArray(csv::utf8Bom) : QByteArray();
    const int rows = exportedRowCount(grid);
    for (int row = 0; row < rows; ++row) {
        QStringList fields;
        fields.reserve(grid.columnCount());
        // Every column is written, empty ones too, so each body line has columnCount fields; the
        // footer line has as many fields as the footer list holds.
        for (int column = 0; column < grid.columnCount(); ++column)
            fields << grid.getCell(row, column);
        bytes += csv::line(fields).toUtf8();
    }
    if (const QStringList &footer = grid.footer(); !footer.isEmpty())
        bytes += csv::line(footer).toUtf8();
    return bytes;
}

Format formatOf(const QString &path)
{
    // "table.CSV" gives Csv; "table", "table.txt" and "table.xlsx" all give Xlsx.
    return QFileInfo(path).suffix().compare(QStringLiteral("csv"), Qt::CaseInsensitive) == 0 ? Format::Csv
                                                                                             : Format::Xlsx;
}

bool saveCsv(const GridModel &grid, const QString &path, QString *error)
{
    QString reason;
    // reason receives the system's words for the log only; the caller gets the text from
    // writeFailureText.
    if (safefile::writeAtomically(path, csvBytes(grid), &reason))
        return true;
    // The system's words go to the log; the user is told in Chinese.
    qCWarning(lcGrid).noquote() << "cannot export the table to" << QDir::toNativeSeparators(path) << "-" << reason;
    if (error)
        *error = safefile::writeFailureText(path);
    return false;
}

namespace {

// Deleter for the unique_ptr, so that a workbook that was created is closed and freed on every
// path out of saveXlsx.
struct WorkbookCloser
{
    void operator()(lxw_workbook *workbook) const { workbook_close(workbook); }
};

// The cell formats of one workbook, made once per kind: font style and decimals (-1 for texts
// and the general number format).
class Formats
{
public:
    explicit Formats(lxw_workbook *workbook) : m_workbook(workbook) {}

    // A null format means the library's default cell format, which serves unstyled texts.
    // Otherwise the (style, decimals) key finds a format made earlier, or a new one is added to
    // the workbook and remembered: decimals 0 gives "0", decimals 2 gives "0.00", and -1 keeps the
    // general format.
    lxw_format *get(int style, int decimals)
    {
        if (style == 0 && decimals < 0)
            return nullptr;
        const auto key = std::make_pair(style, decimals);
        if (auto it = m_formats.find(key); it != m_formats.end())
            return it->second;
        lxw_format *format = workbook_add_format(m_workbook);
        // A failed add is not cached, so the cell falls back to the default format and a later
        // call tries again.
        if (!format)
            return nullptr;
        if (style & Bold)
            format_set_bold(format);
        if (style & Italic)
            format_set_italic(format);
        if (style & Underline)
            format_set_underline(format, LXW_UNDERLINE_SINGLE);
        if (style & StrikeOut)
            format_set_font_strikeout(format);
        if (decimals == 0)
            format_set_num_format(format, "0");
        else if (decimals > 0)
            format_set_num_format(format, ("0." + std::string(static_cast<size_t>(decimals), '0')).c_str());
        m_formats.emplace(key, format);
        return format;
    }

private:
    lxw_workbook *m_workbook;
    std::map<std::pair<int, int>, lxw_format *> m_formats;
};

QString xlsxError(lxw_error error)
{
    return QString::fromUtf8(lxw_strerror(error));
}

// What the user is told of the library's error: the table's content, or else the file.
QString xlsxErrorText(lxw_error error, const QString &path)
{
    // Memory errors and over-long texts are named as such; file, temporary-file and zip errors get
    // the same message as a failed plain write; every other error gets one general message.
    switch (error) {
    case LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED:
        return QStringLiteral("有单元格的文字过长（xlsx 文件每格最多 32767 个字）");
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
        return QStringLiteral("内存不足");
    case LXW_ERROR_CREATING_XLSX_FILE:
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
        return safefile::writeFailureText(path);
    default:
        break;
    }
    return QStringLiteral("表格内容无法写成 xlsx 文件");
}

// Writes one cell: a number with the format that shows its decimals, or a text.
// A title stays a text: a day number over a column must not join the column's sum.
lxw_error writeCell(lxw_worksheet *sheet, Formats &formats, int row, int column, const QString &text, int style,
                    bool title)
{
    // Header cells go in as text even when they look like numbers. A number with more than
    // maxFormatDecimals decimals, such as a 0 followed by a point and 21 digits, keeps the general
    // format.
    if (const auto number = title ? std::nullopt : cellNumber(text)) {
        const int decimals = number->decimals > maxFormatDecimals ? -1 : number->decimals;
        return worksheet_write_number(sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column), number->value,
                                      formats.get(style, decimals));
    }
    return worksheet_write_string(sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(column),
                                  text.toUtf8().constData(), formats.get(style, -1));
}

// Fills the workbook; the first error stops it.
lxw_error fillWorkbook(lxw_workbook *workbook, const GridModel &grid, int rows, const QStringList &footer)
{
    // The order is widths, merges, cells, footer. Merges come before cells because
    // worksheet_merge_range is given an empty text for the range; the cell loop afterwards writes
    // the real text into the first cell with that cell's own style.
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, nullptr);
    if (!sheet)
        return LXW_ERROR_MEMORY_MALLOC_FAILED;
    Formats formats(workbook);
    const auto styleOf = [&grid](int row, int column) {
        // fontStyle returns -1 outside the grid; the max turns that into no style.
        int style = std::max(grid.fontStyle(row, column), 0);
        if (row < grid.headerRowCount())
            style |= Bold; // the title row, as it stands out on screen
        return style;
    };

    for (int column = 0; column < grid.columnCount(); ++column) {
        if (const lxw_error e =
                worksheet_set_column_pixels(sheet, static_cast<lxw_col_t>(column), static_cast<lxw_col_t>(column),
                                            static_cast<uint32_t>(grid.columnWidth(column)), nullptr))
            return e;
    }
    for (const CellRange &merge : grid.merges()) {
        // Merges that start below the exported rows are skipped, and the others are cut at the
        // last exported row; a range cut down to one cell is not merged.
        if (merge.startRow >= rows)
            continue;
        const int lastRow = std::min(merge.endRow, rows - 1);
        if (lastRow == merge.startRow && merge.endColumn == merge.startColumn)
            continue;
        // The merged range takes the style of its top-left cell.
        lxw_format *format = formats.get(styleOf(merge.startRow, merge.startColumn), -1);
        if (const lxw_error e = worksheet_merge_range(
                sheet, static_cast<lxw_row_t>(merge.startRow), static_cast<lxw_col_t>(merge.startColumn),
                static_cast<lxw_row_t>(lastRow), static_cast<lxw_col_t>(merge.endColumn), "", format))
            return e;
    }
    for (int row = 0; row < rows; ++row) {
        const std::vector<QStringView> cells = grid.rowCells(row);
        // rowCells holds cells only up to the last non-empty one, so later columns stay blank in
        // the sheet, as empty cells do.
        for (int column = 0; column < static_cast<int>(cells.size()); ++column) {
            if (cells[static_cast<size_t>(column)].isEmpty())
                continue;
            // A merged cell shows the text of its first cell only.
            if (const auto merge = grid.mergeAt(row, column);
                merge && (merge->startRow != row || merge->startColumn != column))
                continue;
            if (const lxw_error e =
                    writeCell(sheet, formats, row, column, cells[static_cast<size_t>(column)].toString(),
                              styleOf(row, column), row < grid.headerRowCount()))
                return e;
        }
    }
    // The footer goes into the sheet row just below the last exported row, in bold. It is never
    // treated as a title, so its numbers stay numbers.
    for (int column = 0; column < static_cast<int>(footer.size()); ++column) {
        if (footer[column].isEmpty())
            continue;
        if (const lxw_error e = writeCell(sheet, formats, rows, column, footer[column], Bold, false))
            return e;
    }
    return LXW_NO_ERROR;
}

} // namespace

bool saveXlsx(const GridModel &grid, const QString &path, QString *error)
{
    // The log gets the library's or the system's words, the user the Chinese ones.
    const auto fail = [&](const QString &reason, const QString &shown) {
        qCWarning(lcGrid).noquote() << "cannot export the table to" << QDir::toNativeSeparators(path) << "-" << reason;
        if (error)
            *error = shown;
        return false;
    };
    const int rows = exportedRowCount(grid);
    const QStringList &footer = grid.footer();
    // The footer needs a sheet row of its own, so a grid exactly at LXW_ROW_MAX exported rows that
    // also has a footer is refused.
    const int sheetRowsNeeded = rows + (footer.isEmpty() ? 0 : 1);
    if (sheetRowsNeeded > LXW_ROW_MAX) {
        const QString text = QStringLiteral("表格有 %1 行，xlsx 文件最多 %2 行").arg(sheetRowsNeeded).arg(LXW_ROW_MAX);
        return fail(text, text);
    }
    if (grid.columnCount() > LXW_COL_MAX) {
        const QString text =
            QStringLiteral("表格有 %1 列，xlsx 文件最多 %2 列").arg(grid.columnCount()).arg(LXW_COL_MAX);
        return fail(text, text);
    }

    QString reason;
    // The workbook is written to a file reserved beside the target, never to the target itself.
    const std::optional<QString> temporary = safefile::reserveBeside(path, &reason);
    if (!temporary)
        return fail(reason, safefile::writeFailureText(path));
    const QByteArray temporaryName = QFile::encodeName(*temporary);
    lxw_workbook_options options{};
    // Texts go into the shared string table, where a spreadsheet expects them.
    options.constant_memory = LXW_FALSE;
    // A null workbook from workbook_new_opt is reported as a lack of memory, and no fill is
    // attempted.
    std::unique_ptr<lxw_workbook, WorkbookCloser> workbook(workbook_new_opt(temporaryName.constData(), &options));
    lxw_error filled = workbook ? fillWorkbook(workbook.get(), grid, rows, footer) : LXW_ERROR_MEMORY_MALLOC_FAILED;
    // workbook_close writes the file and frees the workbook, also after a failed fill.
    const lxw_error closed = workbook ? workbook_close(workbook.release()) : LXW_NO_ERROR;
    if (filled == LXW_NO_ERROR)
        filled = closed;
    if (filled != LXW_NO_ERROR) {
        // Every failure after the reservation removes the temporary file.
        QFile::remove(*temporary);
        return fail(xlsxError(filled), xlsxErrorText(filled, path));
    }
    if (!safefile::replaceWith(*temporary, path, &reason)) {
        QFile::remove(*temporary);
        return fail(reason, safefile::writeFailureText(path));
    }
    return true;
}

bool save(const GridModel &grid, const QString &path, QString *error)
{
    // Any suffix other than ".csv" takes the xlsx path.
    return formatOf(path) == Format::Csv ? saveCsv(grid, path, error) : saveXlsx(grid, path, error);
}

} // namespace quorvel::gridexport
