#include <utility>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "Workspace.h"
#include "common/QStringPrinting.h"
#include "db/ChangeHistory.h"
#include "db/Database.h"
#include "roster/Roster.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

class RosterCommands : public testing::Test
{
protected:
    RosterCommands()
    {
        EXPECT_TRUE(ws.makeDatabase(QStringLiteral("w.mdb"), QStringLiteral("一月"), QStringLiteral("pw"),
                                    {{QStringLiteral("张三"), 2026, 1, 2, 8},
                                     {QStringLiteral("张三"), 2026, 2, 3, 8},
                                     {QStringLiteral("李四"), 2026, 2, 3, 4}}));
    }

    QString file() const { return ws.path(QStringLiteral("w.mdb")); }

    ProgramRun run(const QString &command, QStringList options)
    {
        options.prepend(command);
        options << QStringLiteral("--db") << file() << QStringLiteral("--password-stdin");
        // The commands that take the wage window's rates read them from the run directory.
        if (command == QStringLiteral("rates") || command == QStringLiteral("roster-import"))
            options << QStringLiteral("--data-dir") << ws.dir.path();
        return runQuorvel(options, "pw\n");
    }

    QStringList names()
    {
        Database db;
        QStringList rows;
        if (!db.openDatabase(file(), QStringLiteral("pw")))
            return rows;
        Recordset *r = db.query(QStringLiteral("SELECT 姓名 FROM \"一月\" ORDER BY ID"));
        for (; r && !r->isEof(); r->moveNext())
            rows.append(r->readText(1));
        db.closeRecordset(r);
        return rows;
    }

    Workspace ws;
};

} // namespace

// The roster's commands through the program itself, one after another on one book: what each
// prints, its exit code, and that a refusal changes nothing.
TEST_F(RosterCommands, WriteAndListTheRoster)
{
    ASSERT_TRUE(writeAll(ws.path(QStringLiteral("kqbpz.ini")),
                         QStringLiteral("[peizhi]\nzhenban=20\njiaban=30\njijiandanwei=4\n").toUtf8()));
    ASSERT_TRUE(
        writeAll(ws.path(QStringLiteral("bad.csv")),
                 QStringLiteral("姓名,入职日期\n王五,2026-01-01\n张三,2026-01-01\n赵六,2026-02-30\n").toUtf8()));
    ASSERT_TRUE(writeAll(ws.path(QStringLiteral("good.csv")),
                         QStringLiteral("工号,姓名,入职日期,正班单价\n3,王五,2026-01-01,21\n").toUtf8()));
    const QString n = QStringLiteral("--name");
    const struct
    {
        QString command;
        QStringList options;
        int exitCode;
        QString err;
    } steps[] = {
        {QStringLiteral("employee-add"),
         {n, QStringLiteral("张三"), QStringLiteral("--hired"), QStringLiteral("2026-01-01"),
          QStringLiteral("--number"), QStringLiteral("1"), QStringLiteral("--team"), QStringLiteral("焊工")},
         0,
         QStringLiteral("已添加员工“张三”")},
        {QStringLiteral("employee-add"),
         {n, QStringLiteral("张三"), QStringLiteral("--hired"), QStringLiteral("2026-01-01")},
         2,
         QStringLiteral("“张三”已在员工名册中")},
        {QStringLiteral("employee-add"),
         {n, QStringLiteral("李四")},
         2,
         QStringLiteral("请输入入职日期（--hired YYYY-MM-DD）")},
        {QStringLiteral("employee-add"),
         {n, QStringLiteral("李四"), QStringLiteral("--hired"), QStringLiteral("2026-02-30")},
         2,
         QStringLiteral("--hired：日期无效：2026-02-30（须为 YYYY-MM-DD 形式的真实日期）")},
        {QStringLiteral("employee-add"),
         {n, QStringLiteral("李四"), QStringLiteral("--hired"), QStringLiteral("2026-02-01"), QStringLiteral("--card"),
          QStringLiteral("88")},
         0,
         QStringLiteral("已添加员工“李四”")},
        {QStringLiteral("employee-edit"),
         {n, QStringLiteral("李四"), QStringLiteral("--number"), QStringLiteral("1")},
         2,
         QStringLiteral("工号“1”已是“张三”的工号")},
        {QStringLiteral("employee-edit"),
         {n, QStringLiteral("李四"), QStringLiteral("--note"), QStringLiteral("夜班")},
         0,
         QStringLiteral("已修改员工“李四”")},
        {QStringLiteral("rates"),
         {QStringLiteral("--employee"), QStringLiteral("张三"), QStringLiteral("--from"), QStringLiteral("2026-02-16"),
          QStringLiteral("zhenban=25,dixin=3000")},
         0,
         QStringLiteral("已为“张三”添加工资标准（自2026年2月16日起）")},
        {QStringLiteral("rates"),
         {QStringLiteral("--team"), QStringLiteral("焊工"), QStringLiteral("--from"), QStringLiteral("2026-01-01"),
          QStringLiteral("jiaban=40")},
         0,
         QStringLiteral("已为班组“焊工”添加工资标准（自2026年1月1日起）")},
        {QStringLiteral("rates"),
         {QStringLiteral("--employee"), QStringLiteral("张三"), QStringLiteral("--from"), QStringLiteral("2026-03-01"),
          QStringLiteral("gongzi=1")},
         2,
         QStringLiteral(
             "未知的工资标准“gongzi”（可用：zhenban、jiaban、jijianfei、jijiandanwei、chidaoKC、kuanggongKC、"
             "dixin、butie、qitakoukuan）")},
        {QStringLiteral("roster-import"),
         {ws.path(QStringLiteral("bad.csv"))},
         2,
         QStringLiteral("2行有问题，没有导入：第3行：“张三”已在员工名册中；第4行：入职日期“2026-02-30”不是日期")},
        {QStringLiteral("roster-import"), {ws.path(QStringLiteral("good.csv"))}, 0, QStringLiteral("已导入1名员工")},
        {QStringLiteral("employee-rename"),
         {n, QStringLiteral("张三"), QStringLiteral("--to"), QStringLiteral("李四")},
         2,
         QStringLiteral("“李四”已在员工名册中")},
        {QStringLiteral("employee-rename"),
         {n, QStringLiteral("张三"), QStringLiteral("--to"), QStringLiteral("张叁")},
         0,
         QStringLiteral("已将“张三”改名为“张叁”（1条记录）")},
        {QStringLiteral("employee-leave"),
         {n, QStringLiteral("王五"), QStringLiteral("--date"), QStringLiteral("2026-01-20")},
         2,
         QStringLiteral("2026年1月已结账，不能修改")},
        {QStringLiteral("employee-leave"),
         {n, QStringLiteral("李四"), QStringLiteral("--date"), QStringLiteral("2026-03-31")},
         0,
         QStringLiteral("已登记“李四”离职（2026年3月31日）")},
        {QStringLiteral("employee-leave"),
         {n, QStringLiteral("王五"), QStringLiteral("--date"), QStringLiteral("2026-02-28")},
         0,
         QStringLiteral("已登记“王五”离职（2026年2月28日）")},
        {QStringLiteral("employee-edit"),
         {n, QStringLiteral("王五"), QStringLiteral("--left"), QString()},
         0,
         QStringLiteral("已修改员工“王五”")},
        {QStringLiteral("employee-leave"),
         {n, QStringLiteral("孙七"), QStringLiteral("--date"), QStringLiteral("2026-03-31")},
         2,
         QStringLiteral("员工名册中没有“孙七”")},
    };
    bool closed = false;
    for (const auto &step : steps) {
        // January closes before the renames: 张三's January record keeps the name.
        if (step.command == QStringLiteral("employee-rename") && !std::exchange(closed, true)) {
            Database db;
            ASSERT_TRUE(db.openDatabase(file(), QStringLiteral("pw")));
            ASSERT_EQ(history::closeMonth(db, QStringLiteral("一月"), {2026, 1}), history::MonthChange::Done);
        }
        const ProgramRun result = run(step.command, step.options);
        EXPECT_EQ(result.exitCode, step.exitCode) << step.command.toStdString() << " " << step.err.toStdString();
        EXPECT_EQ(result.err, QStringLiteral("quorvel: ") + step.err + QLatin1Char('\n'));
        EXPECT_EQ(result.out, QString());
    }
    EXPECT_EQ(names(), (QStringList{QStringLiteral("张三"), QStringLiteral("张叁"), QStringLiteral("李四")}));

    const ProgramRun current = run(QStringLiteral("employees"), {});
    EXPECT_EQ(current.exitCode, 0) << current.err.toStdString();
    const QString header = QStringLiteral("工号,姓名,班组,入职日期,离职日期,考勤卡号,曾用名,备注\r\n");
    const QString zhang = QStringLiteral("1,张叁,焊工,2026-01-01,,,张三,\r\n");
    const QString wang = QStringLiteral("3,王五,,2026-01-01,,,,\r\n");
    const QString li = QStringLiteral(",李四,,2026-02-01,2026-03-31,88,,夜班\r\n");
    EXPECT_EQ(current.out, header + zhang + wang);
    EXPECT_EQ(run(QStringLiteral("employees"), {QStringLiteral("--all")}).out, header + zhang + wang + li);
    // Into a file: the same rows behind a byte order mark, or a workbook.
    const QString csvFile = ws.path(QStringLiteral("名册.csv"));
    EXPECT_EQ(run(QStringLiteral("employees"), {QStringLiteral("--all"), QStringLiteral("--output"), csvFile}).exitCode,
              0);
    EXPECT_EQ(readAll(csvFile), "\xEF\xBB\xBF" + (header + zhang + wang + li).toUtf8());
    const QString xlsxFile = ws.path(QStringLiteral("名册.xlsx"));
    EXPECT_EQ(run(QStringLiteral("employees"),
                  {QStringLiteral("--format"), QStringLiteral("xlsx"), QStringLiteral("--output"), xlsxFile})
                  .exitCode,
              0);
    const XlsxContent workbook = readXlsx(xlsxFile);
    EXPECT_EQ(workbook.cells.at(QStringLiteral("B2")), QStringLiteral("s:张叁"));
    EXPECT_EQ(workbook.cells.count(QStringLiteral("B4")), 0u);

    // Items left out take the kqbpz.ini rates (or the owner's earlier set).
    const ProgramRun listed = run(QStringLiteral("rates"), {QStringLiteral("--list")});
    EXPECT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    EXPECT_EQ(
        listed.out,
        QStringLiteral("员工,班组,起始日期,正班单价,加班单价,计件费,计件单位,迟到扣款,旷工扣款,底薪,补贴,其他扣款\r\n"
                       ",焊工,2026-01-01,20,40,0,4,0,0,0,0,0\r\n"
                       "张叁,,2026-02-16,25,30,0,4,0,0,3000,0,0\r\n"
                       "王五,,2026-01-01,21,30,0,4,0,0,0,0,0\r\n"));
}
