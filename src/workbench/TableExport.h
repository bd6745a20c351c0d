#pragma once

namespace quorvel {

struct AppContext;

namespace workbench {

// "导出" (menus "数据(&S)" and "表格(&B)"): the grid as it stands, whatever it shows, into a chosen
// ".xlsx" or ".csv" file. A failure says "导出失败" with the reason and leaves what was in the
// file's place as it was.
void exportTable(AppContext &ctx);

} // namespace workbench
} // namespace quorvel
