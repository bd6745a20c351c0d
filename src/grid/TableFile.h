#pragma once

#include <QString>
#include <QtGlobal>

namespace quorvel {

class GridModel;

// The grid's own table file (".kqb"): a versioned JSON document with everything the grid
// holds. Loading checks the whole file before the grid changes; saving replaces the file
// atomically.
namespace tablefile {

inline constexpr char formatName[] = "quorvel-table";
inline constexpr int formatVersion = 1;

// The largest table a file may hold: a year of records of a few thousand workers fits in both
// with room to spare; anything beyond is refused before it is read.
inline constexpr qint64 maxFileBytes = qint64{256} << 20;
inline constexpr qint64 maxCells = 32'000'000;

bool saveToFile(const GridModel &grid, const QString &path, QString *error = nullptr);
bool loadFromFile(GridModel &grid, const QString &path, QString *error = nullptr);

} // namespace tablefile
} // namespace quorvel
