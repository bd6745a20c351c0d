/*
 * Runs the `quorvel wages` and `payslips` commands end to end on a password-protected book and
 * checks their comma-separated lines against figures worked out by hand. The fixture builds the
 * book, then writes the pay rates into the workspace's ini file before each test. `wages()` adds
 * the fixed book, sheet, period, data-dir and password options, so a test passes only what it
 * varies. `setBook()` stores book settings, such as the overtime rule or the first day of the pay
 * period, in the database itself. Later runs read those settings, and command-line options can
 * override them.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "Workspace.h"
#include "calendar/BookSettings.h"
#include "config/Config.h"
#include "config/IniFile.h"
#include "wages/WageRecords.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Builds one day's record with the year fixed at 2026; overtime and pieces default to zero, so a
// plain workday needs only the regular hours.
WageRecord record(const char16_t *name, int month, int day, double regular, double overtime = 0, double pieces = 0)
{
    WageRecord r;
    r.name = QString::fromUtf16(name);
    r.year = 2026;
    r.month = month;
    r.day = day;
    r.regular = regular;
    r.overtime = overtime;
    r.pieces = pieces;
    return r;
}

// October 2026 as `quorvel wages` computes it: 甲 works overtime on Wednesday the 14th, a
// Saturday (the 17th), 国庆 (1st, and pieces on the 2nd) and the make-up Saturday the 10th, and 4
// hours on Monday the 26th; 乙 works the 5th, a rest day of the 国庆 block. Regular 20 an hour, overtime 30, 1.5 per 4
// pieces.
class OvertimeRuleCommand : public testing::Test
{
protected:
    OvertimeRuleCommand()
    {
        // The result is kept in m_ok because a constructor cannot use ASSERT, so each test asserts
        // on it first. The 11月20日 record falls outside October, so 甲's October regular hours are
        // 8+8+8+8+0+4 = 36 and overtime 2+2+2 = 6.
        m_ok = makeWageDatabase(book(), QStringLiteral("车间"), QStringLiteral("pw"),
                                {record(u"甲", 10, 14, 8, 2), record(u"甲", 10, 17, 8), record(u"甲", 10, 1, 8, 2),
                                 record(u"甲", 10, 10, 8, 2), record(u"甲", 10, 2, 0, 0, 30), record(u"乙", 10, 5, 8),
                                 record(u"甲", 11, 20, 8), record(u"甲", 10, 26, 4)});
        // The rates go into the workspace's ini file, not into the book, and apply to every run in
        // the test.
        const IniFile ini(ws.state.iniPath);
        config::write(ini, config::regularRate, QStringLiteral("20"));
        config::write(ini, config::overtimeRate, QStringLiteral("30"));
        config::write(ini, config::piecesPerUnit, QStringLiteral("4"));
        config::write(ini, config::pieceRate, QStringLiteral("1.5"));
    }

    QString book() const { return ws.path(QStringLiteral("w.mdb")); }

    // Month and year default to October 2026; `more` is appended after the fixed options, and the
    // password is fed on stdin with a newline to match --password-stdin.
    ProgramRun wages(const QStringList &more, const QString &month = QStringLiteral("10"),
                     const QString &year = QStringLiteral("2026"))
    {
        return runQuorvel(QStringList{QStringLiteral("wages"), QStringLiteral("--db"), book(),
                                      QStringLiteral("--sheet"), QStringLiteral("车间"), QStringLiteral("--year"), year,
                                      QStringLiteral("--month"), month, QStringLiteral("--data-dir"), ws.dir.path(),
                                      QStringLiteral("--password-stdin")} +
                              more,
                          "pw\n");
    }

    // Opens its own connection to the book with the fixture's password; the settings are written
    // only if the open succeeds, and false is returned if either step fails.
    bool setBook(const settings::BookSettings &settings)
    {
        Database db;
        return db.openDatabase(book(), QStringLiteral("pw")) && settings::writeBookSettings(db, settings);
    }

    Workspace ws;
    bool m_ok = false;
};

// Every figure to the cent with the rule on; the table of today with it off.
TEST_F(OvertimeRuleCommand, PaysTheLawsOvertimeOnlyWhenTheRuleIsOn)
{
    ASSERT_TRUE(m_ok);
    // With no option and nothing stored in the book, the run gives the plain table without the
    // per-kind overtime columns.
    const ProgramRun off = wages({});
    ASSERT_EQ(off.exitCode, 0) << off.err.toStdString();
    // 36 × 20 = 720, 6 × 30 = 180, 30 / 4 × 1.5 = 11.25.
    EXPECT_TRUE(off.out.endsWith(QStringLiteral("1,甲,2026年10月,36,6,30,0,0,0,,720,180,11.25,0,911.25\r\n"
                                                "2,乙,2026年10月,8,0,0,0,0,0,,160,0,0,0,160\r\n"
                                                "合计,2人,2026年10月,44,6,30,0,0,0,,880,180,11.25,0,1071.25\r\n")))
        << off.out.toStdString();
    // The header's first line ends at the total column, which shows that no overtime-kind columns
    // were added.
    EXPECT_TRUE(off.out.section(QStringLiteral("\r\n"), 0, 0).endsWith(QStringLiteral(",总工资(元)")));
    EXPECT_TRUE(off.err.isEmpty());

    // 甲: 正班 20 workday hours (14日, 10日, 26日) × 20 = 400; 平日加班 (2 + 2) × 1.5 × 20 = 120; the Saturday 8 × 2 ×
    // 20 = 320; 国庆 10 × 3 × 20 = 600; pieces of 10月2日 30 × 3 / 4 × 1.5 = 33.75. 乙: 8 × 2 × 20 = 320.
    const QString lawTable =
        QStringLiteral("1,甲,2026年10月,36,6,30,0,0,0,,400,1040,33.75,0,1473.75,4,8,10,120,320,600\r\n"
                       "2,乙,2026年10月,8,0,0,0,0,0,,0,320,0,0,320,0,8,0,0,320,0\r\n"
                       "合计,2人,2026年10月,44,6,30,0,0,0,,400,1360,33.75,0,1793.75,4,16,10,120,640,600\r\n");
    const ProgramRun law = wages({QStringLiteral("--overtime-rule"), QStringLiteral("law")});
    ASSERT_EQ(law.exitCode, 0) << law.err.toStdString();
    EXPECT_TRUE(law.out.endsWith(lawTable)) << law.out.toStdString();
    EXPECT_TRUE(law.out.section(QStringLiteral("\r\n"), 0, 0)
                    .endsWith(QStringLiteral(",总工资(元),平日加班(时),休息日(时),节假日(时),平日加班工资(元),"
                                             "休息日工资(元),节假日工资(元)")))
        << law.out.toStdString();

    // The book's own rule, and the options over it for one run.
    settings::BookSettings settings;
    settings.overtimeRule = settings::OvertimeRule::Law;
    ASSERT_TRUE(setBook(settings));
    // Once the book stores the law rule, a run with no option must match the explicit
    // --overtime-rule law run byte for byte.
    EXPECT_EQ(wages({}).out, law.out);
    // An option given for one run overrides the book's stored rule.
    EXPECT_EQ(wages({QStringLiteral("--overtime-rule"), QStringLiteral("none")}).out, off.out);
    // Raised to 2 / 2.5 / 3.5: 4 × 2 × 20 = 160, 8 × 2.5 × 20 = 400, 10 × 3.5 × 20 = 700,
    // 30 × 3.5 / 4 × 1.5 = 39.375.
    const ProgramRun raised = wages({QStringLiteral("--multipliers"), QStringLiteral("2,2.5,3.5")});
    // Only 甲's row is checked here: overtime 160 + 400 + 700 = 1260, and 400 + 1260 + 39.375 =
    // 1699.375.
    EXPECT_TRUE(raised.out.contains(
        QStringLiteral("1,甲,2026年10月,36,6,30,0,0,0,,400,1260,39.375,0,1699.375,4,8,10,160,400,700\r\n")))
        << raised.out.toStdString();

    const ProgramRun low = wages({QStringLiteral("--multipliers"), QStringLiteral("1.2,2,3")});
    // A weekday multiplier below 1.5 is refused with exit code 2 and nothing on stdout.
    EXPECT_EQ(low.exitCode, 2);
    EXPECT_TRUE(low.out.isEmpty());
    EXPECT_TRUE(low.err.contains(QStringLiteral("平日加班倍数不能低于1.5"))) << low.err.toStdString();
    const ProgramRun unknown = wages({QStringLiteral("--overtime-rule"), QStringLiteral("weekly")});
    // An unknown rule name is refused with the same exit code.
    EXPECT_EQ(unknown.exitCode, 2);
}

// A pay period from the 26th: "2026年11月" is 10月26日 to 11月25日; the slips list the three kinds.
TEST_F(OvertimeRuleCommand, ComputesAPayMonthAndItsPayslips)
{
    ASSERT_TRUE(m_ok);
    settings::BookSettings settings;
    // With the period starting on the 26th, month 11 covers 10月26日 to 11月25日. That picks up 甲's 4
    // hours on the 26th and 8 hours on 11月20日: 12 × 20 = 240.
    settings.payPeriodStart = 26;
    ASSERT_TRUE(setBook(settings));
    const ProgramRun november = wages({}, QStringLiteral("11"));
    ASSERT_EQ(november.exitCode, 0) << november.err.toStdString();
    EXPECT_TRUE(
        november.out.contains(QStringLiteral("1,甲,2026年10月26日至2026年11月25日,12,0,0,0,0,0,,240,0,0,0,240\r\n")))
        << november.out.toStdString();

    // 2027 has no notice: the command says so under the law's rule.
    const ProgramRun january =
        wages({QStringLiteral("--overtime-rule"), QStringLiteral("law")}, QStringLiteral("1"), QStringLiteral("2027"));
    // The missing notice is only a warning on stderr; the run still succeeds.
    EXPECT_EQ(january.exitCode, 0);
    EXPECT_TRUE(january.err.contains(QStringLiteral("2027年没有调休安排"))) << january.err.toStdString();

    // The pay period of the 26th is still stored in the book, so the slips for month 10 cover
    // 9月26日 to 10月25日.
    const QString pdf = ws.path(QStringLiteral("工资条.pdf"));
    const ProgramRun slips = runQuorvel(
        {QStringLiteral("payslips"), QStringLiteral("--db"), book(), QStringLiteral("--sheet"), QStringLiteral("车间"),
         QStringLiteral("--year"), QStringLiteral("2026"), QStringLiteral("--month"), QStringLiteral("10"),
         QStringLiteral("--overtime-rule"), QStringLiteral("law"), QStringLiteral("--data-dir"), ws.dir.path(),
         QStringLiteral("--output"), pdf, QStringLiteral("--password-stdin")},
        "pw\n");
    ASSERT_EQ(slips.exitCode, 0) << slips.err.toStdString();
    const auto pages = pdfPages(pdf);
    // An empty result means the PDF's text could not be read, so the test is skipped after the
    // command has already succeeded.
    if (!pages)
        GTEST_SKIP() << "pdftotext is not installed";
    const QString text = pages->join(QLatin1Char('\n'));
    for (const char16_t *title :
         {u"平日加班工资(元)", u"休息日工资(元)", u"节假日工资(元)", u"2026年9月26日至2026年10月25日"})
        EXPECT_TRUE(text.contains(QString::fromUtf16(title))) << QString::fromUtf16(title).toStdString();
}

} // namespace
