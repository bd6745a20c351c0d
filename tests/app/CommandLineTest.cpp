#include <optional>
#include <ostream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "TestSupport.h"
#include "Workspace.h"
#include "app/CommandLine.h"
#include "config/Config.h"
#include "config/IniFile.h"
#include "db/SheetSchema.h"
#include "wages/WageComputation.h"
#include "wages/WageRecords.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

using Outcome = ProgramRun;

WageRecord worker(const QString &name, int month, double regular, double overtime)
{
    WageRecord r;
    r.name = name;
    r.month = month;
    r.regular = regular;
    r.overtime = overtime;
    return r;
}

class CommandLine : public testing::Test
{
protected:
    CommandLine()
    {
        m_ok = makeWageDatabase(file(), QStringLiteral("十月"), QStringLiteral("pw"),
                                {worker(QStringLiteral("甲"), 10, 8, 1),
                                 worker(QStringLiteral("Smith, \"J\""), 10, 7.5, 0),
                                 worker(QStringLiteral("甲"), 10, 8, 0.5), worker(QStringLiteral("乙"), 9, 8, 0)});
        Database db;
        m_ok = m_ok && db.openDatabase(file(), QStringLiteral("pw")) &&
               db.execute(sheet::createStatement(QStringLiteral("a,b")));
        db.closeDatabase();
        m_before = readAll(file());
    }

    QString file() const { return ws.path(QStringLiteral("w.mdb")); }
    // Every command only reads the file.
    void TearDown() override { EXPECT_EQ(readAll(file()), m_before); }

    Workspace ws;
    bool m_ok = false;
    QByteArray m_before;
};

TEST_F(CommandLine, SheetsPrintsOneNamePerLine)
{
    ASSERT_TRUE(m_ok);
    const Outcome run = runQuorvel(
        {QStringLiteral("sheets"), QStringLiteral("--db"), file(), QStringLiteral("--password-stdin")}, "pw\n");
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("十月\r\n\"a,b\"\r\n"));
}

TEST_F(CommandLine, RecordsPrintsTheRecordViewOfTheCondition)
{
    ASSERT_TRUE(m_ok);
    const Outcome run =
        runQuorvel({QStringLiteral("records"), QStringLiteral("--db"), file(), QStringLiteral("--sheet"),
                    QStringLiteral("十月"), QStringLiteral("--month=10"), QStringLiteral("--password-stdin")},
                   "pw\n");
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("编号,姓名,日期,正班工时,加班工时,件数,旷工天数,迟到分钟,请假天数\r\n"
                                      "1,甲,2012年10月1日,8,1,0,0,0,\r\n"
                                      "2,\"Smith, \"\"J\"\"\",2012年10月1日,7.5,0,0,0,0,\r\n"
                                      "3,甲,2012年10月1日,8,0.5,0,0,0,\r\n"));
}

// The same table as the window puts into the grid, with the rates of kqbpz.ini where --rates gives none.
TEST_F(CommandLine, WagesPrintsTheTableTheGridShows)
{
    ASSERT_TRUE(m_ok);
    const IniFile ini(ws.state.iniPath);
    config::write(ini, config::regularRate, QStringLiteral("10"));
    config::write(ini, config::overtimeRate, QStringLiteral("99"));
    const QByteArray iniBefore = readAll(ws.state.iniPath);

    const Outcome run =
        runQuorvel({QStringLiteral("wages"), QStringLiteral("--db"), file(), QStringLiteral("--sheet"),
                    QStringLiteral("十月"), QStringLiteral("--year"), QStringLiteral("2012"), QStringLiteral("--month"),
                    QStringLiteral("10"), QStringLiteral("--rates"), QStringLiteral("jiaban=15"),
                    QStringLiteral("--data-dir"), ws.dir.path(), QStringLiteral("--password-stdin")},
                   "pw\n");
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();

    ASSERT_TRUE(ws.db.openDatabase(file(), QStringLiteral("pw")));
    ws.state.sheetName = QStringLiteral("十月");
    wages::WageRates rates;
    rates.regularRate = 10;
    rates.overtimeRate = 15;
    ASSERT_TRUE(wages::computeIntoGrid(ws.ctx, wages::periodCondition(QStringLiteral("2012"), QStringLiteral("10"), {}),
                                       QString::fromUtf16(wages::allEmployees), rates));
    ws.db.closeDatabase();
    QString expected;
    for (int row = 0; row <= 2; ++row) {
        QStringList cells;
        for (int column = 0; column < 15; ++column)
            cells << ws.grid.getCell(row, column);
        expected += cells.join(QLatin1Char(','))
                        .replace(QStringLiteral("Smith, \"J\""), QStringLiteral("\"Smith, \"\"J\"\"\"")) +
                    QStringLiteral("\r\n");
    }
    EXPECT_EQ(run.out, expected);
    EXPECT_TRUE(run.out.contains(QStringLiteral("1,甲,2012年10月,16,1.5,0,0,0,0,,160,22.5,0,0,182.5\r\n")));
    EXPECT_EQ(readAll(ws.state.iniPath), iniBefore);
}

// The password line is read up to its end or 4 KiB, whichever comes first; CRLF or LF ends it.
TEST(PasswordLine, IsReadToItsEndOrRefusedPastFourKilobytes)
{
    const std::string longest(cli::maxPasswordLineBytes, 'p');
    struct Case
    {
        std::string input;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"pw\nrest", QStringLiteral("pw")},
        {"密码\r\n", QStringLiteral("密码")},
        {"", QString()},
        {longest + "\n", QString::fromStdString(longest)},
        {longest, QString::fromStdString(longest)},
        {longest + "p\n", std::nullopt},
    };
    for (const Case &c : cases) {
        std::istringstream in(c.input);
        EXPECT_EQ(cli::readPasswordLine(in), c.expected) << c.input.size() << " bytes";
    }
}

struct ErrorCase
{
    const char *name;
    QStringList arguments; // after the command; the database file is added
    QByteArray password;
    QString message;
};

void PrintTo(const ErrorCase &c, std::ostream *os)
{
    *os << c.name;
}

class CommandLineErrors : public CommandLine, public testing::WithParamInterface<ErrorCase>
{
};

TEST_P(CommandLineErrors, OneLineOnStandardErrorAndExitTwo)
{
    ASSERT_TRUE(m_ok);
    const ErrorCase &c = GetParam();
    QStringList arguments = c.arguments;
    if (!arguments.contains(QStringLiteral("--no-db")))
        arguments << QStringLiteral("--db") << file();
    arguments.removeAll(QStringLiteral("--no-db"));
    const Outcome run = runQuorvel(arguments << QStringLiteral("--password-stdin"), c.password + "\n");

    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, QString());
    EXPECT_EQ(run.err.count(QLatin1Char('\n')), 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineErrors,
    testing::Values(
        ErrorCase{"wrongPassword", {QStringLiteral("sheets")}, "wrong", QStringLiteral("wrong password")},
        ErrorCase{"passwordLineTooLong",
                  {QStringLiteral("sheets")},
                  QByteArray(5000, 'p'),
                  QStringLiteral("longer than 4096 bytes")},
        ErrorCase{"missingSheet",
                  {QStringLiteral("records"), QStringLiteral("--sheet"), QStringLiteral("九月")},
                  "pw",
                  QStringLiteral("no sheet")},
        ErrorCase{
            "unknownOption",
            {QStringLiteral("wages"), QStringLiteral("--sheet"), QStringLiteral("十月"), QStringLiteral("--colour")},
            "pw",
            QStringLiteral("colour")},
        ErrorCase{"monthNotAWholeNumber",
                  {QStringLiteral("records"), QStringLiteral("--sheet"), QStringLiteral("十月"),
                   QStringLiteral("--month"), QStringLiteral("ten")},
                  "pw",
                  QStringLiteral("--month")},
        ErrorCase{"unknownRate",
                  {QStringLiteral("wages"), QStringLiteral("--sheet"), QStringLiteral("十月"),
                   QStringLiteral("--rates"), QStringLiteral("zhenban=1,bonus=2")},
                  "pw",
                  QStringLiteral("bonus")},
        ErrorCase{"zeroPiecesPerUnit",
                  {QStringLiteral("wages"), QStringLiteral("--sheet"), QStringLiteral("十月"),
                   QStringLiteral("--rates"), QStringLiteral("jijiandanwei=0")},
                  "pw",
                  QStringLiteral("计件单位不能为0")},
        ErrorCase{"noDatabase", {QStringLiteral("sheets"), QStringLiteral("--no-db")}, "pw", QStringLiteral("--db")}),
    [](const testing::TestParamInfo<ErrorCase> &info) { return std::string(info.param.name); });

} // namespace
