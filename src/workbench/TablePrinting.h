#pragma once

#include <optional>
#include <vector>

#include <QString>

class QPainter;
class QPagedPaintDevice;

namespace quorvel {

struct AppContext;
class GridModel;
class IniFile;

// The grid on paper: every row and column of the whole grid, with its merges, fonts, colours,
// lines and header bands as on screen. Rows (and columns) are never cut across a page.
namespace workbench {

// A grid pixel is 1/96 inch on paper, as on a common screen.
inline constexpr double gridPixelsPerInch = 96.0;
// The bands above the table on the first page (the title) and below it on every page (the page
// number, and room for the wage table's totals, which the last page shows), in grid pixels.
inline constexpr double titleBandHeight = 40.0;
inline constexpr double pageNumberBandHeight = 28.0;
inline constexpr double totalsBandHeight = 40.0;

// What a printout carries besides the table.
struct PrintOptions
{
    QString title;            // above the table on the first page; none when empty
    bool pageNumbers = false; // "第 n 页，共 m 页" at the foot of every page
    // The table shrunk so that all its columns fit the page's width, down to minimumShrink; a
    // table still wider is split into bands of columns with its frozen columns on every band.
    bool fitToWidth = false;
};

// A table shrunk to fit the page's width is never printed smaller than this: below it a cell's
// 12 pixels would be hard to read.
inline constexpr double minimumShrink = 0.6;

// How a table goes on paper, its widths in grid pixels.
struct PageFit
{
    bool landscape = false;
    double shrink = 1.0; // the table's scale on paper, at most 1
    bool operator==(const PageFit &) const = default;
};

// A table that does not fit the width of the page as it is turned turns to landscape where it
// fits there, or, when it asks to fit the width, where it needs less shrinking; shrinking never
// goes below minimumShrink. Otherwise the page stays as it is and the table is not shrunk.
PageFit fitPage(double tableWidth, double portraitWidth, double landscapeWidth, bool landscape, bool fitToWidth);

// "第 2 页，共 5 页".
QString pageNumberText(int page, int pages);

// The options of the grid as it stands: with "打印标题和页码" on (kqbpz.ini), the title (the
// command's own title for a wage table or a month sheet, the sheet and the period of the record
// view, or the first row below the titles of a free table) and the page numbers; and whether the
// table asked to fit the page's width.
PrintOptions printOptions(const AppContext &ctx);

// The switch "打印标题和页码" of 打印设置, kept in kqbpz.ini; on unless switched off.
bool printsTitleAndPageNumbers(const IniFile &ini);
[[nodiscard]] bool setPrintsTitleAndPageNumbers(const IniFile &ini, bool on);

// The body rows and columns of one page; the header row and column, while the grid shows
// them, and the frozen columns are repeated on every page as they stay in place on screen; the
// range of columns is that of the columns right of them. A range may be empty
// (last < first) when the grid has nothing but its header bands.
struct PrintPage
{
    int firstRow = 0;
    int lastRow = -1;
    int firstColumn = 0;
    int lastColumn = -1;
    bool operator==(const PrintPage &) const = default;
};

// The pages for a printable area of this size in grid pixels, down the rows first, then over
// the columns. Rows below the last one with a text are left out. A page holds as many whole rows (columns) as fit, at
// least one; a page break moves before a merged cell that would be cut, unless that cell alone is too large for a page.
// The first page's rows may have less room (firstAreaHeight); later pages of other columns
// keep the first page's rows.
std::vector<PrintPage> paginate(const GridModel &grid, double areaWidth, double areaHeight,
                                std::optional<double> firstAreaHeight = std::nullopt);

// Draws one page with its top left corner at (0, 0), in grid pixels.
void paintPage(QPainter &painter, const GridModel &grid, const PrintPage &page);

// Prints every page on the device, starting a new sheet for each page after the first, with the
// title and page numbers of the options. False when the device cannot be painted on (no printer,
// a file that cannot be written).
bool printTable(const GridModel &grid, QPagedPaintDevice &device, const PrintOptions &options = {});

} // namespace workbench
} // namespace quorvel
