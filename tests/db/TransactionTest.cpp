#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "db/Database.h"
#include "db/Transaction.h"

using namespace quorvel;

namespace {

class TransactionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // An empty file is an empty database.
        QFile file(dir.filePath(QStringLiteral("t.db")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        ASSERT_TRUE(db.openDatabase(file.fileName(), QString()));
        ASSERT_TRUE(db.execute(QStringLiteral("CREATE TABLE t (v INTEGER CHECK (v < 10))")));
    }

    QList<qint64> values()
    {
        QList<qint64> result;
        Recordset *rows = db.query(QStringLiteral("SELECT v FROM t ORDER BY rowid"));
        for (; rows && !rows->isEof(); rows->moveNext())
            result << rows->readField(1).integer;
        db.closeRecordset(rows);
        return result;
    }

    QTemporaryDir dir;
    Database db;
};

TEST_F(TransactionTest, ARefusedStepIsUndoneAloneAndTheRestIsCommitted)
{
    Transaction transaction(db);
    EXPECT_TRUE(transaction.execute(QStringLiteral("INSERT INTO t VALUES (1)")));
    EXPECT_FALSE(transaction.execute(QStringLiteral("INSERT INTO t VALUES (11)")));
    EXPECT_FALSE(transaction.step([&] {
        return db.execute(QStringLiteral("INSERT INTO t VALUES (2)")) &&
               db.execute(QStringLiteral("INSERT INTO t VALUES (12)"));
    }));
    EXPECT_TRUE(transaction.execute(QStringLiteral("INSERT INTO t VALUES (3)")));
    EXPECT_TRUE(transaction.commit());
    EXPECT_EQ(values(), (QList<qint64>{1, 3}));
    EXPECT_FALSE(db.inTransaction());
}

TEST_F(TransactionTest, WhenTheEngineEndsTheTransactionNoLaterStepCommitsOnItsOwn)
{
    {
        Transaction transaction(db);
        EXPECT_TRUE(transaction.execute(QStringLiteral("INSERT INTO t VALUES (1)")));
        // What the engine does on a full disk or an I/O error: everything is rolled back.
        EXPECT_FALSE(transaction.step([&] { return db.execute(QStringLiteral("ROLLBACK")) && false; }));
        EXPECT_TRUE(transaction.lost());
        EXPECT_FALSE(transaction.execute(QStringLiteral("INSERT INTO t VALUES (2)")));
        EXPECT_FALSE(transaction.commit());
    }
    EXPECT_TRUE(values().isEmpty());
    EXPECT_FALSE(db.inTransaction());
}

TEST_F(TransactionTest, AnUncommittedBatchIsRolledBackAndALeftOpenOneDoesNotReachTheNext)
{
    {
        Transaction transaction(db);
        EXPECT_TRUE(transaction.execute(QStringLiteral("INSERT INTO t VALUES (1)")));
    }
    EXPECT_TRUE(values().isEmpty());

    // A command that began and never ended: the next batch does not commit its work.
    ASSERT_TRUE(db.execute(QStringLiteral("BEGIN")));
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO t VALUES (7)")));
    Transaction next(db);
    EXPECT_TRUE(next.execute(QStringLiteral("INSERT INTO t VALUES (8)")));
    EXPECT_TRUE(next.commit());
    EXPECT_EQ(values(), QList<qint64>{8});
}

} // namespace
