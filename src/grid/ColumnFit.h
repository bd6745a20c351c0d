#pragma once

namespace quorvel {

class GridModel;

// Widens each column to its title (row 0) and the widest text of rows 1 to lastRow, in the font
// the grid is shown and printed with; a column is never narrowed. Without a graphical
// application (the command line) nothing is measured and nothing changes.
void widenColumnsToFit(GridModel &grid, int lastRow);

} // namespace quorvel
