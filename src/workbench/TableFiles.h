#pragma once

class QString;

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

// Loads the table file at path as openTable does, without asking: a file given on the command
// line (a table file opened from the file manager).
void openTableFile(AppContext &ctx, const QString &path);

} // namespace workbench
} // namespace quorvel
