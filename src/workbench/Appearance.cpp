/*
 * Moves the main grid's look between the grid and ini keys. currentAppearance reads the four
 * colours, the header bands and the line width off the grid, and saveAppearance writes those seven
 * values as texts. applyAppearance reads the keys back and applies each one present to the grid.
 * Colours are stored as whole numbers, and the header bands as config's true and false texts.
 */
#include "workbench/Appearance.h"

#include "common/Numbers.h"
#include "config/Config.h"
#include "config/IniFile.h"

namespace quorvel::workbench {

namespace {

QString truthText(bool value)
{
    return QString::fromUtf16(value ? config::trueText : config::falseText);
}

QString colourText(Colour colour)
{
    return numbers::formatInteger(colour);
}

// A colour key's whole number; only the 0x00BBGGRR bits count.
Colour colourFromText(const QString &text)
{
    // The value is cast to unsigned before masking, so only the low 24 bits survive: 0x1FF0000
    // gives 0xFF0000, and -1 gives 0xFFFFFF.
    return static_cast<Colour>(static_cast<quint64>(numbers::textToInteger(text)) & 0xFFFFFFu);
}

} // namespace

Appearance currentAppearance(const GridModel &grid)
{
    Appearance a;
    a.lineColour = grid.gridLineColour();
    a.headerBackColour = grid.headerBackColour();
    a.backColour = grid.gridBackColour();
    a.textColour = grid.gridTextColour();
    // A band counts as shown when the grid has at least one header row or column.
    a.headerRow = grid.headerRowCount() > 0;
    a.headerColumn = grid.headerColumnCount() > 0;
    a.lineWidthText = numbers::formatInteger(grid.gridLineWidth());
    return a;
}

bool applyLineWidth(GridModel &grid, const QString &text)
{
    const qint64 width = numbers::textToInteger(text);
    // The bounds are inclusive: "10" is applied, while "11" or "-1" leave the grid unchanged and
    // return false.
    if (width < minLineWidth || width > maxLineWidth)
        return false;
    grid.setGridLineWidth(static_cast<int>(width));
    return true;
}

bool saveAppearance(const IniFile &ini, const Appearance &a)
{
    bool ok = config::write(ini, config::gridLineColour, colourText(a.lineColour));
    // Each write is placed before "&& ok", so all seven are attempted even after one fails, and
    // the result is false if any of them failed.
    ok = config::write(ini, config::headerBackColour, colourText(a.headerBackColour)) && ok;
    ok = config::write(ini, config::cellBackColour, colourText(a.backColour)) && ok;
    ok = config::write(ini, config::textColour, colourText(a.textColour)) && ok;
    ok = config::write(ini, config::showHeaderRow, truthText(a.headerRow)) && ok;
    ok = config::write(ini, config::showHeaderColumn, truthText(a.headerColumn)) && ok;
    ok = config::write(ini, config::gridLineWidth, a.lineWidthText) && ok;
    return ok;
}

void applyAppearance(const IniFile &ini, GridModel &grid)
{
    // A missing or empty key leaves that setting as the grid already has it.
    if (const QString v = config::read(ini, config::headerBackColour); !v.isEmpty())
        grid.setHeaderBackColour(colourFromText(v));
    if (const QString v = config::read(ini, config::gridLineColour); !v.isEmpty())
        grid.setGridLineColour(colourFromText(v));
    if (const QString v = config::read(ini, config::cellBackColour); !v.isEmpty())
        grid.setGridBackColour(colourFromText(v));
    if (const QString v = config::read(ini, config::textColour); !v.isEmpty())
        grid.setGridTextColour(colourFromText(v));
    if (const QString v = config::read(ini, config::gridLineWidth); !v.isEmpty())
        applyLineWidth(grid, v);

    const QString hidden = QString::fromUtf16(config::falseText);
    // Any text other than the false text, a missing key included, leaves the band as it is;
    // nothing here turns a hidden band back on.
    if (config::read(ini, config::showHeaderColumn) == hidden)
        grid.setHeaderColumnCount(0);
    if (config::read(ini, config::showHeaderRow) == hidden)
        grid.setHeaderRowCount(0);
}

} // namespace quorvel::workbench
