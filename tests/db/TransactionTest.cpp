#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlcipher/sqlite3.h>

#include "db/Database.h"
#include "db/Transaction.h"

using namespace quorvel;

namespace {

class TransactionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const QString path = dir.filePath(QStringLiteral("t.db"));
        sqlite3 *raw = nullptr;
        ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
                  SQLITE_OK);
        const int created = sqlite3_exec(raw, "CREATE TABLE t (v INTEGER CHECK (v < 10))", nullptr, nullptr, nullptr);
        sqlite3_close(raw);
        ASSERT_EQ(created, SQLITE_OK);
        ASSERT_TRUE(db.openDatabase(path, QString()));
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

TEST_F(TransactionTest, AfterTheEngineEndedTheTransactionNoStatementOfTheBatchRunsOnItsOwn)
{
    {
        Transaction transaction(db);
        EXPECT_TRUE(transaction.execute(QStringLiteral("INSERT INTO t VALUES (1)")));
        // The engine ends the transaction inside a statement that is no step of its own.
        ASSERT_TRUE(db.execute(QStringLiteral("ROLLBACK")));
        // No statement runs straight on the connection while the batch is under way,
        EXPECT_FALSE(db.execute(QStringLiteral("INSERT INTO t VALUES (3)")));
        // nor through the transaction.
        EXPECT_FALSE(transaction.statement(QStringLiteral("INSERT INTO t VALUES (2)")));
        EXPECT_EQ(transaction.query(QStringLiteral("SELECT v FROM t")), nullptr);
        EXPECT_TRUE(transaction.lost());
        EXPECT_FALSE(transaction.commit());
    }
    EXPECT_TRUE(values().isEmpty());
    // Once the batch is over, the connection works as before.
    EXPECT_TRUE(db.execute(QStringLiteral("INSERT INTO t VALUES (4)")));
    EXPECT_EQ(values(), QList<qint64>{4});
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
