#pragma once

namespace quorvel {

struct AppContext;

// "保存" and "打开" of the menu "表格(&B)": the grid as a ".kqb" table file.
namespace workbench {

// Asks for a file name and saves the whole grid there, whatever the grid shows; a failed
// write leaves the file that was there whole and says "保存失败".
void saveTable(AppContext &ctx);

// Asks for a table file and loads it; the grid becomes a free table. The header background
// and the line width stay as the grid's appearance has them. A file that cannot be read says
// "打开失败" and leaves the grid and the free-table state as they were.
void openTable(AppContext &ctx);

} // namespace workbench
} // namespace quorvel
