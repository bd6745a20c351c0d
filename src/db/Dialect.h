#pragma once

#include <QString>

namespace quorvel {

// The pieces of SQL that differ between the engines behind a book: every statement that would
// read differently on a SQLCipher file and on a PostgreSQL server takes them from here, so that
// no other file spells SQL for one engine only. Values are never part of them.
class Dialect
{
public:
    enum class Engine { SqlCipher, Postgres };

    static const Dialect &sqlCipher();
    static const Dialect &postgres();

    Engine engine() const { return m_engine; }
    bool isPostgres() const { return m_engine == Engine::Postgres; }

    // The sum of a number column as a double, 0 over no rows (SQLite's TOTAL).
    QString total(const QString &expression) const;
    // After a table name in FROM: read the table in its own order, not through an index, where
    // the engine can be told so (a whole-month scan is faster without the name index).
    QString notIndexed() const;
    // Begins a transaction that writes: on a file the write lock is taken at once, so that a
    // batch that cannot write fails before its first statement.
    QString beginWrite() const;
    // The key column of a table of records: a counter that never gives a number twice, which an
    // import may still set itself.
    QString counterColumn() const;
    // Column types of a sheet; a real column is a double on both engines.
    QString textType(int characters) const;
    QString doubleType() const;
    QString singleType() const;
    QString integerType() const;
    // After CREATE TABLE (...): rows kept in their key's order, where the engine has it.
    QString withoutRowid() const;
    // One row when the book has a table of this name (the one bound value), none otherwise.
    QString tableExistsQuery() const;
    // A statement that the engine refuses is undone alone and the transaction goes on (SQLite);
    // otherwise the whole transaction fails (PostgreSQL), and a step that may fail needs a
    // savepoint of its own.
    bool refusedStatementKeepsTransaction() const { return m_engine == Engine::SqlCipher; }

private:
    explicit Dialect(Engine engine) : m_engine(engine) {}
    Engine m_engine;
};

} // namespace quorvel
