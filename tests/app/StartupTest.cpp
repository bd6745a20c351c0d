#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "Workspace.h"
#include "app/Startup.h"
#include "common/Clock.h"
#include "config/Config.h"
#include "config/IniFile.h"
#include "db/Database.h"
#include "db/RecordQuery.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

class StartupTest : public ::testing::Test
{
protected:
    void SetUp() override { clock::setNow(QDateTime(QDate(2026, 3, 10), QTime(9, 0))); }
    void TearDown() override { clock::setNow({}); }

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
    ws.modals.newSheets.push_back({QStringLiteral("一车间"), QStringLiteral("s3cret-Pw"), dbPath});

    EXPECT_EQ(runStartup(ws.ctx, ws.dir.path()), StartupOutcome::Running);

    EXPECT_EQ(ws.modals.passwordPrompts, 0);
    ASSERT_TRUE(QFileInfo::exists(dbPath));
    EXPECT_FALSE(readAll(dbPath).startsWith("SQLite format 3"));
    EXPECT_FALSE(anyFileContains(ws.dir.path(), "s3cret-Pw"));
    EXPECT_EQ(ws.shell.caption(), QStringLiteral("Quorvel——一车间"));
    EXPECT_TRUE(ws.db.isOpen());
    EXPECT_FALSE(ws.state.dbClosed);
    const IniFile ini(ws.state.iniPath);
    EXPECT_EQ(config::read(ini, config::currentDatabase), dbPath);
    EXPECT_EQ(config::read(ini, config::currentSheet), QStringLiteral("一车间"));
    EXPECT_EQ(ws.credentials.entries[QStringLiteral("ygkqsj")], QStringLiteral("s3cret-Pw"));
    ASSERT_TRUE(ws.state.lastQuery.has_value());
    EXPECT_EQ(ws.state.lastQuery->condition.month, QStringLiteral("3"));
    EXPECT_TRUE(ws.prompter.messages.empty());
}

TEST_F(StartupTest, FirstRunEndsWhenNoDatabaseWasMade)
{
    EXPECT_EQ(runStartup(ws.ctx, ws.dir.path()), StartupOutcome::Exit);
    EXPECT_EQ(ws.modals.newSheetPrompts, 1);
    EXPECT_FALSE(QFileInfo::exists(ws.path(QStringLiteral("kqbpz.ini"))));
}

TEST_F(StartupTest, LaterStartShowsThisMonthOfEveryYear)
{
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
    ws.modals.logins.push_back({false, QStringLiteral("wrong")});
    ws.modals.logins.push_back({false, QStringLiteral("pw")});

    EXPECT_EQ(runStartup(ws.ctx, ws.dir.path()), StartupOutcome::Running);

    EXPECT_EQ(ws.prompter.texts(), QStringList{QStringLiteral("打开考勤数据库失败")});
    EXPECT_EQ(ws.modals.passwordPrompts, 2);
    EXPECT_TRUE(ws.db.isOpen());
}

// The prompt that comes back after a wrong password is cancelled: the program runs without a book.
TEST_F(StartupTest, WrongPasswordReportsAndRunsWithoutDatabase)
{
    ASSERT_TRUE(ws.makeDatabase(QStringLiteral("ygkqsj.mdb"), QStringLiteral("一车间"), QStringLiteral("pw")));
    config::write(IniFile(ws.state.iniPath), config::currentSheet, QStringLiteral("一车间"));
    ws.modals.logins.push_back({false, QStringLiteral("wrong")});

    EXPECT_EQ(runStartup(ws.ctx, ws.dir.path()), StartupOutcome::DatabaseFailed);

    ASSERT_EQ(ws.prompter.messages.size(), 1u);
    EXPECT_EQ(ws.prompter.messages[0].text, QStringLiteral("打开考勤数据库失败"));
    EXPECT_EQ(ws.prompter.messages[0].icon, MessageIcon::Warning);
    EXPECT_FALSE(ws.state.lastQuery.has_value());
    EXPECT_FALSE(ws.db.isOpen());
    EXPECT_EQ(ws.shell.caption(), QStringLiteral("Quorvel——一车间"));
    EXPECT_EQ(ws.grid.getCell(0, 1), QStringLiteral("姓名"));
}

// An empty file where the book should be is called what it is, and nothing is written to it.
TEST_F(StartupTest, AnEmptyBookFileIsNoBook)
{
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

    ws.db.closeDatabase();
    ws.prompter.messages.clear();
    ws.modals.logins.push_back({false, QStringLiteral("pw")});
    EXPECT_EQ(runStartup(ws.ctx, ws.dir.path()), StartupOutcome::Running);
    EXPECT_TRUE(ws.prompter.texts().isEmpty());
}

TEST_F(StartupTest, CancelledPromptEndsAtOnce)
{
    ASSERT_TRUE(ws.makeDatabase(QStringLiteral("ygkqsj.mdb"), QStringLiteral("一车间"), QStringLiteral("pw")));
    ws.modals.logins.push_back({true, {}});

    EXPECT_EQ(runStartup(ws.ctx, ws.dir.path()), StartupOutcome::Exit);
    EXPECT_FALSE(ws.db.isOpen());
    EXPECT_EQ(ws.shell.caption(), QStringLiteral("Quorvel"));
}

TEST_F(StartupTest, ConfiguredDatabaseThatIsMissingCountsAsFirstRun)
{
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
    const Case cases[] = {{nullptr, 3}, {u"0", std::nullopt}, {u"7", 7}, {u"abc", 0}};
    for (const Case &c : cases) {
        Workspace run;
        ASSERT_TRUE(run.makeDatabase(QStringLiteral("ygkqsj.mdb"), QStringLiteral("表"), QString()));
        if (c.stored)
            config::write(IniFile(run.state.iniPath), config::skin, QString::fromUtf16(c.stored));
        run.modals.logins.push_back({false, QString()});
        std::optional<int> applied;
        StartupHooks hooks;
        hooks.applySkin = [&applied](int skin) { applied = skin; };
        runStartup(run.ctx, run.dir.path(), hooks);
        EXPECT_EQ(applied, c.applied) << (c.stored ? QString::fromUtf16(c.stored).toStdString() : "missing");
    }
}

} // namespace
