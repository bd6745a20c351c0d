#pragma once

#include <QString>

namespace quorvel {

class GridModel;

// The grid's own table file (".kqb"): a versioned JSON document with everything the grid
// holds. Loading checks the whole file before the grid changes; saving replaces the file
// atomically.
namespace tablefile {

inline constexpr char formatName[] = "quorvel-table";
inline constexpr int formatVersion = 1;

bool saveToFile(const GridModel &grid, const QString &path, QString *error = nullptr);
bool loadFromFile(GridModel &grid, const QString &path, QString *error = nullptr);

} // namespace tablefile
} // namespace quorvel
