#include "workbench/TableFiles.h"

#include <QDir>

#include "common/Logging.h"
#include "context/AppContext.h"
#include "context/AppState.h"
#include "context/MainShell.h"
#include "context/Prompter.h"
#include "grid/GridModel.h"
#include "grid/TableFile.h"

namespace quorvel::workbench {

namespace {

QString tableFilter()
{
    return QStringLiteral("考勤表(*.kqb)");
}

} // namespace

void saveTable(AppContext &ctx)
{
    const auto path =
        ctx.prompter.chooseFile(FileDialogKind::Save, QStringLiteral("保存"), tableFilter(), QStringLiteral("kqb"));
    if (!path)
        return;
    // The table is written off the window's thread. It only reads the grid, which nothing
    // changes meanwhile: no command runs during long work, and painting only reads.
    const GridModel &table = ctx.grid;
    QString error;
    bool saved = false;
    ctx.shell.runLongWork({QStringLiteral("正在保存表格…"), {}, false},
                          [&](WorkProgress &) { saved = tablefile::saveToFile(table, *path, &error); });
    if (!saved) {
        qCWarning(lcWorkbench).noquote() << "cannot save the table to" << QDir::toNativeSeparators(*path) << "-"
                                         << error;
        ctx.prompter.inform(QStringLiteral("保存失败"), MessageIcon::Warning);
        return;
    }
    ctx.grid.markUnchanged();
}

void openTable(AppContext &ctx)
{
    const auto path = ctx.prompter.chooseFile(FileDialogKind::Open, QStringLiteral("打开"), tableFilter(), QString());
    if (path)
        openTableFile(ctx, *path);
}

void openTableFile(AppContext &ctx, const QString &path)
{
    // These two belong to the grid's appearance, not to the table.
    const Colour headerBack = ctx.grid.headerBackColour();
    const int lineWidth = ctx.grid.gridLineWidth();
    // Read and checked off the window's thread; the grid changes only once the table is whole.
    GridModel table;
    QString error;
    bool loaded = false;
    ctx.shell.runLongWork({QStringLiteral("正在打开表格…"), {}, false},
                          [&](WorkProgress &) { loaded = tablefile::loadFromFile(table, path, &error); });
    if (!loaded) {
        qCWarning(lcWorkbench).noquote() << "cannot open the table" << QDir::toNativeSeparators(path) << "-" << error;
        ctx.prompter.inform(QStringLiteral("打开失败"), MessageIcon::Warning);
        return;
    }
    ctx.grid.assignTable(table);
    ctx.grid.setHeaderBackColour(headerBack);
    ctx.grid.setGridLineWidth(lineWidth);
    ctx.state.dbClosed = true;
    ctx.state.printHints = {};
    ctx.grid.markUnchanged();
}

} // namespace quorvel::workbench
