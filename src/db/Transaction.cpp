#include "db/Transaction.h"

#include "common/Logging.h"
#include "db/Database.h"

namespace quorvel {

namespace {

const QString stepSavepoint = QStringLiteral("step");

} // namespace

Transaction::Transaction(Database &db) : m_db(db), m_open(db.begin())
{
    m_db.m_batchOpen = m_open;
}

Transaction::~Transaction()
{
    if (m_open)
        m_db.rollback();
    end();
}

void Transaction::end()
{
    m_open = false;
    m_db.m_batchOpen = false;
}

bool Transaction::stillOpen()
{
    if (!m_open)
        return false;
    return m_db.inTransaction() || lose();
}

bool Transaction::step(const std::function<bool()> &work)
{
    // Once the engine has rolled everything back, a savepoint would start a transaction of its
    // own and commit each later step alone: the batch ends here.
    if (!stillOpen())
        return false;
    if (!m_db.savepoint(stepSavepoint))
        return m_db.inTransaction() ? false : lose();
    const bool done = work();
    if (!m_db.inTransaction())
        return lose();
    if (!done && !m_db.rollbackTo(stepSavepoint))
        return lose();
    if (!m_db.release(stepSavepoint))
        return lose();
    return done;
}

bool Transaction::lose()
{
    qCWarning(lcDb) << "the transaction ended in the middle of a batch; nothing of the batch is kept";
    m_db.rollback();
    end();
    m_lost = true;
    return false;
}

bool Transaction::execute(const QString &sql, const QVariantList &values)
{
    return step([&] { return m_db.execute(sql, values); });
}

bool Transaction::statement(const QString &sql, const QVariantList &values)
{
    if (!stillOpen())
        return false;
    const bool done = m_db.execute(sql, values);
    if (!m_db.inTransaction())
        return lose();
    return done;
}

Recordset *Transaction::query(const QString &sql, const QVariantList &values)
{
    if (!stillOpen())
        return nullptr;
    Recordset *rows = m_db.query(sql, values);
    if (!m_db.inTransaction()) {
        m_db.closeRecordset(rows);
        lose();
        return nullptr;
    }
    return rows;
}

bool Transaction::commit()
{
    if (!stillOpen())
        return false;
    end();
    if (m_db.commit())
        return true;
    m_db.rollback();
    return false;
}

} // namespace quorvel
