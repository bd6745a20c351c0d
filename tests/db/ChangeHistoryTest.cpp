/*
 * Tests the history module on a real book made by dbfiles in a temporary folder. ChangeRecorder
 * records each change inside a Transaction, and listChanges returns the kept changes, newest
 * first. Only the newest keptChanges are kept. dropSheet removes a sheet together with its history
 * and closed months, while closeMonth and reopenMonth block and then allow changes to a month.
 * SetUp fixes the clock with clock::setNow and TearDown resets it, so the recorded times are
 * known.
 */
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "common/Clock.h"
#include "db/ChangeHistory.h"
#include "db/Database.h"
#include "db/DatabaseFiles.h"
#include "db/SheetSchema.h"
#include "db/Transaction.h"

using namespace quorvel;

namespace {

const QString first = QStringLiteral("一车间");
const QString second = QStringLiteral("二车间");

class ChangeHistoryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const QString path = dir.filePath(QStringLiteral("book.mdb"));
        ASSERT_TRUE(dbfiles::createDatabaseWithSheet(path, first, QString()));
        ASSERT_TRUE(db.openDatabase(path, QString()));
        // A second sheet in the same book lets the tests check that history and closed months are
        // kept per sheet.
        ASSERT_TRUE(db.execute(sheet::createStatement(second)));
        // Each test starts at 8:00 on a fixed day, so the recorded times never depend on the real
        // clock.
        setDay(QDate(2026, 3, 1));
    }

    // An empty QDateTime is passed to clock::setNow, so no fixed time carries over into other
    // tests.
    void TearDown() override { clock::setNow(QDateTime()); }

    static void setDay(const QDate &day) { clock::setNow(QDateTime(day, QTime(8, 0))); }

    // One recorded change: a November record inserted into the sheet.
    history::Outcome insertRecord(const QString &sheet)
    {
        Transaction transaction(db);
        history::ChangeRecorder recorder(db, transaction, sheet, QStringLiteral("添加记录"));
        // The insert and the recorder's note run as one transaction step. If either fails,
        // insertRecord reports Failed without calling commit.
        const bool inserted = transaction.step([&] {
            return db.execute(QStringLiteral("INSERT INTO %1 (姓名, 年, 月) VALUES ('甲', 2026, 11)")
                                  .arg(quoteIdentifier(sheet))) &&
                   recorder.noteInserted(db.lastInsertId());
        });
        // commit settles the outcome, for example ClosedMonth when the record falls in a closed
        // month.
        return inserted ? recorder.commit().outcome : history::Outcome::Failed;
    }

    std::vector<history::Change> changes()
    {
        // A failed listing turns into a single change with id -1, so a test sees a wrong size or
        // id rather than an empty list.
        return history::listChanges(db).value_or(std::vector<history::Change>{{-1, {}, {}, {}, 0}});
    }

    qint64 count(const QString &sql)
    {
        Recordset *counted = db.query(sql);
        // -1 stands for a failed query or no row; column 1 is the first column.
        const qint64 n = counted && !counted->isEof() ? counted->readField(1).integer : -1;
        db.closeRecordset(counted);
        return n;
    }

    qint64 keptRows() { return count(QStringLiteral("SELECT COUNT(*) FROM _quorvel_history_rows")); }

    QTemporaryDir dir;
    Database db;
};

TEST_F(ChangeHistoryTest, KeepsTheNewest200Changes)
{
    // There are keptChanges + 5 inserts, so the five oldest changes must be dropped.
    for (int i = 0; i < history::keptChanges + 5; ++i)
        ASSERT_EQ(insertRecord(first), history::Outcome::Done) << i;
    const auto kept = changes();
    ASSERT_EQ(kept.size(), size_t(history::keptChanges));
    // Ids run from 1 to keptChanges + 5. The newest comes first, and the oldest kept is 6 because
    // 1 to 5 were removed.
    EXPECT_EQ(kept.front().id, history::keptChanges + 5);
    EXPECT_EQ(kept.back().id, 6);
    // Each insert saved one row, so the pruned changes took their rows with them.
    EXPECT_EQ(keptRows(), history::keptChanges);
}

TEST_F(ChangeHistoryTest, AClockSetBackLeavesNoGapBelowKeptChanges)
{
    ASSERT_EQ(insertRecord(first), history::Outcome::Done);
    // The middle change gets an earlier time than the first, yet the listing still gives ids 3, 2,
    // 1 and keeps all three changes.
    setDay(QDate(2025, 10, 1)); // the clock set back by months
    ASSERT_EQ(insertRecord(second), history::Outcome::Done);
    setDay(QDate(2026, 3, 2)); // and right again
    ASSERT_EQ(insertRecord(first), history::Outcome::Done);
    const auto kept = changes();
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0].id, 3);
    EXPECT_EQ(kept[1].id, 2);
    EXPECT_EQ(kept[2].id, 1);
    EXPECT_EQ(keptRows(), 3);
}

TEST_F(ChangeHistoryTest, ADeletedSheetTakesItsHistoryAndClosedMonthsWithIt)
{
    ASSERT_EQ(insertRecord(first), history::Outcome::Done);
    ASSERT_EQ(insertRecord(second), history::Outcome::Done);
    ASSERT_EQ(insertRecord(first), history::Outcome::Done);
    // Months are closed in both sheets, so dropSheet's effect on each sheet can be told apart.
    ASSERT_EQ(history::closeMonth(db, first, {2026, 1}), history::MonthChange::Done);
    ASSERT_EQ(history::closeMonth(db, second, {2026, 2}), history::MonthChange::Done);

    ASSERT_TRUE(history::dropSheet(db, first));

    const auto kept = changes();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].sheet, second);
    EXPECT_EQ(keptRows(), 1);
    EXPECT_EQ(history::closedMonths(db, first), std::vector<history::YearMonth>{});
    EXPECT_EQ(history::closedMonths(db, second), (std::vector<history::YearMonth>{{2026, 2}}));
    QStringList sheets;
    ASSERT_TRUE(dbfiles::listSheets(db, sheets));
    EXPECT_EQ(sheets, QStringList{second});

    // A new sheet of the same name starts without the old one's history.
    ASSERT_TRUE(db.execute(sheet::createStatement(first)));
    ASSERT_EQ(insertRecord(first), history::Outcome::Done);
    // Only the second sheet's earlier change and the new insert remain.
    EXPECT_EQ(changes().size(), 2u);
}

TEST_F(ChangeHistoryTest, AChangeThatChangesNoRowIsNotRecorded)
{
    Transaction transaction(db);
    history::ChangeRecorder recorder(db, transaction, first, QStringLiteral("删除"));
    // keepRows for an ID that does not exist saves no rows, so commit finds that nothing changed.
    ASSERT_TRUE(recorder.keepRows(QStringLiteral(" WHERE \"ID\" = ?"), {qint64(42)}));
    EXPECT_EQ(recorder.commit().outcome, history::Outcome::NothingChanged);
    EXPECT_TRUE(changes().empty());
    // commit ended the transaction even though it recorded nothing.
    EXPECT_FALSE(db.inTransaction());
}

TEST_F(ChangeHistoryTest, ClosingAndReopeningSayWhetherAnythingChanged)
{
    EXPECT_EQ(history::closeMonth(db, first, {2026, 11}), history::MonthChange::Done);
    // Closing a month that is already closed reports Unchanged.
    EXPECT_EQ(history::closeMonth(db, first, {2026, 11}), history::MonthChange::Unchanged);
    EXPECT_EQ(insertRecord(first), history::Outcome::ClosedMonth);
    // The ClosedMonth outcome left the sheet empty: the record for month 11 did not stay.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ") + quoteIdentifier(first)), 0);
    EXPECT_EQ(history::reopenMonth(db, first, {2026, 11}), history::MonthChange::Done);
    EXPECT_EQ(history::reopenMonth(db, first, {2026, 11}), history::MonthChange::Unchanged);
    EXPECT_EQ(insertRecord(first), history::Outcome::Done);
}

} // namespace
