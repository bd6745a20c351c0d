#include "records/GridEdit.h"

#include <optional>

#include <QDate>

#include "common/DateText.h"
#include "common/Numbers.h"
#include "context/AppContext.h"
#include "context/AppState.h"
#include "context/Prompter.h"
#include "db/ChangeHistory.h"
#include "db/Database.h"
#include "db/SheetSchema.h"
#include "db/Transaction.h"
#include "grid/GridModel.h"
#include "records/AddEmployee.h"
#include "records/RosterNames.h"
#include "recordview/RecordGrid.h"

namespace quorvel::records {

namespace {

const sheet::Column *columnNamed(const QString &name)
{
    for (const sheet::Column &column : sheet::columns) {
        if (name == QString::fromUtf16(column.name))
            return &column;
    }
    return nullptr;
}

bool isNumberColumn(const sheet::Column &column)
{
    return column.type == sheet::ColumnType::Double || column.type == sheet::ColumnType::Single ||
           column.type == sheet::ColumnType::Integer;
}

// The record's date as its numbers hold it; invalid when they hold none.
QDate recordDate(Database &db, const QString &sheet, qint64 id)
{
    Recordset *row = db.query(QStringLiteral("SELECT \"年\", \"月\", \"日\" FROM ") + quoteIdentifier(sheet) +
                                  QStringLiteral(" WHERE \"ID\" = ?"),
                              {id});
    QDate date;
    if (row && !row->isEof()) {
        const auto part = [row](int field) { return numbers::typedWholeNumber(row->readText(field)); };
        const auto year = part(1), month = part(2), day = part(3);
        if (year && month && day)
            date = QDate(static_cast<int>(*year), static_cast<int>(*month), static_cast<int>(*day));
    }
    db.closeRecordset(row);
    return date;
}

// The date text in the program's one form and its numbers, in one statement: they never differ.
bool storeDate(Database &db, const QString &sheet, qint64 id, const QDate &date)
{
    const bool ran =
        db.execute(QStringLiteral("UPDATE ") + quoteIdentifier(sheet) +
                       QStringLiteral(" SET \"日期\" = ?, \"年\" = ?, \"月\" = ?, \"日\" = ? WHERE \"ID\" = ?"),
                   {dateText(date.year(), date.month(), date.day()), date.year(), date.month(), date.day(), id});
    return ran && db.changes() == 1;
}

// A day of a leap year's 31-day month: a text that is no date even then is no date in any record.
const QDate anyMonthsFirst(2000, 1, 1);

QString notADateMessage(const QString &typed)
{
    return QStringLiteral("日期无效：%1\n日期可写作2026年3月5日、2026-3-5、3月5日或5日。").arg(typed);
}

bool isDateColumn(const QString &column)
{
    return column == QString::fromUtf16(sheet::columns[dateGridColumn].name);
}

// The new text goes into the record and the record as it was into the change history, in one
// transaction. A date is read in one of the forms the user may type (the parts it leaves out are
// the record's) and stored in the program's form with its numbers; `shown` gets the text stored.
// A name that is to become a new worker of the roster with the edit, employed from the record's day.
struct NewWorker
{
    QString name;
    QDate hired;
};

history::Result writeBack(AppContext &ctx, const QString &id, const QString &column, const QString &text,
                          QString &shown, bool &notADate, const std::optional<NewWorker> &newWorker,
                          QString &rosterProblem)
{
    Database &db = ctx.db;
    const auto record = numbers::typedWholeNumber(id);
    if (!record)
        return {};
    Transaction transaction(db);
    history::ChangeRecorder recorder(db, transaction, ctx.state.sheetName, QStringLiteral("修改单元格"));
    // The new worker and the record's new name reach the book together or not at all.
    if (newWorker &&
        (!recorder.started() || !addNewWorkers(ctx, transaction, {newWorker->name}, newWorker->hired, rosterProblem))) {
        if (rosterProblem.isEmpty())
            rosterProblem = QStringLiteral("无法把新员工加入员工名册");
        return {};
    }
    const bool stored = recorder.started() && transaction.step([&] {
        if (!isDateColumn(column)) {
            shown = text;
            return recorder.keepRow(*record) && storeCellText(db, ctx.state.sheetName, id, column, text);
        }
        const auto date = readDateText(text, recordDate(db, ctx.state.sheetName, *record));
        if (!date) {
            notADate = true;
            return false;
        }
        shown = dateText(date->year(), date->month(), date->day());
        return recorder.keepRow(*record) && storeDate(db, ctx.state.sheetName, *record, *date);
    });
    return stored ? recorder.commit() : history::Result{};
}

} // namespace

void beginCellEdit(AppContext &ctx)
{
    EditedCell &edited = ctx.state.editedCell;
    edited.row = ctx.grid.focusRow();
    edited.column = ctx.grid.focusColumn();
    edited.oldText = ctx.grid.getCell(edited.row, edited.column);
}

void finishCellEdit(AppContext &ctx)
{
    const EditedCell &edited = ctx.state.editedCell;
    // In a free table the text stays in the grid; and without a begun edit there is nothing to write.
    if (ctx.state.dbClosed || !edited.oldText)
        return;
    GridModel &grid = ctx.grid;
    const QString newText = grid.getCell(edited.row, edited.column);
    if (newText == *edited.oldText)
        return;
    // The column the edit was made in, whatever its title says now.
    const auto column = recordview::recordColumnAt(edited.column);
    const QString id = grid.getCell(edited.row, 0);
    if (column && isDateColumn(*column) && !readDateText(newText, anyMonthsFirst)) {
        grid.setCell(edited.row, edited.column, *edited.oldText);
        ctx.prompter.inform(notADateMessage(newText), MessageIcon::Warning);
        return;
    }
    if (id.isEmpty() || !column) {
        grid.setCell(edited.row, edited.column, *edited.oldText);
        return;
    }
    // With a roster, a name typed into 姓名 that is no worker's on the record's day becomes one only
    // when the user says so; a worker not employed on that day takes no record.
    std::optional<NewWorker> newWorker;
    QString storedText = newText;
    if (*column == QString::fromUtf16(sheet::columns[1].name) && !newText.trimmed().isEmpty()) {
        const std::optional<roster::Roster> roster = rosterFor(ctx);
        if (!roster) {
            grid.setCell(edited.row, edited.column, *edited.oldText);
            return;
        }
        const auto record = numbers::typedWholeNumber(id);
        const QDate day = record ? recordDate(ctx.db, ctx.state.sheetName, *record) : QDate();
        if (!roster->empty() && day.isValid()) {
            // The name is a worker's: blanks around it would make another one.
            storedText = newText.trimmed();
            if (const QStringList away = namesNotEmployedOn(*roster, {storedText}, day); !away.isEmpty()) {
                grid.setCell(edited.row, edited.column, *edited.oldText);
                ctx.prompter.inform(notEmployedMessage(away, day), MessageIcon::Warning);
                return;
            }
            if (!namesNotOnRoster(*roster, {storedText}, day).isEmpty()) {
                if (!ctx.prompter.ask(notOnRosterQuestion({storedText}), MessageIcon::Question)) {
                    grid.setCell(edited.row, edited.column, *edited.oldText);
                    return;
                }
                newWorker = NewWorker{storedText, day};
            }
        }
    }
    QString shown;
    bool notADate = false;
    QString rosterProblem;
    const history::Result written = writeBack(ctx, id, *column, storedText, shown, notADate, newWorker, rosterProblem);
    if (written.outcome == history::Outcome::Done) {
        // The cell shows what the record holds: a date in the program's form.
        if (shown != newText)
            grid.setCell(edited.row, edited.column, shown);
        return;
    }
    grid.setCell(edited.row, edited.column, *edited.oldText);
    if (!rosterProblem.isEmpty())
        ctx.prompter.inform(QStringLiteral("修改失败：") + rosterProblem, MessageIcon::Warning);
    else if (notADate)
        ctx.prompter.inform(notADateMessage(newText), MessageIcon::Warning);
    else if (written.outcome == history::Outcome::ClosedMonth)
        ctx.prompter.inform(history::closedMonthMessage(written.closed), MessageIcon::Warning);
}

bool storeCellText(Database &db, const QString &sheet, const QString &id, const QString &column, const QString &text)
{
    // A title is a column name only when it is one of the record's own editable columns; a
    // title changed in the grid, or "编号", names none.
    // The date goes with its numbers, through the date edit.
    if (!sheet::isValidName(sheet) || !sheet::isEditableColumn(column) || isDateColumn(column))
        return false;
    const auto record = numbers::typedWholeNumber(id);
    if (!record)
        return false;
    QVariant value = text;
    if (isNumberColumn(*columnNamed(column))) {
        const auto number = typedNumber(text);
        if (!number)
            return false;
        value = *number;
    }
    const bool ran = db.execute(QStringLiteral("UPDATE ") + quoteIdentifier(sheet) + QStringLiteral(" SET ") +
                                    quoteIdentifier(column) + QStringLiteral(" = ? WHERE \"ID\" = ?"),
                                {value, *record});
    // A record that is gone took nothing; the grid must not show the text as stored.
    return ran && db.changes() == 1;
}

void copyHeaderTitle(const GridModel &headerEditor, GridModel &grid)
{
    const int row = headerEditor.focusRow();
    const int column = headerEditor.focusColumn();
    if (row < 0 || column < 0)
        return;
    grid.setCell(row, column, headerEditor.getCell(row, column));
}

} // namespace quorvel::records
