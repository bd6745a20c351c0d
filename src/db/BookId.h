#pragma once

#include <optional>

#include <QString>

#include "common/Secret.h"

namespace quorvel {

class Database;

// A book's own id: made at random when this program first writes to the book, kept in a table of
// the program's own inside it, and carried by every copy. The backups are named after it, not
// after the book's path, so a book that moves keeps its backups and two books of the same file
// name never share them.
namespace bookid {

inline constexpr char16_t idTable[] = u"_quorvel_book";
// The characters of the id in the names of the backups.
inline constexpr int shortLength = 6;

// The book's id; "" when it has none yet; nullopt when it cannot be read.
std::optional<QString> read(Database &db);

// Gives the book an id when it has none, inside the caller's transaction.
[[nodiscard]] bool ensure(Database &db);

// The book's id, given to it first (in a transaction of its own) when it has none; nullopt when
// it cannot be read, or has none and cannot be written.
std::optional<QString> ensureCommitted(Database &db);

// The id of the book at path (a connection of its own, keyed with key), given to it first when it
// has none. When the book cannot be written (a read-only file or disk), an id of its full path
// stands in, so that its backups still have a name of their own. nullopt when it does not open.
std::optional<QString> ofBook(const QString &path, const Secret &key);

// What stands in for the id of a book that has none and cannot be given one: made of its full path.
QString forPlace(const QString &path);

// A copy becomes a book of its own: it gets a new id (when it has one).
[[nodiscard]] bool renew(const QString &path, const Secret &key);

// The first shortLength characters: what the names of the backups carry.
QString shortForm(const QString &id);

} // namespace bookid
} // namespace quorvel
