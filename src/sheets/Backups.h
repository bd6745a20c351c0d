#pragma once

#include <vector>

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include "common/Secret.h"

namespace quorvel {

struct AppContext;
class IniFile;

namespace backups {

enum class BackupKind { BeforeStart, Yesterday, DayBefore, Manual };

inline constexpr char16_t defaultDatabaseName[] = u"ygkqsj.mdb";

// The backup file of a kind of the book with this id, in the run directory: BFqd-1a2b3c.bak for
// the book whose id begins 1a2b3c; with no id the names of earlier versions (BFqd.bak).
QString backupPath(const QString &runDir, BackupKind kind, const QString &bookId = {});
// The file that a kind offers for the book: its own copy, else one an earlier version made under
// the old name (which held whichever book that version started with).
QString offeredBackup(const QString &runDir, BackupKind kind, const QString &bookId);

// When the backup of a kind was made (its file's date); invalid when there is none.
QDateTime backupTime(const QString &runDir, BackupKind kind, const QString &bookId = {});

// What the window calls a kind: "程序启动前备份", "昨天备份", "前天备份", "手动备份".
QString kindCaption(BackupKind kind);

// The id of the current book: the open one's, else the one noted when the window last opened the
// book at dbPath (a book that does not open still finds its backups); "" when none is known.
QString currentBookId(AppContext &ctx);

// "备份": the checked copy of the current book into its manual backup.
void backupDatabase(AppContext &ctx);

// A copy that 还原 can put in place of the book.
struct BackupCopy
{
    QString path;
    QString caption; // "昨天备份", "2026年12月10日的副本"
    QDateTime made;
};

// What a restore did: the book as it was stays as keptCopy, opened with keptKey, until 撤销还原.
struct RestoreResult
{
    bool restored = false;
    QString keptCopy;
    Secret keptKey;
};

// "还原": asks first ("用「昨天备份」（12月13日 08:00）替换当前考勤数据库吗？当前数据库将另存为 …"),
// then puts the copy in place of the current book (never of another one), keeping the book as it
// was beside it, and says when it is done. The copy must open with one of the book's passwords,
// or with one the user types for it, before anything is replaced; a copy of another book (its id
// is another) is refused. The swap holds the book's exclusive lock: a book another program holds
// is left as it was ("考勤数据库正被其他程序使用，请稍后再试").
RestoreResult restoreCopy(AppContext &ctx, const BackupCopy &copy);
// restoreCopy with the copy of a kind; a missing one is said ("昨天备份考勤数据库不存在").
RestoreResult restoreBackup(AppContext &ctx, BackupKind kind);
// "撤销还原": puts the book as it was before the restore back in place, after a question, keeping
// the restored one beside it in turn. True when it was put back.
bool undoRestore(AppContext &ctx, const RestoreResult &restore);

// The dated copies of the current book in its backup folder, newest first (those of earlier
// versions' names too).
std::vector<BackupCopy> datedCopiesOf(AppContext &ctx);

// --- Automatic backups ---------------------------------------------------------------------
//
// At every start, before anything is written, the book is copied to BFqd.bak ("程序启动前备份").
// Once a day (the first start of a day, or the first minute of a new day while the program
// runs) the copies move down first: BFmt.bak ("昨天备份") to BFgt.bak ("前天备份"), and the
// BFqd.bak of an earlier day to BFmt.bak (each named after the book's id: BFqd-1a2b3c.bak). A
// copy's date is its file's modification time, set from the program's clock when it is made and
// kept by the renames. The first copy of each day also goes, dated, into the backup folder
// (ygkqsj-20260310-1a2b3c.mdb), where the copies of the newest days and the first copies of the
// newest months are kept.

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

// The dated copy of a book for a day: folder/ygkqsj-20260310-1a2b3c.mdb for the book ygkqsj.mdb
// whose id begins 1a2b3c.
QString datedCopyPath(const QString &folder, const QString &book, const QDate &day, const QString &bookId);
// Removes the book's dated copies in the folder but those of the newest keepDaily days and the
// first copy of each of the newest keepMonthly months, and what an interrupted copy left there
// long ago. The book's copies are those that datedCopyPath names with its id, and those an
// earlier version named without an id (ygkqsj-20260310.mdb); only such names (and their
// temporaries) are ever removed. The failures, one text each.
QStringList pruneDatedCopies(const QString &folder, const QString &book, int keepDaily, int keepMonthly,
                             const QString &bookId);

// Removes what a copy of the book cut short (a killed backup) left in the folder, once unchanged
// for ten minutes so that a copy being made now is spared: only the names of the book's dated
// copies with a temporary's ending (ygkqsj-20260310-1a2b3c.mdb.Ab12Cd.tmp). The failures, one
// text each.
QStringList removeCopyLeftovers(const QString &folder, const QString &book, const QString &bookId);

enum class BackupOccasion {
    Startup, // BFqd.bak is written whatever its date
    NewDay,  // only when BFqd.bak is of an earlier day (or missing)
};

// The automatic backups of the book with its key (the connection key of an open connection, or
// the password) as of `now`, on files only. What failed, one text each; nothing when all is well.
QStringList makeAutomaticBackups(const QString &book, const QString &bookId, const Secret &key, const QString &runDir,
                                 const AutoBackupSettings &settings, const QDateTime &now, BackupOccasion occasion);

// The automatic backups of the open book, as long work, when the settings have them on. A failure
// is logged and shown once as a warning; it never stops the program. False when they could not
// run now (no book open, or a transaction open): the caller tries again later.
bool runAutomaticBackups(AppContext &ctx, BackupOccasion occasion);

} // namespace backups
} // namespace quorvel
