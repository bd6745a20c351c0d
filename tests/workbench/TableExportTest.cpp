#include <gtest/gtest.h>

#include <QDir>

#include "TestSupport.h"
#include "Workspace.h"
#include "common/QStringPrinting.h"
#include "grid/GridModel.h"
#include "workbench/TableExport.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

// "导出" writes what the grid shows into the chosen file, by its name's ending; a failure says so
// and leaves what was there.
TEST(TableExport, WritesTheGridIntoTheChosenFileOrSaysWhyNot)
{
    Workspace ws;
    ws.grid.setCell(1, 1, QStringLiteral("张三"));
    ws.grid.setCell(1, 3, QStringLiteral("8"));

    const QString xlsx = ws.path(QStringLiteral("导出.xlsx"));
    const QString csv = ws.path(QStringLiteral("导出.csv"));
    ws.prompter.files = {xlsx, csv, std::nullopt};
    workbench::exportTable(ws.ctx);
    workbench::exportTable(ws.ctx);
    workbench::exportTable(ws.ctx); // cancelled
    EXPECT_EQ(ws.prompter.fileTitles,
              (std::vector<QString>{QStringLiteral("导出"), QStringLiteral("导出"), QStringLiteral("导出")}));
    EXPECT_EQ(ws.prompter.texts(), QStringList());
    const XlsxContent content = readXlsx(xlsx);
    EXPECT_EQ(content.cells.at(QStringLiteral("A1")), QStringLiteral("s:编号"));
    EXPECT_EQ(content.cells.at(QStringLiteral("B2")), QStringLiteral("s:张三"));
    EXPECT_EQ(content.cells.at(QStringLiteral("D2")), QStringLiteral("n:8"));
    EXPECT_TRUE(readAll(csv).startsWith("\xEF\xBB\xBF编号,姓名,日期,正班工时"));
    EXPECT_TRUE(readAll(csv).endsWith("\r\n,张三,,8,,,,,\r\n"));

    ws.grid.setCell(1, 1, QString(40000, QLatin1Char('x')));
    ws.prompter.files = {xlsx};
    const QByteArray before = readAll(xlsx);
    workbench::exportTable(ws.ctx);
    ASSERT_EQ(ws.prompter.texts().size(), 1);
    // The reason in Chinese; the library's words go to the log only.
    EXPECT_EQ(ws.prompter.texts().constFirst(),
              QStringLiteral("导出失败：有单元格的文字过长（xlsx 文件每格最多 32767 个字）"));
    EXPECT_EQ(readAll(xlsx), before);
}

} // namespace
