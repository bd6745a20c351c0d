/*
 * Tests the change history that record commands write, undoing it, and the closing of months that
 * blocks both. Each test builds a Workspace over a password-protected database with four records,
 * fills the grid from it, and runs commands from commandCases. It then compares wholeTable
 * snapshots before and after, and reads history::listChanges through changes. FixedNow fixes the
 * clock to the time the history records. ws.prompter supplies the yes/no answers and typed inputs
 * that each command consumes in order, and keeps the messages it showed.
 */
#include <gtest/gtest.h>

#include <functional>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

#include "Workspace.h"
#include "common/Clock.h"
#include "common/QStringPrinting.h"
#include "db/ChangeHistory.h"
#include "db/DatabaseFiles.h"
#include "db/RecordQuery.h"
#include "db/SheetSchema.h"
#include "records/AddEmployee.h"
#include "records/AddHours.h"
#include "records/CellArithmetic.h"
#include "records/DeleteRecords.h"
#include "records/GridEdit.h"
#include "records/HistoryWindow.h"
#include "records/MonthClosing.h"
#include "records/UndoChanges.h"
#include "recordview/RecordGrid.h"
#include "wages/WageComputation.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

// The name of the one sheet in each test's database.
const QString sheetName = QStringLiteral("考勤");
// Both opens the database and is the password that reopenMonth checks.
const QString password = QStringLiteral("口令 secret");
// The month holding records 1 and 2; every command case touches it.
const history::YearMonth november{2026, 11};

// Fixes the clock at 2026-11-20 09:30, the time expected in the history and in the question shown
// when closing. Resetting it in the destructor clears it even when an ASSERT leaves the test
// early.
struct FixedNow
{
    FixedNow() { clock::setNow(QDateTime(QDate(2026, 11, 20), QTime(9, 30))); }
    ~FixedNow() { clock::setNow(QDateTime()); }
};

// Four records in grid rows 1 to 4: two in November, one in October, one in December.
void showSheet(Workspace &ws)
{
    ASSERT_TRUE(ws.makeDatabase(QStringLiteral("ygkqsj.mdb"), sheetName, password,
                                {{QStringLiteral("张三"), 2026, 11, 2, 8},
                                 {QStringLiteral("李四"), 2026, 11, 2, 7.5},
                                 {QStringLiteral("王五"), 2026, 10, 30, 8},
                                 {QStringLiteral("张三"), 2026, 12, 1, 6}}));
    // makeDatabase records the file in ws.state.dbPath, which is opened here with the same
    // password.
    ASSERT_TRUE(ws.db.openDatabase(ws.state.dbPath, password));
    ws.state.sheetName = sheetName;
    ws.state.lastQuery = RecordQuery{sheetName, {}};
    // Fills grid rows 1 to 4 from the last query, in record order, so row numbers in commandCases
    // match the records listed in the comment above.
    recordview::refreshRecords(ws.ctx);
}

// Every row of the sheet with every field's type and text, in record order.
QStringList wholeTable(Workspace &ws)
{
    QStringList rows;
    // SELECT * includes ID, so renumbered records also show up as a difference.
    Recordset *records = ws.db.query(QStringLiteral("SELECT * FROM %1 ORDER BY ID").arg(quoteIdentifier(sheetName)));
    // A single marker row makes a failed read fail the comparison instead of crashing the test.
    if (!records)
        return {QStringLiteral("<unreadable>")};
    for (; !records->isEof(); records->moveNext()) {
        QStringList fields;
        for (int i = 1; i <= records->columnCount(); ++i) {
            const FieldValue field = records->readField(i);
            // Each field is prefixed with its type number, so a value whose type changed but whose
            // text did not still counts as a change.
            fields << QString::number(static_cast<int>(field.type)) + u':' + field.toText();
        }
        rows << fields.join(u'|');
    }
    ws.db.closeRecordset(records);
    return rows;
}

std::vector<history::Change> changes(Workspace &ws)
{
    // When the history cannot be read, a single entry with id -1 is returned, so checks for empty
    // or for one change fail.
    return history::listChanges(ws.db).value_or(std::vector<history::Change>{{-1, {}, {}, {}, 0}});
}

// Focus, begin, set, finish: the order a grid edit needs to be recorded as one change.
void typeInto(Workspace &ws, int row, int column, const QString &text)
{
    ws.grid.setFocus(row, column);
    records::beginCellEdit(ws.ctx);
    ws.grid.setCell(row, column, text);
    records::finishCellEdit(ws.ctx);
}

// Nonzero values, so applying them to an existing record changes it.
records::AddHoursRequest hoursOn(const QDate &date)
{
    records::AddHoursRequest request;
    request.date = date;
    request.regular = QStringLiteral("8");
    request.overtime = QStringLiteral("1.5");
    request.pieces = QStringLiteral("20");
    request.absent = QStringLiteral("0");
    request.late = QStringLiteral("10");
    return request;
}

// Each command that changes records, as the user runs it, with its name in the history. Every
// one touches at least one November record; several also touch other months.
struct CommandCase
{
    const char *label;
    QString command;
    std::function<void(Workspace &)> run;
};

// Later tests run entries by index (0 adding an employee, 4 the edit of hours, 5 the multiply, 7
// deleting the focused record), so reordering this list changes what those tests do.
const std::vector<CommandCase> commandCases{
    {"AddEmployee", QStringLiteral("添加员工考勤"),
     [](Workspace &ws) {
         const QString one = QStringLiteral("1");
         // Six ones, which reappear in the history details of the new record.
         records::addEmployee(ws.ctx, QStringLiteral("赵六"), QStringLiteral("2026"), QStringLiteral("11"),
                              QStringLiteral("3"), {one, one, one, one, one, one});
     }},
    {"AddBlankRecord", QStringLiteral("添加记录"), [](Workspace &ws) { records::addBlankRecord(ws.ctx); }},
    {"AddHoursUpdatesAndInserts", QStringLiteral("添加工时"),
     [](Workspace &ws) {
         ws.prompter.answers.push_back(true);
         // The yes answers the confirmation. On 11月2日 records already exist, so this updates some
         // and inserts others.
         records::addHours(ws.ctx, hoursOn(QDate(2026, 11, 2)));
     }},
    {"GridEditOfTheDate", QStringLiteral("修改单元格"),
     [](Workspace &ws) { typeInto(ws, 4, records::dateGridColumn, QStringLiteral("2026年11月5日")); }},
    {"GridEditOfHours", QStringLiteral("修改单元格"),
     [](Workspace &ws) { typeInto(ws, 1, 3, QStringLiteral("9.25")); }},
    {"MultiplyAcrossMonths", QStringLiteral("原值乘以"),
     [](Workspace &ws) {
         ws.grid.setFocus(1, 3);
         // Rows 1 to 4, columns 3 to 5, read as {row, column, row, column} like the single cell
         // below. This spans the October, November and December records.
         ws.grid.setSelection({1, 3, 4, 5});
         // The factor the command asks for is taken from this input.
         ws.prompter.inputs.push_back(QStringLiteral("2"));
         records::applyToCells(ws.ctx, records::CellOp::Multiply);
     }},
    {"AddToOneCell", QStringLiteral("原值加上"),
     [](Workspace &ws) {
         ws.grid.setFocus(2, 4);
         ws.grid.setSelection({2, 4, 2, 4});
         ws.prompter.inputs.push_back(QStringLiteral("0.5"));
         records::applyToCells(ws.ctx, records::CellOp::Add);
     }},
    {"DeleteFocusRecord", QStringLiteral("删除"),
     [](Workspace &ws) {
         ws.grid.setFocus(1, 3);
         records::deleteFocusRecord(ws.ctx);
     }},
    {"DeleteSelectedRecords", QStringLiteral("删除"),
     [](Workspace &ws) {
         ws.grid.setFocus(1, 1);
         // With rows 1 to 3 selected, the delete asks first, and the queued yes confirms it.
         ws.grid.setSelection({1, 1, 3, 1});
         ws.prompter.answers.push_back(true);
         records::deleteFocusRecord(ws.ctx);
     }},
    {"DeleteMatchingAcrossMonths", QStringLiteral("删除指定记录"),
     [](Workspace &ws) {
         RecordCondition ofZhang;
         // Only a name, so both 张三 records, in November and December, match.
         ofZhang.name = QStringLiteral("张三");
         ws.prompter.answers.push_back(true);
         records::deleteMatchingRecords(ws.ctx, ofZhang);
     }},
    {"ClearSheet", QStringLiteral("清空考勤表"),
     [](Workspace &ws) {
         ws.prompter.answers.push_back(true);
         records::clearSheet(ws.ctx);
     }},
};

// Each case gets a fresh clock, workspace and database, so no case sees another's history.
TEST(UndoChanges, UndoOfEachCommandKindRestoresTheSheetExactly)
{
    for (const CommandCase &c : commandCases) {
        SCOPED_TRACE(c.label);
        FixedNow now;
        Workspace ws;
        showSheet(ws);
        const QStringList before = wholeTable(ws);

        c.run(ws);
        const QStringList changed = wholeTable(ws);
        // Makes sure the command changed something, or a restored table would prove nothing.
        ASSERT_NE(changed, before);
        const auto recorded = changes(ws);
        // A command records exactly one change, however many records it touched.
        ASSERT_EQ(recorded.size(), 1u);
        EXPECT_EQ(recorded[0].command, c.command);
        EXPECT_EQ(recorded[0].sheet, sheetName);
        EXPECT_EQ(recorded[0].at, QDateTime(QDate(2026, 11, 20), QTime(9, 30)));
        EXPECT_GT(recorded[0].rows, 0);

        // Clearing makes the undo question the only message to check.
        ws.prompter.messages.clear();
        ws.prompter.answers.push_back(true);
        EXPECT_TRUE(records::undoLastChange(ws.ctx));

        EXPECT_EQ(wholeTable(ws), before);
        EXPECT_TRUE(changes(ws).empty());
        ASSERT_EQ(ws.prompter.messages.size(), 1u) << ws.prompter.texts().join(u'\n').toStdString();
        EXPECT_EQ(ws.prompter.messages[0].text,
                  QStringLiteral("撤销“%1”（%2 条记录）吗？").arg(c.command).arg(recorded[0].rows));
        // The grid shows the sheet as it is again.
        EXPECT_EQ(ws.shownNames(), (QStringList{QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五"),
                                                QStringLiteral("张三")}));
    }
}

// An empty history refuses with a message. After a real change, answering no leaves both the table
// and the history untouched.
TEST(UndoChanges, AnsweringNoOrAnEmptyHistoryChangesNothing)
{
    Workspace ws;
    showSheet(ws);
    const QStringList before = wholeTable(ws);
    EXPECT_FALSE(records::undoLastChange(ws.ctx));
    EXPECT_EQ(ws.prompter.texts(), QStringList{QStringLiteral("没有可以撤销的变更")});

    ws.grid.setFocus(1, 3);
    records::deleteFocusRecord(ws.ctx);
    const QStringList deleted = wholeTable(ws);
    ws.prompter.answers.push_back(false);
    EXPECT_FALSE(records::undoLastChange(ws.ctx));
    EXPECT_EQ(wholeTable(ws), deleted);
    EXPECT_EQ(changes(ws).size(), 1u);
    EXPECT_NE(deleted, before);
}

// The window lists changes newest first; undoing a selected row also undoes every newer change.
TEST(UndoChanges, TheHistoryWindowTakesBackTheNewestChangesDownToTheSelectedOne)
{
    FixedNow now;
    Workspace ws;
    showSheet(ws);
    commandCases[4].run(ws); // an edit of hours
    const QStringList afterFirst = wholeTable(ws);
    commandCases[7].run(ws); // 删除
    commandCases[0].run(ws); // 添加员工考勤

    HistoryWindow window(ws.ctx, nullptr);
    QTableWidget *list = window.list();
    ASSERT_EQ(list->rowCount(), 3);
    // Columns: 0 the time, 1 the sheet, 2 the command, 3 the number of records.
    const QStringList listed{list->item(0, 2)->text(), list->item(1, 2)->text(), list->item(2, 2)->text()};
    EXPECT_EQ(listed,
              (QStringList{QStringLiteral("添加员工考勤"), QStringLiteral("删除"), QStringLiteral("修改单元格")}));
    EXPECT_EQ(list->item(0, 0)->text(), QStringLiteral("2026-11-20 09:30:00"));
    EXPECT_EQ(list->item(0, 1)->text(), sheetName);
    EXPECT_EQ(list->item(1, 3)->text(), QStringLiteral("1"));

    // What each change did, record by record: the new one, the deleted one, and the edit from
    // what to what.
    const auto detailsOf = [&](int row) {
        // Selecting a row fills the details pane with that change.
        list->selectRow(row);
        return window.details()->toPlainText();
    };
    EXPECT_EQ(detailsOf(0), QStringLiteral("编号 5 新增：赵六 2026年11月3日 正班工时 1 加班工时 1 件数 1 旷工天数 1 "
                                           "迟到分钟 1 请假天数 1"));
    // The deleted record shows 9.25, the value it had after the earlier edit, not its original 8.
    EXPECT_TRUE(detailsOf(1).startsWith(QStringLiteral("编号 1 删除：张三 2026年11月2日 正班工时 9.25")))
        << detailsOf(1).toStdString();
    EXPECT_EQ(detailsOf(2), QStringLiteral("编号 1 张三 2026年11月2日：正班工时 8 → 9.25"));

    // The middle one selected: it goes with the newer one, never alone.
    list->selectRow(1);
    ws.prompter.messages.clear();
    ws.prompter.answers.push_back(true);
    // Selecting row 1 undoes two changes of one record each, which the question totals.
    window.undoButton()->click();

    EXPECT_EQ(ws.prompter.texts(), QStringList{QStringLiteral("撤销最近的 2 项变更（共 2 条记录）吗？")});
    // Only the first edit remains, both in the table and in the list.
    EXPECT_EQ(wholeTable(ws), afterFirst);
    ASSERT_EQ(list->rowCount(), 1);
    EXPECT_EQ(list->item(0, 2)->text(), QStringLiteral("修改单元格"));
}

TEST(UndoChanges, AnUndoThatFailsMidwayLeavesTheBookAndTheHistoryAsTheyWere)
{
    Workspace ws;
    showSheet(ws);
    commandCases[7].run(ws); // 删除: taking it back inserts the record again
    commandCases[0].run(ws); // 添加员工考勤: taking it back deletes the new record
    const QStringList before = wholeTable(ws);
    const auto recorded = changes(ws);
    ASSERT_EQ(recorded.size(), 2u);
    // The sheet now refuses every insert, so the second half of the undo fails.
    ASSERT_TRUE(ws.db.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON %1 BEGIN SELECT "
                                             "RAISE(ABORT, 'refused'); END")
                                  .arg(quoteIdentifier(sheetName))));

    ws.prompter.messages.clear();
    ws.prompter.answers.push_back(true);
    // listChanges lists newest first, so recorded[1] is the older deletion, and undoing through it
    // covers both changes.
    EXPECT_FALSE(records::undoChangesThrough(ws.ctx, recorded[1].id));

    EXPECT_EQ(wholeTable(ws), before);
    EXPECT_EQ(changes(ws).size(), 2u);
    EXPECT_EQ(ws.prompter.texts().last(), QStringLiteral("撤销失败，考勤表未改变。"));
    // The failed undo leaves no transaction open.
    EXPECT_FALSE(ws.db.inTransaction());
}

// A database without the program's tables can be read without gaining them; only the first
// recorded change creates them.
TEST(UndoChanges, ABookWithoutHistoryOpensAndGainsItOnItsFirstWrite)
{
    Workspace ws;
    showSheet(ws);
    const auto ownTables = [&ws] {
        // The backslash escapes make the underscores literal, since in LIKE an unescaped
        // underscore matches any character.
        Recordset *found = ws.db.query(
            QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name LIKE '\\_quorvel\\_%' "
                           "ESCAPE '\\'"));
        // -1 when the count cannot be read, so the checks fail instead of crashing.
        const qint64 count = found ? found->readField(1).integer : -1;
        ws.db.closeRecordset(found);
        return count;
    };
    ASSERT_EQ(ownTables(), 0);
    EXPECT_TRUE(changes(ws).empty());
    ws.prompter.answers.push_back(true);
    EXPECT_FALSE(records::undoLastChange(ws.ctx));
    EXPECT_EQ(ownTables(), 0); // reading wrote nothing

    commandCases[0].run(ws);
    // Five tables, as the comment lists.
    EXPECT_EQ(ownTables(), 5); // the history's three, the closed months and the book's id
    EXPECT_EQ(changes(ws).size(), 1u);
    // The program's tables are no sheets, in any list or by name.
    QStringList sheets;
    ASSERT_TRUE(dbfiles::listSheets(ws.db, sheets));
    EXPECT_EQ(sheets, QStringList{sheetName});
    // Listing sheets is checked both on the open connection and by path and password.
    ASSERT_TRUE(dbfiles::listSheets(ws.state.dbPath, password, sheets));
    EXPECT_EQ(sheets, QStringList{sheetName});
    // Names with the prefix are rejected in any letter case, and so is a name with the prefix that
    // is not one of the created tables.
    for (const QString &name :
         {QStringLiteral("_quorvel_history"), QStringLiteral("_QUORVEL_closed_months"), QStringLiteral("_quorvel_new")})
        EXPECT_FALSE(sheet::isValidName(name)) << name.toStdString();
}

// Closing November directly through history::closeMonth needs no prompt. Each command then leaves
// the table, the history and the transaction state as they were, and shows the closed-month
// message.
TEST(MonthClosing, AClosedMonthRefusesEachCommandKindAndNothingChanges)
{
    for (const CommandCase &c : commandCases) {
        SCOPED_TRACE(c.label);
        FixedNow now;
        Workspace ws;
        showSheet(ws);
        ASSERT_EQ(history::closeMonth(ws.db, sheetName, november), history::MonthChange::Done);
        const QStringList before = wholeTable(ws);

        c.run(ws);

        EXPECT_EQ(wholeTable(ws), before);
        EXPECT_TRUE(changes(ws).empty());
        EXPECT_TRUE(ws.prompter.texts().contains(QStringLiteral("2026年11月已结账，不能修改")))
            << ws.prompter.texts().join(u'\n').toStdString();
        EXPECT_FALSE(ws.db.inTransaction());
    }
}

TEST(MonthClosing, OtherMonthsAndOtherSheetsStayOpen)
{
    FixedNow now;
    Workspace ws;
    showSheet(ws);
    // A closed November of another sheet, and a closed September of this one, do not block this
    // sheet's November.
    ASSERT_EQ(history::closeMonth(ws.db, QStringLiteral("另一张表"), november), history::MonthChange::Done);
    ASSERT_EQ(history::closeMonth(ws.db, sheetName, {2026, 9}), history::MonthChange::Done);
    commandCases[5].run(ws); // 原值乘以 over October, November and December
    EXPECT_EQ(changes(ws).size(), 1u);
    // All four selected records are counted in one change.
    EXPECT_EQ(changes(ws)[0].rows, 4);
}

TEST(MonthClosing, CloseAsksFirstAndTheWageTableMarksTheMonth)
{
    FixedNow now;
    Workspace ws;
    showSheet(ws);
    // The default is the month before the given date: 2026-11-20 gives October 2026, and
    // 2027-01-05 crosses back to December 2026.
    EXPECT_EQ(records::defaultMonthToClose(clock::today()), (history::YearMonth{2026, 10}));
    EXPECT_EQ(records::defaultMonthToClose(QDate(2027, 1, 5)), (history::YearMonth{2026, 12}));

    ws.prompter.answers.push_back(false);
    // A no answer closes nothing.
    EXPECT_FALSE(records::closeMonth(ws.ctx, november));
    EXPECT_EQ(records::closedMonthsOfSheet(ws.ctx), std::vector<history::YearMonth>{});

    ws.prompter.messages.clear();
    ws.prompter.answers.push_back(true);
    EXPECT_TRUE(records::closeMonth(ws.ctx, november));
    // November is still running: the question says so, and Enter alone does not close it.
    EXPECT_EQ(ws.prompter.texts(),
              (QStringList{QStringLiteral(
                               "确定将考勤表“考勤”的2026年11月结账吗？\n结账后该月的记录不能再添加、修改或删除。\n"
                               "2026年11月还没有过完（今天是2026年11月20日），结账后本月余下的日子也不能再添加工时。"),
                           QStringLiteral("2026年11月已结账")}));
    // The question defaults to no because November has not ended on the fixed date.
    EXPECT_EQ(ws.prompter.messages[0].defaultAnswer, DefaultAnswer::No);
    EXPECT_EQ(records::closedMonthsOfSheet(ws.ctx), std::vector<history::YearMonth>{november});

    const wages::WageRates rates{10, 15, 1, 1, 0, 0};
    const auto periodOf = [&](const QString &month) {
        const wages::WageTable table =
            wages::computeWages(ws.db, sheetName, wages::periodCondition(QStringLiteral("2026"), month, QString()),
                                QString::fromUtf16(wages::allEmployees), rates);
        // The period text of the first row, or an empty string when the table has no rows.
        return table.rows.empty() ? QString() : table.rows[0][wages::periodColumn];
    };
    // The wage table marks a closed month in its period column and leaves an open month plain.
    EXPECT_EQ(periodOf(QStringLiteral("11")), QStringLiteral("2026年11月（已结账）"));
    EXPECT_EQ(periodOf(QStringLiteral("10")), QStringLiteral("2026年10月"));
}

TEST(MonthClosing, ReopeningNeedsTheDatabasePassword)
{
    FixedNow now;
    Workspace ws;
    showSheet(ws);
    ASSERT_EQ(history::closeMonth(ws.db, sheetName, november), history::MonthChange::Done);
    const QStringList before = wholeTable(ws);

    // Wrong passwords include an empty one and the correct one missing its last character.
    for (const QString &wrong : {QStringLiteral("wrong"), QString(), QStringLiteral("口令 secre")}) {
        ws.prompter.messages.clear();
        EXPECT_FALSE(records::reopenMonth(ws.ctx, november, Secret(wrong)));
        EXPECT_EQ(ws.prompter.texts(), QStringList{QStringLiteral("密码错误，2026年11月仍为已结账")});
        EXPECT_EQ(records::closedMonthsOfSheet(ws.ctx), std::vector<history::YearMonth>{november});
    }
    // While the month stays closed, the delete of a November record changes nothing.
    commandCases[7].run(ws);
    EXPECT_EQ(wholeTable(ws), before);

    ws.prompter.messages.clear();
    EXPECT_TRUE(records::reopenMonth(ws.ctx, november, Secret(password)));
    EXPECT_EQ(ws.prompter.texts(), QStringList{QStringLiteral("2026年11月已反结账，可以修改")});
    EXPECT_EQ(records::closedMonthsOfSheet(ws.ctx), std::vector<history::YearMonth>{});
    // Once reopened, the same delete goes through.
    commandCases[7].run(ws);
    EXPECT_NE(wholeTable(ws), before);
}

// Undoing a change whose records lie in a month closed after it is refused, and the change stays
// in the history.
TEST(MonthClosing, AChangeCannotBeTakenBackOnceItsMonthIsClosed)
{
    FixedNow now;
    Workspace ws;
    showSheet(ws);
    commandCases[7].run(ws); // deletes a November record
    const QStringList deleted = wholeTable(ws);
    ASSERT_EQ(history::closeMonth(ws.db, sheetName, november), history::MonthChange::Done);

    ws.prompter.messages.clear();
    ws.prompter.answers.push_back(true);
    EXPECT_FALSE(records::undoLastChange(ws.ctx));
    EXPECT_EQ(wholeTable(ws), deleted);
    EXPECT_EQ(changes(ws).size(), 1u);
    EXPECT_EQ(ws.prompter.texts().last(), QStringLiteral("2026年11月已结账，不能修改，撤销未执行。"));
}

} // namespace
