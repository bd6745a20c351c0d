#include "workbench/TableFiles.h"

#include <QDir>

#include "common/Logging.h"
#include "context/AppContext.h"
#include "context/AppState.h"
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
    QString error;
    if (!tablefile::saveToFile(ctx.grid, *path, &error)) {
        qCWarning(lcWorkbench).noquote() << "cannot save the table to" << QDir::toNativeSeparators(*path) << "-"
                                         << error;
        ctx.prompter.inform(QStringLiteral("保存失败"), MessageIcon::Warning);
    }
}

void openTable(AppContext &ctx)
{
    const auto path = ctx.prompter.chooseFile(FileDialogKind::Open, QStringLiteral("打开"), tableFilter(), QString());
    if (!path)
        return;
    // These two belong to the grid's appearance, not to the table.
    const Colour headerBack = ctx.grid.headerBackColour();
    const int lineWidth = ctx.grid.gridLineWidth();
    QString error;
    if (!tablefile::loadFromFile(ctx.grid, *path, &error)) {
        qCWarning(lcWorkbench).noquote() << "cannot open the table" << QDir::toNativeSeparators(*path) << "-" << error;
        ctx.prompter.inform(QStringLiteral("打开失败"), MessageIcon::Warning);
        return;
    }
    ctx.grid.setHeaderBackColour(headerBack);
    ctx.grid.setGridLineWidth(lineWidth);
    ctx.state.dbClosed = true;
}

} // namespace quorvel::workbench
