#pragma once

#include <optional>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace quorvel {

class GridModel;

// The grid as it stands, written for a spreadsheet: ".xlsx" (through libxlsxwriter) or ".csv".
// Rows below the last one with text (or under a merge) are left out; the footer row follows.
namespace gridexport {

// How a cell's text goes into a spreadsheet: as a number when it is one, else as text.
// A number is the whole text in the form the grid shows numbers: an optional "-", a whole part
// without leading zeros ("0" alone may lead), an optional point with digits, an optional
// exponent ("1e+20"), a finite value and at most 15 significant digits, so that the number a
// spreadsheet keeps is exactly the one shown. "+5", "1,000", "007" (a code), " 8", "8.",
// "2026年11月9日" and an 18-digit identity number stay texts.
struct CellNumber
{
    double value = 0.0;
    // The digits after the point as shown, which the cell's number format keeps; -1 for the
    // exponent form, which keeps the spreadsheet's general format.
    int decimals = 0;
};
std::optional<CellNumber> cellNumber(QStringView text);

// Rows 0 .. this - 1 are exported: up to the last row with a text or a merged cell.
int exportedRowCount(const GridModel &grid);

// The CSV of the exported rows and the footer row in UTF-8; for a file, with a byte order mark
// so that a spreadsheet reads the Chinese texts right.
QByteArray csvBytes(const GridModel &grid, bool byteOrderMark = true);

enum class Format { Csv, Xlsx };
// ".csv" (any case) is CSV; everything else is written as xlsx.
Format formatOf(const QString &path);

// Writes the file beside the target and renames it into place only once it is whole: a failure
// leaves what was at path as it was and no temporary file behind. False with the reason, in
// words for the user, in *error.
bool saveCsv(const GridModel &grid, const QString &path, QString *error = nullptr);
// Numbers as numbers with a format that shows the grid's decimals, texts as shared strings,
// merged cells merged, bold, italic, underlined and struck-out cells and the header row in bold,
// and the grid's column widths.
bool saveXlsx(const GridModel &grid, const QString &path, QString *error = nullptr);
bool save(const GridModel &grid, const QString &path, QString *error = nullptr);

} // namespace gridexport
} // namespace quorvel
