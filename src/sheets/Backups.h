#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace quorvel {

struct AppContext;
class IniFile;
class Secret;

namespace backups {

enum class BackupKind { BeforeStart, Yesterday, DayBefore, Manual };

inline constexpr char16_t defaultDatabaseName[] = u"ygkqsj.mdb";

// The backup file of a kind, in the run directory.
QString backupPath(const QString &runDir, BackupKind kind);

// When the backup of a kind was made (its file's date); invalid when there is none.
QDateTime backupTime(const QString &runDir, BackupKind kind);

// "备份": copies the current database file to the manual backup.
void backupDatabase(AppContext &ctx);

// "还原": puts the chosen backup in place of the default database file and switches to it.
// The file it replaces is kept beside it under a name with the date and time.
void restoreBackup(AppContext &ctx, BackupKind kind);

// --- Automatic backups ---------------------------------------------------------------------
//
// At every start, before anything is written, the book is copied to BFqd.bak ("程序启动前备份").
// Once a day (the first start of a day, or the first minute of a new day while the program
// runs) the copies move down first: BFmt.bak ("昨天备份") to BFgt.bak ("前天备份"), and the
// BFqd.bak of an earlier day to BFmt.bak. A copy's date is its file's modification time, set
// from the program's clock when it is made and kept by the renames. The first copy of each day
// also goes, dated, into the backup folder (ygkqsj-20260310.mdb), where the copies of the newest
// days and the first copies of the newest months are kept.

// The most copies of either kind the settings keep.
inline constexpr int maxKeptCopies = 999;

// As kqbpz.ini has them (readAutoBackupSettings); the defaults are those of the key table.
struct AutoBackupSettings
{
    bool enabled = false;
    QString folder;      // the dated copies' folder, absolute
    int keepDaily = 0;   // the copies of the newest this many days are kept
    int keepMonthly = 0; // and the first copy of each of the newest this many months
};

// The run directory's "备份".
QString defaultBackupFolder(const QString &runDir);
// The settings in kqbpz.ini; a count that is no whole number has its default.
AutoBackupSettings readAutoBackupSettings(const IniFile &ini, const QString &runDir);
// "备份设置"'s 确定: makes the folder when backups are on (an empty folder is the default one, a
// relative one is taken from the run directory) and writes the settings. A folder that cannot be
// made, or settings that cannot be written, are reported and give false.
bool saveAutoBackupSettings(AppContext &ctx, const AutoBackupSettings &settings);

// The dated copy of a book for a day: folder/ygkqsj-20260310.mdb for the book ygkqsj.mdb.
QString datedCopyPath(const QString &folder, const QString &book, const QDate &day);
// Removes the book's dated copies in the folder but those of the newest keepDaily days and the
// first copy of each of the newest keepMonthly months, and what an interrupted copy left there
// long ago. Only names that datedCopyPath gives (and their temporaries) are ever removed. The
// failures, one text each.
QStringList pruneDatedCopies(const QString &folder, const QString &book, int keepDaily, int keepMonthly);

enum class BackupOccasion {
    Startup, // BFqd.bak is written whatever its date
    NewDay,  // only when BFqd.bak is of an earlier day (or missing)
};

// The automatic backups of the book with its key (the connection key of an open connection, or
// the password) as of `now`, on files only. What failed, one text each; nothing when all is well.
QStringList makeAutomaticBackups(const QString &book, const Secret &key, const QString &runDir,
                                 const AutoBackupSettings &settings, const QDateTime &now, BackupOccasion occasion);

// The automatic backups of the open book, as long work, when the settings have them on. A failure
// is logged and shown once as a warning; it never stops the program. False when they could not
// run now (no book open, or a transaction open): the caller tries again later.
bool runAutomaticBackups(AppContext &ctx, BackupOccasion occasion);

} // namespace backups
} // namespace quorvel
