#pragma once

#include <optional>

#include <QString>
#include <QStringList>

#include "common/Secret.h"
#include "db/Database.h"

namespace quorvel {

struct AppContext;
class Database;

namespace sheets {

// Opens the current database (dbPath) with the password and remembers which password the
// connection has, for reconnecting later. True when connected. A book in an earlier version's
// encryption settings is moved to the current ones first, its old file kept beside it, and the
// user is told once; a move that fails leaves it as it was and it opens in its old settings.
// The window claims the book while it has it open; when another window has it already, the user
// is asked whether to open it read-only ("考勤数据库已在另一个窗口中打开。以只读方式打开吗？").
// With readOnlyRequested the book is opened read-only without a question. The book gets its id
// (bookid) on this first write when it has none.
bool openCurrent(AppContext &ctx, const QString &path, const Secret &password);

// What opens the current book again: the open connection's key, else the password it was opened with.
Secret bookKey(const AppContext &ctx);

// What the user is told when the book at path did not open on db: the same words as on the
// command line (openFailureMessage): another program holds it, a wrong password, no book, no file.
QString openFailedMessage(const Database &db, const QString &path);
// Why the password does not open the book at path (a read-only look); None when it does.
OpenFailure checkPassword(const QString &path, const Secret &password);

// The sheets of a database file: the open one through its connection (never closed for it),
// another one opened with the password. Empty when the file cannot be opened or read.
std::optional<QStringList> sheetsOf(AppContext &ctx, const QString &path, const QString &password);

// The sheets of the current database (dbPath); an empty list when they cannot be read. With no
// connection open, the current database is connected with its remembered password first.
QStringList listCurrentSheets(AppContext &ctx);

// Makes the sheet table in a new file, or in the existing one through a connection of its own;
// the program's connection is not touched. False, with the file as it was, on any failure.
bool createSheet(const QString &path, const QString &sheetName, const QString &password, bool createFile);

// The new-sheet command; after a duplicate name it asks again once the current command has
// returned. A sheet that could not be made is reported and changes nothing: not the grid, the
// caption, the connection or the configuration file.
void newSheet(AppContext &ctx);

// The names the open-sheet window offers: the current database's sheets, less "管理员".
QStringList sheetsToOffer(AppContext &ctx);

// Shows another sheet of the current database. An empty name does nothing and gives false.
bool openSheet(AppContext &ctx, const QString &name);

// "删除" in the open-sheet window: after a question (No by default) deletes the sheet with all its
// records, its change history and its closed months, in one transaction. The sheet in use is
// refused. True when it was deleted.
bool deleteSheet(AppContext &ctx, const QString &name);

// Connects another database file and shows its first sheet; the file becomes the current
// database. A cancelled or failed open leaves the previous connection open.
void switchDatabase(AppContext &ctx);

// Copies the current database file to a chosen place, through the backups' checked copy; the
// copy gets an id of its own.
void saveDatabaseAs(AppContext &ctx);

// The book was replaced by another program (a restore or a password change in another window):
// the connection to the old file goes and the book at the same place is opened again with the
// password it was opened with, and the records shown again. False, after saying why, when it
// does not open.
bool reopenBook(AppContext &ctx);

// "关闭数据库": the grid keeps its content and becomes a free table.
void closeDatabase(AppContext &ctx);

inline const QString databaseFilter()
{
    return QStringLiteral("考勤数据库(*.mdb)");
}

} // namespace sheets
} // namespace quorvel
