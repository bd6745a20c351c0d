#pragma once

#include <QString>

namespace quorvel::bench {

// One sheet of a whole year of attendance: every employee has a record for every day.
struct DatasetShape
{
    int employees = 100;
    int year = 2025;
    QString sheet;
    QString password;
};

// A distinct, realistic name for each index (surname and one or two given characters).
QString employeeName(int index);

// Makes the file through the program's own new-sheet path, then fills it in one transaction,
// day by day as the hours command would: hours, overtime, pieces, and now and then an
// absence, a late arrival or leave. Deterministic for a given shape.
bool makeDataset(const QString &path, const DatasetShape &shape, QString *error);

} // namespace quorvel::bench
