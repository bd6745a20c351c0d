#pragma once

#include <optional>

#include <QString>
#include <QStringList>

#include "common/Secret.h"

namespace quorvel {

struct AppContext;
class Database;

namespace sheets {

// Opens the current database (dbPath) with the password and remembers which password the
// connection has, for reconnecting later. True when connected. A book in an earlier version's
// encryption settings is moved to the current ones first, its old file kept beside it, and the
// user is told once; a move that fails leaves it as it was and it opens in its old settings.
bool openCurrent(AppContext &ctx, const QString &path, const Secret &password);

// What the user is told when a book does not open: "不是考勤数据库" for an empty file or one
// that is no regular file, "打开考勤数据库失败" otherwise (a wrong password looks the same as a
// damaged or foreign file to the engine).
QString openFailedMessage(const Database &db);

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

// Copies the current database file to a chosen place.
void saveDatabaseAs(AppContext &ctx);

// "关闭数据库": the grid keeps its content and becomes a free table.
void closeDatabase(AppContext &ctx);

inline const QString databaseFilter()
{
    return QStringLiteral("考勤数据库(*.mdb)");
}

} // namespace sheets
} // namespace quorvel
