/*
 * Exercises the backup and restore commands on a real temporary book: manual copies, restoring
 * each of four kinds with its confirmation and undo, the automatic start-up and new-day copies,
 * pruning of dated copies, the auto-backup settings, and the restore window. Most tests use the
 * Backups fixture, which freezes the clock and opens a one-row book, so every file name stamped
 * with the time is known in advance. The Workspace's prompter and modals record each message and
 * dialog, and they answer from queues the test fills beforehand. So a test queues its answers,
 * calls a command, then reads what was shown. Every test that sets the shared clock sets it back
 * to real time.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "Workspace.h"
#include "common/Clock.h"
#include "common/QStringPrinting.h"
#include "config/Config.h"
#include "config/IniFile.h"
#include "db/RecordQuery.h"
#include "sheets/BackupWindow.h"
#include "sheets/Backups.h"
#include "sheets/SheetCommands.h"

using namespace quorvel;
using namespace quorvel::test;
using backups::BackupKind;

namespace {

// Each test starts from ygkqsj.mdb holding the single row 甲 under password pw, opened as the
// current book. A restore or undo is then judged by which names the book shows afterwards.
class Backups : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Freezing the clock fixes every stamped name; for example, the kept copy of a restore
        // made now ends in -140509.mdb, the frozen time to the second.
        clock::setNow(QDateTime(QDate(2026, 12, 13), QTime(14, 5, 9)));
        ASSERT_TRUE(ws.makeDatabase(QStringLiteral("ygkqsj.mdb"), QStringLiteral("表"), QStringLiteral("pw"),
                                    {{QStringLiteral("甲"), 2026, 1, 1, 8}}));
        ASSERT_TRUE(sheets::openCurrent(ws.ctx, ws.state.dbPath, Secret(QStringLiteral("pw"))));
        ws.state.sheetName = QStringLiteral("表");
        ws.state.lastQuery = RecordQuery{QStringLiteral("表"), {}};
    }
    // An empty time gives the clock back its real value, so tests outside this fixture are not
    // stamped with the frozen time.
    void TearDown() override { clock::setNow({}); }

    Workspace ws;
};

TEST_F(Backups, ManualBackupThenRestoreReturnsToTheBackupAndKeepsTheReplacedFile)
{
    // Both copies succeed with the same message. The restore below returns to the second, which
    // equals the first because nothing changed between them.
    backups::backupDatabase(ws.ctx);
    backups::backupDatabase(ws.ctx); // the second replaces the first
    EXPECT_EQ(ws.prompter.texts(), (QStringList{QStringLiteral("备份成功"), QStringLiteral("备份成功")}));
    // The row is added after the backup so a restore is visible: the book shows 甲 and 乙 now and
    // only 甲 once the backup is back.
    ASSERT_TRUE(ws.db.execute(QStringLiteral("INSERT INTO \"表\" (姓名) VALUES ('乙')")));

    // One yes answers the confirmation question. Without it the question's default of No refuses
    // the restore, as the next test shows.
    ws.prompter.answers = {true};
    EXPECT_TRUE(backups::restoreBackup(ws.ctx, BackupKind::Manual).restored);

    // Four messages: the two backup messages, the question, and the report of what was done.
    EXPECT_EQ(ws.prompter.messages.size(), 4u);
    EXPECT_TRUE(ws.db.isOpen());
    EXPECT_EQ(ws.shownNames(), QStringList{QStringLiteral("甲")});
    // The replaced book is kept beside the current one under its base name, 还原前 and the frozen
    // time. It holds both rows because it is the book as it was just before the restore.
    const QString kept = ws.path(QStringLiteral("ygkqsj-还原前-20261213-140509.mdb"));
    EXPECT_EQ(namesInCopy(kept, QStringLiteral("pw")), (QStringList{QStringLiteral("甲"), QStringLiteral("乙")}));
}

// 还原 asks first (No by default), says what it did, and 撤销还原 puts the book back.
TEST_F(Backups, ARestoreAsksSaysWhatItDidAndCanBeTakenBack)
{
    backups::backupDatabase(ws.ctx);
    ASSERT_TRUE(ws.db.execute(QStringLiteral("INSERT INTO \"表\" (姓名) VALUES ('乙')")));
    const QString kept = ws.path(QStringLiteral("ygkqsj-还原前-20261213-140509.mdb"));
    // The question names the kind and when its copy was made, plus the path the current book will
    // be kept under. The path is in native form, so on Windows the separators are backslashes.
    const QString question =
        QStringLiteral("用「手动备份」（12月13日 14:05）替换当前考勤数据库吗？当前数据库将另存为 ") +
        QDir::toNativeSeparators(kept);

    ws.prompter.messages.clear();
    // No answers are queued, so the question takes its default No: nothing is restored, no kept
    // copy is written and the book still has both rows.
    EXPECT_FALSE(backups::restoreBackup(ws.ctx, BackupKind::Manual).restored);
    ASSERT_EQ(ws.prompter.messages.size(), 1u);
    EXPECT_EQ(ws.prompter.messages[0].text, question);
    EXPECT_EQ(ws.prompter.messages[0].defaultAnswer, DefaultAnswer::No);
    EXPECT_FALSE(QFileInfo::exists(kept));
    EXPECT_EQ(namesInCopy(ws.state.dbPath, QStringLiteral("pw")),
              (QStringList{QStringLiteral("甲"), QStringLiteral("乙")}));

    ws.prompter.messages.clear();
    ws.prompter.answers = {true};
    // The result carries the kept copy's path, which undoRestore is given below to know which file
    // to put back.
    const backups::RestoreResult restored = backups::restoreBackup(ws.ctx, BackupKind::Manual);
    ASSERT_TRUE(restored.restored);
    EXPECT_EQ(restored.keptCopy, kept);
    EXPECT_EQ(ws.prompter.texts(),
              (QStringList{question, QStringLiteral("已用「手动备份」还原考勤数据库。原来的数据库已另存为 ") +
                                         QDir::toNativeSeparators(kept) + QStringLiteral("，可以“撤销还原”。")}));
    EXPECT_EQ(ws.shownNames(), QStringList{QStringLiteral("甲")});

    // Two minutes later, so the copy written by the undo is stamped 140700 and is told apart from
    // the kept copy stamped 140509.
    clock::setNow(QDateTime(QDate(2026, 12, 13), QTime(14, 7)));
    ws.prompter.messages.clear();
    ws.prompter.answers = {true};
    EXPECT_TRUE(backups::undoRestore(ws.ctx, restored));
    // The undo asks first as well; only the beginning of its question is compared.
    EXPECT_TRUE(ws.prompter.texts().first().startsWith(QStringLiteral("撤销还原，换回还原前的考勤数据库吗？")));
    EXPECT_EQ(ws.shownNames(), (QStringList{QStringLiteral("甲"), QStringLiteral("乙")}));
    EXPECT_EQ(namesInCopy(ws.state.dbPath, QStringLiteral("pw")),
              (QStringList{QStringLiteral("甲"), QStringLiteral("乙")}));
    // The book that was put back is the book again; the restored one stays beside it in turn.
    EXPECT_FALSE(QFileInfo::exists(kept));
    // The book that had been restored, holding only 甲, is now the copy kept beside the book,
    // stamped with the undo's time.
    EXPECT_EQ(namesInCopy(ws.path(QStringLiteral("ygkqsj-还原前-20261213-140700.mdb")), QStringLiteral("pw")),
              QStringList{QStringLiteral("甲")});
}

// Each kind is tried with no backup file present. Each gets its own message with no icon, and the
// state's path and the open connection are left as they were.
TEST_F(Backups, MissingBackupsAreReportedAndChangeNothing)
{
    struct Case
    {
        BackupKind kind;
        const char16_t *message;
    };
    const Case cases[] = {
        {BackupKind::BeforeStart, u"程序启动前备份考勤数据库不存在"},
        {BackupKind::Yesterday, u"昨天备份考勤数据库不存在"},
        {BackupKind::DayBefore, u"前天备份考勤数据库不存在"},
        {BackupKind::Manual, u"找不到手动备份的考勤数据库"},
    };
    // The state's path is pointed away from the open book so the end of the test can check that
    // failed restores leave it exactly as set.
    ws.state.dbPath = ws.path(QStringLiteral("elsewhere.mdb"));
    for (const Case &c : cases) {
        ws.prompter.messages.clear();
        // The result is not checked; the single message is what each case asserts.
        backups::restoreBackup(ws.ctx, c.kind);
        ASSERT_EQ(ws.prompter.messages.size(), 1u);
        EXPECT_EQ(ws.prompter.messages[0].text, QString::fromUtf16(c.message));
        EXPECT_EQ(ws.prompter.messages[0].icon, MessageIcon::None);
    }
    EXPECT_EQ(ws.state.dbPath, ws.path(QStringLiteral("elsewhere.mdb")));
    EXPECT_TRUE(ws.db.isOpen());
}

// A copy goes back into the book it came from, wherever that lies, never into the default book.
TEST_F(Backups, ARestoreGoesIntoTheBookTheCopyCameFrom)
{
    // A second book with its own password and row, apart from the fixture's default book.
    ASSERT_TRUE(ws.makeDatabase(QStringLiteral("far.mdb"), QStringLiteral("表"), QStringLiteral("far"),
                                {{QStringLiteral("远"), 2026, 2, 2, 8}}));
    const QString far = ws.path(QStringLiteral("far.mdb"));
    ASSERT_TRUE(sheets::openCurrent(ws.ctx, far, Secret(QStringLiteral("far"))));
    ws.state.dbPath = far;
    backups::backupDatabase(ws.ctx);
    ASSERT_TRUE(ws.db.execute(QStringLiteral("INSERT INTO \"表\" (姓名) VALUES ('近')")));

    ws.prompter.answers = {true};
    EXPECT_TRUE(backups::restoreBackup(ws.ctx, BackupKind::Manual).restored);

    // The state and the connection both still point at far.mdb, and the default book keeps its 甲,
    // so the copy went back only into the book it was taken from.
    EXPECT_EQ(ws.state.dbPath, far);
    EXPECT_EQ(ws.db.path(), far);
    EXPECT_EQ(ws.shownNames(), QStringList{QStringLiteral("远")});
    EXPECT_EQ(namesInCopy(ws.path(QStringLiteral("ygkqsj.mdb")), QStringLiteral("pw")),
              QStringList{QStringLiteral("甲")});
}

// A copy that none of the book's passwords opens (made before a password change) asks for its
// own before anything is replaced, and the book then opens with it.
TEST_F(Backups, ACopyWithAnotherPasswordAsksForItBeforeReplacingAnything)
{
    // odd.mdb's password older is neither pw nor remembered for the book, so it stands for a copy
    // made before a password change.
    ASSERT_TRUE(ws.makeDatabase(QStringLiteral("odd.mdb"), QStringLiteral("表"), QStringLiteral("older"),
                                {{QStringLiteral("旧"), 2026, 1, 1, 8}}));
    // Copied to BFmt.bak in the workspace, where the Yesterday restores below find it.
    ASSERT_TRUE(QFile::copy(ws.path(QStringLiteral("odd.mdb")), ws.path(QStringLiteral("BFmt.bak"))));
    // The current book's raw bytes, compared after the refused attempts to show nothing was
    // replaced.
    const QByteArray before = readAll(ws.state.dbPath);

    // nullopt cancels the password dialog: no restore and no message, as the single 密码错误 text
    // below shows.
    ws.modals.copyPasswords = {std::nullopt};
    EXPECT_FALSE(backups::restoreBackup(ws.ctx, BackupKind::Yesterday).restored);
    // A wrong password is refused with 密码错误, and the book's bytes are still unchanged afterwards.
    ws.modals.copyPasswords = {QStringLiteral("wrong")};
    EXPECT_FALSE(backups::restoreBackup(ws.ctx, BackupKind::Yesterday).restored);
    EXPECT_EQ(ws.prompter.texts(), QStringList{QStringLiteral("密码错误")});
    EXPECT_EQ(readAll(ws.state.dbPath), before);
    EXPECT_TRUE(ws.db.isOpen());

    ws.modals.copyPasswords = {QStringLiteral("older")};
    ws.prompter.answers = {true};
    EXPECT_TRUE(backups::restoreBackup(ws.ctx, BackupKind::Yesterday).restored);
    // Three password dialogs in all, one per attempt. The last begins by saying the copy's
    // password differs from the current book's.
    EXPECT_EQ(ws.modals.questions.size(), 3);
    EXPECT_TRUE(ws.modals.questions.last().startsWith(QStringLiteral("「昨天备份」的密码与当前考勤数据库的不同")));
    EXPECT_TRUE(ws.db.isOpen());
    // The book opened with the copy's password and shows the copy's row.
    EXPECT_EQ(ws.shownNames(), QStringList{QStringLiteral("旧")});
}

TEST_F(Backups, BackupOfMissingDatabaseIsReported)
{
    // The connection is closed and the path points at no file, so there is nothing to copy.
    ws.db.closeDatabase();
    ws.state.dbPath = ws.path(QStringLiteral("gone.mdb"));
    backups::backupDatabase(ws.ctx);
    EXPECT_EQ(ws.prompter.texts(), QStringList{QStringLiteral("欲备份考勤数据库不存在")});
    // The failed backup leaves no BFsd.bak behind.
    EXPECT_FALSE(QFileInfo::exists(ws.path(QStringLiteral("BFsd.bak"))));
}

// --- Automatic backups: retention and settings -------------------------------------------------

// What lies in a backup folder before the old dated copies are pruned.
struct FolderEntry
{
    const char *name;
    // A folder and a link that carry a copy's name must survive pruning just as the user's files
    // do.
    enum Kind { File, Folder, Link } kind;
    // Leftover .tmp files of this book aged one day are removed; the one aged zero is kept as a
    // copy that may still be being written.
    int ageDays; // modification time this many days ago
};

// Only base-yyyyMMdd.mdb, and the same name with -1a2b3c before .mdb, are the program's copies. A
// different id suffix, other letter case, an impossible day, extra parts or another base name are
// left alone.
const FolderEntry folderEntries[] = {
    // The program's dated copies of ygkqsj.mdb.
    {"ygkqsj-20251103.mdb", FolderEntry::File, 0},
    {"ygkqsj-20251120.mdb", FolderEntry::File, 0},
    {"ygkqsj-20251201.mdb", FolderEntry::File, 0},
    {"ygkqsj-20251215.mdb", FolderEntry::File, 0},
    {"ygkqsj-20260105.mdb", FolderEntry::File, 0},
    {"ygkqsj-20260106.mdb", FolderEntry::File, 0},
    {"ygkqsj-20260107.mdb", FolderEntry::File, 0},
    {"ygkqsj-20260108.mdb", FolderEntry::File, 0},
    // Named after the book's id, as they are now.
    {"ygkqsj-20260109-1a2b3c.mdb", FolderEntry::File, 0},
    // What an interrupted copy left: long ago, and just now (another copy being made).
    {"ygkqsj-20251104.mdb.Ab12Cd.tmp", FolderEntry::File, 1},
    {"ygkqsj-20260110-1a2b3c.mdb.Qw12Er.tmp", FolderEntry::File, 1},
    {"ygkqsj-20260108.mdb.Xy34Zw.tmp", FolderEntry::File, 0},
    // Another book of the same file name.
    {"ygkqsj-20251103-ffffff.mdb", FolderEntry::File, 0},
    {"ygkqsj-20251104-ffffff.mdb.Zz99Yy.tmp", FolderEntry::File, 1},
    // Everything else is the user's.
    {"notes.txt", FolderEntry::File, 30},
    {"ygkqsj.mdb", FolderEntry::File, 30},
    {"ygkqsj-2025.mdb", FolderEntry::File, 30},
    {"ygkqsj-20251301.mdb", FolderEntry::File, 30},
    {"ygkqsj-20251103.mdb.bak", FolderEntry::File, 30},
    {"ygkqsj-20251103-1.mdb", FolderEntry::File, 30},
    {"YGKQSJ-20251103.MDB", FolderEntry::File, 30},
    {"ygkqsj-旧格式-20251103.mdb", FolderEntry::File, 30},
    {"other-20251103.mdb", FolderEntry::File, 30},
    {"ygkqsj-20251105.mdb", FolderEntry::Folder, 30},
    {"ygkqsj-20251106.mdb", FolderEntry::Link, 30},
};

// The newest days' copies and the first copy of each of the newest months stay; of everything
// else in the folder only the program's own dated copies and its old leftovers are removed.
TEST(DatedCopies, PruningRemovesOnlyTheProgramsOldCopies)
{
    // In threeDaysTwoMonths, nine copies of this book are present. The three newest days stay (the
    // copy with the id and the two before it), and so does the first copy of each of the two
    // newest months. That leaves four removed. monthsOnly keeps only the first copy of each of the
    // three months present, and moreThanThereAre keeps all nine.
    const struct
    {
        const char *name;
        int daily;
        int monthly;
        // The names expected to be gone; everything else listed in folderEntries must still be
        // there.
        QStringList removed;
    } cases[] = {
        {"threeDaysTwoMonths",
         3,
         2,
         {QStringLiteral("ygkqsj-20251103.mdb"), QStringLiteral("ygkqsj-20251120.mdb"),
          QStringLiteral("ygkqsj-20251215.mdb"), QStringLiteral("ygkqsj-20260106.mdb"),
          QStringLiteral("ygkqsj-20251104.mdb.Ab12Cd.tmp"), QStringLiteral("ygkqsj-20260110-1a2b3c.mdb.Qw12Er.tmp")}},
        {"monthsOnly",
         0,
         12,
         {QStringLiteral("ygkqsj-20251120.mdb"), QStringLiteral("ygkqsj-20251215.mdb"),
          QStringLiteral("ygkqsj-20260106.mdb"), QStringLiteral("ygkqsj-20260107.mdb"),
          QStringLiteral("ygkqsj-20260108.mdb"), QStringLiteral("ygkqsj-20260109-1a2b3c.mdb"),
          QStringLiteral("ygkqsj-20251104.mdb.Ab12Cd.tmp"), QStringLiteral("ygkqsj-20260110-1a2b3c.mdb.Qw12Er.tmp")}},
        {"moreThanThereAre",
         14,
         12,
         {QStringLiteral("ygkqsj-20251104.mdb.Ab12Cd.tmp"), QStringLiteral("ygkqsj-20260110-1a2b3c.mdb.Qw12Er.tmp")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each case, since every case prunes it.
        QTemporaryDir dir;
        QStringList all;
        for (const FolderEntry &entry : folderEntries) {
            const QString name = QString::fromUtf8(entry.name);
            const QString path = dir.filePath(name);
            all << name;
            switch (entry.kind) {
            case FolderEntry::File: {
                ASSERT_TRUE(writeAll(path, "bytes"));
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                // The modification time is set from the age in days, because two leftovers of this
                // book differ only in age and only the older one is removed.
                ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addDays(-entry.ageDays),
                                             QFileDevice::FileModificationTime));
                break;
            }
            case FolderEntry::Folder:
                ASSERT_TRUE(QDir(dir.path()).mkdir(name));
                break;
            case FolderEntry::Link:
                // The link points at notes.txt, so the byte check of notes.txt below shows pruning
                // did not act through the link.
                ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("notes.txt")), path));
                break;
            }
        }

        // The book's own folder is unrelated. Only its base name and the id's first six
        // characters, 1a2b3c, matter against the names here, and an empty list comes back in each
        // case.
        EXPECT_EQ(backups::pruneDatedCopies(dir.path(), QStringLiteral("/books/ygkqsj.mdb"), c.daily, c.monthly,
                                            QStringLiteral("1a2b3c4d5e6f")),
                  QStringList());

        QStringList expected = all;
        for (const QString &name : c.removed)
            expected.removeOne(name);
        expected.sort();
        // System is added so the link is counted among what is left.
        QStringList left = QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        left.sort();
        EXPECT_EQ(left, expected);
        EXPECT_EQ(readAll(dir.filePath(QStringLiteral("notes.txt"))), QByteArray("bytes"));
    }
}

TEST(DatedCopies, AreNamedAfterTheBookItsIdAndTheDay)
{
    // The path is the folder, then the book's base name, then the day as yyyyMMdd, then the first
    // six characters of the id, with .mdb. With id 1a2b3c4d5e6f the name ends in -1a2b3c.mdb.
    EXPECT_EQ(backups::datedCopyPath(QStringLiteral("/media/u/备份"), QStringLiteral("/data/一车间.mdb"),
                                     QDate(2026, 3, 9), QStringLiteral("1a2b3c4d5e6f")),
              QStringLiteral("/media/u/备份/一车间-20260309-1a2b3c.mdb"));
}

// The settings as kqbpz.ini has them, and as 备份设置 writes them: the default folder is kept
// as no setting, so that it moves with the run directory.
TEST(AutoBackupSettings, AreReadWithTheirDefaultsAndWrittenBack)
{
    Workspace ws;
    const IniFile ini = ws.ctx.ini();
    const QString runDir = ws.dir.path();
    // With nothing written yet, every setting has its default: enabled, the 备份 folder in the run
    // directory, 14 daily and 12 monthly copies.
    backups::AutoBackupSettings settings = backups::readAutoBackupSettings(ini, runDir);
    EXPECT_TRUE(settings.enabled);
    EXPECT_EQ(settings.folder, QDir(runDir).filePath(QStringLiteral("备份")));
    EXPECT_EQ(settings.keepDaily, 14);
    EXPECT_EQ(settings.keepMonthly, 12);

    // A folder equal to the default, or empty, is written as no setting. A relative folder is
    // written resolved against the run directory. With backups off, the folder is stored as given
    // and not created, as /proc/not-made shows.
    const struct
    {
        const char *name;
        backups::AutoBackupSettings saved;
        QString folderSetting; // as written
        QString folderRead;    // as read back
    } cases[] = {
        {"defaultFolder",
         {true, QDir(runDir).filePath(QStringLiteral("备份")), 7, 3},
         QString(),
         QDir(runDir).filePath(QStringLiteral("备份"))},
        {"emptyFolderIsTheDefault", {true, QString(), 7, 3}, QString(), QDir(runDir).filePath(QStringLiteral("备份"))},
        {"relativeFolder",
         {true, QStringLiteral("副本/考勤"), 1, 0},
         QDir(runDir).filePath(QStringLiteral("副本/考勤")),
         QDir(runDir).filePath(QStringLiteral("副本/考勤"))},
        {"off",
         {false, QStringLiteral("/proc/not-made"), 0, 0},
         QStringLiteral("/proc/not-made"),
         QStringLiteral("/proc/not-made")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Saving succeeds in every case, including the off case whose folder could not be created.
        ASSERT_TRUE(backups::saveAutoBackupSettings(ws.ctx, c.saved));
        EXPECT_EQ(config::read(ini, config::backupFolder), c.folderSetting);
        const backups::AutoBackupSettings read = backups::readAutoBackupSettings(ini, runDir);
        EXPECT_EQ(read.enabled, c.saved.enabled);
        EXPECT_EQ(read.folder, c.folderRead);
        EXPECT_EQ(read.keepDaily, c.saved.keepDaily);
        EXPECT_EQ(read.keepMonthly, c.saved.keepMonthly);
        // Only an enabled save is expected to create the folder.
        if (c.saved.enabled) {
            EXPECT_TRUE(QFileInfo(c.folderRead).isDir());
        }
    }
    // None of the saves showed a message.
    EXPECT_TRUE(ws.prompter.messages.empty());

    // Counts that are no whole numbers have their defaults; larger ones the largest.
    ASSERT_TRUE(config::write(ini, config::dailyCopiesKept, QStringLiteral("viele")));
    ASSERT_TRUE(config::write(ini, config::monthlyCopiesKept, QStringLiteral("100000")));
    settings = backups::readAutoBackupSettings(ini, runDir);
    EXPECT_EQ(settings.keepDaily, 14);
    // 100000 is above the limit, so it is read as maxKeptCopies rather than falling back to the
    // default.
    EXPECT_EQ(settings.keepMonthly, backups::maxKeptCopies);
}

// A damaged book's copy fails its check: the warning says the book itself is damaged (never that
// it was not affected), in Chinese; the engine's words go to the log only.
TEST(AutomaticBackupsOfADamagedBook, SayTheBookIsDamaged)
{
    Workspace ws;
    // The damaged book is opened directly on the connection and set as the state's book, without
    // the fixture.
    ASSERT_TRUE(ws.makeDamagedDatabase(QStringLiteral("ygkqsj.mdb"), QStringLiteral("表"), QStringLiteral("pw")));
    ASSERT_TRUE(ws.db.openDatabase(ws.path(QStringLiteral("ygkqsj.mdb")), QStringLiteral("pw")));
    ws.state.dbPath = ws.db.path();
    ws.state.sheetName = QStringLiteral("表");
    clock::setNow(QDateTime(QDate(2026, 12, 13), QTime(8, 0)));
    // The run still returns true; the failure shows only as the single message below.
    ASSERT_TRUE(backups::runAutomaticBackups(ws.ctx, backups::BackupOccasion::Startup));
    clock::setNow({});
    ASSERT_EQ(ws.prompter.messages.size(), 1u);
    const QString shown = ws.prompter.messages[0].text;
    EXPECT_TRUE(shown.startsWith(QStringLiteral("自动备份没有完成，考勤数据库已损坏"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("没有受影响"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("考勤数据库已损坏（完整性检查未通过）"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("quick_check"))) << shown.toStdString();
}

// A folder that cannot be made is said, and the settings stay as they were.
TEST(AutoBackupSettings, AFolderThatCannotBeMadeIsRefused)
{
    Workspace ws;
    // A plain file named "a file" sits where the folder's parent must be, so the folder cannot be
    // created.
    ASSERT_TRUE(writeAll(ws.path(QStringLiteral("a file")), "x"));
    EXPECT_FALSE(backups::saveAutoBackupSettings(ws.ctx, {true, ws.path(QStringLiteral("a file/备份")), 14, 12}));
    ASSERT_EQ(ws.prompter.messages.size(), 1u);
    EXPECT_TRUE(ws.prompter.messages[0].text.startsWith(QStringLiteral("无法使用这个备份文件夹")));
    EXPECT_EQ(ws.prompter.messages[0].icon, MessageIcon::Warning);
    // No ini file was written, so the earlier settings stand.
    EXPECT_FALSE(QFileInfo::exists(ws.state.iniPath));
}

// While the program runs, a new day moves the copies down and makes the day's copies once; the
// program's connection stays as it was, and a transaction open on it puts the backup off.
TEST_F(Backups, ANewDayWhileRunningMakesTheDaysCopiesOnce)
{
    // The start-up run makes the before-start copy of the one-row book.
    clock::setNow(QDateTime(QDate(2026, 12, 13), QTime(8, 0)));
    ASSERT_TRUE(backups::runAutomaticBackups(ws.ctx, backups::BackupOccasion::Startup));
    ASSERT_TRUE(ws.db.execute(QStringLiteral("INSERT INTO \"表\" (姓名) VALUES ('乙')")));
    const QString id = ws.state.bookId;
    // The book's id has 32 characters, and copy names use its first six.
    ASSERT_EQ(id.size(), 32);
    const QString startCopy = backups::backupPath(ws.state.runDir, BackupKind::BeforeStart, id);
    EXPECT_EQ(QFileInfo(startCopy).fileName(), QStringLiteral("BFqd-%1.bak").arg(id.left(6)));

    // The same day: nothing.
    clock::setNow(QDateTime(QDate(2026, 12, 13), QTime(23, 59)));
    // A new-day run on the same day copies nothing: the start copy still lacks 乙.
    ASSERT_TRUE(backups::runAutomaticBackups(ws.ctx, backups::BackupOccasion::NewDay));
    EXPECT_EQ(namesInCopy(startCopy, QStringLiteral("pw")), QStringList{QStringLiteral("甲")});

    clock::setNow(QDateTime(QDate(2026, 12, 14), QTime(0, 1)));
    ASSERT_TRUE(ws.db.begin());
    // With a transaction open on the program's connection, the backup is put off and false comes
    // back. After the commit, the same call runs.
    EXPECT_FALSE(backups::runAutomaticBackups(ws.ctx, backups::BackupOccasion::NewDay));
    ASSERT_TRUE(ws.db.commit());
    ASSERT_TRUE(backups::runAutomaticBackups(ws.ctx, backups::BackupOccasion::NewDay));

    // The start copy is made anew with both rows, while the previous start copy has moved down to
    // Yesterday with only 甲.
    EXPECT_EQ(namesInCopy(startCopy, QStringLiteral("pw")), (QStringList{QStringLiteral("甲"), QStringLiteral("乙")}));
    EXPECT_EQ(namesInCopy(backups::backupPath(ws.state.runDir, BackupKind::Yesterday, id), QStringLiteral("pw")),
              QStringList{QStringLiteral("甲")});
    // One dated copy for each day a backup ran, each named with the day and the id's first six
    // characters.
    EXPECT_EQ(QDir(backups::defaultBackupFolder(ws.state.runDir)).entryList(QDir::Files),
              (QStringList{QStringLiteral("ygkqsj-20261213-%1.mdb").arg(id.left(6)),
                           QStringLiteral("ygkqsj-20261214-%1.mdb").arg(id.left(6))}));
    EXPECT_TRUE(ws.prompter.messages.empty());
    EXPECT_TRUE(ws.db.isOpen());
    EXPECT_EQ(ws.db.path(), ws.state.dbPath);
}

// The restore window shows when each backup was made, and the manual one once it is made.
TEST_F(Backups, TheRestoreWindowShowsWhenEachBackupWasMade)
{
    clock::setNow(QDateTime(QDate(2026, 12, 13), QTime(8, 5)));
    ASSERT_TRUE(backups::runAutomaticBackups(ws.ctx, backups::BackupOccasion::Startup));
    // Created without a parent; deletion on close is turned off because the window lives on the
    // stack.
    BackupWindow window(ws.ctx, nullptr);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    // Each option's time label is found by the option's object name followed by _时间.
    const auto shown = [&window](const char16_t *option) {
        return window.findChild<QLabel *>(QString::fromUtf16(option) + QStringLiteral("_时间"))->text();
    };
    EXPECT_EQ(shown(u"单选框_启动"), QStringLiteral("12月13日 08:05"));
    // A kind with no copy shows （没有）.
    EXPECT_EQ(shown(u"单选框_昨天"), QStringLiteral("（没有）"));
    EXPECT_EQ(shown(u"单选框_前天"), QStringLiteral("（没有）"));
    EXPECT_EQ(shown(u"单选框_手动"), QStringLiteral("（没有）"));

    // 按钮3 makes a manual backup from the window, after which the manual option's label shows a
    // time.
    QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("按钮3")), Qt::LeftButton);
    EXPECT_EQ(ws.prompter.texts(), QStringList{QStringLiteral("备份成功")});
    EXPECT_NE(shown(u"单选框_手动"), QStringLiteral("（没有）"));
}

} // namespace
