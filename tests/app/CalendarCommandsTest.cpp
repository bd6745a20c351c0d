#include <gtest/gtest.h>

#include "TestSupport.h"
#include "Workspace.h"
#include "common/QStringPrinting.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

class CalendarCommands : public testing::Test
{
protected:
    CalendarCommands()
    {
        EXPECT_TRUE(ws.makeDatabase(QStringLiteral("c.mdb"), QStringLiteral("考勤"), QStringLiteral("pw"),
                                    {{QStringLiteral("张三"), 2026, 10, 1, 8}}));
    }

    ProgramRun run(const QString &command, QStringList arguments)
    {
        arguments.prepend(command);
        arguments << QStringLiteral("--db") << ws.path(QStringLiteral("c.mdb")) << QStringLiteral("--password-stdin");
        return runQuorvel(arguments, "pw\n");
    }

    // The CSV line of a date in `quorvel calendar`.
    static QString lineOf(const ProgramRun &printed, const QString &date)
    {
        for (const QString &line : printed.out.split(QStringLiteral("\r\n"))) {
            if (line.startsWith(date))
                return line;
        }
        return {};
    }

    Workspace ws;
};

} // namespace

TEST_F(CalendarCommands, PrintsEveryDateOfTheYear)
{
    const ProgramRun printed = run(QStringLiteral("calendar"), {QStringLiteral("--year"), QStringLiteral("2026")});
    EXPECT_EQ(printed.exitCode, 0) << printed.err.toStdString();
    EXPECT_TRUE(printed.err.isEmpty()) << printed.err.toStdString();
    const QStringList lines = printed.out.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 366);
    EXPECT_EQ(lines.front(), QStringLiteral("日期,类型,名称"));
    EXPECT_EQ(lines.at(1), QStringLiteral("2026-01-01,法定节假日,元旦"));
    EXPECT_EQ(lineOf(printed, QStringLiteral("2026-09-20")), QStringLiteral("2026-09-20,调休上班,国庆节"));
    EXPECT_EQ(lineOf(printed, QStringLiteral("2026-10-03")), QStringLiteral("2026-10-03,法定节假日,国庆节"));
    EXPECT_EQ(lineOf(printed, QStringLiteral("2026-10-05")), QStringLiteral("2026-10-05,休息日,国庆节"));
    EXPECT_EQ(lineOf(printed, QStringLiteral("2026-10-08")), QStringLiteral("2026-10-08,工作日,"));

    for (const char *year : {"abc", "1899", "2201"}) {
        const ProgramRun refused =
            run(QStringLiteral("calendar"), {QStringLiteral("--year"), QString::fromLatin1(year)});
        EXPECT_EQ(refused.exitCode, 2) << year;
        EXPECT_TRUE(refused.out.isEmpty()) << year;
    }
}

// A year's file is imported whole or not at all; until then the year's calendar says it has
// no notice.
TEST_F(CalendarCommands, ImportsAYearWholeOrNotAtAll)
{
    const QStringList year2027{QStringLiteral("--year"), QStringLiteral("2027")};
    const ProgramRun before = run(QStringLiteral("calendar"), year2027);
    EXPECT_EQ(before.exitCode, 0);
    EXPECT_TRUE(before.err.startsWith(QStringLiteral("2027年没有调休安排"))) << before.err.toStdString();
    EXPECT_EQ(lineOf(before, QStringLiteral("2027-02-06")), QStringLiteral("2027-02-06,法定节假日,春节"));

    const QString file = ws.path(QStringLiteral("2027.json"));
    const QByteArray days =
        R"([{"name": "春节", "date": "2027-02-05", "isOffDay": true}, {"name": "春节", "date": "2027-02-10", "isOffDay": true},
            {"name": "春节", "date": "2027-02-20", "isOffDay": false}])";
    ASSERT_TRUE(writeAll(
        file,
        R"({"year": 2027, "days": )" + days.chopped(1) +
            R"(, {"name": "国庆节", "date": "2027-12-31", "isOffDay": true}, {"name": "x", "date": "2028-02-01", "isOffDay": true}]})"));
    const ProgramRun refused = run(QStringLiteral("calendar-import"), {file});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("日期2028-02-01不在2027年内"))) << refused.err.toStdString();
    EXPECT_EQ(run(QStringLiteral("calendar"), year2027).out, before.out);

    ASSERT_TRUE(writeAll(file, R"({"year": 2027, "days": )" + days + "}"));
    const ProgramRun imported = run(QStringLiteral("calendar-import"), {file});
    EXPECT_EQ(imported.exitCode, 0) << imported.err.toStdString();
    EXPECT_EQ(imported.err, QStringLiteral("quorvel: 已导入2027年的节假日安排（3天）\n"));
    const ProgramRun after = run(QStringLiteral("calendar"), year2027);
    EXPECT_TRUE(after.err.isEmpty()) << after.err.toStdString();
    EXPECT_EQ(lineOf(after, QStringLiteral("2027-02-10")), QStringLiteral("2027-02-10,休息日,春节"));
    EXPECT_EQ(lineOf(after, QStringLiteral("2027-02-20")), QStringLiteral("2027-02-20,调休上班,春节"));

    const ProgramRun noFile = run(QStringLiteral("calendar-import"), {});
    EXPECT_EQ(noFile.exitCode, 2);
    EXPECT_TRUE(noFile.err.contains(QStringLiteral("缺少 文件.json"))) << noFile.err.toStdString();
}

TEST_F(CalendarCommands, BookSettingsAreShownSetAndChecked)
{
    const QString defaults = QStringLiteral("week,1-5,周一至周五\r\n"
                                            "overtime-rule,none,不区分\r\n"
                                            "multipliers,\"1.5,2,3\",平日加班1.5倍，休息日2倍，节假日3倍\r\n"
                                            "pay-period-start,1,自然月\r\n");
    const ProgramRun shown = run(QStringLiteral("book-settings"), {});
    EXPECT_EQ(shown.exitCode, 0) << shown.err.toStdString();
    EXPECT_EQ(shown.out, defaults);

    const QString changed = QStringLiteral("week,1-6,周一至周六\r\n"
                                           "overtime-rule,law,按劳动法\r\n"
                                           "multipliers,\"2,2.5,3.5\",平日加班2倍，休息日2.5倍，节假日3.5倍\r\n"
                                           "pay-period-start,26,上月26日至本月25日\r\n");
    const ProgramRun set = run(QStringLiteral("book-settings"),
                               {QStringLiteral("--week"), QStringLiteral("1-6"), QStringLiteral("--overtime-rule"),
                                QStringLiteral("law"), QStringLiteral("--multipliers"), QStringLiteral("2,2.5,3.5"),
                                QStringLiteral("--pay-period-start"), QStringLiteral("26")});
    EXPECT_EQ(set.exitCode, 0) << set.err.toStdString();
    EXPECT_EQ(set.out, changed);

    const QStringList refusals[] = {
        {QStringLiteral("--multipliers"), QStringLiteral("1.2,2,3")},
        {QStringLiteral("--pay-period-start"), QStringLiteral("29")},
        {QStringLiteral("--pay-period-start"), QStringLiteral("4294967297")},
        {QStringLiteral("--week"), QStringLiteral("0-5")},
        {QStringLiteral("--overtime-rule"), QStringLiteral("double")},
        {QStringLiteral("--week"), QStringLiteral("1-5"), QStringLiteral("--multipliers"), QStringLiteral("1,1,1")},
    };
    for (const QStringList &options : refusals) {
        const ProgramRun refused = run(QStringLiteral("book-settings"), options);
        EXPECT_EQ(refused.exitCode, 2) << options.join(u' ').toStdString();
        EXPECT_TRUE(refused.out.isEmpty());
    }
    EXPECT_TRUE(run(QStringLiteral("book-settings"), {}).out == changed);
    // Saturdays are workdays now.
    EXPECT_EQ(lineOf(run(QStringLiteral("calendar"), {QStringLiteral("--year"), QStringLiteral("2026")}),
                     QStringLiteral("2026-11-14")),
              QStringLiteral("2026-11-14,工作日,"));
}
