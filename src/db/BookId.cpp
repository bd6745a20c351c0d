/*
 * Reads, creates and replaces a book's id, kept in a one-column table inside the book. read checks
 * sqlite_master first, so a book without that table gives "" rather than an error. ensure adds a
 * row only to an empty table. ensureCommitted and ofBook are built on read and ensure, and ofBook
 * falls back to a hash of the book's path when the book cannot be written.
 */
#include "db/BookId.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QUuid>

#include "common/Logging.h"
#include "db/Database.h"
#include "db/Transaction.h"

namespace quorvel::bookid {

namespace {

QString table()
{
    return quoteIdentifier(QString::fromUtf16(idTable));
}

QString newId()
{
    return QUuid::createUuid().toString(QUuid::Id128);
}

} // namespace

std::optional<QString> read(Database &db)
{
    // A query that fails means the book cannot be read (nullopt). A query with no row means the
    // table is absent, which gives "".
    Recordset *exists = db.query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"),
                                 {QString::fromUtf16(idTable)});
    if (!exists)
        return std::nullopt;
    const bool found = !exists->isEof();
    db.closeRecordset(exists);
    if (!found)
        return QString();
    // Only the first row by rowid counts, should the table hold several.
    Recordset *row = db.query(QStringLiteral("SELECT id FROM %1 ORDER BY rowid LIMIT 1").arg(table()));
    if (!row)
        return std::nullopt;
    const QString id = row->isEof() ? QString() : row->readText(1);
    // An empty table also gives "", but a read that failed partway gives nullopt, not a partial
    // id.
    const bool read = !row->failed();
    db.closeRecordset(row);
    if (!read)
        return std::nullopt;
    return id;
}

bool ensure(Database &db)
{
    if (!db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (id TEXT NOT NULL)").arg(table())))
        return false;
    // The new id is inserted only when the table has no row, so a second call keeps the first id.
    return db.execute(QStringLiteral("INSERT INTO %1 (id) SELECT ? WHERE NOT EXISTS (SELECT 1 FROM %1)").arg(table()),
                      {newId()});
}

std::optional<QString> ensureCommitted(Database &db)
{
    const auto id = read(db);
    // A failed read (nullopt) and an existing id are passed on unchanged; only "" goes on to write
    // one.
    if (!id || !id->isEmpty())
        return id;
    Transaction transaction(db);
    if (!transaction.step([&db] { return ensure(db); }) || !transaction.commit())
        return std::nullopt;
    // Read back after the commit, so the caller gets the id as stored.
    return read(db);
}

std::optional<QString> ofBook(const QString &path, const Secret &key)
{
    Database book;
    // Opened read-only first, so a book that already has an id is never opened for writing.
    if (!book.openDatabase(path, key, Database::OpenMode::ReadOnly))
        return std::nullopt;
    const auto id = read(book);
    if (!id || !id->isEmpty())
        return id;
    book.closeDatabase();
    Database writer;
    if (writer.openDatabase(path, key)) {
        if (const auto given = ensureCommitted(writer); given && !given->isEmpty())
            return given;
    }
    qCInfo(lcDb).noquote() << "the book cannot be given an id; its backups are named after its place";
    // Reached when the writer did not open, the write failed, or the id read back was empty.
    return forPlace(path);
}

QString forPlace(const QString &path)
{
    // Hex SHA-256 of the absolute path as UTF-8: 64 characters, the same for one place whatever
    // relative form path took.
    return QString::fromLatin1(
        QCryptographicHash::hash(QFileInfo(path).absoluteFilePath().toUtf8(), QCryptographicHash::Sha256).toHex());
}

bool renew(const QString &path, const Secret &key)
{
    Database copy;
    if (!copy.openDatabase(path, key))
        return false;
    const auto id = read(copy);
    if (!id)
        return false;
    // A copy without an id is left as it is, and that counts as success.
    if (id->isEmpty())
        return true;
    Transaction transaction(copy);
    // With no WHERE clause, every row of the table gets the same new id.
    return transaction.execute(QStringLiteral("UPDATE %1 SET id = ?").arg(table()), {newId()}) && transaction.commit();
}

QString shortForm(const QString &id)
{
    return id.left(shortLength);
}

} // namespace quorvel::bookid
