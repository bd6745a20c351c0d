/*
 * These tests check how the ini's jiemian section reaches a GridModel. A parameterised suite
 * writes each case's key=value lines through IniFile, applies them to a new grid and compares the
 * seven visible properties gathered into Look. A round-trip test saves an Appearance and applies
 * it back to confirm key order and values. The CellProperties tests cover the style flag boxes,
 * font-height bounds and the need for a focus cell.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "Workspace.h"
#include "common/QStringPrinting.h"
#include "config/Config.h"
#include "config/IniFile.h"
#include "workbench/Appearance.h"
#include "workbench/CellProperties.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

// The seven grid properties compared as one value. The defaulted == lets EXPECT_EQ compare them,
// and PrintTo shows them on failure.
struct Look
{
    Colour line, headerBack, back, text;
    int lineWidth, headerRows, headerColumns;
    bool operator==(const Look &) const = default;
};

Look lookOf(const GridModel &grid)
{
    return {grid.gridLineColour(), grid.headerBackColour(), grid.gridBackColour(),   grid.gridTextColour(),
            grid.gridLineWidth(),  grid.headerRowCount(),   grid.headerColumnCount()};
}

// Googletest finds this through argument lookup in the same namespace. Header rows and columns
// print run together, as in "11".
void PrintTo(const Look &l, std::ostream *out)
{
    *out << l.line << ' ' << l.headerBack << ' ' << l.back << ' ' << l.text << " width " << l.lineWidth << " headers "
         << l.headerRows << l.headerColumns;
}

struct IniCase
{
    const char *name;
    QByteArray section; // key=value lines of jiemian
    Look expected;      // on a grid built with lines C0C0C0, header E0E0E0, white, black, 1
};

class ApplyAppearance : public testing::TestWithParam<IniCase>
{
};

TEST_P(ApplyAppearance, AppliesWhatTheSectionHolds)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kqbpz.ini"));
    if (!GetParam().section.isEmpty()) {
        // Written through the program's own writer so that the encoding is the file's.
        const IniFile ini(path);
        for (const QString &line : QString::fromUtf8(GetParam().section).split(u'\n', Qt::SkipEmptyParts)) {
            // Splits at the first '=', so "xys=" yields an empty value rather than no key.
            const qsizetype eq = line.indexOf(u'=');
            ASSERT_TRUE(ini.write(QStringLiteral("jiemian"), line.left(eq), line.mid(eq + 1)));
        }
    }
    GridModel grid;
    workbench::applyAppearance(IniFile(path), grid);
    EXPECT_EQ(lookOf(grid), GetParam().expected);
}

// The look expected whenever nothing in the section changes the grid.
constexpr Look builtIn{0xC0C0C0, 0xE0E0E0, 0xFFFFFF, 0, 1, 1, 1};

// Only 假 hides a band; 否 and false keep both. Empty values and widths of 11 or -2 keep the
// defaults. Leading digits count, so wbys=12abc gives text colour 12, while xys=red gives 0 and
// "thick" gives width 0. bjys=-256 keeps its low 24 bits, giving FFFF00.
INSTANTIATE_TEST_SUITE_P(
    Workbench, ApplyAppearance,
    testing::Values(IniCase{"noSection", {}, builtIn},
                    IniCase{"everything",
                            "xys=255\nbtbjs=65280\nbjys=16711680\nwbys=8421504\nxiankuan=3\nhbt=假\nlbt=假\n",
                            {255, 65280, 16711680, 8421504, 3, 0, 0}},
                    IniCase{"onlyLeftBandHidden", "lbt=假\nhbt=真\n", {0xC0C0C0, 0xE0E0E0, 0xFFFFFF, 0, 1, 1, 0}},
                    IniCase{"otherTruthTextsKeepBands", "hbt=否\nlbt=false\n", builtIn},
                    IniCase{"emptyValuesKeepTheGrids", "xys=\nbjys=\nxiankuan=\n", builtIn},
                    IniCase{
                        "notNumbers", "xys=red\nwbys=12abc\nxiankuan=thick\n", {0, 0xE0E0E0, 0xFFFFFF, 12, 0, 1, 1}},
                    IniCase{"lineWidthOutOfBounds", "xiankuan=11\n", builtIn},
                    IniCase{"negativeLineWidth", "xiankuan=-2\n", builtIn},
                    IniCase{"colourBeyondRgb", "bjys=-256\n", {0xC0C0C0, 0xE0E0E0, 0xFFFF00, 0, 1, 1, 1}}),
    [](const testing::TestParamInfo<IniCase> &info) { return std::string(info.param.name); });

// Colours, bands and width are saved in this order. false is written as 假 and true as 真, and
// applying the file gives zero header rows and one header column.
TEST(Appearance, SavedKeysInOrderComeBackAtTheNextStart)
{
    QTemporaryDir dir;
    const IniFile ini(dir.filePath(QStringLiteral("kqbpz.ini")));
    workbench::Appearance chosen;
    chosen.lineColour = 255;
    chosen.headerBackColour = 65280;
    chosen.backColour = 16777215;
    chosen.textColour = 128;
    chosen.headerRow = false;
    chosen.headerColumn = true;
    chosen.lineWidthText = QStringLiteral("2");
    ASSERT_TRUE(workbench::saveAppearance(ini, chosen));

    const QString file = QString::fromUtf8(readAll(ini.path())); // GBK; the keys are ASCII
    const qsizetype xys = file.indexOf(QStringLiteral("xys=255"));
    const qsizetype xiankuan = file.indexOf(QStringLiteral("xiankuan=2"));
    // Checking xys is found first keeps a -1 from passing the order comparisons that follow.
    EXPECT_GE(xys, 0);
    EXPECT_LT(xys, file.indexOf(QStringLiteral("btbjs=65280")));
    EXPECT_LT(file.indexOf(QStringLiteral("wbys=128")), file.indexOf(QStringLiteral("hbt=")));
    EXPECT_LT(file.indexOf(QStringLiteral("lbt=")), xiankuan);
    EXPECT_EQ(config::read(ini, config::showHeaderRow), QStringLiteral("假"));
    EXPECT_EQ(config::read(ini, config::showHeaderColumn), QStringLiteral("真"));

    GridModel grid;
    workbench::applyAppearance(ini, grid);
    EXPECT_EQ(lookOf(grid), (Look{255, 65280, 16777215, 128, 2, 0, 1}));
}

TEST(CellProperties, StyleBoxesFollowTheFlags)
{
    using workbench::StyleBoxes;
    // The flags are four bits: 5 sets bits 0 and 2, so the first and third boxes are set. 10 sets
    // the second and fourth. -1 gives all four false. The loop proves flagsForBoxes undoes
    // boxesForFlags for every value from 0 to 15.
    EXPECT_EQ(workbench::boxesForFlags(5), (StyleBoxes{true, false, true, false}));
    EXPECT_EQ(workbench::boxesForFlags(10), (StyleBoxes{false, true, false, true}));
    EXPECT_EQ(workbench::boxesForFlags(15), (StyleBoxes{true, true, true, true}));
    EXPECT_EQ(workbench::boxesForFlags(-1), StyleBoxes{});
    for (int flags = 0; flags < 16; ++flags)
        EXPECT_EQ(workbench::flagsForBoxes(workbench::boxesForFlags(flags)), flags);
}

TEST(CellProperties, FontHeightAppliedOnlyWithinBounds)
{
    GridModel grid;
    grid.setRowCount(3);
    grid.setColumnCount(3);
    const CellRange range{1, 1, 2, 2};
    // 1 to 72 is accepted, including "72px" by its leading number and full-width "１６" as 16. 0, 73
    // and "abc" are refused.
    for (const auto &[text, applied] :
         {std::pair(QStringLiteral("1"), true), std::pair(QStringLiteral("72px"), true),
          std::pair(QStringLiteral("0"), false), std::pair(QStringLiteral("73"), false),
          std::pair(QStringLiteral("abc"), false), std::pair(QStringLiteral("１６"), true)}) {
        EXPECT_EQ(workbench::applyFontHeight(grid, range, text), applied) << text.toStdString();
    }
    // The last accepted height, 16, holds inside the range, and cell (0,0) outside it keeps the
    // default.
    EXPECT_EQ(grid.fontSize(2, 2), 16);
    EXPECT_EQ(grid.fontSize(0, 0), GridModel::defaultFontSize);
}

TEST(CellProperties, NeedsAFocusCell)
{
    Workspace ws;
    // With no focus cell the edit is refused with a plain, iconless message. Once a cell has focus
    // it is allowed.
    EXPECT_FALSE(workbench::mayEditCellProperties(ws.ctx));
    EXPECT_EQ(ws.prompter.texts(), QStringList{QStringLiteral("请选择要操作的单元格")});
    EXPECT_EQ(ws.prompter.messages[0].icon, MessageIcon::None);
    ws.grid.setFocus(1, 1);
    EXPECT_TRUE(workbench::mayEditCellProperties(ws.ctx));
}

} // namespace
