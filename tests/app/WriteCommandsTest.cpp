/*
 * Runs the command-line program with given arguments and standard input against a small
 * password-protected book, and checks its exit codes, its one-line messages on standard error and
 * the records left behind. The WriteCommands fixture builds the book with five records. run
 * appends the book, sheet and password-on-stdin options to each command, and stored reads the
 * records back through its own Database so each test can compare before and after. Tests cover
 * help and mistyped commands, adding hours and employees, a roster, refusals, numeric overflow, a
 * closed month, a write lock held by another connection, and reading a damaged book.
 */
#include <gtest/gtest.h>

#include <sqlcipher/sqlite3.h>

#include "TestSupport.h"
#include "Workspace.h"
#include "db/ChangeHistory.h"
#include "db/Database.h"
#include "records/AddHours.h"
#include "roster/Roster.h"
#include "roster/RosterEdit.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

using Outcome = ProgramRun;

// Help goes to standard output with exit code 0. A mistyped command exits with 2 and writes one
// fixed line to standard error, with no usage text on either stream.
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
        // One line that names the word and where to look.
        {"a mistyped command",
         {QStringLiteral("add-hourz"), QStringLiteral("--db"), QStringLiteral("x.mdb")},
         2,
         false,
         false},
    };
    for (const auto &c : cases) {
        const Outcome run = runQuorvel(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.what;
        EXPECT_EQ(run.out.contains(QStringLiteral("用法：quorvel")), c.usageOnOut) << c.what;
        EXPECT_EQ(run.err.contains(QStringLiteral("用法：quorvel")), c.usageOnErr) << c.what;
        // Only the mistyped case reaches this branch, so its whole message is compared exactly.
        if (c.exitCode != 0) {
            EXPECT_EQ(run.err, QStringLiteral("quorvel: 未知的命令“add-hourz”；quorvel --help 列出所有命令\n"));
        }
    }
}

class WriteCommands : public testing::Test
{
protected:
    // Records are added in the listed order, so their IDs follow that order and stored returns
    // them in it.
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

    // options is taken by value so the command can be prepended. Every run names the same book and
    // sheet and feeds the password on standard input, so each test lists only the command's own
    // options.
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
        // A fresh connection on each call sees what the program committed. If the book cannot be
        // opened, the empty list makes any comparison fail.
        Database db;
        QStringList rows;
        if (!db.openDatabase(file(), QStringLiteral("pw")))
            return rows;
        Recordset *r = db.query(QStringLiteral("SELECT 姓名, 日期, 正班工时, 加班工时 FROM \"一月\" ORDER BY ID"));
        // readText takes indices 1 to 4 here, one for each selected column, and the four values
        // are joined with bars into one row.
        for (; r && !r->isEof(); r->moveNext())
            rows << QStringList{r->readText(1), r->readText(2), r->readText(3), r->readText(4)}.join(u'|');
        db.closeRecordset(r);
        return rows;
    }

    Workspace ws;
};

TEST_F(WriteCommands, AddHoursForEveryoneReachesEachEmployee)
{
    // Everyone but one worker gets 8 regular and 1.5 overtime on the second day of records.
    // Existing records of that day are added to: one goes from 8 to 16 and the other from 4 to 12,
    // and their empty overtime becomes 1.5. A worker with no record that day gets a new row at the
    // end. These make the 3 records of the message, and the excluded worker's row is untouched.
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

TEST_F(WriteCommands, AddHoursNamesTheWorkerTheSheetDoesNotHave)
{
    // The snapshot shows that neither refusal below changes anything.
    const QStringList before = stored();
    const QStringList day{QStringLiteral("--date"), QStringLiteral("2026-01-03")};
    Outcome refused =
        run(QStringLiteral("add-hours"),
            day + QStringList{QStringLiteral("--all"), QStringLiteral("--except"), QStringLiteral("王五 李思")});
    // --except takes names separated by spaces. One unknown name among them refuses the whole
    // command with exit 2, and the message names only that unknown name.
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_EQ(refused.err, QStringLiteral("quorvel: 排除员工“李思”不在考勤表中，请检查姓名。\n"));
    // A single unknown name is refused unless --new is given, and the message says how to add it.
    refused = run(QStringLiteral("add-hours"), day + QStringList{QStringLiteral("--name"), QStringLiteral("老王")});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_EQ(refused.err, QStringLiteral("quorvel: “老王”不在考勤表中；作为新员工添加请加上 --new\n"));
    EXPECT_EQ(stored(), before);

    // With --new the name is added as a new record at the end, with 0 overtime because no
    // --overtime was given.
    const Outcome added =
        run(QStringLiteral("add-hours"),
            day + QStringList{QStringLiteral("--name"), QStringLiteral("老王"), QStringLiteral("--new"),
                              QStringLiteral("--regular"), QStringLiteral("6")});
    EXPECT_EQ(added.exitCode, 0) << added.err.toStdString();
    EXPECT_EQ(stored(), before + QStringList{QStringLiteral("老王|2026年1月3日|6|0")});
}

TEST_F(WriteCommands, AddEmployeeFollowsTheWindowsRules)
{
    Outcome added = run(QStringLiteral("add-employee"),
                        {QStringLiteral("--date"), QStringLiteral("2026-01-04"), QStringLiteral("--name"),
                         QStringLiteral("钱七"), QStringLiteral("--regular"), QStringLiteral("7.5")});
    EXPECT_EQ(added.exitCode, 0) << added.err.toStdString();
    EXPECT_EQ(added.err, QStringLiteral("quorvel: 添加成功\n"));
    EXPECT_EQ(stored().last(), QStringLiteral("钱七|2026年1月4日|7.5|0"));

    // A second add-employee for the same name is refused with 2. The count stays at the five
    // fixture records plus the one just added.
    added = run(QStringLiteral("add-employee"), {QStringLiteral("--date"), QStringLiteral("2026-01-05"),
                                                 QStringLiteral("--name"), QStringLiteral("钱七")});
    EXPECT_EQ(added.exitCode, 2);
    EXPECT_EQ(added.err, QStringLiteral("quorvel: 为此姓名的员工已经添加过\n"));
    EXPECT_EQ(stored().size(), 6);
}

// With a roster the workers are the roster's: a worker without records needs no --new, a name
// that is no worker's needs it and then joins the roster from the record's date.
TEST_F(WriteCommands, WithARosterNewNamesJoinIt)
{
    // Lists the roster as name and ISO hire date, sorted, so the comparison does not depend on the
    // order the roster keeps.
    const auto rosterLines = [this] {
        Database db;
        QStringList lines;
        EXPECT_TRUE(db.openDatabase(file(), QStringLiteral("pw")));
        if (const auto roster = roster::readRoster(db)) {
            for (const roster::Worker &worker : roster->workers)
                lines << worker.name + u' ' + worker.hired.toString(Qt::ISODate);
        }
        lines.sort();
        return lines;
    };
    {
        // Two workers join the roster, hired on the first day: one with records in the sheet and
        // one without. The block ends this connection before the program runs.
        Database db;
        ASSERT_TRUE(db.openDatabase(file(), QStringLiteral("pw")));
        for (const QString &name : {QStringLiteral("张三"), QStringLiteral("陈七")}) {
            roster::WorkerFields fields;
            fields.name = name;
            fields.hired = QDate(2026, 1, 1);
            ASSERT_TRUE(roster::addWorker(db, fields).done());
        }
    }
    const QStringList day{QStringLiteral("--date"), QStringLiteral("2026-01-03")};
    const QStringList before = stored();
    // Once a roster exists, a name that is in the sheet but not in the roster cannot be excluded,
    // and the messages name the roster instead of the sheet.
    Outcome refused =
        run(QStringLiteral("add-hours"),
            day + QStringList{QStringLiteral("--all"), QStringLiteral("--except"), QStringLiteral("王五")});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_EQ(refused.err, QStringLiteral("quorvel: 排除员工“王五”不在员工名册中，请检查姓名。\n"));
    refused = run(QStringLiteral("add-hours"), day + QStringList{QStringLiteral("--name"), QStringLiteral("老王")});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_EQ(refused.err, QStringLiteral("quorvel: “老王”不在员工名册中；作为新员工添加请加上 --new\n"));
    EXPECT_EQ(stored(), before);

    // A roster worker without any record is accepted without --new.
    Outcome added =
        run(QStringLiteral("add-hours"), day + QStringList{QStringLiteral("--name"), QStringLiteral("陈七")});
    EXPECT_EQ(added.exitCode, 0) << added.err.toStdString();
    // --new adds the unknown name to the roster with the record's date as its hire date.
    // add-employee below does the same, which the roster listing then shows.
    added = run(QStringLiteral("add-hours"),
                day + QStringList{QStringLiteral("--name"), QStringLiteral("老王"), QStringLiteral("--new")});
    EXPECT_EQ(added.exitCode, 0) << added.err.toStdString();
    added = run(QStringLiteral("add-employee"), {QStringLiteral("--date"), QStringLiteral("2026-01-04"),
                                                 QStringLiteral("--name"), QStringLiteral("钱七")});
    EXPECT_EQ(added.exitCode, 0) << added.err.toStdString();
    EXPECT_EQ(rosterLines(), (QStringList{QStringLiteral("张三 2026-01-01"), QStringLiteral("老王 2026-01-03"),
                                          QStringLiteral("钱七 2026-01-04"), QStringLiteral("陈七 2026-01-01")}));
    // "给所有员工添加" now reaches the roster's four workers employed on the 4th, not the sheet's names.
    added = run(QStringLiteral("add-hours"),
                {QStringLiteral("--date"), QStringLiteral("2026-01-04"), QStringLiteral("--all")});
    EXPECT_EQ(added.exitCode, 0) << added.err.toStdString();
    EXPECT_EQ(added.err, QStringLiteral("quorvel: 添加成功，共 4 条记录\n"));
}

TEST_F(WriteCommands, RefusalsExitWithTwoAndChangeNothing)
{
    const QStringList before = stored();
    const QString day = QStringLiteral("2026-01-03");
    // Each refusal is one line that says what is wrong.
    const struct
    {
        const char *what;
        QString command;
        QStringList options;
        QString message;
    } cases[] = {
        {"no date", QStringLiteral("add-hours"), {QStringLiteral("--all")}, QStringLiteral("缺少 --date YYYY-MM-DD")},
        {"impossible date",
         QStringLiteral("add-hours"),
         {QStringLiteral("--date"), QStringLiteral("2026-02-30"), QStringLiteral("--all")},
         QStringLiteral("日期无效：2026-02-30")},
        {"neither --all nor --name",
         QStringLiteral("add-hours"),
         {QStringLiteral("--date"), day},
         QStringLiteral("--all 或 --name")},
        {"both --all and --name",
         QStringLiteral("add-hours"),
         {QStringLiteral("--date"), day, QStringLiteral("--all"), QStringLiteral("--name"), QStringLiteral("张三")},
         QStringLiteral("--all 或 --name")},
        {"hours that are no number",
         QStringLiteral("add-hours"),
         {QStringLiteral("--date"), day, QStringLiteral("--all"), QStringLiteral("--regular"), QStringLiteral("八")},
         QStringLiteral("--regular：正班工时须为数字：八")},
        {"hours beyond any number",
         QStringLiteral("add-hours"),
         {QStringLiteral("--date"), day, QStringLiteral("--all"), QStringLiteral("--overtime"),
          QStringLiteral("1e309")},
         QStringLiteral("--overtime：加班工时超出数值范围：1e309")},
        // One name too long for its column: nobody gets the hours.
        {"one statement fails",
         QStringLiteral("add-hours"),
         {QStringLiteral("--date"), day, QStringLiteral("--name"), QString(21, u'名'), QStringLiteral("--new")},
         QStringLiteral("添加失败")},
        // 李思 for 李四: the absent 李四 would be paid.
        {"mistyped exclusion",
         QStringLiteral("add-hours"),
         {QStringLiteral("--date"), day, QStringLiteral("--all"), QStringLiteral("--except"),
          QStringLiteral("王五 李思")},
         QStringLiteral("李思")},
        {"name not in the sheet without --new",
         QStringLiteral("add-hours"),
         {QStringLiteral("--date"), day, QStringLiteral("--name"), QStringLiteral("老王")},
         QStringLiteral("--new")},
        {"--new without --name",
         QStringLiteral("add-hours"),
         {QStringLiteral("--date"), day, QStringLiteral("--all"), QStringLiteral("--new")},
         QStringLiteral("--new 须与 --name 同用")},
        {"employee without a name",
         QStringLiteral("add-employee"),
         {QStringLiteral("--date"), day},
         QStringLiteral("请输入员工姓名")},
        {"impossible date of a new employee",
         QStringLiteral("add-employee"),
         {QStringLiteral("--date"), QStringLiteral("2026-13-01"), QStringLiteral("--name"), QStringLiteral("钱七")},
         QStringLiteral("日期无效：2026-13-01")},
        {"quoted name",
         QStringLiteral("add-employee"),
         {QStringLiteral("--date"), day, QStringLiteral("--name"), QStringLiteral("O'Brien\"; DROP TABLE x"),
          QStringLiteral("--late"), QStringLiteral("abc")},
         QStringLiteral("--late：迟到分钟须为数字：abc")},
    };
    // Each case must exit with 2, print exactly one line on standard error that contains the
    // expected part, and leave every record as it was. The one-line check counts the newlines in
    // the whole error output.
    for (const auto &c : cases) {
        const Outcome refused = run(c.command, c.options);
        EXPECT_EQ(refused.exitCode, 2) << c.what;
        EXPECT_EQ(refused.err.count(QLatin1Char('\n')), 1) << c.what << ": " << refused.err.toStdString();
        EXPECT_TRUE(refused.err.contains(c.message)) << c.what << ": " << refused.err.toStdString();
        EXPECT_EQ(stored(), before) << c.what;
    }
}

// Hours added to hours never make a number beyond any number: the sum is refused, naming the
// field, and the record keeps what it held, on the command line and in the window alike.
TEST_F(WriteCommands, AddedHoursBeyondAnyNumberAreRefused)
{
    // 1e308 is close to the largest double. Added once to the 8 hours already there, it stays
    // representable and is stored as 1e+308. Added again, the sum is beyond any double and is
    // refused.
    const QStringList huge{QStringLiteral("--date"), QStringLiteral("2026-01-03"), QStringLiteral("--name"),
                           QStringLiteral("张三"),   QStringLiteral("--regular"),  QStringLiteral("1e308")};
    Outcome added = run(QStringLiteral("add-hours"), huge);
    EXPECT_EQ(added.exitCode, 0) << added.err.toStdString();
    const QStringList before = stored();
    // Index 3 is the fourth record, the one that received the huge hours.
    EXPECT_EQ(before.at(3), QStringLiteral("张三|2026年1月3日|1e+308|0"));

    added = run(QStringLiteral("add-hours"), huge);
    EXPECT_EQ(added.exitCode, 2);
    EXPECT_EQ(added.err.count(QLatin1Char('\n')), 1) << added.err.toStdString();
    EXPECT_TRUE(added.err.contains(QStringLiteral("正班工时超出数值范围"))) << added.err.toStdString();
    // The refused run left every record exactly as before.
    EXPECT_EQ(stored(), before);

    // The window adds for everyone: 张三 is named, the others get their hours.
    ASSERT_TRUE(ws.db.openDatabase(file(), QStringLiteral("pw")));
    ws.state.sheetName = QStringLiteral("一月");
    // Queues one true answer for the prompter that addHours may ask.
    ws.prompter.answers = {true};
    records::AddHoursRequest request;
    request.date = QDate(2026, 1, 3);
    request.regular = QStringLiteral("1e308");
    // The other hour fields are 0, so only the regular hours can overflow.
    request.overtime = request.pieces = request.absent = request.late = QStringLiteral("0");
    const records::HoursOutcome outcome = records::addHours(ws.ctx, request);
    // The shared connection is closed before stored opens its own.
    ws.db.closeDatabase();
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_TRUE(outcome.message.contains(QStringLiteral("正班工时超出数值范围"))) << outcome.message.toStdString();
    EXPECT_TRUE(outcome.message.contains(QStringLiteral("未能添加：张三"))) << outcome.message.toStdString();
    const QStringList after = stored();
    EXPECT_EQ(after.at(3), before.at(3));
    // No record may hold an infinite value written out as text.
    EXPECT_FALSE(after.join(u',').contains(QStringLiteral("inf")));
}

TEST_F(WriteCommands, AClosedMonthRefusesBothWritingCommands)
{
    {
        Database db;
        ASSERT_TRUE(db.openDatabase(file(), QStringLiteral("pw")));
        // The month is closed for this sheet through a direct connection before any command runs.
        ASSERT_EQ(history::closeMonth(db, QStringLiteral("一月"), {2026, 1}), history::MonthChange::Done);
    }
    const QStringList before = stored();
    // Both writing commands, given dates inside the closed month, must get the same exact message
    // and exit code 2.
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
    // A second, raw connection opens the same file and keys it with the same password. BEGIN
    // IMMEDIATE then takes the write lock, which stays held until this connection is closed.
    ASSERT_EQ(sqlite3_open_v2(file().toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    const QByteArray key("pw");
    ASSERT_EQ(sqlite3_key(other, key.constData(), static_cast<int>(key.size())), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    const Outcome refused = run(QStringLiteral("add-hours"),
                                {QStringLiteral("--date"), QStringLiteral("2026-01-03"), QStringLiteral("--all")});
    // Closing the raw connection after the run releases the lock; its open transaction changed
    // nothing.
    sqlite3_close(other);

    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("考勤数据库正被其他程序使用，请稍后再试")))
        << refused.err.toStdString();
    // The batch for everyone fails as a whole, so no worker got hours.
    EXPECT_EQ(stored(), before);
}

// Part of the records is never printed as if it were all of them: the wage table prints
// nothing; the records printed as they were read stop after the last whole row before the
// error; both exit with 2 and say so.
TEST(ReadCommands, ADamagedBookExitsWithTwo)
{
    Workspace ws;
    // The book is built damaged so that reading it fails partway, and both read commands are run
    // against it.
    ASSERT_TRUE(ws.makeDamagedDatabase(QStringLiteral("d.mdb"), QStringLiteral("表"), QStringLiteral("pw")));
    for (const QString &command : {QStringLiteral("records"), QStringLiteral("wages")}) {
        QStringList arguments{command,
                              QStringLiteral("--db"),
                              ws.path(QStringLiteral("d.mdb")),
                              QStringLiteral("--sheet"),
                              QStringLiteral("表"),
                              QStringLiteral("--password-stdin")};
        if (command == QStringLiteral("wages"))
            arguments << QStringLiteral("--rates") << QStringLiteral("zhenban=10");
        const Outcome run = runQuorvel(arguments, "pw\n");
        EXPECT_EQ(run.exitCode, 2) << command.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("读取考勤数据失败"))) << run.err.toStdString();
        if (command == QStringLiteral("wages")) {
            // The wage table is printed only when all records were read, so standard output stays
            // empty.
            EXPECT_TRUE(run.out.isEmpty());
            continue;
        }
        EXPECT_TRUE(run.err.contains(QStringLiteral("输出不完整"))) << run.err.toStdString();
        // The header, then records 1, 2, ... each on a whole line, fewer than the book holds.
        QStringList lines = run.out.split(QStringLiteral("\r\n"));
        EXPECT_EQ(lines.takeLast(), QString());
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_TRUE(lines.takeFirst().startsWith(QStringLiteral("编号,姓名,日期,")));
        EXPECT_LT(lines.size(), 3000);
        // Each remaining line must have 9 comma-separated fields and carry the next number from 1
        // upward, so no row is cut short or skipped.
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QStringList fields = lines.at(i).split(QLatin1Char(','));
            EXPECT_EQ(fields.size(), 9) << lines.at(i).toStdString();
            EXPECT_EQ(fields.value(0), QString::number(i + 1));
        }
    }
}

} // namespace
