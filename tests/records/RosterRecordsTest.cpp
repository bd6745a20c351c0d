/*
 * Tests how the record commands use the employee roster once a sheet has one. The fixture fixes
 * the clock at 2026-03-06 09:00, fills the sheet 三月 with three records of 3月2日, adds four workers
 * and gives 李四 a leaving date. Each test runs a records or window function through ws.ctx and
 * scripts ws.prompter's answers, which are used in order: the confirmation first, then the
 * question about a new worker. It then reads the result back from the database with namesOn and
 * rosterLines.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QLineEdit>
#include <QRadioButton>
#include <QStringListModel>
#include <QTreeWidget>

#include "Workspace.h"
#include "common/Clock.h"
#include "common/QStringPrinting.h"
#include "db/RecordQuery.h"
#include "records/AddEmployee.h"
#include "records/AddHours.h"
#include "records/AddHoursWindow.h"
#include "records/GridEdit.h"
#include "records/MonthClosing.h"
#include "records/Query.h"
#include "records/QueryWindow.h"
#include "roster/Roster.h"
#include "roster/RosterEdit.h"

using namespace quorvel;
using namespace quorvel::test;
using records::AddHoursRequest;
using records::HoursTarget;

namespace {

// Six "0" texts, passed as the values of each addEmployee call in this file.
const records::RecordValues zeros{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
                                  QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")};

// Takes the list by value, so the caller's list is left as is; used where the order of records is
// not part of what is checked.
QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}

// Must equal the table name written into the SQL of namesOn and of the DELETE in
// ExclusionsNameRosterWorkers; changing one means changing the others.
const QString sheetName = QStringLiteral("三月");
// After 李四 leaves on 3月4日 and before 王五 is hired on 3月10日, so of the four workers only 张三 and 陈七
// are employed on this day.
const QDate day(2026, 3, 5);

// A sheet with records of 张三, 李四 (who left on 3月4日) and 赵六 (on no roster), and a roster of
// 张三 (班组 焊工), 李四, 陈七 (焊工, no record yet) and 王五, who is hired only on 3月10日.
class RosterRecordsTest : public testing::Test
{
protected:
    RosterRecordsTest()
    {
        clock::setNow(QDateTime(QDate(2026, 3, 6), QTime(9, 0)));
        EXPECT_TRUE(ws.showSheet(sheetName, {{QStringLiteral("张三"), 2026, 3, 2, 8},
                                             {QStringLiteral("李四"), 2026, 3, 2, 8},
                                             {QStringLiteral("赵六"), 2026, 3, 2, 8}}));
        // Sets the whole sheet, with an empty condition, as the last query.
        ws.state.lastQuery = RecordQuery{sheetName, {}};
        addWorker(QStringLiteral("张三"), QDate(2026, 1, 1), QStringLiteral("焊工"));
        addWorker(QStringLiteral("李四"), QDate(2026, 1, 1));
        addWorker(QStringLiteral("陈七"), QDate(2026, 2, 1), QStringLiteral("焊工"));
        addWorker(QStringLiteral("王五"), QDate(2026, 3, 10));
        // readRoster is read after all four workers are added, so the id found by name belongs to
        // the 李四 just added.
        const auto roster = roster::readRoster(ws.db);
        EXPECT_TRUE(
            roster::setLeavingDate(ws.db, roster->workerByName(QStringLiteral("李四"))->id, QDate(2026, 3, 4)).done());
    }
    // Resets the clock to a null time so that later tests do not inherit the fixed now.
    ~RosterRecordsTest() override { clock::setNow(QDateTime()); }

    // The team defaults to empty, so 李四 and 王五 belong to no team. A failed add is reported with
    // its message, and construction goes on.
    void addWorker(const QString &name, const QDate &hired, const QString &team = {})
    {
        roster::WorkerFields fields;
        fields.name = name;
        fields.hired = hired;
        fields.team = team;
        const roster::EditResult added = roster::addWorker(ws.db, fields);
        EXPECT_TRUE(added.done()) << added.message.toStdString();
    }

    // The names with a record on the day, in the order of their records.
    QStringList namesOn(const QDate &date)
    {
        QStringList names;
        // ORDER BY ID gives the order the records were written in. Tests that compare without
        // sorted therefore also check that a new record comes after the older ones.
        Recordset *r = ws.db.query(QStringLiteral("SELECT \"姓名\" FROM \"三月\" WHERE 年 = ? AND 月 = ? AND 日 = ? "
                                                  "ORDER BY ID"),
                                   {date.year(), date.month(), date.day()});
        // A null recordset skips the loop, and the helper returns an empty list.
        for (; r && !r->isEof(); r->moveNext())
            names << r->readText(1);
        ws.db.closeRecordset(r);
        return names;
    }

    // The roster's workers as "姓名 入职日期".
    QStringList rosterLines()
    {
        QStringList lines;
        const auto roster = roster::readRoster(ws.db);
        EXPECT_TRUE(roster.has_value());
        // Without a roster the expectation fails and the loop walks an empty vector, so the helper
        // still returns a list.
        for (const roster::Worker &worker : roster ? roster->workers : std::vector<roster::Worker>{})
            lines << worker.name + u' ' + worker.hired.toString(Qt::ISODate);
        // Sorting removes any dependence on the roster's own order. rosterBefore is written in the
        // order this sort yields (张, 李, 王, 陈), so the two lists compare equal.
        lines.sort();
        return lines;
    }

    // Builds a request for the fixed day with 8 regular hours and every other value 0. named and
    // exclusion default to empty.
    AddHoursRequest request(HoursTarget target, const QString &named = {}, const QString &exclusion = {})
    {
        AddHoursRequest r;
        r.date = day;
        r.regular = QStringLiteral("8");
        r.overtime = QStringLiteral("0");
        r.pieces = QStringLiteral("0");
        r.absent = QStringLiteral("0");
        r.late = QStringLiteral("0");
        r.target = target;
        r.namedEmployee = named;
        r.exclusion = exclusion;
        return r;
    }

    Workspace ws;
    // The roster as the constructor leaves it. Tests compare against it to show that a refused
    // command added no worker.
    const QStringList rosterBefore{QStringLiteral("张三 2026-01-01"), QStringLiteral("李四 2026-01-01"),
                                   QStringLiteral("王五 2026-03-10"), QStringLiteral("陈七 2026-02-01")};
};

// AllEmployees takes its people from the roster as of the request's date, not from the names
// already in the sheet.
TEST_F(RosterRecordsTest, AllEmployeesAreTheWorkersEmployedOnTheDay)
{
    // 李四 has left and 王五 is not hired yet; 赵六 is no worker; 陈七 has no record but is employed.
    ws.prompter.answers.push_back(true);
    // The single yes answers the confirmation. Its text counts 2 people, which matches the two
    // employed workers.
    const records::HoursOutcome outcome = records::addHours(ws.ctx, request(HoursTarget::AllEmployees));
    EXPECT_TRUE(outcome.succeeded) << outcome.message.toStdString();
    EXPECT_EQ(sorted(namesOn(day)), (QStringList{QStringLiteral("张三"), QStringLiteral("陈七")}));
    EXPECT_EQ(ws.prompter.messages.front().text, QStringLiteral("确定添加吗？\n2026年3月5日，共 2 人"));
}

TEST_F(RosterRecordsTest, ExclusionsNameRosterWorkers)
{
    // A case with an empty refusal checks only which names got records.
    struct Case
    {
        const char *what;
        QString exclusion;
        QStringList given; // the names that get the day's hours; empty: refused
        QString refusal = {};
    };
    // The mistyped case names one valid worker and one unknown name; the unknown one alone refuses
    // the whole batch. Excluding both employed workers leaves nobody, which is refused too.
    const Case cases[] = {
        {"a current worker", QStringLiteral("陈七"), {QStringLiteral("张三")}},
        {"a worker who has left", QStringLiteral("李四"), {QStringLiteral("张三"), QStringLiteral("陈七")}},
        {"a mistyped name",
         QStringLiteral("陈七 李思"),
         {},
         QStringLiteral("排除员工“李思”不在员工名册中，请检查姓名。")},
        {"a name only the sheet has",
         QStringLiteral("赵六"),
         {},
         QStringLiteral("排除员工“赵六”不在员工名册中，请检查姓名。")},
        {"everybody", QStringLiteral("张三 陈七"), {}, QStringLiteral("2026年3月5日没有要添加工时的在职员工。")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Every case runs on the same fixture, so messages, answers and the day's records are
        // reset by hand between cases.
        Workspace &w = ws;
        w.prompter.messages.clear();
        // Resetting to exactly one yes keeps an answer left over by a refused case from reaching
        // the next case.
        w.prompter.answers = {true};
        const records::HoursOutcome outcome =
            records::addHours(w.ctx, request(HoursTarget::AllEmployees, {}, c.exclusion));
        EXPECT_EQ(sorted(namesOn(day)), c.given);
        // A refusal is the only message, so a refused batch never asks for confirmation.
        if (!c.refusal.isEmpty()) {
            EXPECT_FALSE(outcome.succeeded);
            EXPECT_EQ(w.prompter.texts(), QStringList{c.refusal});
        }
        // The next case starts from an empty day.
        EXPECT_TRUE(w.db.execute(QStringLiteral("DELETE FROM \"三月\" WHERE 日 = 5")));
    }
}

// 陈七 is renamed 陈琪 from 3月3日. On 3月5日 the old name given as an exclusion still finds that worker.
TEST_F(RosterRecordsTest, AFormerNameExcludesItsWorker)
{
    const auto roster = roster::readRoster(ws.db);
    // ASSERT stops the test if the rename fails, since the rest depends on it.
    ASSERT_TRUE(roster::renameWorker(ws.db, roster->workerByName(QStringLiteral("陈七"))->id, QStringLiteral("陈琪"),
                                     QDate(2026, 3, 3))
                    .done());
    ws.prompter.answers.push_back(true);
    EXPECT_TRUE(records::addHours(ws.ctx, request(HoursTarget::AllEmployees, {}, QStringLiteral("陈七"))).succeeded);
    // Only 张三 is left, so the list needs no sorting.
    EXPECT_EQ(namesOn(day), QStringList{QStringLiteral("张三")});
}

// A named worker on the roster needs only the confirmation. A name not on the roster triggers a
// second question, and answering yes adds the worker.
TEST_F(RosterRecordsTest, NamedWorkersNeedNoQuestionUnknownNamesAskAndJoinTheRoster)
{
    // A roster worker without a record in this sheet: no question beyond the confirmation.
    ws.prompter.answers = {true};
    EXPECT_TRUE(records::addHours(ws.ctx, request(HoursTarget::NamedEmployee, QStringLiteral("陈七"))).succeeded);
    // Two messages: the confirmation and the success notice.
    EXPECT_EQ(ws.prompter.messages.size(), 2u); // the confirmation and 添加成功

    // No: nothing is written, not even the worker.
    ws.prompter.messages.clear();
    // Yes to the confirmation, then no to the question about adding the unknown name.
    ws.prompter.answers = {true, false};
    EXPECT_FALSE(records::addHours(ws.ctx, request(HoursTarget::NamedEmployee, QStringLiteral("老王"))).succeeded);
    EXPECT_EQ(ws.prompter.messages.back().text, QStringLiteral("“老王”不在员工名册中。添加为新员工吗？"));
    EXPECT_EQ(rosterLines(), rosterBefore);
    // 陈七's record from the first step is still there, and nothing else was added.
    EXPECT_EQ(namesOn(day), QStringList{QStringLiteral("陈七")});

    // Yes: the worker is on the roster from the record's date, blanks around the name dropped.
    ws.prompter.answers = {true, true};
    // The name has blanks around it. The record and the roster entry both use the trimmed name,
    // with the hire date taken from the request.
    EXPECT_TRUE(records::addHours(ws.ctx, request(HoursTarget::NamedEmployee, QStringLiteral(" 老王 "))).succeeded);
    EXPECT_EQ(namesOn(day), (QStringList{QStringLiteral("陈七"), QStringLiteral("老王")}));
    EXPECT_TRUE(rosterLines().contains(QStringLiteral("老王 2026-03-05")));
}

// Both a worker who has left (李四) and one not yet hired (王五) are refused. Two answers are queued,
// but the only message is the refusal, so the check comes before any question.
TEST_F(RosterRecordsTest, AWorkerWhoIsNotEmployedGetsNoHours)
{
    for (const QString &name : {QStringLiteral("李四"), QStringLiteral("王五")}) {
        ws.prompter.messages.clear();
        ws.prompter.answers = {true, true};
        const records::HoursOutcome outcome = records::addHours(ws.ctx, request(HoursTarget::NamedEmployee, name));
        EXPECT_FALSE(outcome.succeeded);
        EXPECT_EQ(ws.prompter.texts(),
                  QStringList{QStringLiteral("“%1”在2026年3月5日不在职（未入职或已离职），不能添加考勤。").arg(name)});
    }
    EXPECT_TRUE(namesOn(day).isEmpty());
}

TEST_F(RosterRecordsTest, ANewWorkerAndTheRecordStandOrFallTogether)
{
    // 2026年3月 closed: the batch is refused, and the worker it would have added is not on the roster.
    ws.prompter.answers = {true, true};
    // closeMonth is given two yes answers in this script; 2026年3月 is closed from here on.
    ASSERT_TRUE(records::closeMonth(ws.ctx, {2026, 3}));
    ws.prompter.answers = {true, true};
    EXPECT_FALSE(records::addHours(ws.ctx, request(HoursTarget::NamedEmployee, QStringLiteral("老王"))).succeeded);
    ws.prompter.answers = {true};
    // addEmployee for a new name is refused by the closed month too, after the yes to the roster
    // question.
    EXPECT_FALSE(records::addEmployee(ws.ctx, QStringLiteral("老李"), QStringLiteral("2026"), QStringLiteral("3"),
                                      QStringLiteral("5"), zeros));
    EXPECT_EQ(ws.prompter.texts().last(), QStringLiteral("2026年3月已结账，不能修改"));
    // The unchanged roster shows that a worker added together with a refused record is not kept.
    EXPECT_EQ(rosterLines(), rosterBefore);
    EXPECT_TRUE(namesOn(day).isEmpty());
}

TEST_F(RosterRecordsTest, AddEmployeeAsksForANameNotOnTheRoster)
{
    // Always adds on 2026-3-5 with zero values.
    const auto add = [&](const QString &name) {
        return records::addEmployee(ws.ctx, name, QStringLiteral("2026"), QStringLiteral("3"), QStringLiteral("5"),
                                    zeros);
    };
    ws.prompter.answers = {false};
    // Answering no to the roster question refuses the record and leaves the roster as it was.
    EXPECT_FALSE(add(QStringLiteral("张叁")));
    EXPECT_EQ(ws.prompter.texts(), QStringList{QStringLiteral("“张叁”不在员工名册中。添加为新员工吗？")});
    EXPECT_EQ(rosterLines(), rosterBefore);

    ws.prompter.answers = {true};
    EXPECT_TRUE(add(QStringLiteral("张叁")));
    // The new worker's hire date is the record's date.
    EXPECT_TRUE(rosterLines().contains(QStringLiteral("张叁 2026-03-05")));
    EXPECT_EQ(namesOn(day), QStringList{QStringLiteral("张叁")});

    // A roster worker without a record in the sheet: no question.
    ws.prompter.messages.clear();
    EXPECT_TRUE(add(QStringLiteral("陈七")));
    // A roster worker without a record in the sheet is added with no message at all, not even a
    // confirmation.
    EXPECT_TRUE(ws.prompter.messages.empty());

    // One who has left: refused.
    EXPECT_FALSE(records::addEmployee(ws.ctx, QStringLiteral("李四"), QStringLiteral("2026"), QStringLiteral("3"),
                                      QStringLiteral("6"), zeros));
    // 李四 on 3月6日 is after the leaving date, so it is refused. The day's names keep the order in
    // which they were written.
    EXPECT_EQ(namesOn(day), (QStringList{QStringLiteral("张叁"), QStringLiteral("陈七")}));
}

// Typing a new name into a grid cell follows the same roster rule as the add commands.
TEST_F(RosterRecordsTest, ANameTypedIntoTheGridThatIsNotOnTheRosterAsks)
{
    // Row 3 shows 赵六's record of 3月2日.
    const auto typeName = [&](const QString &text) {
        // A grid edit needs this order: focus, begin, set the text, finish. finishCellEdit handles
        // the new text.
        ws.grid.setFocus(3, 1);
        records::beginCellEdit(ws.ctx);
        ws.grid.setCell(3, 1, text);
        records::finishCellEdit(ws.ctx);
    };
    ws.prompter.answers = {false};
    typeName(QStringLiteral("赵陆"));
    EXPECT_EQ(ws.prompter.texts(), QStringList{QStringLiteral("“赵陆”不在员工名册中。添加为新员工吗？")});
    // After a no, the cell shows the old name again and the stored record keeps it.
    EXPECT_EQ(ws.grid.getCell(3, 1), QStringLiteral("赵六"));
    EXPECT_EQ(namesOn(QDate(2026, 3, 2)).last(), QStringLiteral("赵六"));
    EXPECT_EQ(rosterLines(), rosterBefore);

    ws.prompter.answers = {true};
    typeName(QStringLiteral("赵陆"));
    EXPECT_EQ(namesOn(QDate(2026, 3, 2)).last(), QStringLiteral("赵陆"));
    // The worker added from a grid edit is hired on the date of the edited record, 3月2日.
    EXPECT_TRUE(rosterLines().contains(QStringLiteral("赵陆 2026-03-02")));

    // A roster worker: no question.
    ws.prompter.messages.clear();
    typeName(QStringLiteral("陈七"));
    EXPECT_TRUE(ws.prompter.messages.empty());
    // A roster worker typed into the cell is written without any question.
    EXPECT_EQ(namesOn(QDate(2026, 3, 2)).last(), QStringLiteral("陈七"));
}

TEST_F(RosterRecordsTest, AQueryFindsARenamedWorkerUnderTheFormerNameToo)
{
    // February is closed with a record of 张三; the rename on 3月3日 leaves it under the old name.
    EXPECT_TRUE(ws.db.execute(QStringLiteral("INSERT INTO \"三月\" (姓名, 日期, 正班工时, 年, 月, 日) "
                                             "VALUES ('张三', '2026年2月10日', 8, 2026, 2, 10)")));
    ws.prompter.answers = {true};
    ASSERT_TRUE(records::closeMonth(ws.ctx, {2026, 2}));
    const auto roster = roster::readRoster(ws.db);
    ASSERT_TRUE(roster::renameWorker(ws.db, roster->workerByName(QStringLiteral("张三"))->id, QStringLiteral("张叁"),
                                     QDate(2026, 3, 3))
                    .done());
    // A query by the current name also returns the record kept under the former name, current name
    // first.
    records::queryRecords(ws.ctx, records::recordCondition(QStringLiteral("张叁"), {}, {}, {}));
    EXPECT_EQ(ws.shownNames(), (QStringList{QStringLiteral("张叁"), QStringLiteral("张三")}));
    // The old name alone is no worker's now: it finds what it names.
    records::queryRecords(ws.ctx, records::recordCondition(QStringLiteral("张三"), {}, {}, {}));
    // 张三 is now no worker's current name, so the query matches that text only.
    EXPECT_EQ(ws.shownNames(), QStringList{QStringLiteral("张三")});
}

// A sheet with no roster keeps its old behaviour, and none of these commands creates a roster.
TEST(RosterRecords, WithoutARosterNamesStayFreeText)
{
    Workspace plain;
    ASSERT_TRUE(plain.showSheet(sheetName, {{QStringLiteral("张三"), 2026, 3, 2, 8}}));
    plain.state.lastQuery = RecordQuery{sheetName, {}};
    AddHoursRequest all;
    all.date = day;
    // All values are 1 and the target is left at its default.
    all.regular = all.overtime = all.pieces = all.absent = all.late = QStringLiteral("1");
    plain.prompter.answers = {true};
    EXPECT_TRUE(records::addHours(plain.ctx, all).succeeded);
    // A new name needs no question and makes no roster.
    EXPECT_TRUE(records::addEmployee(plain.ctx, QStringLiteral("新人"), QStringLiteral("2026"), QStringLiteral("3"),
                                     QStringLiteral("5"), zeros));
    // Only addHours's confirmation and success notice appear; addEmployee asks nothing for a new
    // name.
    EXPECT_EQ(plain.prompter.messages.size(), 2u); // the confirmation and 添加成功
    // hasRoster gives a known false, not an empty optional.
    EXPECT_EQ(roster::hasRoster(plain.db), std::optional<bool>(false));
}

TEST_F(RosterRecordsTest, TheHoursWindowListsTeamsAndSelectsAWholeTeam)
{
    AddHoursWindow window(ws.ctx, nullptr);
    // The window lives on the stack, so it must not delete itself when closed.
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    auto *list = window.findChild<QTreeWidget *>(QStringLiteral("超级列表框1"));
    auto *team = window.findChild<QComboBox *>(QStringLiteral("组合框_班组"));
    auto *date = window.findChild<QDateEdit *>();
    ASSERT_TRUE(list && team && date);
    // The list is read after the date is set. It holds only the two workers employed on that day,
    // each with the team shown in the second column.
    date->setDate(day);
    QStringList shown;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        shown << list->topLevelItem(i)->text(0) + u'/' + list->topLevelItem(i)->text(1);
    EXPECT_EQ(sorted(shown), (QStringList{QStringLiteral("张三/焊工"), QStringLiteral("陈七/焊工")}));
    EXPECT_FALSE(list->isColumnHidden(1));

    team->setCurrentIndex(team->findText(QStringLiteral("焊工")));
    // setCurrentIndex does not emit activated, which Qt sends only for user choices, so the signal
    // is emitted by hand.
    Q_EMIT team->activated(team->currentIndex());
    EXPECT_EQ(list->selectedItems().size(), 2);
    // Choosing a team selects all its members and switches the window to the selected-workers
    // option.
    EXPECT_TRUE(window.findChild<QRadioButton *>(QStringLiteral("单选框_选中"))->isChecked());

    // The name box offers the current workers, found by any part of the name.
    auto *named = window.findChild<QLineEdit *>(QStringLiteral("编辑框_指定员工"));
    ASSERT_TRUE(named->completer());
    // The prefix 七 sits in the middle of 陈七, so a match shows that the completer matches any part
    // of a name.
    named->completer()->setCompletionPrefix(QStringLiteral("七"));
    EXPECT_EQ(named->completer()->currentCompletion(), QStringLiteral("陈七"));
}

// The query window's name box lists workers who have not left, then the other names in the sheet.
TEST_F(RosterRecordsTest, TheQueryWindowOffersTheRosterFirst)
{
    QueryWindow window(ws.ctx, nullptr);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    auto *name = window.findChild<QComboBox *>(QStringLiteral("姓名框"));
    QStringList items;
    for (int i = 0; i < name->count(); ++i)
        items << name->itemText(i);
    // The current workers (李四 has left), then the sheet's other names.
    ASSERT_EQ(items.size(), 6);
    EXPECT_EQ(sorted(items.mid(1, 3)),
              (QStringList{QStringLiteral("张三"), QStringLiteral("王五"), QStringLiteral("陈七")}));
    EXPECT_EQ(items.mid(4), (QStringList{QStringLiteral("李四"), QStringLiteral("赵六")}));
    ASSERT_TRUE(name->completer());
    // MatchContains lets typed text match any part of a name.
    EXPECT_EQ(name->completer()->filterMode(), Qt::MatchContains);
}

} // namespace
