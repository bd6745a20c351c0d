#pragma once

#include <QString>

#include "grid/GridModel.h"

namespace quorvel {

class IniFile;

// The look of the main grid: four colours, the two header bands and the line width, kept in
// section jiemian of kqbpz.ini.
namespace workbench {

// Wider grid lines would swallow the cells.
inline constexpr int minLineWidth = 0;
inline constexpr int maxLineWidth = 10;

struct Appearance
{
    Colour lineColour = 0;
    Colour headerBackColour = 0;
    Colour backColour = 0;
    Colour textColour = 0;
    bool headerRow = true;
    bool headerColumn = true;
    QString lineWidthText; // as typed; only a width within the bounds is applied
};

// The grid's look as the appearance window shows it when it opens.
Appearance currentAppearance(const GridModel &grid);

// Applies the whole number at the start of the text as the grid line width, when it lies
// within the bounds; true when it was applied.
bool applyLineWidth(GridModel &grid, const QString &text);

// "保存": writes the keys in the order xys, btbjs, bjys, wbys, hbt, lbt, xiankuan.
bool saveAppearance(const IniFile &ini, const Appearance &appearance);

// At start-up: each non-empty colour and line-width key is applied; a header band is hidden
// only by the exact text "假". Without the section the grid keeps its built-in look.
void applyAppearance(const IniFile &ini, GridModel &grid);

} // namespace workbench
} // namespace quorvel
