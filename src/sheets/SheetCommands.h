#pragma once

#include <QString>
#include <QStringList>

namespace quorvel {

struct AppContext;

namespace sheets {

// Opens the current database (dbPath) with the password and remembers which password the
// connection has, for reconnecting later. True when connected.
bool openCurrent(AppContext &ctx, const QString &path, const QString &password);

// The sheets of the current database, the connection reopened on it. An empty password means
// the one remembered for the database.
QStringList listCurrentSheets(AppContext &ctx, const QString &password);

// Makes the sheet table, in a new file or in the existing one. Ends with no connection open.
bool createSheet(AppContext &ctx, const QString &path, const QString &sheetName, const QString &password,
                 bool createFile);

// The new-sheet command; after a duplicate name it asks again once the current command has returned.
void newSheet(AppContext &ctx);

// The names the open-sheet window offers: the current database's sheets, less "管理员".
QStringList sheetsToOffer(AppContext &ctx);

// Shows another sheet of the current database. An empty name does nothing and gives false.
bool openSheet(AppContext &ctx, const QString &name);

// Connects another database file and shows its first sheet.
void switchDatabase(AppContext &ctx);

// Copies the current database file to a chosen place.
void saveDatabaseAs(AppContext &ctx);

// "关闭数据库": the grid keeps its content and becomes a free table.
void closeDatabase(AppContext &ctx);

inline const QString databaseFilter()
{
    return QStringLiteral("考勤数据库 (*.mdb)");
}

} // namespace sheets
} // namespace quorvel
