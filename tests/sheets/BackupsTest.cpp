#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "Workspace.h"
#include "common/Clock.h"
#include "config/Config.h"
#include "config/IniFile.h"
#include "db/RecordQuery.h"
#include "sheets/Backups.h"
#include "sheets/SheetCommands.h"

using namespace quorvel;
using namespace quorvel::test;
using backups::BackupKind;

namespace {

class Backups : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clock::setNow(QDateTime(QDate(2026, 12, 13), QTime(14, 5, 9)));
        ASSERT_TRUE(ws.makeDatabase(QStringLiteral("ygkqsj.mdb"), QStringLiteral("表"), QStringLiteral("pw"),
                                    {{QStringLiteral("甲"), 2026, 1, 1, 8}}));
        ASSERT_TRUE(sheets::openCurrent(ws.ctx, ws.state.dbPath, Secret(QStringLiteral("pw"))));
        ws.state.sheetName = QStringLiteral("表");
        ws.state.lastQuery = RecordQuery{QStringLiteral("表"), {}};
    }
    void TearDown() override { clock::setNow({}); }

    Workspace ws;
};

TEST_F(Backups, ManualBackupThenRestoreReturnsToTheBackupAndKeepsTheReplacedFile)
{
    backups::backupDatabase(ws.ctx);
    backups::backupDatabase(ws.ctx); // the second replaces the first
    EXPECT_EQ(ws.prompter.texts(), (QStringList{QStringLiteral("备份成功"), QStringLiteral("备份成功")}));
    ASSERT_TRUE(ws.db.execute(QStringLiteral("INSERT INTO \"表\" (姓名) VALUES ('乙')")));

    backups::restoreBackup(ws.ctx, BackupKind::Manual);

    EXPECT_EQ(ws.prompter.messages.size(), 2u);
    EXPECT_TRUE(ws.db.isOpen());
    EXPECT_EQ(ws.shownNames(), QStringList{QStringLiteral("甲")});
    const QString kept = ws.path(QStringLiteral("ygkqsj-20261213-140509.mdb"));
    ASSERT_TRUE(QFileInfo::exists(kept));
    Database old;
    ASSERT_TRUE(old.openDatabase(kept, QStringLiteral("pw")));
    Recordset *rows = old.query(QStringLiteral("SELECT count(*) FROM \"表\""));
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->readField(1).integer, 2);
    old.closeRecordset(rows);
}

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
    ws.state.dbPath = ws.path(QStringLiteral("elsewhere.mdb"));
    for (const Case &c : cases) {
        ws.prompter.messages.clear();
        backups::restoreBackup(ws.ctx, c.kind);
        ASSERT_EQ(ws.prompter.messages.size(), 1u);
        EXPECT_EQ(ws.prompter.messages[0].text, QString::fromUtf16(c.message));
        EXPECT_EQ(ws.prompter.messages[0].icon, MessageIcon::None);
    }
    EXPECT_EQ(ws.state.dbPath, ws.path(QStringLiteral("elsewhere.mdb")));
    EXPECT_TRUE(ws.db.isOpen());
}

TEST_F(Backups, RestoringFromAnotherDatabaseSwitchesToTheDefaultFile)
{
    ASSERT_TRUE(ws.makeDatabase(QStringLiteral("far.mdb"), QStringLiteral("表"), QStringLiteral("far"),
                                {{QStringLiteral("远"), 2026, 2, 2, 8}}));
    ASSERT_TRUE(sheets::openCurrent(ws.ctx, ws.path(QStringLiteral("far.mdb")), Secret(QStringLiteral("far"))));
    ws.state.dbPath = ws.path(QStringLiteral("far.mdb"));
    backups::backupDatabase(ws.ctx);

    backups::restoreBackup(ws.ctx, BackupKind::Manual);

    EXPECT_EQ(ws.state.dbPath, ws.path(QStringLiteral("ygkqsj.mdb")));
    EXPECT_TRUE(ws.db.isOpen()); // with the password of the connection that was open
    EXPECT_EQ(ws.shownNames(), QStringList{QStringLiteral("远")});
}

TEST_F(Backups, RestoredFileThatNoPasswordOpensIsReported)
{
    ASSERT_TRUE(ws.makeDatabase(QStringLiteral("odd.mdb"), QStringLiteral("表"), QStringLiteral("unknown")));
    ASSERT_TRUE(QFile::copy(ws.path(QStringLiteral("odd.mdb")), ws.path(QStringLiteral("BFmt.bak"))));

    backups::restoreBackup(ws.ctx, BackupKind::Yesterday);

    EXPECT_EQ(ws.prompter.texts(), QStringList{QStringLiteral("打开考勤数据库失败")});
    EXPECT_FALSE(ws.db.isOpen());
}

TEST_F(Backups, BackupOfMissingDatabaseIsReported)
{
    ws.state.dbPath = ws.path(QStringLiteral("gone.mdb"));
    backups::backupDatabase(ws.ctx);
    EXPECT_EQ(ws.prompter.texts(), QStringList{QStringLiteral("欲备份考勤数据库不存在")});
    EXPECT_FALSE(QFileInfo::exists(ws.path(QStringLiteral("BFsd.bak"))));
}

} // namespace
