// Table files (".kqb"): any bytes either load or are refused with a message and leave the grid
// as it was. A table that loaded (of up to 100,000 rows) saves, loads again to the same table,
// and saves again to the same bytes.

#include <QDir>

#include "FuzzSupport.h"
#include "grid/GridModel.h"
#include "grid/TableFile.h"

using namespace quorvel;

namespace {

constexpr int maxRoundTripRows = 100'000;

// The first difference between the two tables, or "" when they hold the same.
QString difference(const GridModel &a, const GridModel &b)
{
    const auto differs = [](const char *what, qint64 x, qint64 y) {
        return QStringLiteral("%1: %2 / %3").arg(QLatin1String(what)).arg(x).arg(y);
    };
    if (a.rowCount() != b.rowCount())
        return differs("rows", a.rowCount(), b.rowCount());
    if (a.columnCount() != b.columnCount())
        return differs("columns", a.columnCount(), b.columnCount());
    if (a.headerRowCount() != b.headerRowCount() || a.headerColumnCount() != b.headerColumnCount())
        return QStringLiteral("header counts");
    if (a.rowHeight() != b.rowHeight())
        return differs("row height", a.rowHeight(), b.rowHeight());
    if (a.gridLineWidth() != b.gridLineWidth())
        return differs("line width", a.gridLineWidth(), b.gridLineWidth());
    if (a.gridLineColour() != b.gridLineColour() || a.gridBackColour() != b.gridBackColour() ||
        a.gridTextColour() != b.gridTextColour() || a.headerBackColour() != b.headerBackColour())
        return QStringLiteral("colours");
    for (int c = 0; c < a.columnCount(); ++c) {
        if (a.columnWidth(c) != b.columnWidth(c))
            return differs("width of a column", a.columnWidth(c), b.columnWidth(c));
    }
    for (int r = 0; r < a.rowCount(); ++r) {
        if (a.rowCells(r) != b.rowCells(r))
            return differs("texts of row", r, r);
    }
    if (a.cellFormats() != b.cellFormats())
        return QStringLiteral("cell formats");
    if (a.merges() != b.merges())
        return differs("merges", qint64(a.merges().size()), qint64(b.merges().size()));
    return {};
}

// A grid with something in every part, to see that a refused file leaves all of it alone.
void fillSample(GridModel &grid)
{
    grid.setRowCount(4);
    grid.setColumnCount(3);
    grid.setCell(0, 1, QStringLiteral("姓名"));
    grid.setCell(2, 2, QStringLiteral("8.5"));
    grid.setColumnWidth(1, 90);
    grid.setFontStyle({1, 1, 2, 2}, FontStyle::Bold);
    grid.mergeCells({1, 1, 2, 1});
    grid.setGridLineWidth(2);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QDir dir(fuzz::scratchFolder());
    const QString input = dir.filePath(QStringLiteral("input.kqb"));
    const QString saved = dir.filePath(QStringLiteral("saved.kqb"));
    const QString savedAgain = dir.filePath(QStringLiteral("saved-again.kqb"));
    FUZZ_CHECK(fuzz::writeFile(input, fuzz::bytesOf(data, size)), input);

    GridModel grid;
    fillSample(grid);
    QString error;
    if (!tablefile::loadFromFile(grid, input, &error)) {
        FUZZ_CHECK(!error.isEmpty(), QStringLiteral("refused without a message"));
        GridModel sample;
        fillSample(sample);
        const QString changed = difference(grid, sample);
        FUZZ_CHECK(changed.isEmpty(), QStringLiteral("a refused file changed the grid: ") + changed);
        return 0;
    }

    // Saving, loading and comparing a million rows again takes seconds under the sanitizers:
    // larger tables are only loaded.
    if (grid.rowCount() > maxRoundTripRows)
        return 0;
    FUZZ_CHECK(tablefile::saveToFile(grid, saved, &error), error);
    GridModel reloaded;
    FUZZ_CHECK(tablefile::loadFromFile(reloaded, saved, &error), QStringLiteral("saved table refused: ") + error);
    const QString changed = difference(grid, reloaded);
    FUZZ_CHECK(changed.isEmpty(), QStringLiteral("the saved table loads differently: ") + changed);
    FUZZ_CHECK(tablefile::saveToFile(reloaded, savedAgain, &error), error);
    FUZZ_CHECK(fuzz::readFile(saved) == fuzz::readFile(savedAgain), QStringLiteral("saving is not stable"));
    return 0;
}
