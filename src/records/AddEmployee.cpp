#include "records/AddEmployee.h"

#include <cmath>
#include <iterator>
#include <utility>

#include "common/Clock.h"
#include "common/DateText.h"
#include "common/Numbers.h"
#include "context/AppContext.h"
#include "context/AppState.h"
#include "context/Prompter.h"
#include "db/ChangeHistory.h"
#include "db/Database.h"
#include "db/SheetSchema.h"
#include "db/Transaction.h"
#include "grid/ColumnFit.h"
#include "grid/GridModel.h"
#include "records/RosterNames.h"

namespace quorvel::records {

namespace {

QString addFailed()
{
    return QStringLiteral("添加失败");
}

// True when the sheet holds a record of this name; a failing query counts as none.
bool hasRecordOf(AppContext &ctx, const QString &name)
{
    Recordset *found = ctx.db.query(QStringLiteral("SELECT 1 FROM ") + quoteIdentifier(ctx.state.sheetName) +
                                        QStringLiteral(" WHERE \"姓名\" = ? LIMIT 1"),
                                    {name});
    const bool any = found && !found->isEof();
    ctx.db.closeRecordset(found);
    return any;
}

// The first row of the run of rows at the end of the grid whose 编号 is empty; -1 when the
// last row holds a record.
int firstEmptyTrailingRow(const GridModel &grid)
{
    int target = -1;
    for (int row = grid.rowCount() - 1; row >= 1 && grid.getCell(row, 0).isEmpty(); --row)
        target = row;
    return target;
}

// The first of the six values that cannot be stored, with its field; nothing when all can.
std::optional<QString> valuesProblem(const RecordValues &v)
{
    const std::pair<const char16_t *, const QString *> fields[] = {
        {u"正班工时", &v.regular}, {u"加班工时", &v.overtime}, {u"件数", &v.pieces},
        {u"旷工天数", &v.absent},  {u"迟到分钟", &v.late},     {u"请假天数", &v.leave},
    };
    for (const auto &[field, typed] : fields) {
        if (auto problem = typedValueProblem(QString::fromUtf16(field), *typed))
            return problem;
    }
    return std::nullopt;
}

// The bound values of the insert, or nothing when one of them would make it fail.
std::optional<QVariantList> insertValues(const AddEmployeeInput &input, const QString &year, const QString &month,
                                         const QString &day)
{
    QVariantList values{input.name, input.dateText};
    const RecordValues &v = input.values;
    for (const QString *typed : {&v.regular, &v.overtime, &v.pieces, &v.absent, &v.late, &v.leave}) {
        const auto number = typedNumber(*typed);
        if (!number)
            return std::nullopt;
        values.append(*number);
    }
    for (const QString *typed : {&year, &month, &day}) {
        const auto number = typedWholeNumber(*typed);
        if (!number)
            return std::nullopt;
        values.append(*number);
    }
    return values;
}

} // namespace

std::optional<QString> typedValueProblem(const QString &field, const QString &typed)
{
    if (!numbers::isNumberLiteral(typed))
        return QStringLiteral("%1须为数字：%2").arg(field, typed);
    if (!typedNumber(typed))
        return QStringLiteral("%1超出数值范围：%2").arg(field, typed);
    return std::nullopt;
}

bool addEmployeeRecord(AppContext &ctx, const AddEmployeeInput &typed, const QString &command)
{
    std::optional<roster::Roster> roster;
    AddEmployeeInput input = typed;
    if (!input.name.isEmpty()) {
        roster = rosterFor(ctx);
        if (!roster)
            return false;
        // With a roster the name is a worker's: blanks around it would make another one.
        if (!roster->empty())
            input.name = input.name.trimmed();
    }
    // The sheet holds no longer name; said before anything is tried.
    const int nameWidth = sheet::columns[1].width;
    if (input.name.toUcs4().size() > nameWidth) {
        ctx.prompter.inform(QStringLiteral("添加失败：姓名最多 %1 个字").arg(nameWidth), MessageIcon::Warning);
        return false;
    }
    // A value that is no number, or none the engine can keep, is named before anything is tried.
    if (const auto problem = valuesProblem(input.values)) {
        ctx.prompter.inform(addFailed() + QStringLiteral("！") + *problem, MessageIcon::Warning);
        return false;
    }
    if (hasRecordOf(ctx, input.name)) {
        ctx.prompter.inform(QStringLiteral("为此姓名的员工已经添加过"), MessageIcon::Warning);
        return false;
    }

    int targetRow = firstEmptyTrailingRow(ctx.grid);

    const QDate today = clock::today();
    const QString year = input.year.isEmpty() ? QString::number(today.year()) : input.year;
    const QString month = input.month.isEmpty() ? QString::number(today.month()) : input.month;
    const QString day = input.day.isEmpty() ? QString::number(today.day()) : input.day;

    // With a roster, a name that is no worker's on the day becomes one only when the user says so,
    // and a worker who is not employed on the day gets no record.
    QStringList newWorkers;
    QDate recordDay;
    if (roster && !roster->empty()) {
        {
            const auto part = [](const QString &text) { return static_cast<int>(typedWholeNumber(text).value_or(0)); };
            recordDay = QDate(part(year), part(month), part(day));
            if (!recordDay.isValid()) {
                ctx.prompter.inform(addFailed() + QStringLiteral("：日期无效"), MessageIcon::Warning);
                return false;
            }
            if (const QStringList away = namesNotEmployedOn(*roster, {input.name}, recordDay); !away.isEmpty()) {
                ctx.prompter.inform(notEmployedMessage(away, recordDay), MessageIcon::Warning);
                return false;
            }
            newWorkers = namesNotOnRoster(*roster, {input.name}, recordDay);
            if (!newWorkers.isEmpty() && !ctx.prompter.ask(notOnRosterQuestion(newWorkers), MessageIcon::Question))
                return false;
        }
    }

    const auto values = insertValues(input, year, month, day);
    const quint64 failuresBefore = ctx.db.failureCount();
    // The insert and its entry in the change history reach the book together or not at all.
    Transaction transaction(ctx.db);
    history::ChangeRecorder recorder(ctx.db, transaction, ctx.state.sheetName, command);
    qint64 recordNumber = 0;
    QString rosterProblem;
    // The new worker and the record reach the book together or not at all.
    const bool onRoster =
        newWorkers.isEmpty() ||
        (values && recorder.started() && addNewWorkers(ctx, transaction, newWorkers, recordDay, rosterProblem));
    const bool inserted = onRoster && values && recorder.started() && transaction.step([&] {
        if (!ctx.db.execute(QStringLiteral("INSERT INTO ") + quoteIdentifier(ctx.state.sheetName) +
                                QStringLiteral(" (\"姓名\", \"日期\", \"正班工时\", \"加班工时\", \"件数\", "
                                               "\"旷工天数\", \"迟到分钟\", \"请假天数\", \"年\", \"月\", "
                                               "\"日\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                            *values))
            return false;
        recordNumber = ctx.db.lastInsertId();
        return recorder.noteInserted(recordNumber);
    });
    const history::Result result = inserted ? recorder.commit() : history::Result{};
    if (result.outcome == history::Outcome::ClosedMonth) {
        ctx.prompter.inform(history::closedMonthMessage(result.closed), MessageIcon::Warning);
        return false;
    }
    if (!onRoster) {
        ctx.prompter.inform(addFailed() + QStringLiteral("：") +
                                (rosterProblem.isEmpty() ? QStringLiteral("无法把新员工加入员工名册") : rosterProblem),
                            MessageIcon::Warning);
        return false;
    }
    if (result.outcome != history::Outcome::Done) {
        // The book's reason where it gave one the user can act on (busy, read-only, damaged).
        const QString reason =
            values && ctx.db.failureCount() != failuresBefore ? ctx.db.lastFailureReason() : QString();
        ctx.prompter.inform(reason.isEmpty() ? addFailed() : addFailed() + QStringLiteral("：") + reason,
                            MessageIcon::Warning);
        return false;
    }

    if (targetRow < 0) {
        ctx.grid.insertRow(QString());
        targetRow = ctx.grid.rowCount() - 1;
    }
    // The row shows the texts as typed; the grid is not reloaded, so the new record stays in
    // view even when it does not match the query that filled the grid.
    const RecordValues &v = input.values;
    const QString cells[] = {numbers::formatInteger(recordNumber),
                             input.name,
                             input.dateText,
                             v.regular,
                             v.overtime,
                             v.pieces,
                             v.absent,
                             v.late,
                             v.leave};
    for (int column = 0; column < 9; ++column)
        ctx.grid.setCell(targetRow, column, cells[column]);
    // The first record of a new book is wider than the empty view's columns ("2026年12月24日").
    widenColumnsToFit(ctx.grid, 0, QStringList(std::begin(cells), std::end(cells)));
    return true;
}

bool addEmployee(AppContext &ctx, const QString &name, const QString &year, const QString &month, const QString &day,
                 const RecordValues &values)
{
    if (name.isEmpty()) {
        ctx.prompter.inform(QStringLiteral("请输入员工姓名"), MessageIcon::Warning);
        return false;
    }
    const QString date = year + QStringLiteral("年") + month + QStringLiteral("月") + day + QStringLiteral("日");
    return addEmployeeRecord(ctx, {name, date, values, year, month, day}, QStringLiteral("添加员工考勤"));
}

bool addBlankRecord(AppContext &ctx)
{
    if (ctx.state.dbClosed) {
        ctx.prompter.inform(QStringLiteral("请打开考勤表后再执行此操作。"), MessageIcon::Information,
                            QStringLiteral("提示："));
        return false;
    }
    const QDate today = clock::today();
    const QString zero = QStringLiteral("0");
    return addEmployeeRecord(ctx,
                             {QString(),
                              dateText(today.year(), today.month(), today.day()),
                              {zero, zero, zero, zero, zero, zero},
                              QString(),
                              QString(),
                              QString()},
                             QStringLiteral("添加记录"));
}

} // namespace quorvel::records
