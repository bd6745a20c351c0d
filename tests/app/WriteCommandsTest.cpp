#include <gtest/gtest.h>

#include <sqlcipher/sqlite3.h>

#include "TestSupport.h"
#include "Workspace.h"
#include "db/ChangeHistory.h"
#include "db/Database.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

using Outcome = ProgramRun;

TEST(CommandLineUsage, HelpAndMistypedCommands)
{
    const struct
    {
        const char *what;
        QStringList arguments;
        int exitCode;
        bool usageOnOut;
        bool usageOnErr;
    } cases[] = {
        {"--help", {QStringLiteral("--help")}, 0, true, false},
        {"help", {QStringLiteral("help")}, 0, true, false},
        {"a mistyped command",
         {QStringLiteral("add-hourz"), QStringLiteral("--db"), QStringLiteral("x.mdb")},
         2,
         false,
         true},
    };
    for (const auto &c : cases) {
        const Outcome run = runQuorvel(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.what;
        EXPECT_EQ(run.out.contains(QStringLiteral("usage: quorvel")), c.usageOnOut) << c.what;
        EXPECT_EQ(run.err.contains(QStringLiteral("usage: quorvel")), c.usageOnErr) << c.what;
    }
}

class WriteCommands : public testing::Test
{
protected:
    WriteCommands()
    {
        // 李四 was added today; nobody has a record on the 3rd yet except 张三.
        EXPECT_TRUE(ws.makeDatabase(QStringLiteral("w.mdb"), QStringLiteral("一月"), QStringLiteral("pw"),
                                    {{QStringLiteral("张三"), 2026, 1, 2, 8},
                                     {QStringLiteral("王五"), 2026, 1, 2, 8},
                                     {QStringLiteral("赵六"), 2026, 1, 2, 8},
                                     {QStringLiteral("张三"), 2026, 1, 3, 8},
                                     {QStringLiteral("李四"), 2026, 1, 3, 4}}));
    }

    QString file() const { return ws.path(QStringLiteral("w.mdb")); }

    Outcome run(const QString &command, QStringList options)
    {
        options.prepend(command);
        options << QStringLiteral("--db") << file() << QStringLiteral("--sheet") << QStringLiteral("一月")
                << QStringLiteral("--password-stdin");
        return runQuorvel(options, "pw\n");
    }

    // "name|date|regular|overtime" of every record, in record order.
    QStringList stored()
    {
        Database db;
        QStringList rows;
        if (!db.openDatabase(file(), QStringLiteral("pw")))
            return rows;
        Recordset *r = db.query(QStringLiteral("SELECT 姓名, 日期, 正班工时, 加班工时 FROM \"一月\" ORDER BY ID"));
        for (; r && !r->isEof(); r->moveNext())
            rows << QStringList{r->readText(1), r->readText(2), r->readText(3), r->readText(4)}.join(u'|');
        db.closeRecordset(r);
        return rows;
    }

    Workspace ws;
};

TEST_F(WriteCommands, AddHoursForEveryoneReachesEachEmployee)
{
    const Outcome added = run(QStringLiteral("add-hours"),
                              {QStringLiteral("--date"), QStringLiteral("2026-01-03"), QStringLiteral("--all"),
                               QStringLiteral("--except"), QStringLiteral("赵六"), QStringLiteral("--regular"),
                               QStringLiteral("8"), QStringLiteral("--overtime"), QStringLiteral("1.5")});
    EXPECT_EQ(added.exitCode, 0) << added.err.toStdString();
    EXPECT_EQ(added.err, QStringLiteral("quorvel: 添加成功，共 3 条记录\n"));
    EXPECT_EQ(stored(),
              (QStringList{QStringLiteral("张三|2026年1月2日|8|"), QStringLiteral("王五|2026年1月2日|8|"),
                           QStringLiteral("赵六|2026年1月2日|8|"), QStringLiteral("张三|2026年1月3日|16|1.5"),
                           QStringLiteral("李四|2026年1月3日|12|1.5"), QStringLiteral("王五|2026年1月3日|8|1.5")}));
}

TEST_F(WriteCommands, AddEmployeeFollowsTheWindowsRules)
{
    Outcome added = run(QStringLiteral("add-employee"),
                        {QStringLiteral("--date"), QStringLiteral("2026-01-04"), QStringLiteral("--name"),
                         QStringLiteral("钱七"), QStringLiteral("--regular"), QStringLiteral("7.5")});
    EXPECT_EQ(added.exitCode, 0) << added.err.toStdString();
    EXPECT_EQ(stored().last(), QStringLiteral("钱七|2026年1月4日|7.5|0"));

    added = run(QStringLiteral("add-employee"), {QStringLiteral("--date"), QStringLiteral("2026-01-05"),
                                                 QStringLiteral("--name"), QStringLiteral("钱七")});
    EXPECT_EQ(added.exitCode, 2);
    EXPECT_EQ(added.err, QStringLiteral("quorvel: 为此姓名的员工已经添加过\n"));
    EXPECT_EQ(stored().size(), 6);
}

TEST_F(WriteCommands, RefusalsExitWithTwoAndChangeNothing)
{
    const QStringList before = stored();
    const QString day = QStringLiteral("2026-01-03");
    const struct
    {
        const char *what;
        QString command;
        QStringList options;
    } cases[] = {
        {"no date", QStringLiteral("add-hours"), {QStringLiteral("--all")}},
        {"impossible date",
         QStringLiteral("add-hours"),
         {QStringLiteral("--date"), QStringLiteral("2026-02-30"), QStringLiteral("--all")}},
        {"neither --all nor --name", QStringLiteral("add-hours"), {QStringLiteral("--date"), day}},
        {"both --all and --name",
         QStringLiteral("add-hours"),
         {QStringLiteral("--date"), day, QStringLiteral("--all"), QStringLiteral("--name"), QStringLiteral("张三")}},
        {"hours that are no number",
         QStringLiteral("add-hours"),
         {QStringLiteral("--date"), day, QStringLiteral("--all"), QStringLiteral("--regular"), QStringLiteral("八")}},
        // One name too long for its column: nobody gets the hours.
        {"one statement fails",
         QStringLiteral("add-hours"),
         {QStringLiteral("--date"), day, QStringLiteral("--name"), QString(21, u'名')}},
        {"employee without a name", QStringLiteral("add-employee"), {QStringLiteral("--date"), day}},
        {"quoted name",
         QStringLiteral("add-employee"),
         {QStringLiteral("--date"), day, QStringLiteral("--name"), QStringLiteral("O'Brien\"; DROP TABLE x"),
          QStringLiteral("--late"), QStringLiteral("abc")}},
    };
    for (const auto &c : cases) {
        const Outcome refused = run(c.command, c.options);
        EXPECT_EQ(refused.exitCode, 2) << c.what;
        EXPECT_FALSE(refused.err.isEmpty()) << c.what;
        EXPECT_EQ(stored(), before) << c.what;
    }
}

TEST_F(WriteCommands, AClosedMonthRefusesBothWritingCommands)
{
    {
        Database db;
        ASSERT_TRUE(db.openDatabase(file(), QStringLiteral("pw")));
        ASSERT_EQ(history::closeMonth(db, QStringLiteral("一月"), {2026, 1}), history::MonthChange::Done);
    }
    const QStringList before = stored();
    const std::pair<QString, QStringList> commands[] = {
        {QStringLiteral("add-hours"),
         {QStringLiteral("--date"), QStringLiteral("2026-01-03"), QStringLiteral("--all")}},
        {QStringLiteral("add-employee"),
         {QStringLiteral("--date"), QStringLiteral("2026-01-04"), QStringLiteral("--name"), QStringLiteral("钱七")}},
    };
    for (const auto &[command, options] : commands) {
        const Outcome refused = run(command, options);
        EXPECT_EQ(refused.exitCode, 2) << command.toStdString();
        EXPECT_EQ(refused.err, QStringLiteral("quorvel: 2026年1月已结账，不能修改\n")) << command.toStdString();
        EXPECT_EQ(stored(), before) << command.toStdString();
    }
}

// Another program holds the book's write lock: after the busy wait the batch fails whole.
TEST_F(WriteCommands, AWriteLockHeldElsewhereFailsTheBatchAndChangesNothing)
{
    const QStringList before = stored();
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file().toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    const QByteArray key("pw");
    ASSERT_EQ(sqlite3_key(other, key.constData(), static_cast<int>(key.size())), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    const Outcome refused = run(QStringLiteral("add-hours"),
                                {QStringLiteral("--date"), QStringLiteral("2026-01-03"), QStringLiteral("--all")});
    sqlite3_close(other);

    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("数据库无法写入"))) << refused.err.toStdString();
    EXPECT_EQ(stored(), before);
}

// Part of the records is never printed as if it were all of them: the wage table prints
// nothing; the records printed as they were read stop after the last whole row before the
// error; both exit with 2 and say so.
TEST(ReadCommands, ADamagedBookExitsWithTwo)
{
    Workspace ws;
    ASSERT_TRUE(ws.makeDamagedDatabase(QStringLiteral("d.mdb"), QStringLiteral("表"), QStringLiteral("pw")));
    for (const QString &command : {QStringLiteral("records"), QStringLiteral("wages")}) {
        const Outcome run =
            runQuorvel({command, QStringLiteral("--db"), ws.path(QStringLiteral("d.mdb")), QStringLiteral("--sheet"),
                        QStringLiteral("表"), QStringLiteral("--password-stdin")},
                       "pw\n");
        EXPECT_EQ(run.exitCode, 2) << command.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("cannot be read"))) << run.err.toStdString();
        if (command == QStringLiteral("wages")) {
            EXPECT_TRUE(run.out.isEmpty());
            continue;
        }
        EXPECT_TRUE(run.err.contains(QStringLiteral("incomplete"))) << run.err.toStdString();
        // The header, then records 1, 2, ... each on a whole line, fewer than the book holds.
        QStringList lines = run.out.split(QStringLiteral("\r\n"));
        EXPECT_EQ(lines.takeLast(), QString());
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_TRUE(lines.takeFirst().startsWith(QStringLiteral("编号,姓名,日期,")));
        EXPECT_LT(lines.size(), 3000);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QStringList fields = lines.at(i).split(QLatin1Char(','));
            EXPECT_EQ(fields.size(), 9) << lines.at(i).toStdString();
            EXPECT_EQ(fields.value(0), QString::number(i + 1));
        }
    }
}

} // namespace
