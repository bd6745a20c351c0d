#pragma once

#include <QString>
#include <QStringList>

class QDateTime;

#include "common/Secret.h"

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

// Sets, changes or removes the password of a closed database file: exported into a new file
// with the new key, which then replaces the old one. A failure leaves the old file as it was.
bool setDatabasePassword(const QString &path, const QString &oldPassword, const QString &newPassword);

// Moves a book made with an earlier version's encryption settings to the current ones: exported
// into a new file beside it, checked, and renamed into place; the old file stays beside it
// under a dated name, given in *keptCopy. False, with the book as it was, on any failure or
// when the book is in the current settings already.
[[nodiscard]] bool upgradeCipherFormat(const QString &path, const Secret &password, QString *keptCopy);

// A backup of a book: its bytes as they are (so it keeps the book's key), read while no writer
// can commit, written beside the target under a temporary name, checked (it opens with the key,
// PRAGMA quick_check is ok, and a keyed book's copy is no plaintext), dated `stamp`, and renamed
// over the target with the book's permissions. The key is the password or the connection key of
// an open connection to the book. False, with the target as it was and the engine's or the
// system's words in *error, on any failure.
bool copyVerified(const QString &book, const QString &target, const Secret &key, const QDateTime &stamp,
                  QString *error = nullptr);

} // namespace dbfiles
} // namespace quorvel
