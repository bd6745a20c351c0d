#pragma once

#include <functional>

#include <QString>
#include <QVariantList>

namespace quorvel {

class Database;
class Recordset;

// One batch of statements, reaching the file whole or not at all. Each step runs in a savepoint
// of its own, so a step the engine refuses is undone alone and the others stay. The engine may
// end the whole transaction itself (disk full, an I/O error, a trigger's RAISE(ROLLBACK)); a
// statement run after that would commit on its own, so from then on no statement of the batch
// runs, through the transaction or straight on its connection: the transaction is checked before
// each step and each statement, and the batch is lost. Rolled back on destruction unless
// committed.
class Transaction
{
public:
    explicit Transaction(Database &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // The transaction began and is still open.
    bool isOpen() const { return m_open; }
    // Some step failed because the transaction itself was lost; nothing of the batch is left.
    bool lost() const { return m_lost; }

    // Runs the step in a savepoint; a step that returns false is undone alone. False when the
    // step failed or the transaction is not (or no longer) open.
    [[nodiscard]] bool step(const std::function<bool()> &work);
    // One statement as a step.
    [[nodiscard]] bool execute(const QString &sql, const QVariantList &values = {});
    // One statement without a savepoint of its own: the engine undoes a statement it refuses by
    // itself, so the other steps stay, as with execute, at a third of the statements.
    [[nodiscard]] bool statement(const QString &sql, const QVariantList &values = {});
    // One statement that gives rows (an UPDATE … RETURNING as well), without a savepoint of its
    // own, positioned on its first row; nullptr when it failed or the transaction is gone. The
    // caller closes it on the connection.
    [[nodiscard]] Recordset *query(const QString &sql, const QVariantList &values = {});

    // Commits; on failure (a lock held too long, a full disk) rolls back and returns false, and
    // the transaction is never left open.
    [[nodiscard]] bool commit();

private:
    // The engine still has the transaction open; loses the batch otherwise.
    bool stillOpen();
    bool lose();
    void end();

    Database &m_db;
    bool m_open = false;
    bool m_lost = false;
};

} // namespace quorvel
