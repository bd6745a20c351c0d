#pragma once

#include <QString>

#include "grid/GridModel.h"

namespace quorvel {

struct AppContext;

// What "选中单元格属性" reads from the grid and applies to it.
namespace workbench {

// Font heights outside these bounds make cells unreadable or the program unusable.
inline constexpr int minFontHeight = 1;
inline constexpr int maxFontHeight = 72;

// "单元格属性" opens its window only on a focus cell; otherwise it says so and is false.
bool mayEditCellProperties(AppContext &ctx);

struct StyleBoxes
{
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    bool operator==(const StyleBoxes &) const = default;
};

// The boxes ticked for a cell's style flags; -1 (no cell) ticks none.
StyleBoxes boxesForFlags(int flags);
int flagsForBoxes(const StyleBoxes &boxes);

// Applies the whole number at the start of the text as the font height of the range, when it
// lies within the bounds; true when it was applied.
bool applyFontHeight(GridModel &grid, const CellRange &range, const QString &text);

} // namespace workbench
} // namespace quorvel
