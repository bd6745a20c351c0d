#pragma once

#include <QString>
#include <QStringList>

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

} // namespace dbfiles
} // namespace quorvel
