#include <gtest/gtest.h>

#include <QDate>

#include "TestSupport.h"
#include "Workspace.h"
#include "common/DateText.h"
#include "common/QStringPrinting.h"
#include "db/ChangeHistory.h"
#include "db/Database.h"
#include "db/DatabaseFiles.h"
#include "db/SheetSchema.h"
#include "records/UndoChanges.h"
#include "roster/Roster.h"
#include "roster/RosterEdit.h"

using namespace quorvel;
using namespace quorvel::roster;
using namespace quorvel::test;

namespace {

const QString sheetName = QStringLiteral("一车间");
const QString secondSheet = QStringLiteral("二车间");
const QString password = QStringLiteral("口令");

QDate d(int year, int month, int day)
{
    return QDate(year, month, day);
}

AllRates windowRates()
{
    return {20, 30, 1.5, 4, 0.5, 100, 0, 0, 0};
}

class RosterEdit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ws.makeDatabase(QStringLiteral("ygkqsj.mdb"), sheetName, password,
                                    {{QStringLiteral("张三"), 2026, 10, 5, 8},
                                     {QStringLiteral("张三"), 2026, 11, 5, 8},
                                     {QStringLiteral("李四"), 2026, 11, 6, 8}}));
        ASSERT_TRUE(ws.db.openDatabase(ws.state.dbPath, password));
    }

    Roster roster()
    {
        const auto read = readRoster(ws.db);
        EXPECT_TRUE(read.has_value());
        return read.value_or(Roster());
    }

    qint64 idOf(const QString &name)
    {
        const Roster all = roster();
        const Worker *worker = all.workerByName(name);
        EXPECT_NE(worker, nullptr) << name.toStdString();
        return worker ? worker->id : 0;
    }

    void addSecondSheet(const QString &name, int year, int month, int day)
    {
        ASSERT_TRUE(ws.db.execute(sheet::createStatement(secondSheet)));
        ASSERT_TRUE(
            ws.db.execute(QStringLiteral("INSERT INTO %1 (姓名, 日期, 正班工时, 年, 月, 日) VALUES (?, ?, 8, ?, ?, ?)")
                              .arg(quoteIdentifier(secondSheet)),
                          {name, dateText(year, month, day), year, month, day}));
    }

    QStringList names(const QString &sheet)
    {
        QStringList found;
        Recordset *rows =
            ws.db.query(QStringLiteral("SELECT 姓名, 月 FROM %1 ORDER BY ID").arg(quoteIdentifier(sheet)));
        EXPECT_NE(rows, nullptr);
        for (; rows && !rows->isEof(); rows->moveNext())
            found.append(rows->readText(1) + QLatin1Char('/') + rows->readText(2));
        ws.db.closeRecordset(rows);
        return found;
    }

    WorkerFields worker(const QString &name, QDate hired, const QString &number = {}, const QString &card = {})
    {
        WorkerFields fields;
        fields.name = name;
        fields.hired = hired;
        fields.number = number;
        fields.card = card;
        return fields;
    }

    Workspace ws;
};

} // namespace

// A book gains the roster's tables with its first worker, and no sheet list shows them; reading a
// book without them gives an empty roster and writes nothing.
TEST_F(RosterEdit, TablesComeWithTheFirstWorkerAndStayHidden)
{
    EXPECT_EQ(hasRoster(ws.db), std::optional<bool>(false));
    EXPECT_TRUE(roster().empty());
    QStringList sheets;
    ASSERT_TRUE(dbfiles::listSheets(ws.db, sheets));
    EXPECT_EQ(sheets, QStringList{sheetName});

    WorkerFields fields = worker(QStringLiteral(" 张三 "), d(2026, 1, 1), QStringLiteral("7"), QStringLiteral("0012"));
    fields.team = QStringLiteral("焊工");
    fields.note = QStringLiteral("学徒");
    const EditResult added = addWorker(ws.db, fields);
    ASSERT_TRUE(added.done()) << added.message.toStdString();
    EXPECT_EQ(hasRoster(ws.db), std::optional<bool>(true));
    ASSERT_TRUE(dbfiles::listSheets(ws.db, sheets));
    EXPECT_EQ(sheets, QStringList{sheetName});

    // As another program reads it.
    ASSERT_TRUE(ws.db.openDatabase(ws.state.dbPath, password));
    const Roster read = roster();
    ASSERT_EQ(read.workers.size(), 1u);
    const Worker &w = read.workers.front();
    EXPECT_EQ(w.id, added.id);
    EXPECT_EQ(w.name, QStringLiteral("张三"));
    EXPECT_EQ(w.number, QStringLiteral("7"));
    EXPECT_EQ(w.card, QStringLiteral("0012"));
    EXPECT_EQ(w.team, QStringLiteral("焊工"));
    EXPECT_EQ(w.teams, (std::vector<TeamFrom>{{QStringLiteral("焊工"), d(2026, 1, 1)}}));
    EXPECT_EQ(w.hired, d(2026, 1, 1));
    EXPECT_FALSE(w.left.has_value());
    EXPECT_EQ(w.note, QStringLiteral("学徒"));
}

// Every refusal names its reason and leaves the roster as it was.
TEST_F(RosterEdit, RefusalsLeaveTheRosterAsItWas)
{
    ASSERT_TRUE(
        addWorker(ws.db, worker(QStringLiteral("张三"), d(2026, 1, 1), QStringLiteral("1"), QStringLiteral("A1")))
            .done());
    WorkerFields li = worker(QStringLiteral("李四"), d(2026, 1, 1), QStringLiteral("2"));
    li.team = QStringLiteral("装配");
    ASSERT_TRUE(addWorker(ws.db, li).done());
    ASSERT_TRUE(renameWorker(ws.db, idOf(QStringLiteral("李四")), QStringLiteral("李肆"), d(2026, 12, 1)).done());
    ASSERT_EQ(history::closeMonth(ws.db, sheetName, {2026, 10}), history::MonthChange::Done);
    const Roster before = roster();
    const qint64 zhang = idOf(QStringLiteral("张三"));

    WorkerFields leftBeforeHired = worker(QStringLiteral("王五"), d(2026, 5, 1));
    leftBeforeHired.left = d(2026, 4, 30);
    WorkerChanges toOctober;
    toOctober.team = QStringLiteral("焊工");
    toOctober.teamFrom = d(2026, 10, 20);
    WorkerChanges takenNumber;
    takenNumber.number = QStringLiteral("2");
    WorkerChanges hiredInClosedRange;
    hiredInClosedRange.hired = d(2026, 11, 1);
    GivenRates someRates{};
    someRates[0] = 25;
    GivenRates negative{};
    negative[1] = -1;
    GivenRates zeroUnit{};
    zeroUnit[static_cast<int>(RateItem::PiecesPerUnit)] = 0;
    const struct
    {
        const char *what;
        std::function<EditResult()> edit;
        EditOutcome outcome;
        QString message;
    } cases[] = {
        {"a current name", [&] { return addWorker(ws.db, worker(QStringLiteral("张三"), d(2026, 2, 1))); },
         EditOutcome::Refused, QStringLiteral("“张三”已在员工名册中")},
        {"a former name", [&] { return addWorker(ws.db, worker(QStringLiteral("李四"), d(2026, 2, 1))); },
         EditOutcome::Refused, QStringLiteral("“李四”是“李肆”的曾用名")},
        {"a taken 工号",
         [&] { return addWorker(ws.db, worker(QStringLiteral("王五"), d(2026, 2, 1), QStringLiteral("1"))); },
         EditOutcome::Refused, QStringLiteral("工号“1”已是“张三”的工号")},
        {"a taken card",
         [&] { return addWorker(ws.db, worker(QStringLiteral("王五"), d(2026, 2, 1), {}, QStringLiteral("A1"))); },
         EditOutcome::Refused, QStringLiteral("考勤卡号“A1”已是“张三”的考勤卡号")},
        {"no 入职日期", [&] { return addWorker(ws.db, worker(QStringLiteral("王五"), QDate())); }, EditOutcome::Refused,
         QStringLiteral("请输入“王五”的入职日期")},
        {"no name", [&] { return addWorker(ws.db, worker(QStringLiteral("  "), d(2026, 2, 1))); }, EditOutcome::Refused,
         QStringLiteral("请输入员工姓名")},
        {"left before hired", [&] { return addWorker(ws.db, leftBeforeHired); }, EditOutcome::Refused,
         QStringLiteral("离职日期不能早于入职日期")},
        {"a number taken by edit", [&] { return editWorker(ws.db, zhang, takenNumber); }, EditOutcome::Refused,
         QStringLiteral("工号“2”已是“李肆”的工号")},
        {"a team change inside a closed month", [&] { return editWorker(ws.db, zhang, toOctober); },
         EditOutcome::ClosedMonth, QStringLiteral("2026年10月已结账，不能修改")},
        {"入职日期 moved across a closed month", [&] { return editWorker(ws.db, zhang, hiredInClosedRange); },
         EditOutcome::ClosedMonth, QStringLiteral("2026年10月已结账，不能修改")},
        {"a leaving date before a closed month", [&] { return setLeavingDate(ws.db, zhang, d(2026, 9, 30)); },
         EditOutcome::ClosedMonth, QStringLiteral("2026年10月已结账，不能修改")},
        {"a rate set that would pay a closed month",
         [&] {
             return addRateSet(ws.db, {zhang, {}}, d(2026, 9, 1), someRates, windowRates());
         },
         EditOutcome::ClosedMonth, QStringLiteral("2026年10月已结账，不能修改")},
        {"a negative rate",
         [&] {
             return addRateSet(ws.db, {zhang, {}}, d(2026, 12, 1), negative, windowRates());
         },
         EditOutcome::Refused, QStringLiteral("加班单价须为不小于0的数")},
        {"a 计件单位 of 0",
         [&] {
             return addRateSet(ws.db, {zhang, {}}, d(2026, 12, 1), zeroUnit, windowRates());
         },
         EditOutcome::Refused, QStringLiteral("计件单位不能为0")},
        {"an unknown team",
         [&] {
             return addRateSet(ws.db, {0, QStringLiteral("油漆")}, d(2026, 12, 1), someRates, windowRates());
         },
         EditOutcome::Refused, QStringLiteral("员工名册中没有班组“油漆”")},
        {"a rename to a current name",
         [&] { return renameWorker(ws.db, zhang, QStringLiteral("李肆"), d(2026, 12, 2)); }, EditOutcome::Refused,
         QStringLiteral("“李肆”已在员工名册中")},
        {"a rename to another's former name",
         [&] { return renameWorker(ws.db, zhang, QStringLiteral("李四"), d(2026, 12, 2)); }, EditOutcome::Refused,
         QStringLiteral("“李四”是“李肆”的曾用名")},
        {"a rename inside a closed month",
         [&] { return renameWorker(ws.db, zhang, QStringLiteral("张叁"), d(2026, 10, 31)); }, EditOutcome::ClosedMonth,
         QStringLiteral("2026年10月已结账，不能修改")},
        {"deleting a worker with records", [&] { return deleteWorker(ws.db, zhang); }, EditOutcome::Refused,
         QStringLiteral("“张三”在考勤表“一车间”中有2条记录，不能删除")},
        {"deleting a worker whose former name has records",
         [&] { return deleteWorker(ws.db, idOf(QStringLiteral("李肆"))); }, EditOutcome::Refused,
         QStringLiteral("“李肆”在考勤表“一车间”中有1条记录，不能删除")},
    };
    for (const auto &c : cases) {
        const EditResult result = c.edit();
        EXPECT_EQ(result.outcome, c.outcome) << c.what;
        EXPECT_EQ(result.message, c.message) << c.what;
        const Roster after = roster();
        EXPECT_EQ(after.workers.size(), before.workers.size()) << c.what;
        for (size_t i = 0; i < std::min(after.workers.size(), before.workers.size()); ++i) {
            EXPECT_EQ(after.workers[i].name, before.workers[i].name) << c.what;
            EXPECT_EQ(after.workers[i].number, before.workers[i].number) << c.what;
            EXPECT_EQ(after.workers[i].hired, before.workers[i].hired) << c.what;
            EXPECT_EQ(after.workers[i].left, before.workers[i].left) << c.what;
            EXPECT_EQ(after.workers[i].teams, before.workers[i].teams) << c.what;
        }
        EXPECT_EQ(after.rates.size(), before.rates.size()) << c.what;
    }
}

// A rate set takes the owner's previous values for the items left out, else the wage window's;
// one that only later months use may be deleted, one a closed month used may not.
TEST_F(RosterEdit, RateSetsFromADate)
{
    WorkerFields zhang = worker(QStringLiteral("张三"), d(2026, 1, 1));
    zhang.team = QStringLiteral("焊工");
    ASSERT_TRUE(addWorker(ws.db, zhang).done());
    const qint64 id = idOf(QStringLiteral("张三"));
    GivenRates first{};
    first[static_cast<int>(RateItem::Regular)] = 22;
    first[static_cast<int>(RateItem::Base)] = 3000;
    const EditResult september = addRateSet(ws.db, {id, {}}, d(2026, 9, 1), first, windowRates());
    ASSERT_TRUE(september.done()) << september.message.toStdString();
    GivenRates raise{};
    raise[static_cast<int>(RateItem::Overtime)] = 35;
    const EditResult december = addRateSet(ws.db, {id, {}}, d(2026, 12, 16), raise, windowRates());
    ASSERT_TRUE(december.done()) << december.message.toStdString();
    GivenRates team{};
    team[static_cast<int>(RateItem::Regular)] = 18;
    ASSERT_TRUE(addRateSet(ws.db, {0, QStringLiteral("焊工")}, d(2026, 1, 1), team, windowRates()).done());

    const Roster read = roster();
    ASSERT_EQ(read.rates.size(), 3u);
    const Worker &w = *read.workerById(id);
    const RateSet *inDecember = read.rateOn(w, d(2026, 12, 20));
    ASSERT_NE(inDecember, nullptr);
    EXPECT_EQ(inDecember->values, (AllRates{22, 35, 1.5, 4, 0.5, 100, 3000, 0, 0}));
    EXPECT_TRUE(inDecember->hasMonthlyItems());
    EXPECT_EQ(read.rateOn(w, d(2026, 12, 15))->values, (AllRates{22, 30, 1.5, 4, 0.5, 100, 3000, 0, 0}));
    EXPECT_EQ(read.rateOn(w, d(2026, 8, 31))->values, (AllRates{18, 30, 1.5, 4, 0.5, 100, 0, 0, 0}));

    ASSERT_EQ(history::closeMonth(ws.db, sheetName, {2026, 11}), history::MonthChange::Done);
    const EditResult usedByNovember = deleteRateSet(ws.db, september.id);
    EXPECT_EQ(usedByNovember.outcome, EditOutcome::ClosedMonth);
    EXPECT_EQ(usedByNovember.message, QStringLiteral("2026年11月已结账，用过这套工资标准，不能删除"));
    const EditResult later = deleteRateSet(ws.db, december.id);
    EXPECT_TRUE(later.done()) << later.message.toStdString();
    EXPECT_EQ(roster().rates.size(), 2u);
}

// 离职, an edit with a dated team change, and a delete of a worker without records.
TEST_F(RosterEdit, LeavingTeamsAndDelete)
{
    WorkerFields wang = worker(QStringLiteral("王五"), d(2026, 3, 1), QStringLiteral("9"));
    wang.team = QStringLiteral("装配");
    ASSERT_TRUE(addWorker(ws.db, wang).done());
    const qint64 id = idOf(QStringLiteral("王五"));
    WorkerChanges change;
    change.team = QStringLiteral("焊工");
    change.teamFrom = d(2026, 12, 1);
    change.card = QStringLiteral("C9");
    ASSERT_TRUE(editWorker(ws.db, id, change).done());
    const EditResult left = setLeavingDate(ws.db, id, d(2026, 12, 20));
    ASSERT_TRUE(left.done());
    EXPECT_EQ(left.message, QStringLiteral("已登记“王五”离职（2026年12月20日）"));
    Roster read = roster();
    const Worker &w = *read.workerById(id);
    EXPECT_EQ(w.teamOn(d(2026, 11, 30)), QStringLiteral("装配"));
    EXPECT_EQ(w.teamOn(d(2026, 12, 1)), QStringLiteral("焊工"));
    EXPECT_EQ(w.team, QStringLiteral("焊工"));
    EXPECT_EQ(w.card, QStringLiteral("C9"));
    EXPECT_EQ(w.left, std::optional<QDate>(d(2026, 12, 20)));
    EXPECT_EQ(read.employedOn(d(2026, 12, 21)).size(), 0u);

    const EditResult deleted = deleteWorker(ws.db, id);
    EXPECT_TRUE(deleted.done()) << deleted.message.toStdString();
    EXPECT_TRUE(roster().empty());
}

// 改名 renames the records of open months in every sheet in one change of the history, keeps the
// old name for the closed month's records, and an undo takes back both sheets and the roster.
TEST_F(RosterEdit, RenameKeepsClosedMonthsAndIsUndone)
{
    addSecondSheet(QStringLiteral("张三"), 2026, 12, 1);
    ASSERT_TRUE(addWorker(ws.db, worker(QStringLiteral("张三"), d(2026, 1, 1))).done());
    ASSERT_EQ(history::closeMonth(ws.db, sheetName, {2026, 10}), history::MonthChange::Done);
    const qint64 id = idOf(QStringLiteral("张三"));

    const EditResult renamed = renameWorker(ws.db, id, QStringLiteral("张叁"), d(2026, 12, 14));
    ASSERT_TRUE(renamed.done()) << renamed.message.toStdString();
    EXPECT_EQ(renamed.rows, 2);
    EXPECT_EQ(names(sheetName),
              (QStringList{QStringLiteral("张三/10"), QStringLiteral("张叁/11"), QStringLiteral("李四/11")}));
    EXPECT_EQ(names(secondSheet), QStringList{QStringLiteral("张叁/12")});
    Roster read = roster();
    const Worker *w = read.workerById(id);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->name, QStringLiteral("张叁"));
    EXPECT_EQ(w->formerNames, (std::vector<FormerName>{{QStringLiteral("张三"), d(2026, 12, 14)}}));
    EXPECT_EQ(read.workerOf(QStringLiteral("张三"), d(2026, 10, 5)), w);

    const auto changes = history::listChanges(ws.db);
    ASSERT_TRUE(changes.has_value());
    ASSERT_EQ(changes->size(), 2u);
    EXPECT_EQ(changes->front().command, QStringLiteral("改名"));

    // "撤销" takes the newest entry; the question names the whole rename, and the whole rename goes.
    ws.state.sheetName = sheetName;
    ws.prompter.answers = {true};
    ASSERT_TRUE(records::undoLastChange(ws.ctx)) << ws.prompter.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(ws.prompter.texts().value(0), QStringLiteral("撤销最近的 2 项变更（共 2 条记录）吗？"));
    EXPECT_EQ(names(sheetName),
              (QStringList{QStringLiteral("张三/10"), QStringLiteral("张三/11"), QStringLiteral("李四/11")}));
    EXPECT_EQ(names(secondSheet), QStringList{QStringLiteral("张三/12")});
    read = roster();
    EXPECT_EQ(read.workerById(id)->name, QStringLiteral("张三"));
    EXPECT_TRUE(read.workerById(id)->formerNames.empty());
    EXPECT_TRUE(history::listChanges(ws.db)->empty());
}

// A rename that a statement of its batch cannot finish leaves every sheet and the roster as
// they were.
TEST_F(RosterEdit, AFailedRenameChangesNothing)
{
    ASSERT_TRUE(addWorker(ws.db, worker(QStringLiteral("张三"), d(2026, 1, 1))).done());
    addSecondSheet(QStringLiteral("张三"), 2026, 12, 1);
    // Another program's trigger refuses the second sheet's change.
    ASSERT_TRUE(ws.db.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON %1 BEGIN SELECT RAISE(ABORT, "
                                             "'refused'); END")
                                  .arg(quoteIdentifier(secondSheet))));
    const EditResult renamed =
        renameWorker(ws.db, idOf(QStringLiteral("张三")), QStringLiteral("张叁"), d(2026, 12, 14));
    EXPECT_EQ(renamed.outcome, EditOutcome::Failed);
    EXPECT_EQ(names(sheetName),
              (QStringList{QStringLiteral("张三/10"), QStringLiteral("张三/11"), QStringLiteral("李四/11")}));
    EXPECT_EQ(roster().workers.front().name, QStringLiteral("张三"));
    EXPECT_TRUE(history::listChanges(ws.db)->empty());
}
