/*
 * Tests Roster's lookups on a roster built in memory, with no database. It checks which worker a
 * name means on a given day, through current and former names, and a worker's team on a day. It
 * also checks which rate set is in force and who is employed on a day, and pins the key and title
 * of two rate items.
 */
#include <gtest/gtest.h>

#include <QDate>

#include "TestSupport.h"
#include "Workspace.h"
#include "common/QStringPrinting.h"
#include "db/Database.h"
#include "db/DatabaseFiles.h"
#include "roster/Roster.h"
#include "roster/RosterEdit.h"

using namespace quorvel;
using namespace quorvel::roster;
using namespace quorvel::test;

namespace {

QDate d(int year, int month, int day)
{
    return QDate(year, month, day);
}

// Builds a rate set with only the regular rate filled in; workerId 0 with a team name gives a team
// set rather than a worker's own.
RateSet set(qint64 id, qint64 workerId, const QString &team, QDate from, double regular)
{
    RateSet rates;
    rates.id = id;
    rates.workerId = workerId;
    rates.team = team;
    rates.from = from;
    rates.values[static_cast<int>(RateItem::Regular)] = regular;
    return rates;
}

} // namespace

// Which worker a record's name is on a day, and which rate set is in force: own set first, then
// the team's of that day, else none (the wage window's rates).
TEST(RosterModel, WorkersAndTheRatesInForce)
{
    Roster roster;
    Worker zhang;
    zhang.id = 1;
    zhang.name = QStringLiteral("张叁");
    zhang.hired = d(2026, 1, 1);
    // 张三 is a former name up to and including 2026-11-30: workerOf finds him by it on that day but
    // not on 12-01.
    zhang.formerNames = {{QStringLiteral("张三"), d(2026, 11, 30)}};
    zhang.teams = {{QStringLiteral("焊工"), d(2026, 1, 1)}, {QStringLiteral("装配"), d(2026, 7, 1)}};
    Worker li;
    li.id = 2;
    li.name = QStringLiteral("李四");
    li.hired = d(2026, 3, 1);
    li.left = d(2026, 6, 30);
    roster.workers = {zhang, li};
    // Set 1 is 张叁's own from 2026-12-16, and sets 2 and 3 belong to 焊工 and 装配 from 2026-01-01. His
    // team moves from 焊工 to 装配 on 2026-07-01. So 06-30 gives 2, 07-01 to 12-15 give 3, and from
    // 12-16 his own set 1 wins over the team's. 2025-12-31 gives 0 because he has no team before
    // he joins one.
    roster.rates = {set(1, 1, {}, d(2026, 12, 16), 30), set(2, 0, QStringLiteral("焊工"), d(2026, 1, 1), 20),
                    set(3, 0, QStringLiteral("装配"), d(2026, 1, 1), 25)};

    EXPECT_EQ(roster.workerOf(QStringLiteral("张叁"), d(2026, 12, 1))->id, 1);
    EXPECT_EQ(roster.workerOf(QStringLiteral("张三"), d(2026, 11, 30))->id, 1);
    EXPECT_EQ(roster.workerOf(QStringLiteral("张三"), d(2026, 12, 1)), nullptr);
    EXPECT_EQ(roster.workerOf(QStringLiteral("王五"), d(2026, 12, 1)), nullptr);

    const Worker &w = *roster.workerById(1);
    EXPECT_EQ(w.teamOn(d(2025, 12, 31)), QString());
    EXPECT_EQ(w.teamOn(d(2026, 6, 30)), QStringLiteral("焊工"));
    const struct
    {
        QDate day;
        qint64 expected; // 0: no set
    } cases[] = {{d(2025, 12, 31), 0}, {d(2026, 6, 30), 2},  {d(2026, 7, 1), 3},
                 {d(2026, 12, 15), 3}, {d(2026, 12, 16), 1}, {d(2027, 5, 1), 1}};
    for (const auto &c : cases) {
        const RateSet *found = roster.rateOn(w, c.day);
        EXPECT_EQ(found ? found->id : 0, c.expected) << c.day.toString(Qt::ISODate).toStdString();
    }
    // 李四 has no team and no own set, so nothing is in force.
    EXPECT_EQ(roster.rateOn(*roster.workerById(2), d(2026, 5, 1)), nullptr);

    // On 2026-02-01 only 张叁 is hired, since 李四 starts 03-01. On 06-30, 李四's leaving day, both
    // count. From 07-01 only 张叁 remains.
    EXPECT_EQ(roster.employedOn(d(2026, 2, 1)).size(), 1u);
    EXPECT_EQ(roster.employedOn(d(2026, 6, 30)).size(), 2u);
    EXPECT_EQ(roster.employedOn(d(2026, 7, 1)).size(), 1u);
    EXPECT_EQ(QString::fromUtf16(rateKey(RateItem::Absence)), QStringLiteral("kuanggongKC"));
    EXPECT_EQ(QString::fromUtf16(rateTitle(RateItem::OtherDeduction)), QStringLiteral("其他扣款"));
}
