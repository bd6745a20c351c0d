#include "db/Transaction.h"

#include "common/Logging.h"
#include "db/Database.h"

namespace quorvel {

namespace {

const QString stepSavepoint = QStringLiteral("step");

} // namespace

Transaction::Transaction(Database &db) : m_db(db), m_open(db.begin()) {}

Transaction::~Transaction()
{
    if (m_open)
        m_db.rollback();
}

bool Transaction::step(const std::function<bool()> &work)
{
    if (!m_open || !m_db.savepoint(stepSavepoint))
        return false;
    const bool done = work();
    // Once the engine has rolled everything back, a savepoint would start a transaction of its
    // own and commit each later step alone: the batch ends here.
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
    m_open = false;
    m_lost = true;
    return false;
}

bool Transaction::execute(const QString &sql, const QVariantList &values)
{
    return step([&] { return m_db.execute(sql, values); });
}

bool Transaction::statement(const QString &sql, const QVariantList &values)
{
    if (!m_open)
        return false;
    const bool done = m_db.execute(sql, values);
    if (!m_db.inTransaction())
        return lose();
    return done;
}

bool Transaction::commit()
{
    if (!m_open)
        return false;
    m_open = false;
    if (m_db.commit())
        return true;
    m_db.rollback();
    return false;
}

} // namespace quorvel
