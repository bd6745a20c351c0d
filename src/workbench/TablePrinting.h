#pragma once

#include <vector>

class QPainter;
class QPagedPaintDevice;

namespace quorvel {

class GridModel;

// The grid on paper: every row and column of the whole grid, with its merges, fonts, colours,
// lines and header bands as on screen. Rows (and columns) are never cut across a page.
namespace workbench {

// A grid pixel is 1/96 inch on paper, as on a common screen.
inline constexpr double gridPixelsPerInch = 96.0;

// The body rows and columns of one page; the header row and column, while the grid shows
// them, are repeated on every page as they stay in place on screen. A range may be empty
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
// the columns. A page holds as many whole rows (columns) as fit, at least one; a page break
// moves before a merged cell that would be cut, unless that cell alone is too large for a page.
std::vector<PrintPage> paginate(const GridModel &grid, double areaWidth, double areaHeight);

// Draws one page with its top left corner at (0, 0), in grid pixels.
void paintPage(QPainter &painter, const GridModel &grid, const PrintPage &page);

// Prints every page on the device, starting a new sheet for each page after the first. False
// when the device cannot be painted on (no printer, a file that cannot be written).
bool printTable(const GridModel &grid, QPagedPaintDevice &device);

} // namespace workbench
} // namespace quorvel
