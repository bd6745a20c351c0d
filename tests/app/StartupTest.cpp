/*
 * Tests `runStartup` against a Workspace whose modals, prompter, credentials and shell are
 * scripted or recorded. The clock is fixed at 2026-03-10 09:00 for each test and cleared
 * afterwards. The first group covers first runs, password prompts, empty and earlier-format books,
 * a missing configured book and the skin setting. `AutomaticBackups` starts the program repeatedly
 * at chosen times and checks the start, yesterday and day-before copies and the dated folder after
 * each start. The last test injects disk and settings faults and expects one warning and a normal
 * start.
 */
#include <csignal>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>

#include <sys/resource.h>

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "TestSupport.h"
#include "Workspace.h"
#include "app/Startup.h"
#include "common/Clock.h"
#include "common/QStringPrinting.h"
#include "config/Config.h"
#include "config/IniFile.h"
#include "db/Database.h"
#include "db/RecordQuery.h"
#include "sheets/Backups.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

class StartupTest : public ::testing::Test
{
protected:
    // A fixed clock makes the month shown and the backup dates predictable; an empty QDateTime in
    // TearDown undoes it.
    void SetUp() override { clock::setNow(QDateTime(QDate(2026, 3, 10), QTime(9, 0))); }
    void TearDown() override { clock::setNow({}); }

    // Looks only at regular files directly in `dir`, not in subfolders; used to check that the
    // password is written to none of them.
    static bool anyFileContains(const QString &dir, const QByteArray &needle)
    {
        for (const QFileInfo &info : QDir(dir).entryInfoList(QDir::Files)) {
            if (readAll(info.filePath()).contains(needle))
                return true;
        }
        return false;
    }

    Workspace ws;
};

TEST_F(StartupTest, FirstRunCreatesAnEncryptedDatabaseAndShowsTheNewSheet)
{
    const QString dbPath = ws.path(QStringLiteral("ygkqsj.mdb"));
    // The scripted answer to the new-sheet prompt, giving the sheet name, the password and the
    // book's path.
    ws.modals.newSheets.push_back({QStringLiteral("一车间"), QStringLiteral("s3cret-Pw"), dbPath});

    EXPECT_EQ(runStartup(ws.ctx, ws.dir.path()), StartupOutcome::Running);

    EXPECT_EQ(ws.modals.passwordPrompts, 0);
    ASSERT_TRUE(QFileInfo::exists(dbPath));
    // A plain SQLite file would begin with this header, so its absence shows the new book is not
    // stored as plain SQLite.
    EXPECT_FALSE(readAll(dbPath).startsWith("SQLite format 3"));
    EXPECT_FALSE(anyFileContains(ws.dir.path(), "s3cret-Pw"));
    EXPECT_EQ(ws.shell.caption(), QStringLiteral("Quorvel——一车间"));
    EXPECT_TRUE(ws.db.isOpen());
    EXPECT_FALSE(ws.state.dbClosed);
    const IniFile ini(ws.state.iniPath);
    EXPECT_EQ(config::read(ini, config::currentDatabase), dbPath);
    EXPECT_EQ(config::read(ini, config::currentSheet), QStringLiteral("一车间"));
    // The password is stored under the book's file name without its suffix.
    EXPECT_EQ(ws.credentials.entries[QStringLiteral("ygkqsj")], QStringLiteral("s3cret-Pw"));
    ASSERT_TRUE(ws.state.lastQuery.has_value());
    EXPECT_EQ(ws.state.lastQuery->condition.month, QStringLiteral("3"));
    EXPECT_TRUE(ws.prompter.messages.empty());
}

TEST_F(StartupTest, FirstRunEndsWhenNoDatabaseWasMade)
{
    // No new-sheet answer is queued, so the prompt yields nothing: startup exits, and no ini file
    // is written.
    EXPECT_EQ(runStartup(ws.ctx, ws.dir.path()), StartupOutcome::Exit);
    EXPECT_EQ(ws.modals.newSheetPrompts, 1);
    EXPECT_FALSE(QFileInfo::exists(ws.path(QStringLiteral("kqbpz.ini"))));
}

TEST_F(StartupTest, LaterStartShowsThisMonthOfEveryYear)
{
    // Two March records in different years and one April record: only the March names, 张三 and 王五,
    // are shown, and 王五's 7.5 hours reach the grid.
    ASSERT_TRUE(ws.makeDatabase(QStringLiteral("ygkqsj.mdb"), QStringLiteral("一车间"), QStringLiteral("pw"),
                                {{QStringLiteral("张三"), 2026, 3, 1, 8},
                                 {QStringLiteral("李四"), 2026, 4, 1, 8},
                                 {QStringLiteral("王五"), 2025, 3, 9, 7.5}}));
    config::write(IniFile(ws.state.iniPath), config::currentSheet, QStringLiteral("一车间"));
    ws.modals.logins.push_back({false, QStringLiteral("pw")});

    EXPECT_EQ(runStartup(ws.ctx, ws.dir.path()), StartupOutcome::Running);

    EXPECT_EQ(ws.modals.passwordPrompts, 1);
    EXPECT_EQ(ws.shownNames(), (QStringList{QStringLiteral("张三"), QStringLiteral("王五")}));
    EXPECT_EQ(ws.grid.getCell(2, 3), QStringLiteral("7.5"));
    EXPECT_EQ(ws.shell.caption(), QStringLiteral("Quorvel——一车间"));
    EXPECT_TRUE(ws.prompter.messages.empty());
}

TEST_F(StartupTest, AMistypedPasswordCanBeTypedAgain)
{
    ASSERT_TRUE(ws.makeDatabase(QStringLiteral("ygkqsj.mdb"), QStringLiteral("一车间"), QStringLiteral("pw")));
    ASSERT_TRUE(config::write(IniFile(ws.state.iniPath), config::currentSheet, QStringLiteral("一车间")));
    // Each login entry is {cancelled, password}; the wrong one gives one 密码错误 message and a second
    // prompt.
    ws.modals.logins.push_back({false, QStringLiteral("wrong")});
    ws.modals.logins.push_back({false, QStringLiteral("pw")});

    EXPECT_EQ(runStartup(ws.ctx, ws.dir.path()), StartupOutcome::Running);

    EXPECT_EQ(ws.prompter.texts(), QStringList{QStringLiteral("密码错误")});
    EXPECT_EQ(ws.modals.passwordPrompts, 2);
    EXPECT_TRUE(ws.db.isOpen());
}

// The prompt that comes back after a wrong password is cancelled: the program runs without a book.
TEST_F(StartupTest, WrongPasswordReportsAndRunsWithoutDatabase)
{
    ASSERT_TRUE(ws.makeDatabase(QStringLiteral("ygkqsj.mdb"), QStringLiteral("一车间"), QStringLiteral("pw")));
    config::write(IniFile(ws.state.iniPath), config::currentSheet, QStringLiteral("一车间"));
    ws.modals.logins.push_back({false, QStringLiteral("wrong")});

    // Only one login is queued, so the second prompt gets no answer. Even so, the caption still
    // names the sheet from the ini file and the grid keeps its header row.
    EXPECT_EQ(runStartup(ws.ctx, ws.dir.path()), StartupOutcome::DatabaseFailed);

    ASSERT_EQ(ws.prompter.messages.size(), 1u);
    EXPECT_EQ(ws.prompter.messages[0].text, QStringLiteral("密码错误"));
    EXPECT_EQ(ws.prompter.messages[0].icon, MessageIcon::Warning);
    EXPECT_FALSE(ws.state.lastQuery.has_value());
    EXPECT_FALSE(ws.db.isOpen());
    EXPECT_EQ(ws.shell.caption(), QStringLiteral("Quorvel——一车间"));
    EXPECT_EQ(ws.grid.getCell(0, 1), QStringLiteral("姓名"));
}

// An empty file where the book should be is called what it is, and nothing is written to it.
TEST_F(StartupTest, AnEmptyBookFileIsNoBook)
{
    // The file exists but holds zero bytes; afterwards it must still be empty.
    ASSERT_TRUE(writeAll(ws.state.dbPath, QByteArray()));
    ws.modals.logins.push_back({false, QStringLiteral("pw")});

    EXPECT_EQ(runStartup(ws.ctx, ws.dir.path()), StartupOutcome::DatabaseFailed);

    EXPECT_EQ(ws.prompter.texts(), QStringList{QStringLiteral("不是考勤数据库")});
    EXPECT_EQ(readAll(ws.state.dbPath), QByteArray());
}

// A book of an earlier version opens, moves to the current encryption settings once (saying
// where the old file is), and shows its records; what an interrupted save left is gone.
TEST_F(StartupTest, AnEarlierVersionsBookIsMovedOnceAndShown)
{
    ASSERT_TRUE(
        makeOldFormatBook(ws.state.dbPath, QStringLiteral("pw"), QStringLiteral("一车间"), QStringLiteral("甲")));
    ASSERT_TRUE(config::write(IniFile(ws.state.iniPath), config::currentSheet, QStringLiteral("一车间")));
    // A leftover file named like an interrupted save of the book, dated a day back by the real
    // clock so it is older than this start.
    const QString leftover = ws.path(QStringLiteral("ygkqsj.mdb.Ab12Cd.tmp"));
    QFile half(leftover);
    ASSERT_TRUE(half.open(QIODevice::WriteOnly));
    ASSERT_TRUE(half.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
    half.close();
    clock::setNow(QDateTime(QDate(2026, 1, 10), QTime(9, 0)));
    ws.modals.logins.push_back({false, QStringLiteral("pw")});

    EXPECT_EQ(runStartup(ws.ctx, ws.dir.path()), StartupOutcome::Running);

    ASSERT_EQ(ws.prompter.texts().size(), 1);
    EXPECT_TRUE(ws.prompter.texts()[0].startsWith(QStringLiteral("考勤数据库已改用新的加密格式。原来的文件保留为：")));
    EXPECT_EQ(ws.db.cipherFormat(), CipherFormat::Current);
    EXPECT_EQ(ws.shownNames(), QStringList{QStringLiteral("甲")});
    EXPECT_FALSE(QFileInfo::exists(leftover));

    // A second start on the moved book must show no message, because the move happens only once.
    ws.db.closeDatabase();
    ws.prompter.messages.clear();
    ws.modals.logins.push_back({false, QStringLiteral("pw")});
    EXPECT_EQ(runStartup(ws.ctx, ws.dir.path()), StartupOutcome::Running);
    EXPECT_TRUE(ws.prompter.texts().isEmpty());
}

TEST_F(StartupTest, CancelledPromptEndsAtOnce)
{
    ASSERT_TRUE(ws.makeDatabase(QStringLiteral("ygkqsj.mdb"), QStringLiteral("一车间"), QStringLiteral("pw")));
    // A cancelled login with no password ends startup before anything opens, so the caption stays
    // the bare program name.
    ws.modals.logins.push_back({true, {}});

    EXPECT_EQ(runStartup(ws.ctx, ws.dir.path()), StartupOutcome::Exit);
    EXPECT_FALSE(ws.db.isOpen());
    EXPECT_EQ(ws.shell.caption(), QStringLiteral("Quorvel"));
}

TEST_F(StartupTest, ConfiguredDatabaseThatIsMissingCountsAsFirstRun)
{
    // A book exists under the default name, but the ini file points at a missing one. Startup
    // treats this as a first run and asks for a new sheet; with no answer queued, it exits without
    // a password prompt.
    ASSERT_TRUE(ws.makeDatabase(QStringLiteral("ygkqsj.mdb"), QStringLiteral("一车间"), QString()));
    config::write(IniFile(ws.state.iniPath), config::currentDatabase, ws.path(QStringLiteral("gone.mdb")));

    EXPECT_EQ(runStartup(ws.ctx, ws.dir.path()), StartupOutcome::Exit);
    EXPECT_EQ(ws.modals.newSheetPrompts, 1);
    EXPECT_EQ(ws.modals.passwordPrompts, 0);
}

TEST_F(StartupTest, SkinSettingDecidesWhichSkinIsApplied)
{
    struct Case
    {
        const char16_t *stored; // nullptr: no key
        std::optional<int> applied;
    };
    // No key applies skin 3, "0" applies none, "7" applies 7 and the unparseable "abc" applies 0.
    const Case cases[] = {{nullptr, 3}, {u"0", std::nullopt}, {u"7", 7}, {u"abc", 0}};
    for (const Case &c : cases) {
        // Each case gets a fresh workspace, so one case's ini key cannot leak into the next.
        Workspace run;
        ASSERT_TRUE(run.makeDatabase(QStringLiteral("ygkqsj.mdb"), QStringLiteral("表"), QString()));
        if (c.stored)
            config::write(IniFile(run.state.iniPath), config::skin, QString::fromUtf16(c.stored));
        // The book was made with an empty password, so the login answers with one.
        run.modals.logins.push_back({false, QString()});
        std::optional<int> applied;
        StartupHooks hooks;
        hooks.applySkin = [&applied](int skin) { applied = skin; };
        runStartup(run.ctx, run.dir.path(), hooks);
        EXPECT_EQ(applied, c.applied) << (c.stored ? QString::fromUtf16(c.stored).toStdString() : "missing");
    }
}

// --- Automatic backups ------------------------------------------------------------------------

class AutomaticBackups : public StartupTest
{
protected:
    void SetUp() override
    {
        // The base SetUp runs first, so the clock is set before the book is made.
        StartupTest::SetUp();
        ASSERT_TRUE(ws.makeDatabase(QStringLiteral("ygkqsj.mdb"), sheet, QStringLiteral("pw"),
                                    {{QStringLiteral("甲"), 2026, 3, 1, 8}}));
        // Owner-only permissions on the book, which every copy is later required to match.
        ASSERT_TRUE(QFile::setPermissions(ws.state.dbPath, QFile::ReadOwner | QFile::WriteOwner));
        ASSERT_TRUE(config::write(IniFile(ws.state.iniPath), config::currentSheet, sheet));
    }

    // Each start moves the clock, clears the messages of the last start and queues one correct
    // login.
    StartupOutcome startOn(const QDateTime &now)
    {
        clock::setNow(now);
        ws.prompter.messages.clear();
        ws.modals.logins.push_back({false, QStringLiteral("pw")});
        return runStartup(ws.ctx, ws.dir.path());
    }

    // Inserts through the workspace's open connection, so the new name appears only in copies made
    // at the next start.
    void addRecord(const QString &name)
    {
        ASSERT_TRUE(
            ws.db.execute(QStringLiteral("INSERT INTO \"一车间\" (姓名, 年, 月, 日) VALUES (?, 2026, 3, 1)"), {name}));
    }

    // nullopt stands for "no copy", as the steps' `none` expects.
    std::optional<QStringList> copy(backups::BackupKind kind) const
    {
        return namesInCopy(backups::backupPath(ws.dir.path(), kind, ws.state.bookId), QStringLiteral("pw"));
    }

    QString folder() const { return backups::defaultBackupFolder(ws.dir.path()); }

    // The dated copies by file name, each with what it holds; the book's id in the names (the
    // first six characters after the day) is left out.
    std::map<QString, QStringList> datedCopies() const
    {
        std::map<QString, QStringList> copies;
        // For example, a book id of "abcdef1234" gives the suffix "-abcdef.mdb", and
        // "ygkqsj-20260310-abcdef.mdb" is keyed as "ygkqsj-20260310.mdb".
        const QString idSuffix = QLatin1Char('-') + ws.state.bookId.left(6) + QStringLiteral(".mdb");
        // Hidden files are listed too, so a stray hidden file would show up as an extra entry.
        for (const QFileInfo &entry : QDir(folder()).entryInfoList(QDir::Files | QDir::Hidden)) {
            QString name = entry.fileName();
            if (name.endsWith(idSuffix))
                name = name.left(name.size() - idSuffix.size()) + QStringLiteral(".mdb");
            // A copy that cannot be read maps to an empty list, so it fails the comparison instead
            // of being skipped.
            copies[name] = namesInCopy(entry.filePath(), QStringLiteral("pw")).value_or(QStringList());
        }
        return copies;
    }

    const QString sheet = QStringLiteral("一车间");
};

// Splits a string into one-character names, e.g. u"甲乙" becomes {"甲", "乙"}.
QStringList names(const char16_t *characters)
{
    QStringList list;
    for (const QChar c : QString::fromUtf16(characters))
        list << QString(c);
    return list;
}

// Two starts a day over three days and one after a weekend, with a record added after each:
// 程序启动前备份 is this start's book, 昨天备份 the last start copy of an earlier day, 前天备份 the
// one before, and the backup folder keeps the first copy of each day. Every copy opens with the
// book's password, is sound, is no plaintext and has the book's permissions.
TEST_F(AutomaticBackups, TwoStartsADayFillAndAgeTheDailyCopies)
{
    const auto at = [](int day, int hour) { return QDateTime(QDate(2026, 3, day), QTime(hour, 0)); };
    const std::optional<QStringList> none;
    struct Step
    {
        const char *what;
        QDateTime now;
        const char16_t *added; // after the start
        std::optional<QStringList> beforeStart, yesterday, dayBefore;
        std::map<QString, QStringList> dated;
    };
    // Trace of day 2's first start: the start copy holds 甲乙丙, the book as it stands now.
    // Yesterday's copy holds 甲乙, the copy from day 1's second start, made before 丙 was added. The
    // new dated copy 20260311 holds 甲乙丙.
    const Step steps[] = {
        {"day 1, first start",
         at(10, 8),
         u"乙",
         names(u"甲"),
         none,
         none,
         {{QStringLiteral("ygkqsj-20260310.mdb"), names(u"甲")}}},
        {"day 1, second start",
         at(10, 13),
         u"丙",
         names(u"甲乙"),
         none,
         none,
         {{QStringLiteral("ygkqsj-20260310.mdb"), names(u"甲")}}},
        {"day 2, first start",
         at(11, 8),
         u"丁",
         names(u"甲乙丙"),
         names(u"甲乙"),
         none,
         {{QStringLiteral("ygkqsj-20260310.mdb"), names(u"甲")},
          {QStringLiteral("ygkqsj-20260311.mdb"), names(u"甲乙丙")}}},
        {"day 2, second start",
         at(11, 17),
         u"戊",
         names(u"甲乙丙丁"),
         names(u"甲乙"),
         none,
         {{QStringLiteral("ygkqsj-20260310.mdb"), names(u"甲")},
          {QStringLiteral("ygkqsj-20260311.mdb"), names(u"甲乙丙")}}},
        {"day 3, first start",
         at(12, 8),
         u"己",
         names(u"甲乙丙丁戊"),
         names(u"甲乙丙丁"),
         names(u"甲乙"),
         {{QStringLiteral("ygkqsj-20260310.mdb"), names(u"甲")},
          {QStringLiteral("ygkqsj-20260311.mdb"), names(u"甲乙丙")},
          {QStringLiteral("ygkqsj-20260312.mdb"), names(u"甲乙丙丁戊")}}},
        {"day 3, second start",
         at(12, 12),
         u"庚",
         names(u"甲乙丙丁戊己"),
         names(u"甲乙丙丁"),
         names(u"甲乙"),
         {{QStringLiteral("ygkqsj-20260310.mdb"), names(u"甲")},
          {QStringLiteral("ygkqsj-20260311.mdb"), names(u"甲乙丙")},
          {QStringLiteral("ygkqsj-20260312.mdb"), names(u"甲乙丙丁戊")}}},
        // Nothing on the weekend: yesterday's backup is the last start copy of Thursday.
        {"after the weekend",
         at(16, 8),
         u"辛",
         names(u"甲乙丙丁戊己庚"),
         names(u"甲乙丙丁戊己"),
         names(u"甲乙丙丁"),
         {{QStringLiteral("ygkqsj-20260310.mdb"), names(u"甲")},
          {QStringLiteral("ygkqsj-20260311.mdb"), names(u"甲乙丙")},
          {QStringLiteral("ygkqsj-20260312.mdb"), names(u"甲乙丙丁戊")},
          {QStringLiteral("ygkqsj-20260316.mdb"), names(u"甲乙丙丁戊己庚")}}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        // ASSERT stops at the first step that fails to start, because every later step builds on
        // the state left by the earlier ones.
        ASSERT_EQ(startOn(step.now), StartupOutcome::Running);
        EXPECT_TRUE(ws.prompter.messages.empty()) << ws.prompter.texts().join(u'\n').toStdString();
        EXPECT_EQ(copy(backups::BackupKind::BeforeStart), step.beforeStart);
        EXPECT_EQ(copy(backups::BackupKind::Yesterday), step.yesterday);
        EXPECT_EQ(copy(backups::BackupKind::DayBefore), step.dayBefore);
        EXPECT_EQ(datedCopies(), step.dated);
        const QString startCopy = backups::backupPath(ws.dir.path(), backups::BackupKind::BeforeStart, ws.state.bookId);
        // The start copy's modification time must equal the scripted clock, not the real time.
        EXPECT_EQ(QFileInfo(startCopy).lastModified(), step.now);
        QStringList copies{startCopy};
        for (const QFileInfo &dated : QDir(folder()).entryInfoList(QDir::Files))
            copies << dated.filePath();
        for (const QString &path : copies)
            EXPECT_EQ(QFile::permissions(path), QFile::permissions(ws.state.dbPath)) << path.toStdString();
        // The record is added only after the checks, so it first appears in the next step's
        // copies.
        addRecord(QString::fromUtf16(step.added));
    }
}

// Turned off in 备份设置, start-up makes no copy and moves none.
TEST_F(AutomaticBackups, TurnedOffNothingIsCopied)
{
    // Two starts on different days show that even a change of day moves and copies nothing when
    // backups are off.
    ASSERT_TRUE(config::write(IniFile(ws.state.iniPath), config::autoBackup, QString::fromUtf16(config::falseText)));
    ASSERT_EQ(startOn(QDateTime(QDate(2026, 3, 10), QTime(8, 0))), StartupOutcome::Running);
    ASSERT_EQ(startOn(QDateTime(QDate(2026, 3, 11), QTime(8, 0))), StartupOutcome::Running);
    EXPECT_EQ(copy(backups::BackupKind::BeforeStart), std::nullopt);
    EXPECT_EQ(copy(backups::BackupKind::Yesterday), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(folder()));
}

// Shared by the diskFull fault: its make fills this in and its undo restores from it.
rlimit savedFileSizeLimit{};

// A fault of the disk or the settings: set up before the start, undone after it. False when it
// cannot be made here (the superuser writes into read-only folders).
struct BackupFault
{
    const char *name;
    std::function<bool(const QString &runDir)> make;
    std::function<void(const QString &runDir)> undo;
    int failures; // the lines of the warning that name a failed copy
};

// Tries to create a probe file. If creating it succeeds, the folder still takes writes (as it does
// for the superuser), the probe is removed and the fault counts as not made.
bool refusesWrites(const QString &folder)
{
    QFile probe(QDir(folder).filePath(QStringLiteral("probe")));
    if (!probe.open(QIODevice::WriteOnly))
        return true;
    probe.remove();
    return false;
}

// The faults are a plain file in place of the backup folder, a folder configured under /proc where
// it cannot be created, a read-only folder, and a file size limit.
const BackupFault backupFaults[] = {
    {"backupFolderIsAFile",
     [](const QString &runDir) { return writeAll(backups::defaultBackupFolder(runDir), "not a folder"); },
     [](const QString &) {}, 1},
    {"backupFolderOnADriveThatIsNotThere",
     [](const QString &runDir) {
         return config::write(IniFile(QDir(runDir).filePath(QStringLiteral("kqbpz.ini"))), config::backupFolder,
                              QStringLiteral("/proc/quorvel-no-such-drive/备份"));
     },
     [](const QString &) {}, 1},
    {"backupFolderReadOnly",
     [](const QString &runDir) {
         const QString folder = backups::defaultBackupFolder(runDir);
         return QDir().mkpath(folder) && QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner) &&
                refusesWrites(folder);
     },
     [](const QString &runDir) {
         QFile::setPermissions(backups::defaultBackupFolder(runDir),
                               QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
     },
     1},
    // A full disk, as far as this process can tell: every copy fails part of the way.
    {"diskFull",
     [](const QString &) {
         // SIGXFSZ is ignored so that writes past the limit fail with an error instead of ending
         // the test process.
         std::signal(SIGXFSZ, SIG_IGN);
         getrlimit(RLIMIT_FSIZE, &savedFileSizeLimit);
         rlimit limit = savedFileSizeLimit;
         // Only the soft limit is lowered, to 4096 bytes, so undo can set the saved limits back.
         limit.rlim_cur = 4096;
         return setrlimit(RLIMIT_FSIZE, &limit) == 0;
     },
     [](const QString &) {
         setrlimit(RLIMIT_FSIZE, &savedFileSizeLimit);
         std::signal(SIGXFSZ, SIG_DFL);
     },
     2},
};

// A backup that cannot be made is said once, as a warning, and the program starts as ever; no
// half-written copy is left behind.
TEST_F(AutomaticBackups, AFailedBackupWarnsOnceAndTheProgramGoesOn)
{
    for (const BackupFault &fault : backupFaults) {
        SCOPED_TRACE(fault.name);
        Workspace run;
        ASSERT_TRUE(run.makeDatabase(QStringLiteral("ygkqsj.mdb"), sheet, QStringLiteral("pw"),
                                     {{QStringLiteral("甲"), 2026, 3, 1, 8}}));
        ASSERT_TRUE(config::write(IniFile(run.state.iniPath), config::currentSheet, sheet));
        clock::setNow(QDateTime(QDate(2026, 3, 10), QTime(8, 0)));
        run.modals.logins.push_back({false, QStringLiteral("pw")});
        const bool made = fault.make(run.dir.path());
        // When the fault cannot be made, startup is not run, but undo below still runs.
        const StartupOutcome outcome = made ? runStartup(run.ctx, run.dir.path()) : StartupOutcome::Exit;
        // Undo runs before any assertion, so a failing ASSERT cannot leave the size limit or the
        // read-only folder in place for the next case.
        fault.undo(run.dir.path());
        if (!made) {
            std::printf("[  SKIPPED ] %s: the fault cannot be made here\n", fault.name);
            continue;
        }

        EXPECT_EQ(outcome, StartupOutcome::Running);
        ASSERT_EQ(run.prompter.messages.size(), 1u) << run.prompter.texts().join(u'\n').toStdString();
        const ScriptedPrompter::Shown &shown = run.prompter.messages[0];
        EXPECT_EQ(shown.icon, MessageIcon::Warning);
        EXPECT_TRUE(shown.text.startsWith(QStringLiteral("自动备份没有完成"))) << shown.text.toStdString();
        // Each failed copy adds one line to the warning, so its number of newlines equals the
        // fault's expected failures.
        EXPECT_EQ(shown.text.count(u'\n'), fault.failures) << shown.text.toStdString();
        EXPECT_TRUE(run.db.isOpen());
        EXPECT_EQ(run.shownNames(), QStringList{QStringLiteral("甲")});
        // Nothing half-written anywhere.
        for (const QString &folder : {run.dir.path(), backups::defaultBackupFolder(run.dir.path())}) {
            for (const QString &name : QDir(folder).entryList(QDir::Files))
                EXPECT_FALSE(name.endsWith(QStringLiteral(".tmp"))) << name.toStdString();
        }
    }
}

} // namespace
