#pragma once

#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace quorvel {

class GridModel;

namespace wages {

// What "工资图表" draws: one bar per worker of the wage table.
struct WageChartData
{
    QString period;
    QStringList names;
    std::vector<double> totals;   // of totalTitle
    std::vector<double> regular;  // 正班工时
    std::vector<double> overtime; // 加班工时
    // 总工资(元), or 应发工资(元) when the table has it (a roster with monthly items).
    QString totalTitle = QStringLiteral("总工资(元)");
};

// The workers of the wage table in the grid (rows with a name from row 1 on), as it stands.
WageChartData chartOf(const GridModel &grid);

// Writes the picture to path through a temporary file and a rename. False, with the reason, when
// it could not be written whole; what was at path stays then.
bool savePicture(const QByteArray &png, const QString &path, QString *error);

} // namespace wages
} // namespace quorvel
