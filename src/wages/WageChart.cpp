/*
 * Rebuilds per-worker figures for the chart by reading back the text of the wage table shown in
 * the grid, and writes a chart picture to a file.
 */
#include "wages/WageChart.h"

#include "common/Numbers.h"
#include "common/SafeFile.h"
#include "grid/GridModel.h"
#include "wages/WageComputation.h"

namespace quorvel::wages {

namespace {

// The wage table's columns (see WageTable).
constexpr int nameColumn = 1;
constexpr int regularColumn = 3;
constexpr int overtimeColumn = 4;
constexpr int totalColumn = 14;

} // namespace

WageChartData chartOf(const GridModel &grid)
{
    WageChartData data;
    // With the monthly items of a roster, what a worker earns is 应发工资.
    int paidColumn = totalColumn;
    // Looks past 总工资 for the title of the last monthly column. When several columns match, the
    // rightmost wins. When none matches, the bars use 总工资.
    for (int column = totalColumn + 1; column < grid.columnCount(); ++column) {
        if (grid.getCell(0, column) == QString::fromUtf16(monthlyColumnTitles[monthlyColumnCount - 1])) {
            paidColumn = column;
            data.totalTitle = grid.getCell(0, column);
        }
    }
    for (int row = 1; row < grid.rowCount(); ++row) {
        const QString name = grid.getCell(row, nameColumn);
        if (name.isEmpty())
            continue;
        if (data.period.isEmpty())
            data.period = grid.getCell(row, periodColumn);
        data.names << name;
        data.totals.push_back(numbers::textToNumber(grid.getCell(row, paidColumn)));
        data.regular.push_back(numbers::textToNumber(grid.getCell(row, regularColumn)));
        data.overtime.push_back(numbers::textToNumber(grid.getCell(row, overtimeColumn)));
    }
    return data;
}

bool savePicture(const QByteArray &png, const QString &path, QString *error)
{
    // An empty picture returns false before any write and leaves error untouched. The window reads
    // that empty error as a picture that could not be made.
    return !png.isEmpty() && safefile::writeAtomically(path, png, error);
}

} // namespace quorvel::wages
