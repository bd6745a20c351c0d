#pragma once

#include <atomic>
#include <memory>
#include <string_view>

#include <QString>
#include <QVariantList>

#include "db/Database.h"
#include "db/Dialect.h"

// What the program asks of the engine behind a book: a connection and the cursors of its
// queries. The SQLCipher file and the PostgreSQL server each implement it; Database and
// Recordset give the rest of the program one face over both. Nothing outside db/ includes this.
namespace quorvel::engine {

enum class Step { Row, Done, Failed };

// The rows of one query, read forward one at a time.
class Cursor
{
public:
    virtual ~Cursor() = default;

    // Moves to the next row; the first call moves to the first.
    virtual Step step() = 0;
    // Runs the query again and moves to its first row.
    virtual Step restart() = 0;

    virtual int columnCount() const = 0;
    // The type of the current row's value at index (0 is the first column); Null for NULL.
    virtual FieldValue::Type typeAt(int index) const = 0;
    virtual QString textAt(int index) const = 0;
    // The text's UTF-8 bytes as the engine holds them, valid until the cursor moves.
    virtual std::string_view utf8At(int index) const = 0;
    virtual qint64 integerAt(int index) const = 0;
    virtual double numberAt(int index) const = 0;
    // The engine's words for the failure of the last step.
    virtual QString error() const = 0;
    // The statement, for the log.
    virtual QString sql() const = 0;
};

// One open connection to a book.
class Connection
{
public:
    virtual ~Connection() = default;

    virtual const Dialect &dialect() const = 0;
    // The cursor positioned before its first row; nullptr with the engine's words on failure.
    virtual std::unique_ptr<Cursor> query(const QString &sql, const QVariantList &values, QString &error) = 0;
    // Runs one statement to its end.
    virtual bool execute(const QString &sql, const QVariantList &values, QString &error) = 0;
    // The rows the last statement changed.
    virtual int changes() const = 0;
    // A transaction is open (also one that failed and waits for its rollback).
    virtual bool inTransaction() const = 0;
    virtual void watchStopFlag(const std::atomic<bool> *stop) = 0;
    virtual void setBusyTimeout(int milliseconds) = 0;
};

} // namespace quorvel::engine
