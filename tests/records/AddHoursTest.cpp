/*
 * Tests the add-hours feature: `records::addHours`, `employeeNames` and `isExcluded` run against a
 * small attendance sheet, and `AddHoursWindow` is driven through its widgets. The fixture pins the
 * clock, builds and opens the book, and sets the shared state's sheet and refresh query. Each test
 * then builds a request, queues prompter answers and calls `addHours`. It compares the rows read
 * back by `storedOn` and the texts the prompter showed with what is expected. Prompter answers are
 * used in order: the first answers the confirmation and later ones answer the new-worker question.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateEdit>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include <sqlcipher/sqlite3.h>

#include "Workspace.h"
#include "common/Clock.h"
#include "common/QStringPrinting.h"
#include "config/Config.h"
#include "config/IniFile.h"
#include "db/RecordQuery.h"
#include "db/SheetSchema.h"
#include "records/AddEmployee.h"
#include "records/AddHours.h"
#include "records/AddHoursWindow.h"
#include "recordview/RecordGrid.h"
#include "sheets/SheetCommands.h"

using namespace quorvel;
using namespace quorvel::test;
using records::AddHoursRequest;
using records::HoursTarget;

namespace {

// The sheet every fixture test writes to; `storedOn`'s SQL names the same table literally, so the
// two must change together.
const QString sheetName = QStringLiteral("一月");
// Successes are checked by prefix, because the full text goes on to give the record count, as in
// "添加成功，共 2 条记录".
const QString succeeded = QStringLiteral("添加成功");
// Tests that name failed statements expect this text followed by a newline, "未能添加：" and the
// failing names.
const QString failed = QStringLiteral("添加失败！原因可能是姓名错误。");
const QDate firstDay(2012, 9, 1);  // 张三 and 李四 have records
const QDate thirdDay(2012, 9, 3);  // nobody has a record
const QString longName(21, u'名'); // one more than the column holds

// Four employees, listed in the order of their first record; their overtime and the rest are empty.
class AddHoursTest : public testing::Test
{
protected:
    // The expected list order matches insertion order: 王五 comes first, although his second row
    // carries an earlier day than the others.
    AddHoursTest()
    {
        // Pinning the clock makes the window's date box open on a known day, and the window tests
        // read rows back from that day.
        clock::setNow(QDateTime(QDate(2012, 9, 5), QTime(14, 30)));
        EXPECT_TRUE(ws.makeDatabase(QStringLiteral("a.mdb"), sheetName, QString(),
                                    {{QStringLiteral("王五"), 2012, 9, 2, 8},
                                     {QStringLiteral("张三"), 2012, 9, 1, 8},
                                     {QStringLiteral("李四"), 2012, 9, 1, 7.5},
                                     {QStringLiteral("王五"), 2012, 8, 30, 8},
                                     {QStringLiteral("赵六"), 2012, 9, 2, 8}}));
        // `makeDatabase` only writes the file; the connection is opened separately, with the same
        // empty password argument.
        EXPECT_TRUE(ws.db.openDatabase(ws.path(QStringLiteral("a.mdb")), QString()));
        ws.state.sheetName = sheetName;
        // `lastQuery` is the refresh query; one test checks that an add leaves it as set here.
        ws.state.lastQuery = RecordQuery{sheetName, {}};
    }
    ~AddHoursTest() override { clock::setNow(QDateTime()); }

    // The records of a day as "name|regular|overtime|pieces|absent|late|leave|year|month|day".
    QStringList storedOn(const QDate &date)
    {
        QStringList rows;
        // `ORDER BY ID` lists rows in insertion order, so a day's existing records come first and
        // newly inserted ones follow in list order.
        Recordset *r =
            ws.db.query(QStringLiteral("SELECT * FROM \"一月\" WHERE 年 = ? AND 月 = ? AND 日 = ? ORDER BY ID"),
                        {date.year(), date.month(), date.day()});
        // A failed query gives a null recordset, which the loop treats as no rows.
        for (; r && !r->isEof(); r->moveNext()) {
            // The name is read from index 2 and the nine value and day fields from 4 to 12; index
            // 3 is left out of the compared text.
            QStringList fields{r->readText(2)};
            for (int f = 4; f <= 12; ++f)
                fields << r->readText(f);
            rows << fields.join(u'|');
        }
        ws.db.closeRecordset(r);
        return rows;
    }

    // The expected rows follow from these texts. For example, 张三's 8 regular hours become 16 after
    // one add, and overtime 1.5 becomes 3 after a second add. No leave value is set, so stored
    // rows show that column empty.
    AddHoursRequest request(const QDate &date, HoursTarget target = HoursTarget::AllEmployees)
    {
        AddHoursRequest r;
        r.date = date;
        r.regular = QStringLiteral("8");
        r.overtime = QStringLiteral("1.5");
        r.pieces = QStringLiteral("20");
        r.absent = QStringLiteral("0");
        r.late = QStringLiteral("10");
        r.target = target;
        return r;
    }

    // Queues one yes for the confirmation question; tests that also need the new-worker question
    // push a further answer before calling.
    records::HoursOutcome add(const AddHoursRequest &r)
    {
        ws.prompter.answers.push_back(true);
        return records::addHours(ws.ctx, r);
    }

    // Holds the database, the shared state, the prompter and the context that `addHours` and the
    // window receive.
    Workspace ws;
};

TEST_F(AddHoursTest, EmployeesAreListedOnceInTheOrderOfTheirFirstRecord)
{
    // Five rows give four names, because 王五's second row adds no entry.
    EXPECT_EQ(records::employeeNames(ws.ctx), (QStringList{QStringLiteral("王五"), QStringLiteral("张三"),
                                                           QStringLiteral("李四"), QStringLiteral("赵六")}));
}

TEST(AddHoursExclusion, MatchesWholeNamesOnly)
{
    struct Case
    {
        QString exclusion;
        QString name;
        bool excluded;
    };
    // Exclusions are blank-separated whole names. A prefix or names run together do not match,
    // surrounding blanks are ignored, and case matters. An empty exclusion excludes nothing, not
    // even an empty name.
    const Case cases[] = {
        {QStringLiteral("张三 李四"), QStringLiteral("张三"), true},
        {QStringLiteral("张三 李四"), QStringLiteral("李四"), true},
        {QStringLiteral("张三 李四"), QStringLiteral("张"), false},
        {QStringLiteral("张三李四"), QStringLiteral("张三"), false},
        {QStringLiteral("  张三  "), QStringLiteral("张三"), true},
        {QStringLiteral("Tom"), QStringLiteral("tom"), false},
        {QString(), QString(), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(records::isExcluded(c.exclusion, c.name), c.excluded)
            << c.exclusion.toStdString() << '/' << c.name.toStdString();
}

TEST_F(AddHoursTest, FirstAddOfADayInsertsForAllButTheExcludedAndASecondAddsAgain)
{
    // The third day has no records, so the first add inserts a row for each name not excluded.
    AddHoursRequest r = request(thirdDay);
    r.exclusion = QStringLiteral("王五 李四");

    EXPECT_TRUE(add(r).message.startsWith(succeeded));
    EXPECT_EQ(storedOn(thirdDay), (QStringList{QStringLiteral("张三|8|1.5|20|0|10||2012|9|3"),
                                               QStringLiteral("赵六|8|1.5|20|0|10||2012|9|3")}));
    // The second add sums into the rows the first one made: 8+8=16, 1.5+1.5=3, 20+20=40, 10+10=20.
    EXPECT_TRUE(add(r).message.startsWith(succeeded));
    EXPECT_EQ(storedOn(thirdDay), (QStringList{QStringLiteral("张三|16|3|40|0|20||2012|9|3"),
                                               QStringLiteral("赵六|16|3|40|0|20||2012|9|3")}));

    // The grid shows the day; the refresh query stays what it was.
    EXPECT_EQ(ws.shownNames(), (QStringList{QStringLiteral("张三"), QStringLiteral("赵六")}));
    // The grid is filtered to the day without replacing the stored refresh query.
    EXPECT_EQ(ws.state.lastQuery, (RecordQuery{sheetName, {}}));
    // The question names the day, how many get the hours and who is left out; the answer, how
    // many records got them.
    const QString asked = QStringLiteral("确定添加吗？\n2012年9月3日，共 2 人，排除：王五、李四");
    const QString added = QStringLiteral("添加成功，共 2 条记录");
    // Each add asks once and reports once, so two adds leave four texts.
    EXPECT_EQ(ws.prompter.texts(), (QStringList{asked, added, asked, added}));
}

TEST_F(AddHoursTest, OnADayWithRecordsEachEmployeeIsAddedToOrGetsARecordAndEmptyValuesCountAsZero)
{
    // 张三 and 李四 have a record that day, 王五 and 赵六 (one added today, say) have none.
    EXPECT_TRUE(add(request(firstDay)).message.startsWith(succeeded));
    // 张三 (8+8=16) and 李四 (7.5+8=15.5) are updated in place. 王五 and 赵六 get rows appended after
    // them, so the empty fields of existing rows are counted as 0 before the new values are added.
    EXPECT_EQ(
        storedOn(firstDay),
        (QStringList{QStringLiteral("张三|16|1.5|20|0|10||2012|9|1"), QStringLiteral("李四|15.5|1.5|20|0|10||2012|9|1"),
                     QStringLiteral("王五|8|1.5|20|0|10||2012|9|1"), QStringLiteral("赵六|8|1.5|20|0|10||2012|9|1")}));
}

TEST_F(AddHoursTest, WithAnExclusionTheExcludedKeepTheirRecordAsItWas)
{
    AddHoursRequest r = request(firstDay);
    r.exclusion = QStringLiteral("李四 赵六");

    // 李四 keeps 7.5 and his empty fields, and 赵六 gets no row at all.
    EXPECT_TRUE(add(r).message.startsWith(succeeded));
    EXPECT_EQ(storedOn(firstDay),
              (QStringList{QStringLiteral("张三|16|1.5|20|0|10||2012|9|1"), QStringLiteral("李四|7.5||||||2012|9|1"),
                           QStringLiteral("王五|8|1.5|20|0|10||2012|9|1")}));
}

TEST_F(AddHoursTest, EveryoneExcludedRunsNothingAndFails)
{
    AddHoursRequest r = request(thirdDay);
    r.exclusion = QStringLiteral("王五 张三 李四 赵六");
    // With every name excluded, nothing is left to add, so the call fails and no row appears.
    EXPECT_FALSE(add(r).succeeded);
    EXPECT_TRUE(storedOn(thirdDay).isEmpty());
}

TEST_F(AddHoursTest, AValueThatIsNotANumberFailsEveryStatement)
{
    // Empty and blank texts, letters, a full-width digit and a doubled sign are not numbers.
    // "1e400" reads as a number too large to hold, so it gets its own reason.
    for (const QString &bad : {QString(), QStringLiteral(" "), QStringLiteral("abc"), QStringLiteral("８"),
                               QStringLiteral("1e400"), QStringLiteral("--1")}) {
        // Both the update path (a day with records) and the insert path (a day without) must
        // refuse before writing anything.
        for (const QDate &day : {firstDay, thirdDay}) {
            const QStringList before = storedOn(day);
            AddHoursRequest r = request(day);
            r.late = bad;
            // Named with its field: every statement would fail alike, so the names are no help.
            const QString reason =
                bad == QStringLiteral("1e400") ? QStringLiteral("超出数值范围：") : QStringLiteral("须为数字：");
            // The message names the late-minutes field and the bad text; for an empty text it ends
            // right after the reason.
            EXPECT_EQ(add(r).message, QStringLiteral("添加失败！迟到分钟") + reason + bad) << bad.toStdString();
            EXPECT_EQ(storedOn(day), before) << bad.toStdString();
        }
    }
    // Blanks around a number are no fault.
    AddHoursRequest r = request(thirdDay);
    // The surrounding blanks are dropped and 7.5 is stored. The first row of the empty day is
    // 王五's, since inserts follow list order.
    r.regular = QStringLiteral(" 7.5 ");
    EXPECT_TRUE(add(r).message.startsWith(succeeded));
    EXPECT_EQ(storedOn(thirdDay).first(), QStringLiteral("王五|7.5|1.5|20|0|10||2012|9|3"));
}

TEST_F(AddHoursTest, AFailedStatementIsNamedWhileTheOthersAreAdded)
{
    // Only the selected names get hours. The long name does not fit the name column, so its insert
    // fails while the rest of the same batch is kept.
    AddHoursRequest r = request(firstDay, HoursTarget::ListSelection);
    for (const QStringList &selected : {QStringList{longName, QStringLiteral("张三"), QStringLiteral("王五")},
                                        QStringList{QStringLiteral("李四"), longName}}) {
        r.selected = selected;
        ws.prompter.answers.push_back(true); // the long name is a new worker
        const records::HoursOutcome outcome = add(r);
        EXPECT_FALSE(outcome.succeeded);
        EXPECT_EQ(outcome.message, failed + QStringLiteral("\n未能添加：") + longName);
        EXPECT_EQ(ws.prompter.texts().last(), outcome.message);
    }
    // 张三 was selected once (8+8=16) and 李四 once (7.5+8=15.5), and 王五 was inserted. The long name
    // never got a row.
    EXPECT_EQ(storedOn(firstDay), (QStringList{QStringLiteral("张三|16|1.5|20|0|10||2012|9|1"),
                                               QStringLiteral("李四|15.5|1.5|20|0|10||2012|9|1"),
                                               QStringLiteral("王五|8|1.5|20|0|10||2012|9|1")}));
}

TEST_F(AddHoursTest, AnUpdateRefusedForOneNameStopsOnlyThatName)
{
    // `RAISE(ABORT)` undoes only the statement that updates 李四 and leaves the transaction open, so
    // the other names' changes still commit.
    ASSERT_TRUE(ws.db.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON \"一月\" WHEN NEW.姓名 = '李四' "
                                             "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    const records::HoursOutcome outcome = add(request(firstDay));
    EXPECT_EQ(outcome.message, failed + QStringLiteral("\n未能添加：李四"));
    // 李四's row is exactly as it was, and everyone else got the hours.
    EXPECT_EQ(
        storedOn(firstDay),
        (QStringList{QStringLiteral("张三|16|1.5|20|0|10||2012|9|1"), QStringLiteral("李四|7.5||||||2012|9|1"),
                     QStringLiteral("王五|8|1.5|20|0|10||2012|9|1"), QStringLiteral("赵六|8|1.5|20|0|10||2012|9|1")}));
}

TEST_F(AddHoursTest, ATransactionTheEngineEndsMidBatchKeepsNobodysHours)
{
    // The engine rolls the whole transaction back (as on a full disk): the bulk update fails,
    // and no name of the batch may then be stored on its own.
    // 王五, the first name of the batch, has a record of the day, as 赵六 has.
    const QDate secondDay(2012, 9, 2);
    // `RAISE(ROLLBACK)` ends the whole transaction, undoing changes already made for earlier names
    // in the batch.
    ASSERT_TRUE(ws.db.execute(QStringLiteral("CREATE TRIGGER lose BEFORE UPDATE ON \"一月\" WHEN NEW.姓名 = '赵六' "
                                             "BEGIN SELECT RAISE(ROLLBACK, 'lost'); END")));
    const QStringList before = storedOn(secondDay);
    const records::HoursOutcome outcome = add(request(secondDay));
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_EQ(outcome.message, failed + QStringLiteral("\n数据库无法写入，本次添加的工时全部未保存。"));
    EXPECT_EQ(storedOn(secondDay), before);
    // `addHours` must not go on believing a transaction is open after the engine has ended it.
    EXPECT_FALSE(ws.db.inTransaction());
}

// Another connection to the book that holds a lock, as another program reading or writing it would.
class OtherConnection
{
public:
    // Opens a second raw SQLite handle on the same file and runs the locking SQL. The lock lasts
    // until the destructor closes the handle, which ends its open transaction.
    OtherConnection(const QString &path, const char *lockingSql)
    {
        EXPECT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(m_db, lockingSql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(m_db);
    }
    ~OtherConnection() { sqlite3_close(m_db); }
    OtherConnection(const OtherConnection &) = delete;
    OtherConnection &operator=(const OtherConnection &) = delete;

private:
    sqlite3 *m_db = nullptr;
};

TEST_F(AddHoursTest, ABatchThatCannotReachTheFileIsUndoneWholeAndSaysSo)
{
    const struct
    {
        const char *what;
        const char *lockingSql;
    } cases[] = {
        // A reader in the middle of a read: every statement runs, the commit cannot write.
        {"commit refused", "BEGIN; SELECT count(*) FROM \"一月\";"},
        // A writer: the batch cannot even begin.
        {"write lock held", "BEGIN IMMEDIATE;"},
    };
    // A short busy timeout makes the blocked statements give up quickly instead of waiting out the
    // lock.
    ws.db.setBusyTimeout(50);
    const QStringList before = storedOn(firstDay);
    for (const auto &c : cases) {
        {
            OtherConnection other(ws.path(QStringLiteral("a.mdb")), c.lockingSql);
            const records::HoursOutcome outcome = add(request(firstDay));
            EXPECT_FALSE(outcome.succeeded) << c.what;
            // The real reason, not the name.
            EXPECT_EQ(outcome.message, QStringLiteral("添加失败！考勤数据库正被其他程序使用，请稍后再试。\n"
                                                      "本次添加的工时全部未保存。"))
                << c.what;
            EXPECT_FALSE(ws.db.inTransaction()) << c.what;
        }
        EXPECT_EQ(storedOn(firstDay), before) << c.what;
    }
    // A book opened read-only says so.
    ASSERT_TRUE(ws.db.openDatabase(ws.path(QStringLiteral("a.mdb")), QString(), Database::OpenMode::ReadOnly));
    EXPECT_EQ(add(request(firstDay)).message,
              QStringLiteral("添加失败！考勤数据库是只读的，不能修改。\n本次添加的工时全部未保存。"));
    EXPECT_EQ(storedOn(firstDay), before);
    ASSERT_TRUE(ws.db.openDatabase(ws.path(QStringLiteral("a.mdb")), QString()));

    // Nothing was left open: the next batch is stored.
    EXPECT_TRUE(add(request(thirdDay)).succeeded);
    EXPECT_EQ(storedOn(thirdDay).size(), 4);
}

TEST_F(AddHoursTest, ANameTheSheetDoesNotHaveBecomesAWorkerOnlyWhenTheUserSaysSo)
{
    const QString confirm = QStringLiteral("确定添加吗？\n2012年9月1日，共 1 人");
    const QString question = QStringLiteral("“O'Brien”不在考勤表中，作为新员工添加吗？");
    const QString added = QStringLiteral("添加成功，共 1 条记录");
    AddHoursRequest r = request(firstDay, HoursTarget::NamedEmployee);
    // The quote in the name shows that names reach the table intact rather than breaking the SQL.
    r.namedEmployee = QStringLiteral("O'Brien");
    const QStringList before = storedOn(firstDay);

    // Yes to the confirmation and no to the new-worker question: the message is empty and nothing
    // is stored.
    ws.prompter.answers = {true, false};
    EXPECT_EQ(records::addHours(ws.ctx, r).message, QString());
    EXPECT_EQ(ws.prompter.texts(), (QStringList{confirm, question}));
    EXPECT_EQ(storedOn(firstDay), before);

    // Only the shown texts are cleared; the answer queue is replaced just below.
    ws.prompter.messages.clear();
    ws.prompter.answers = {true, true};
    EXPECT_EQ(records::addHours(ws.ctx, r).message, added);
    EXPECT_EQ(ws.prompter.texts(), (QStringList{confirm, question, added}));
    EXPECT_EQ(storedOn(firstDay).last(), QStringLiteral("O'Brien|8|1.5|20|0|10||2012|9|1"));

    // Now in the sheet: no question.
    ws.prompter.messages.clear();
    // The name now has a row, so there is no question, and `add` pushes the single yes needed. The
    // sums become 8+8=16 and 1.5+1.5=3.
    EXPECT_EQ(add(r).message, added);
    EXPECT_EQ(ws.prompter.texts(), (QStringList{confirm, added}));
    EXPECT_EQ(storedOn(firstDay).last(), QStringLiteral("O'Brien|16|3|40|0|20||2012|9|1"));

    // Several such names in the list's selection: one question names them all.
    r = request(firstDay, HoursTarget::ListSelection);
    // The two unknown names appear in one question, in selection order; the known 张三 is left out
    // of it.
    r.selected = {QStringLiteral("老王"), QStringLiteral("张三"), QStringLiteral("老李")};
    ws.prompter.messages.clear();
    ws.prompter.answers = {true, false};
    EXPECT_EQ(records::addHours(ws.ctx, r).message, QString());
    EXPECT_EQ(ws.prompter.texts(), (QStringList{QStringLiteral("确定添加吗？\n2012年9月1日，共 3 人"),
                                                QStringLiteral("“老王”、“老李”不在考勤表中，作为新员工添加吗？")}));
}

// 李思 for 李四: ignoring the typo would pay the absent 李四 the day's hours.
TEST_F(AddHoursTest, AnExclusionThatNamesNobodyOfTheSheetIsRefusedNamingIt)
{
    const struct
    {
        const char *what;
        QString exclusion;
        QString refusal; // empty: accepted
    } cases[] = {
        {"mistyped", QStringLiteral("王五 李思"), QStringLiteral("排除员工“李思”不在考勤表中，请检查姓名。")},
        {"two mistyped, one twice", QStringLiteral("李思 王无 李思"),
         QStringLiteral("排除员工“李思”、“王无”不在考勤表中，请检查姓名。")},
        {"run together", QStringLiteral("王五李四"), QStringLiteral("排除员工“王五李四”不在考勤表中，请检查姓名。")},
        {"full-width blank between", QStringLiteral("王五　李四"), QString()},
        {"blanks around", QStringLiteral("  王五  李四 "), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList before = storedOn(thirdDay);
        ws.prompter.messages.clear();
        // A single yes: refused cases must not reach the confirmation, and accepted ones use it.
        ws.prompter.answers = {true};
        AddHoursRequest r = request(thirdDay);
        r.exclusion = c.exclusion;
        const records::HoursOutcome outcome = records::addHours(ws.ctx, r);
        // An accepted exclusion leaves 张三 and 赵六 as the only rows of the day.
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(outcome.succeeded);
            const QStringList day = storedOn(thirdDay);
            ASSERT_EQ(day.size(), 2);
            EXPECT_TRUE(day[0].startsWith(QStringLiteral("张三|")));
            EXPECT_TRUE(day[1].startsWith(QStringLiteral("赵六|")));
            continue;
        }
        EXPECT_FALSE(outcome.succeeded);
        // The refusal is the only text shown, and names repeated in the exclusion are listed once.
        EXPECT_EQ(ws.prompter.texts(), QStringList{c.refusal}); // before the question
        EXPECT_EQ(storedOn(thirdDay), before);
    }
    // The exclusion box plays no part in the other targets.
    AddHoursRequest r = request(thirdDay, HoursTarget::NamedEmployee);
    r.namedEmployee = QStringLiteral("张三");
    r.exclusion = QStringLiteral("李思");
    EXPECT_TRUE(add(r).succeeded);
}

// The day of a record is its numbers: a date text typed as 2012年09月03日 is the 3rd all the same.
TEST_F(AddHoursTest, ARecordIsFoundByItsDayWhateverFormItsDateTextHas)
{
    // The row's date text is zero-padded, but its year, month and day numbers are those of the
    // third day.
    ASSERT_TRUE(ws.db.execute(QStringLiteral("INSERT INTO \"一月\" (姓名, 日期, 正班工时, 年, 月, 日) "
                                             "VALUES ('张三', '2012年09月03日', 4, 2012, 9, 3)")));
    // The padded row is updated (4+8=12) and the other three names are inserted, which makes four
    // records.
    EXPECT_EQ(add(request(thirdDay)).message, QStringLiteral("添加成功，共 4 条记录"));
    EXPECT_EQ(
        storedOn(thirdDay),
        (QStringList{QStringLiteral("张三|12|1.5|20|0|10||2012|9|3"), QStringLiteral("王五|8|1.5|20|0|10||2012|9|3"),
                     QStringLiteral("李四|8|1.5|20|0|10||2012|9|3"), QStringLiteral("赵六|8|1.5|20|0|10||2012|9|3")}));
    // The grid shows the day's records, the one of the other form among them.
    EXPECT_EQ(ws.shownNames().size(), 4);
}

TEST_F(AddHoursTest, StopsBeforeRunningAnything)
{
    struct Case
    {
        const char *what;
        bool emptyList;
        bool answer;
        HoursTarget target;
        QStringList shown;
    };
    const QString confirm = QStringLiteral("确定添加吗？\n2012年9月3日，共 4 人");
    // For the list and named targets nothing is selected or typed, so the question counts 0 people
    // and is still asked first.
    const QString nobody = QStringLiteral("确定添加吗？\n2012年9月3日，共 0 人");
    const Case cases[] = {
        {"answeredNo", false, false, HoursTarget::AllEmployees, {confirm}},
        {"nothingSelected",
         false,
         true,
         HoursTarget::ListSelection,
         {nobody, QStringLiteral("请在左员工列表框选择要加工时的员工")}},
        {"noNameTyped",
         false,
         true,
         HoursTarget::NamedEmployee,
         {nobody, QStringLiteral("请输入要添加工时的员工姓名")}},
        // Last: it empties the sheet.
        {"noEmployees", true, true, HoursTarget::AllEmployees, {QStringLiteral("请先添加员工考期信息，再添加工时。")}},
    };
    for (const Case &c : cases) {
        ws.prompter.messages.clear();
        ws.prompter.answers = {c.answer};
        AddHoursRequest r = request(thirdDay, c.target);
        if (c.emptyList) {
            ASSERT_TRUE(ws.db.execute(QStringLiteral("DELETE FROM \"一月\"")));
        }
        // Each case stops with an empty message and no rows, whether on a no, on an empty target,
        // or on an empty sheet asked nothing.
        EXPECT_EQ(records::addHours(ws.ctx, r).message, QString()) << c.what;
        EXPECT_EQ(ws.prompter.texts(), c.shown) << c.what;
        EXPECT_TRUE(storedOn(thirdDay).isEmpty()) << c.what;
    }
}

TEST_F(AddHoursTest, WithoutADatabaseItFails)
{
    const AddHoursRequest r = request(thirdDay);
    // With the database closed, the call must fail rather than report success.
    ws.db.closeDatabase();
    EXPECT_FALSE(add(r).succeeded);
}

// Delivers the text as one committed input-method composition, the way an input method enters
// these characters, instead of as key clicks.
void typeChinese(QWidget *box, const QString &text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(box, &event);
}

TEST_F(AddHoursTest, WindowRemembersTypedValuesAndAddsToTheNamedEmployee)
{
    const IniFile ini = ws.ctx.ini();
    // Regular hours saved before the window opens appear in its regular-hours box.
    ASSERT_TRUE(config::write(ini, config::regularHours, QStringLiteral("9")));
    AddHoursWindow w(ws.ctx, nullptr);
    w.show();
    const auto box = [&w](const char16_t *name) { return w.findChild<QLineEdit *>(QString::fromUtf16(name)); };

    auto *list = w.findChild<QTreeWidget *>(QStringLiteral("超级列表框1"));
    ASSERT_EQ(list->topLevelItemCount(), 4);
    EXPECT_EQ(list->topLevelItem(1)->text(0), QStringLiteral("张三"));
    EXPECT_EQ(w.findChild<QDateEdit *>(QStringLiteral("日期框1"))->date(), QDate(2012, 9, 5));
    EXPECT_EQ(box(u"正班框")->text(), QStringLiteral("9"));
    EXPECT_EQ(box(u"加班框")->text(), QStringLiteral("0"));
    // Opening wrote nothing back.
    EXPECT_EQ(ini.read(QStringLiteral("peizhi"), QStringLiteral("jiabanGS"), QStringLiteral("none")),
              QStringLiteral("none"));

    // Disabled boxes get this pale base colour, and the enabled one is white; choosing a target
    // swaps the two.
    const QColor pale(0xE4, 0xFC, 0xF3);
    EXPECT_TRUE(box(u"编辑框_排除")->isEnabled());
    EXPECT_EQ(box(u"编辑框_排除")->palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_FALSE(box(u"编辑框_指定员工")->isEnabled());
    EXPECT_EQ(box(u"编辑框_指定员工")->palette().color(QPalette::Base), pale);

    // Each edit of the overtime box is written to the settings at once: clearing writes an empty
    // value, and typing writes 2.5.
    box(u"加班框")->clear();
    EXPECT_EQ(config::read(ini, config::overtimeHours), QString());
    QTest::keyClicks(box(u"加班框"), QStringLiteral("2.5"));
    EXPECT_EQ(config::read(ini, config::overtimeHours), QStringLiteral("2.5"));
    box(u"旷工框")->setText(QStringLiteral("1"));

    // Choosing the named target enables the name box and disables the exclusion box.
    QTest::mouseClick(w.findChild<QRadioButton *>(QStringLiteral("单选框_指定")), Qt::LeftButton);
    EXPECT_TRUE(box(u"编辑框_指定员工")->isEnabled());
    EXPECT_EQ(box(u"编辑框_指定员工")->palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_FALSE(box(u"编辑框_排除")->isEnabled());
    EXPECT_EQ(box(u"编辑框_排除")->palette().color(QPalette::Base), pale);

    typeChinese(box(u"编辑框_指定员工"), QStringLiteral("钱七"));
    // Yes to the confirmation and yes to adding the unknown 钱七 as a worker.
    ws.prompter.answers = {true, true};
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("按钮1")), Qt::LeftButton);

    // The row uses the saved 9, the typed 2.5 and 1, and the window's 0 for pieces and late. It
    // lands on the pinned clock's day.
    EXPECT_EQ(storedOn(QDate(2012, 9, 5)), QStringList{QStringLiteral("钱七|9|2.5|0|1|0||2012|9|5")});
    EXPECT_EQ(ws.prompter.texts().mid(0, 2), (QStringList{QStringLiteral("确定添加吗？\n2012年9月5日，共 1 人"),
                                                          QStringLiteral("“钱七”不在考勤表中，作为新员工添加吗？")}));
    EXPECT_TRUE(ws.prompter.texts().last().startsWith(succeeded));
    EXPECT_EQ(ws.shownNames(), QStringList{QStringLiteral("钱七")});
}

// Reads column 0 of each top-level item, in list order.
QStringList listedNames(const QTreeWidget *list)
{
    QStringList names;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        names.append(list->topLevelItem(i)->text(0));
    return names;
}

// The window is modeless: workers are added and sheets opened while it stays open.
TEST_F(AddHoursTest, WindowReadsTheNamesOfTheSheetAsItIsWhenItAdds)
{
    AddHoursWindow w(ws.ctx, nullptr);
    w.show();
    auto *list = w.findChild<QTreeWidget *>(QStringLiteral("超级列表框1"));
    auto *add = w.findChild<QPushButton *>(QStringLiteral("按钮1"));
    const QStringList four{QStringLiteral("王五"), QStringLiteral("张三"), QStringLiteral("李四"),
                           QStringLiteral("赵六")};
    ASSERT_EQ(listedNames(list), four);

    // 添加员工考勤 in its own window; then 给所有员工添加 here.
    ASSERT_TRUE(records::addEmployee(ws.ctx, QStringLiteral("钱七"), QStringLiteral("2012"), QStringLiteral("9"),
                                     QStringLiteral("2"),
                                     {QStringLiteral("8"), QStringLiteral("0"), QStringLiteral("0"),
                                      QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")}));
    ws.prompter.answers = {true};
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(ws.prompter.texts().last(), QStringLiteral("添加成功，共 5 条记录"));
    EXPECT_EQ(storedOn(QDate(2012, 9, 5)).size(), 5);
    EXPECT_TRUE(storedOn(QDate(2012, 9, 5)).last().startsWith(QStringLiteral("钱七|")));
    EXPECT_EQ(listedNames(list), four + QStringList{QStringLiteral("钱七")});

    // A name changed in the grid shows when the window is next activated.
    ASSERT_TRUE(ws.db.execute(QStringLiteral("UPDATE \"一月\" SET 姓名 = '钱八' WHERE 姓名 = '钱七'")));
    // A window activation reloads the list, so the rename made in the sheet shows up.
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&w, &activate);
    EXPECT_EQ(listedNames(list), four + QStringList{QStringLiteral("钱八")});

    // 张三 selected, then 打开考勤表 of a sheet without him: nothing of the old list reaches it.
    list->topLevelItem(1)->setSelected(true);
    QTest::mouseClick(w.findChild<QRadioButton *>(QStringLiteral("单选框_选中")), Qt::LeftButton);
    ASSERT_TRUE(ws.db.execute(sheet::createStatement(QStringLiteral("二月"))));
    ASSERT_TRUE(ws.db.execute(QStringLiteral("INSERT INTO \"二月\" (姓名, 日期, 正班工时, 年, 月, 日) "
                                             "VALUES ('孙九', '2012年10月1日', 8, 2012, 10, 1)")));
    ASSERT_TRUE(sheets::openSheet(ws.ctx, QStringLiteral("二月")));
    ws.prompter.messages.clear();
    ws.prompter.answers = {true};
    // After the sheet change nothing is selected, so the list target counts 0 people and stops.
    // The list now shows only the new sheet's name.
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(ws.prompter.texts(), (QStringList{QStringLiteral("确定添加吗？\n2012年9月5日，共 0 人"),
                                                QStringLiteral("请在左员工列表框选择要加工时的员工")}));
    EXPECT_EQ(listedNames(list), QStringList{QStringLiteral("孙九")});
    // The new sheet still has only its one row, so no hours reached it.
    Recordset *rows = ws.db.query(QStringLiteral("SELECT count(*) FROM \"二月\""));
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->readText(1), QStringLiteral("1"));
    ws.db.closeRecordset(rows);
}

} // namespace

// A clerk entering hours on 国庆 sees that it is a statutory holiday before adding.
TEST_F(AddHoursTest, WindowShowsTheChosenDatesDayType)
{
    // The window is not shown; setting the date box alone updates the day-type label.
    AddHoursWindow w(ws.ctx, nullptr);
    auto *date = w.findChild<QDateEdit *>(QStringLiteral("日期框1"));
    auto *type = w.findChild<QLabel *>(QStringLiteral("标签_日期类型"));
    ASSERT_NE(type, nullptr);
    const struct
    {
        QDate date;
        const char16_t *shown;
    } cases[] = {
        {QDate(2026, 10, 1), u"法定节假日"},
        {QDate(2026, 10, 5), u"休息日"},
        {QDate(2026, 10, 10), u"调休上班"},
        {QDate(2026, 10, 12), u"工作日"},
    };
    for (const auto &c : cases) {
        date->setDate(c.date);
        EXPECT_EQ(type->text(), QString::fromUtf16(c.shown)) << c.date.toString(Qt::ISODate).toStdString();
    }
    // The loop ends on a working day, which has no tooltip. Going back to the holiday shows the
    // holiday's name as the tooltip.
    EXPECT_EQ(type->toolTip(), QString());
    date->setDate(QDate(2026, 10, 1));
    EXPECT_EQ(type->toolTip(), QStringLiteral("国庆节"));
}

namespace {

// A book whose pages cannot be read has no list of names to add to: that is what is said, not
// that the sheet has no employees yet.
TEST(AddHoursOnADamagedBook, SaysTheNamesCannotBeRead)
{
    Workspace ws;
    // The damaged book opens, but its sheet's names cannot be read.
    ASSERT_TRUE(ws.makeDamagedDatabase(QStringLiteral("a.mdb"), sheetName, QString()));
    ASSERT_TRUE(ws.db.openDatabase(ws.path(QStringLiteral("a.mdb")), QString()));
    ws.state.sheetName = sheetName;
    AddHoursRequest r;
    // The request carries only a date, since the call stops on the unreadable names before any
    // value is checked.
    r.date = QDate(2026, 3, 5);
    ASSERT_TRUE(records::employeeNames(ws.ctx).isEmpty()); // what the window lists: nothing
    EXPECT_EQ(records::addHours(ws.ctx, r).message, QString());
    // No confirmation is asked; the only text says the names cannot be read and points to
    // restoring a backup.
    EXPECT_EQ(
        ws.prompter.texts(),
        QStringList{QStringLiteral("无法读取考勤表中的员工：考勤数据库已损坏，请用“还原备份”换回一份完好的备份。")});
}

} // namespace
