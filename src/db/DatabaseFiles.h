#pragma once

#include <QString>
#include <QStringList>

class QDateTime;

#include "common/Secret.h"
#include "db/Database.h"

namespace quorvel {

class Database;

// Work on database files as a whole.
namespace dbfiles {

// The file name without folder and last extension; "" for an empty path.
QString databaseBaseName(const QString &path);

// The sheet tables of a file, in the order they were made; the engine's own tables are never
// listed. False with an empty list when the file cannot be opened with the password.
bool listSheets(const QString &path, const QString &password, QStringList &sheets);
// The same through an open connection.
bool listSheets(Database &db, QStringList &sheets);

// Makes a new database file with one sheet, keyed with the password ("" = plain file): built
// in a temporary file beside the target, then renamed into place. False, with nothing left
// behind, when the file exists already or the sheet cannot be made.
bool createDatabaseWithSheet(const QString &path, const QString &sheetName, const QString &password);

// Whole-file operations (a new password, the move to the current encryption settings, a restore)
// put a new file in place of the book. They hold the book's exclusive lock from before they read
// it until the new file is in place: no other connection, in this program or another, can read
// or write the book meanwhile, so no commit of another program lands in the old file after it
// was read. Another program's connection opened before the swap still reads the old file; its
// next write fails (the engine sees that the file was replaced), and this program's connections
// refuse every statement begun outside a transaction (Database::bookReplaced). A book that
// another program holds longer than the busy timeout is left as it was, with *busy set.

// Sets, changes or removes the password of a database file: exported, under the book's exclusive
// lock, into a new file with the new key, which then replaces the old one. A failure leaves the
// old file as it was.
bool setDatabasePassword(const QString &path, const QString &oldPassword, const QString &newPassword,
                         bool *busy = nullptr, int busyTimeoutMs = defaultBusyTimeoutMs);

// Moves a book made with an earlier version's encryption settings to the current ones: exported
// into a new file beside it, checked, and renamed into place; the old file stays beside it
// under a dated name, given in *keptCopy. False, with the book as it was, on any failure or
// when the book is in the current settings already.
[[nodiscard]] bool upgradeCipherFormat(const QString &path, const Secret &password, QString *keptCopy,
                                       bool *busy = nullptr, int busyTimeoutMs = defaultBusyTimeoutMs);

// Puts newFile (a whole, checked book) in place of the book under the book's exclusive lock; the
// book as it was stays as keepAs, a second name of the same file where the file system allows
// (else a copy). The lock is taken with the key when it opens the book (which also puts back what
// a writer that died mid-transaction left); a book that no key of ours opens is locked without
// being read. A missing book is no obstacle. False, with the book as it was and the reason in
// *error, on any failure.
[[nodiscard]] bool replaceBook(const QString &book, const Secret &key, const QString &newFile, const QString &keepAs,
                               bool *busy = nullptr, QString *error = nullptr,
                               int busyTimeoutMs = defaultBusyTimeoutMs);

// Why a checked copy failed, for the words the user is shown (the log has the engine's).
enum class CopyFailure {
    None,
    BookUnreadable, // missing, busy, or the key does not open it
    Damaged,        // the copy, a byte for byte one of the book, fails its check: the book is damaged
    NotWritten,     // the copy could not be written or put in place (disk full, no permission)
};
// "考勤数据库已损坏（完整性检查未通过）" and the like.
QString copyFailureText(CopyFailure failure);

// A backup of a book: its bytes as they are (so it keeps the book's key), read while no writer
// can commit, written beside the target under a temporary name, checked (it opens with the key,
// PRAGMA quick_check is ok, and a keyed book's copy is no plaintext), dated `stamp`, and renamed
// over the target with the book's permissions. The key is the password or the connection key of
// an open connection to the book. False, with the target as it was and the engine's or the
// system's words in *error, on any failure.
bool copyVerified(const QString &book, const QString &target, const Secret &key, const QDateTime &stamp,
                  QString *error = nullptr, CopyFailure *failure = nullptr);

} // namespace dbfiles
} // namespace quorvel
