#pragma once

#include <QStringList>

namespace quorvel {

class GridModel;

// Widens each column to its title (row 0) and the widest text of rows 1 to lastRow, in the font
// the grid is shown and printed with; a column is never narrowed. Without a graphical
// application (the command line) nothing is measured and nothing changes.
// Texts in alsoFit (one per column, by column) are measured too: the loader passes the longest
// text it saw in each column, so a long date far below the first screen shows whole as well.
void widenColumnsToFit(GridModel &grid, int lastRow, const QStringList &alsoFit = {});

} // namespace quorvel
