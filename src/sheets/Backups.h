#pragma once

#include <QString>

namespace quorvel {

struct AppContext;

namespace backups {

enum class BackupKind { BeforeStart, Yesterday, DayBefore, Manual };

inline constexpr char16_t defaultDatabaseName[] = u"ygkqsj.mdb";

// The backup file of a kind, in the run directory.
QString backupPath(const QString &runDir, BackupKind kind);

// "备份": copies the current database file to the manual backup.
void backupDatabase(AppContext &ctx);

// "还原": puts the chosen backup in place of the default database file and switches to it.
// The file it replaces is kept beside it under a name with the date and time.
void restoreBackup(AppContext &ctx, BackupKind kind);

} // namespace backups
} // namespace quorvel
