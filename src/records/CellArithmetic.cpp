#include "records/CellArithmetic.h"

#include <optional>
#include <vector>

#include "common/Numbers.h"
#include "context/AppContext.h"
#include "context/AppState.h"
#include "context/Prompter.h"
#include "db/ChangeHistory.h"
#include "db/Database.h"
#include "db/Transaction.h"
#include "grid/GridModel.h"
#include "records/GridEdit.h"
#include "recordview/RecordGrid.h"

namespace quorvel::records {

namespace {

// The columns from 正班工时 on hold numbers; 编号, 姓名 and 日期 are never recomputed in a sheet.
constexpr int firstNumberColumn = 3;

struct CellChange
{
    int row;
    int column;
    QString text;
};

// The number a record holds in a column now, as the grid would read its text: another program
// may have changed it since the grid was filled. Empty when it cannot be read.
std::optional<double> storedNumber(Database &db, const QString &sheetName, const QString &column, qint64 record)
{
    Recordset *row = db.query(
        QStringLiteral("SELECT %1 FROM %2 WHERE \"ID\" = ?").arg(quoteIdentifier(column), quoteIdentifier(sheetName)),
        {record});
    if (!row || row->isEof()) {
        db.closeRecordset(row);
        return std::nullopt;
    }
    const FieldValue value = row->readField(1);
    db.closeRecordset(row);
    return value.type == FieldValue::Type::Text ? numbers::textToNumber(value.text) : value.toNumber();
}

// Each cell's statement runs in a savepoint of one transaction: a refused cell is undone alone
// and the others stay, and the batch reaches the file whole or not at all. Each cell is computed
// from the value its record holds inside that transaction, not from the grid's text, so that a
// change another program made meanwhile is added to, never lost. Only what was committed is
// shown in the grid; a batch that could not be committed is reported. The records as they were
// go into the change history in the same transaction, under the command's name; a record dated
// in a closed month refuses the whole batch.
std::vector<CellChange> storeChanges(AppContext &ctx, const std::vector<CellChange> &cells, CellOp op, double value,
                                     const QString &command)
{
    std::vector<CellChange> stored;
    if (cells.empty())
        return stored;
    Database &db = ctx.db;
    const QString &sheetName = ctx.state.sheetName;
    Transaction transaction(db);
    history::ChangeRecorder recorder(db, transaction, sheetName, command);
    for (const CellChange &cell : cells) {
        // The column the cell stands in, whatever its title says now.
        const auto column = recordview::recordColumnAt(cell.column);
        const QString id = ctx.grid.getCell(cell.row, 0);
        const auto record = numbers::typedWholeNumber(id);
        QString text;
        if (column && record && recorder.started() && transaction.step([&] {
                const auto current = storedNumber(db, sheetName, *column, *record);
                if (!current)
                    return false;
                text = numbers::formatDouble(applyOp(*current, op, value));
                return recorder.keepRow(*record) && storeCellText(db, sheetName, id, *column, text);
            }))
            stored.push_back({cell.row, cell.column, text});
    }
    const history::Result result = recorder.commit();
    if (result.outcome == history::Outcome::ClosedMonth) {
        stored.clear();
        ctx.prompter.inform(history::closedMonthMessage(result.closed), MessageIcon::Warning);
    } else if (result.outcome != history::Outcome::Done && result.outcome != history::Outcome::NothingChanged) {
        stored.clear();
        ctx.prompter.inform(QStringLiteral("计算结果未能保存到考勤数据库"), MessageIcon::Warning);
    }
    return stored;
}

QString commandName(CellOp op)
{
    switch (op) {
    case CellOp::Add:
        return QStringLiteral("原值加上");
    case CellOp::Subtract:
        return QStringLiteral("原值减去");
    case CellOp::Multiply:
        return QStringLiteral("原值乘以");
    case CellOp::Divide:
        return QStringLiteral("原值除以");
    }
    return {};
}

} // namespace

double applyOp(double cellNumber, CellOp op, double value)
{
    switch (op) {
    case CellOp::Add:
        return cellNumber + value;
    case CellOp::Subtract:
        return cellNumber - value;
    case CellOp::Multiply:
        return cellNumber * value;
    case CellOp::Divide:
        return cellNumber / value;
    }
    return cellNumber;
}

void applyToCells(AppContext &ctx, CellOp op)
{
    const auto typed = ctx.prompter.inputText(QStringLiteral("输入要计算的值"));
    if (!typed)
        return;
    GridModel &grid = ctx.grid;
    if (grid.focusRow() == -1) {
        ctx.prompter.inform(QStringLiteral("请选择要执行计算的单元格"), MessageIcon::None);
        return;
    }
    const double value = numbers::textToNumber(*typed);
    const bool sheetShown = !ctx.state.dbClosed;
    const CellRange selection = grid.selection();

    std::vector<CellChange> changes;
    for (int row = selection.startRow; row >= 0 && row <= selection.endRow; ++row) {
        // A row without a record number has nothing to store into.
        if (sheetShown && grid.getCell(row, 0).isEmpty())
            continue;
        for (int column = selection.startColumn; column >= 0 && column <= selection.endColumn; ++column) {
            if (sheetShown && column < firstNumberColumn)
                continue;
            const double result = applyOp(numbers::textToNumber(grid.getCell(row, column)), op, value);
            changes.push_back({row, column, numbers::formatDouble(result)});
        }
    }
    const std::vector<CellChange> shown = sheetShown ? storeChanges(ctx, changes, op, value, commandName(op)) : changes;
    for (const CellChange &change : shown)
        grid.setCell(change.row, change.column, change.text);
}

} // namespace quorvel::records
