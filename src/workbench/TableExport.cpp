#include "workbench/TableExport.h"

#include <QDir>

#include "common/Logging.h"
#include "context/AppContext.h"
#include "context/MainShell.h"
#include "context/Prompter.h"
#include "grid/GridExport.h"
#include "grid/GridModel.h"

namespace quorvel::workbench {

void exportTable(AppContext &ctx)
{
    const auto path =
        ctx.prompter.chooseFile(FileDialogKind::Save, QStringLiteral("导出"),
                                QStringLiteral("Excel 工作簿(*.xlsx);;CSV 文件(*.csv)"), QStringLiteral("xlsx"));
    if (!path)
        return;
    // Written off the window's thread; it only reads the grid, which no command changes meanwhile.
    const GridModel &table = ctx.grid;
    QString error;
    bool saved = false;
    ctx.shell.runLongWork({QStringLiteral("正在导出表格…"), {}, false},
                          [&](WorkProgress &) { saved = gridexport::save(table, *path, &error); });
    if (!saved) {
        qCWarning(lcWorkbench).noquote() << "cannot export the table to" << QDir::toNativeSeparators(*path) << "-"
                                         << error;
        // The export's reason is in Chinese; the library's and the system's words are in the log.
        ctx.prompter.inform(QStringLiteral("导出失败：%1").arg(error), MessageIcon::Warning);
    }
}

} // namespace quorvel::workbench
