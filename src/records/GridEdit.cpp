#include "records/GridEdit.h"

#include <array>
#include <limits>
#include <string>

#include <QDate>

#include <boost/regex.hpp>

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

// The date text was stored; its numbers follow as far as the text has them. A part that is
// missing leaves that column as it was.
bool storeDateParts(Database &db, const QString &sheet, qint64 id, const QString &dateText)
{
    const std::pair<DatePart, const char16_t *> parts[] = {
        {DatePart::Year, u"年"}, {DatePart::Month, u"月"}, {DatePart::Day, u"日"}};
    for (const auto &[part, column] : parts) {
        const auto number = datePart(dateText, part);
        if (number &&
            !db.execute(QStringLiteral("UPDATE ") + quoteIdentifier(sheet) + QStringLiteral(" SET ") +
                            quoteIdentifier(QString::fromUtf16(column)) + QStringLiteral(" = ? WHERE \"ID\" = ?"),
                        {qlonglong(*number), id}))
            return false;
    }
    return true;
}

bool isDateColumn(const QString &column)
{
    return column == QString::fromUtf16(sheet::columns[dateGridColumn].name);
}

// The new text goes into the record, with the date numbers when it is the date, and the record
// as it was into the change history, all in one transaction: the record never holds a date text
// whose numbers were not brought in step.
history::Result writeBack(AppContext &ctx, const QString &id, const QString &column, const QString &text)
{
    Database &db = ctx.db;
    const auto record = numbers::typedWholeNumber(id);
    if (!record)
        return {};
    Transaction transaction(db);
    history::ChangeRecorder recorder(db, transaction, ctx.state.sheetName, QStringLiteral("修改单元格"));
    const bool stored = recorder.started() && transaction.step([&] {
        return recorder.keepRow(*record) && storeCellText(db, ctx.state.sheetName, id, column, text) &&
               (!isDateColumn(column) || storeDateParts(db, ctx.state.sheetName, *record, text));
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
    if (column && isDateColumn(*column) && !isPossibleDate(newText)) {
        grid.setCell(edited.row, edited.column, *edited.oldText);
        ctx.prompter.inform(QStringLiteral("日期无效：%1").arg(newText), MessageIcon::Warning);
        return;
    }
    if (id.isEmpty() || !column) {
        grid.setCell(edited.row, edited.column, *edited.oldText);
        return;
    }
    const history::Result written = writeBack(ctx, id, *column, newText);
    if (written.outcome == history::Outcome::Done)
        return;
    grid.setCell(edited.row, edited.column, *edited.oldText);
    if (written.outcome == history::Outcome::ClosedMonth)
        ctx.prompter.inform(history::closedMonthMessage(written.closed), MessageIcon::Warning);
}

bool isPossibleDate(const QString &dateText)
{
    const auto year = datePart(dateText, DatePart::Year);
    const auto month = datePart(dateText, DatePart::Month);
    const auto day = datePart(dateText, DatePart::Day);
    if (month && (*month < 1 || *month > 12))
        return false;
    if (day) {
        // Without a year, 29 February is possible; without a month, any 31st.
        constexpr int leapYear = 2000;
        const int daysInMonth = month ? QDate(year && *year > 0 ? *year : leapYear, *month, 1).daysInMonth() : 31;
        if (*day < 1 || *day > daysInMonth)
            return false;
    }
    return true;
}

bool storeCellText(Database &db, const QString &sheet, const QString &id, const QString &column, const QString &text)
{
    // A title is a column name only when it is one of the record's own editable columns; a
    // title changed in the grid, or "编号", names none.
    if (!sheet::isValidName(sheet) || !sheet::isEditableColumn(column))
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

std::optional<int> datePart(const QString &dateText, DatePart part)
{
    // [0-9] rather than \d: only the ASCII digits count, whatever the locale's idea of a digit.
    static const std::array<boost::regex, 3> patterns{
        boost::regex("([0-9]+)年"),
        boost::regex("年([0-9]+)月"),
        boost::regex("月([0-9]+)日"),
    };
    const std::string text = dateText.toStdString();
    boost::smatch match;
    if (!boost::regex_search(text, match, patterns[static_cast<size_t>(part)]))
        return std::nullopt;
    bool ok = false;
    const qlonglong number = QString::fromStdString(match[1].str()).toLongLong(&ok);
    if (!ok || number > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(number);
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
