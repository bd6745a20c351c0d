/*
 * Helpers for the cell-properties window: a guard that needs a focus cell, the conversion between
 * style flags and the four style boxes, and a font-height setter that keeps the height within
 * bounds.
 */
#include "workbench/CellProperties.h"

#include "common/Numbers.h"
#include "context/AppContext.h"
#include "context/Prompter.h"

namespace quorvel::workbench {

bool mayEditCellProperties(AppContext &ctx)
{
    if (ctx.grid.focusRow() >= 0)
        return true;
    ctx.prompter.inform(QStringLiteral("请选择要操作的单元格"), MessageIcon::None);
    return false;
}

StyleBoxes boxesForFlags(int flags)
{
    if (flags < 0)
        return {};
    return StyleBoxes{(flags & Bold) != 0, (flags & Italic) != 0, (flags & Underline) != 0, flags > 7};
}

int flagsForBoxes(const StyleBoxes &boxes)
{
    // Each ticked box adds its own flag bit; four unticked boxes give 0.
    return (boxes.bold ? Bold : 0) | (boxes.italic ? Italic : 0) | (boxes.underline ? Underline : 0) |
           (boxes.strikeOut ? StrikeOut : 0);
}

bool applyFontHeight(GridModel &grid, const CellRange &range, const QString &text)
{
    const qint64 height = numbers::textToInteger(text);
    // Example: "12" gives 12, which is applied; "0" or "80" falls outside 1..72 and leaves the
    // grid unchanged.
    if (height < minFontHeight || height > maxFontHeight)
        return false;
    grid.setFontSize(range, static_cast<int>(height));
    return true;
}

} // namespace quorvel::workbench
