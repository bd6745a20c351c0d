/*
 * Tests the command-line front end by running the program through runQuorvel with arguments and
 * the password on standard input, then checking the exit code, standard output, standard error and
 * any files written. The CommandLine fixture builds a password-protected wage book with four
 * records and a second sheet, then snapshots its bytes. TearDown compares the book against that
 * snapshot, so every test in the fixture also proves its command only read the book. Several tests
 * rebuild the expected output through the window's own path (computeIntoGrid, loadRecords into a
 * GridModel), so the command line and the grid have to agree byte for byte. Free-standing tests
 * cover how argument words are classified and how the password line is read, and a parameterised
 * suite requires exit code 2 with exactly one line on standard error for each bad input.
 */
#include <limits>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "Workspace.h"
#include "app/cli/CommandLine.h"
#include "common/DateText.h"
#include "config/Config.h"
#include "config/IniFile.h"
#include "context/MainShell.h"
#include "db/BookId.h"
#include "db/DatabaseFiles.h"
#include "db/RecordQuery.h"
#include "db/SheetSchema.h"
#include "grid/GridModel.h"
#include "platform/StandardStreams.h"
#include "recordview/RecordGrid.h"
#include "wages/WageComputation.h"
#include "wages/WageRecords.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

using Outcome = ProgramRun;

// Builds a record from the four fields the tests vary; every other WageRecord field keeps its
// default.
WageRecord worker(const QString &name, int month, double regular, double overtime)
{
    WageRecord r;
    r.name = name;
    r.month = month;
    r.regular = regular;
    r.overtime = overtime;
    return r;
}

// Fixture shared by most tests here and by CommandLineErrors. Its constructor sets up the book,
// and its TearDown checks that the book was not changed.
class CommandLine : public testing::Test
{
protected:
    // Setup steps are chained with && into m_ok, so the first failure skips the rest; each test
    // asserts m_ok before it uses the book.
    CommandLine()
    {
        // 甲 appears twice in month 10 (regular 8+8=16, overtime 1+0.5=1.5), which later tests
        // depend on for the summed wage row. The comma and quotes in "Smith, \"J\"" exercise CSV
        // quoting. 乙 is in month 9, so any month-10 filter must drop it.
        m_ok = makeWageDatabase(file(), QStringLiteral("十月"), QStringLiteral("pw"),
                                {worker(QStringLiteral("甲"), 10, 8, 1),
                                 worker(QStringLiteral("Smith, \"J\""), 10, 7.5, 0),
                                 worker(QStringLiteral("甲"), 10, 8, 0.5), worker(QStringLiteral("乙"), 9, 8, 0)});
        // This handle is opened for writing, unlike the read-only opens in the tests, because it
        // adds the sheet "a,b" and commits the book id.
        Database db;
        // A book this version has written to has its id; a read never writes it.
        m_ok = m_ok && db.openDatabase(file(), QStringLiteral("pw")) &&
               db.execute(sheet::createStatement(QStringLiteral("a,b"))) && bookid::ensureCommitted(db).has_value();
        // The handle is closed before the snapshot so all of setup's writes are on disk when
        // m_before is taken.
        db.closeDatabase();
        // Bytes every later command must leave untouched; TearDown compares against them.
        m_before = readAll(file());
    }

    // One fixed file name inside the test's workspace. The backup tests build their expected copy
    // names from its base name "w".
    QString file() const { return ws.path(QStringLiteral("w.mdb")); }
    // Every command only reads the file.
    void TearDown() override { EXPECT_EQ(readAll(file()), m_before); }

    // Temporary directory together with the context, grid, prompter and ini path that the
    // in-process wage computations use.
    Workspace ws;
    bool m_ok = false;
    // Empty until the constructor has finished building the book.
    QByteArray m_before;
};

TEST_F(CommandLine, SheetsPrintsOneNamePerLine)
{
    ASSERT_TRUE(m_ok);
    // --password-stdin makes the program read its password from the "pw\n" given as standard
    // input.
    const Outcome run = runQuorvel(
        {QStringLiteral("sheets"), QStringLiteral("--db"), file(), QStringLiteral("--password-stdin")}, "pw\n");
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // One sheet name per CRLF-terminated line, quoted as a CSV field when needed: "a,b" contains a
    // comma and so comes out as "\"a,b\"".
    EXPECT_EQ(run.out, QStringLiteral("十月\r\n\"a,b\"\r\n"));
}

TEST_F(CommandLine, RecordsPrintsTheRecordViewOfTheCondition)
{
    ASSERT_TRUE(m_ok);
    // --month=10 uses the name=value spelling of an option; other tests give the value as a
    // separate word.
    const Outcome run =
        runQuorvel({QStringLiteral("records"), QStringLiteral("--db"), file(), QStringLiteral("--sheet"),
                    QStringLiteral("十月"), QStringLiteral("--month=10"), QStringLiteral("--password-stdin")},
                   "pw\n");
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // A header, then only the three month-10 records numbered 1 to 3, with 乙 left out. Smith's
    // name is enclosed in quotes, and each of its inner quotes is doubled. The last field, 请假天数,
    // is empty.
    EXPECT_EQ(run.out, QStringLiteral("编号,姓名,日期,正班工时,加班工时,件数,旷工天数,迟到分钟,请假天数\r\n"
                                      "1,甲,2012年10月1日,8,1,0,0,0,\r\n"
                                      "2,\"Smith, \"\"J\"\"\",2012年10月1日,7.5,0,0,0,0,\r\n"
                                      "3,甲,2012年10月1日,8,0.5,0,0,0,\r\n"));
}

// `backup` writes today's dated copy into the folder, making the folder: it holds what the book
// holds, opens with the password, is no plaintext and has the book's permissions. Run again with
// the counts, it removes the older dated copies as the program does, and nothing else.
TEST_F(CommandLine, BackupWritesADatedCopyThatOpensWithThePassword)
{
    ASSERT_TRUE(m_ok);
    ASSERT_TRUE(QFile::setPermissions(file(), QFile::ReadOwner | QFile::WriteOwner));
    // Two levels that do not exist yet, the last one non-ASCII; backup has to create the whole
    // path.
    const QString folder = ws.path(QStringLiteral("cron/备份"));
    const QStringList arguments{
        QStringLiteral("backup"),          QStringLiteral("--db"), file(), QStringLiteral("--to"), folder,
        QStringLiteral("--password-stdin")};
    // Taken before the run so that a copy dated across midnight can be spotted below and the test
    // skipped instead of failed.
    const QDate day = QDate::currentDate();
    Outcome run = runQuorvel(arguments, "pw\n");
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // On success backup is silent on both streams.
    EXPECT_EQ(run.out, QString());
    EXPECT_EQ(run.err, QString());
    // Named after the book's id.
    Database book;
    // Opened read-only so that reading the id cannot change the file TearDown compares.
    ASSERT_TRUE(book.openDatabase(file(), QStringLiteral("pw"), Database::OpenMode::ReadOnly));
    const QString id = bookid::read(book).value_or(QString());
    book.closeDatabase();
    // The id is 32 characters long, and the copy's name uses only its first six.
    ASSERT_EQ(id.size(), 32);
    // Expected name: the book's base name, today's date as yyyyMMdd and the id prefix, joined by
    // hyphens and ending in .mdb.
    const QString copy =
        QStringLiteral("w-%1-%2.mdb").arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")), id.left(6));
    if (QDate::currentDate() != day)
        GTEST_SKIP() << "the day changed while the copy was made";
    // The folder has to hold exactly this one copy and nothing else, not even a temporary file.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{copy});
    // The copy has to open with the same password and list the same sheet names as the book.
    EXPECT_EQ(namesInCopy(QDir(folder).filePath(copy), QStringLiteral("pw")),
              namesInCopy(file(), QStringLiteral("pw")));
    EXPECT_EQ(QFile::permissions(QDir(folder).filePath(copy)), QFile::permissions(file()));

    // Copies of earlier versions' names count; another book's of the same file name is left.
    for (const char *older :
         {"w-20200101.mdb", "w-20200102.mdb", "w-20200201.mdb", "w-20200103-ffffff.mdb", "notes.txt"})
        ASSERT_TRUE(writeAll(QDir(folder).filePath(QString::fromUtf8(older)), "older"));
    // With --keep-daily 1 and --keep-monthly 2, the expected listing keeps today's copy (the one
    // daily and also the current month), keeps w-20200201 as the second month, and removes both
    // January 2020 copies. w-20200103-ffffff carries another book's id prefix and notes.txt is not
    // a copy, so both stay.
    run = runQuorvel(QStringList(arguments) << QStringLiteral("--keep-daily") << QStringLiteral("1")
                                            << QStringLiteral("--keep-monthly") << QStringLiteral("2"),
                     "pw\n");
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // QDir lists by name by default, which fixes the order of this expected list.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files),
              (QStringList{QStringLiteral("notes.txt"), QStringLiteral("w-20200103-ffffff.mdb"),
                           QStringLiteral("w-20200201.mdb"), copy}));
}

// What a killed `backup` left in the folder (its copy under a temporary name) is cleared by the
// next one, also without --keep-*: the book's own leftovers only, and none young enough to be a
// copy another run is making now.
TEST_F(CommandLine, BackupClearsWhatAKilledBackupLeft)
{
    ASSERT_TRUE(m_ok);
    const QString folder = ws.path(QStringLiteral("cron"));
    ASSERT_TRUE(QDir().mkpath(folder));
    Database book;
    ASSERT_TRUE(book.openDatabase(file(), QStringLiteral("pw"), Database::OpenMode::ReadOnly));
    // Only the six-character prefix is used, because that is what appears in copy names.
    const QString id = bookid::read(book).value_or(QString()).left(6);
    book.closeDatabase();
    ASSERT_EQ(id.size(), 6);
    // Each entry gives a file name, how many minutes to backdate it, and whether the next backup
    // is expected to delete it.
    const struct
    {
        QString name;
        int ageMinutes;
        bool cleared;
    } entries[] = {
        {QStringLiteral("w-20261201-%1.mdb.Ab12Cd.tmp").arg(id), 60 * 24, true},
        {QStringLiteral("w-20261202-%1.mdb.Qw12Er.tmp").arg(id), 11, true},
        {QStringLiteral("w-20261202-%1.mdb.Qw12Er.tmp-journal").arg(id), 11, true},
        {QStringLiteral("w-20201203.mdb.Xy34Zw.tmp"), 60 * 24, true},         // an earlier version's name
        {QStringLiteral("w-20261204-%1.mdb.Fr35Sh.tmp").arg(id), 1, false},   // being made now
        {QStringLiteral("w-20261201-ffffff.mdb.Zz99Yy.tmp"), 60 * 24, false}, // another book's
        {QStringLiteral("w-notes.mdb.Ab12Cd.tmp"), 60 * 24, false},           // the user's
        {QStringLiteral("w-20261201-%1.mdb.tmp").arg(id), 60 * 24, false},
    };
    // Each file is created and then backdated. The 11-minute entries are removed and the 1-minute
    // one is kept, so the "still being made" age limit lies between those two.
    for (const auto &entry : entries) {
        const QString path = QDir(folder).filePath(entry.name);
        ASSERT_TRUE(writeAll(path, "part of a copy"));
        // setFileTime needs an open QFile; the file is opened read/write only to stamp its
        // modification time.
        QFile stamp(path);
        ASSERT_TRUE(stamp.open(QIODevice::ReadWrite));
        ASSERT_TRUE(stamp.setFileTime(QDateTime::currentDateTime().addSecs(-60 * entry.ageMinutes),
                                      QFileDevice::FileModificationTime));
    }

    // No --keep-* options here: leftover clearing has to happen on every backup, not only when
    // pruning.
    const Outcome run = runQuorvel({QStringLiteral("backup"), QStringLiteral("--db"), file(), QStringLiteral("--to"),
                                    folder, QStringLiteral("--password-stdin")},
                                   "pw\n");
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The entry name is streamed with each check, so a failure says which file was wrongly kept or
    // removed.
    for (const auto &entry : entries)
        EXPECT_EQ(QFileInfo::exists(QDir(folder).filePath(entry.name)), !entry.cleared) << entry.name.toStdString();
}

// The same table as the window puts into the grid, with the rates of kqbpz.ini where --rates gives none.
TEST_F(CommandLine, WagesPrintsTheTableTheGridShows)
{
    ASSERT_TRUE(m_ok);
    // Regular rate 10 and overtime rate 99 go into the ini. Below, --rates jiaban=15 overrides
    // only overtime, so the command has to take regular 10 from the ini and overtime 15 from the
    // option.
    const IniFile ini(ws.state.iniPath);
    config::write(ini, config::regularRate, QStringLiteral("10"));
    config::write(ini, config::overtimeRate, QStringLiteral("99"));
    const QByteArray iniBefore = readAll(ws.state.iniPath);

    // --data-dir names the workspace directory, where the command has to find the ini this test
    // just wrote.
    const Outcome run =
        runQuorvel({QStringLiteral("wages"), QStringLiteral("--db"), file(), QStringLiteral("--sheet"),
                    QStringLiteral("十月"), QStringLiteral("--year"), QStringLiteral("2012"), QStringLiteral("--month"),
                    QStringLiteral("10"), QStringLiteral("--rates"), QStringLiteral("jiaban=15"),
                    QStringLiteral("--data-dir"), ws.dir.path(), QStringLiteral("--password-stdin")},
                   "pw\n");
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();

    // The fixture's own database handle feeds the window's computation, which fills ws.grid with
    // the table the command should print.
    ASSERT_TRUE(ws.db.openDatabase(file(), QStringLiteral("pw")));
    ws.state.sheetName = QStringLiteral("十月");
    // These are the rates the command should end up with after merging the option and the ini: 10
    // regular, 15 overtime.
    wages::WageRates rates;
    rates.regularRate = 10;
    rates.overtimeRate = 15;
    // Year 2012, month 10, no third filter, all employees: the same period the command line asked
    // for.
    ASSERT_TRUE(wages::computeIntoGrid(ws.ctx, wages::periodCondition(QStringLiteral("2012"), QStringLiteral("10"), {}),
                                       QString::fromUtf16(wages::allEmployees), rates));
    ws.db.closeDatabase();
    QString expected;
    // Rows 0 to 2 of the grid, 15 columns each, joined with commas and ended with CRLF as the
    // command prints them.
    for (int row = 0; row <= 2; ++row) {
        QStringList cells;
        for (int column = 0; column < 15; ++column)
            cells << ws.grid.getCell(row, column);
        // Only Smith's name needs CSV quoting in these rows, so a plain join followed by this
        // single replace gives the expected line.
        expected += cells.join(QLatin1Char(','))
                        .replace(QStringLiteral("Smith, \"J\""), QStringLiteral("\"Smith, \"\"J\"\"\"")) +
                    QStringLiteral("\r\n");
    }
    // The totals line below the grid is the last row.
    ASSERT_FALSE(ws.grid.footer().isEmpty());
    expected += ws.grid.footer().join(QLatin1Char(',')) + QStringLiteral("\r\n");
    EXPECT_EQ(run.out, expected);
    // Worked row for 甲: 16 regular hours × 10 = 160, 1.5 overtime hours × 15 = 22.5, total 182.5.
    EXPECT_TRUE(run.out.contains(QStringLiteral("1,甲,2012年10月,16,1.5,0,0,0,0,,160,22.5,0,0,182.5\r\n")));
    // The total is 182.5 for 甲 plus 75 for Smith (7.5 hours × 10, no overtime), which makes 257.5.
    EXPECT_TRUE(run.out.endsWith(QStringLiteral(",257.5\r\n"))) << run.out.toStdString();
    // The ini bytes match the snapshot, so running the command wrote nothing into it.
    EXPECT_EQ(readAll(ws.state.iniPath), iniBefore);
}

// --rounding rounds the table; without it, the window's choice in kqbpz.ini holds.
TEST_F(CommandLine, WagesRoundsTheAmountsAsAskedOrAsTheWindowKeepsIt)
{
    ASSERT_TRUE(m_ok);
    const IniFile ini(ws.state.iniPath);
    config::write(ini, config::regularRate, QStringLiteral("10.0125")); // 甲: 16 hours, 160.2
    config::write(ini, config::overtimeRate, QStringLiteral("15.05"));  // 甲: 1.5 hours, 22.575
    // --employee 甲 leaves a single worker, so the last line's figures equal 甲's own; the given
    // options are added after the fixed ones.
    const auto run = [this](const QStringList &more) {
        return runQuorvel(QStringList{QStringLiteral("wages"), QStringLiteral("--db"), file(),
                                      QStringLiteral("--sheet"), QStringLiteral("十月"), QStringLiteral("--month"),
                                      QStringLiteral("10"), QStringLiteral("--employee"), QStringLiteral("甲"),
                                      QStringLiteral("--data-dir"), ws.dir.path(), QStringLiteral("--password-stdin")} +
                              more,
                          "pw\n");
    };
    const Outcome unrounded = run({});
    EXPECT_EQ(unrounded.exitCode, 0) << unrounded.err.toStdString();
    // With no --rounding and no rounding set in the ini, figures print as computed: 160.2, 22.575
    // and 182.775.
    EXPECT_TRUE(unrounded.out.endsWith(QStringLiteral(",160.2,22.575,0,0,182.775\r\n"))) << unrounded.out.toStdString();
    // fen rounds to two decimals and keeps trailing zeros: 22.575 becomes 22.58, 182.775 becomes
    // 182.78, and the zero columns print as 0.00.
    const Outcome fen = run({QStringLiteral("--rounding"), QStringLiteral("fen")});
    EXPECT_TRUE(fen.out.endsWith(QStringLiteral(",160.20,22.58,0.00,0.00,182.78\r\n"))) << fen.out.toStdString();

    // The window's rounding choice, stored in the ini, now applies whenever --rounding is absent.
    config::write(ini, config::moneyRounding, QStringLiteral("元"));
    const Outcome kept = run({});
    // 元 rounds to whole numbers: 160.2 becomes 160, 22.575 becomes 23, 182.775 becomes 183.
    EXPECT_TRUE(kept.out.endsWith(QStringLiteral(",160,23,0,0,183\r\n"))) << kept.out.toStdString();
    const Outcome none = run({QStringLiteral("--rounding"), QStringLiteral("none")});
    // --rounding none overrides the ini's 元, giving back exactly the unrounded output.
    EXPECT_EQ(none.out, unrounded.out);
}

TEST_F(CommandLine, PayslipsWritesOneSlipPerWorkerIntoAPdf)
{
    ASSERT_TRUE(m_ok);
    const QString pdf = ws.path(QStringLiteral("十月工资条.pdf"));
    // Rates come from the command line, and amounts are rounded to the 分 (two decimals).
    const Outcome run =
        runQuorvel({QStringLiteral("payslips"), QStringLiteral("--db"), file(), QStringLiteral("--sheet"),
                    QStringLiteral("十月"), QStringLiteral("--year"), QStringLiteral("2012"), QStringLiteral("--month"),
                    QStringLiteral("10"), QStringLiteral("--rates"), QStringLiteral("zhenban=10.0125,jiaban=15.05"),
                    QStringLiteral("--rounding"), QStringLiteral("fen"), QStringLiteral("--output"), pdf,
                    QStringLiteral("--data-dir"), ws.dir.path(), QStringLiteral("--password-stdin")},
                   "pw\n");
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Payslips go only to the PDF; both streams stay empty.
    EXPECT_EQ(run.out, QString());
    EXPECT_EQ(run.err, QString());
    // pdfPages returns the text of each page, or nothing when the file cannot be read as a PDF.
    const auto pages = pdfPages(pdf);
    ASSERT_TRUE(pages);
    // Both month-10 workers' slips fit on a single page.
    ASSERT_EQ(pages->size(), 1);
    const QString text = pages->at(0);
    // 甲: 16 × 10.0125 = 160.2 plus 1.5 × 15.05 = 22.575, which gives 182.775 and rounds to 182.78.
    EXPECT_TRUE(text.contains(QStringLiteral("实发工资：182.78 元"))) << text.toStdString();
    // The same 182.78, written out in capital numerals.
    EXPECT_TRUE(text.contains(QStringLiteral("壹佰捌拾贰元柒角捌分")));
    EXPECT_TRUE(text.contains(QStringLiteral("Smith, \"J\"")));
    EXPECT_TRUE(text.contains(QStringLiteral("实发工资：75.09 元"))); // 7.5 hours at 10.0125 = 75.09375
    EXPECT_FALSE(text.contains(QStringLiteral("乙")));                // September only
    // Two people: 甲's two records make one slip, and 乙 falls outside the month.
    EXPECT_TRUE(text.contains(QStringLiteral("合计：2人")));
}

// --output writes the same rows into a file, CSV with a byte order mark for a spreadsheet, or a
// workbook whose numbers are numbers; standard output stays empty.
TEST_F(CommandLine, WritesTheRecordsAndTheWagesIntoCsvAndXlsxFiles)
{
    ASSERT_TRUE(m_ok);
    // Both commands read month 10 of 十月. The wages command is given only a regular rate and a data
    // directory of its own.
    const QStringList records{QStringLiteral("records"),         QStringLiteral("--db"), file(),
                              QStringLiteral("--sheet"),         QStringLiteral("十月"), QStringLiteral("--month=10"),
                              QStringLiteral("--password-stdin")};
    const QStringList wages{QStringLiteral("wages"),
                            QStringLiteral("--db"),
                            file(),
                            QStringLiteral("--sheet"),
                            QStringLiteral("十月"),
                            QStringLiteral("--month=10"),
                            QStringLiteral("--rates"),
                            QStringLiteral("zhenban=10"),
                            QStringLiteral("--data-dir"),
                            ws.dir.path(),
                            QStringLiteral("--password-stdin")};
    // For each command, the text it prints is the reference; the same command with --output has to
    // write that text to the file and print nothing.
    for (const QStringList &command : {records, wages}) {
        const Outcome printed = runQuorvel(command, "pw\n");
        ASSERT_EQ(printed.exitCode, 0) << printed.err.toStdString();
        const QString csvFile = ws.path(command.first() + QStringLiteral(".csv"));
        const Outcome written = runQuorvel(
            QStringList(command) << QStringLiteral("--format=csv") << QStringLiteral("--output") << csvFile, "pw\n");
        EXPECT_EQ(written.exitCode, 0) << written.err.toStdString();
        EXPECT_EQ(written.out, QString());
        // The file holds the UTF-8 byte order mark (EF BB BF) followed by exactly the bytes
        // printed to standard output.
        EXPECT_EQ(readAll(csvFile), "\xEF\xBB\xBF" + printed.out.toUtf8());
    }

    const QString recordsFile = ws.path(QStringLiteral("十月.xlsx"));
    Outcome run = runQuorvel(QStringList(records) << QStringLiteral("--format") << QStringLiteral("xlsx")
                                                  << QStringLiteral("--output") << recordsFile,
                             "pw\n");
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QString());
    // readXlsx maps cell names to "type:value"; s: marks a string cell and n: a numeric one.
    XlsxContent xlsx = readXlsx(recordsFile);
    EXPECT_EQ(xlsx.cells[QStringLiteral("A1")], QStringLiteral("s:编号"));
    // The record number is stored as a number, while the date stays a string.
    EXPECT_EQ(xlsx.cells[QStringLiteral("A2")], QStringLiteral("n:1"));
    EXPECT_EQ(xlsx.cells[QStringLiteral("C2")], QStringLiteral("s:2012年10月1日"));
    EXPECT_EQ(xlsx.cells[QStringLiteral("B3")], QStringLiteral("s:Smith, \"J\""));
    EXPECT_EQ(xlsx.cells[QStringLiteral("D3")], QStringLiteral("n:7.5"));
    EXPECT_EQ(xlsx.cells[QStringLiteral("E4")], QStringLiteral("n:0.5"));
    // The workbook ends at row 4: a header plus three month-10 records, with 乙 excluded.
    EXPECT_EQ(xlsx.cells.count(QStringLiteral("A5")), 0u);

    const QString wagesFile = ws.path(QStringLiteral("工资.xlsx"));
    run = runQuorvel(QStringList(wages) << QStringLiteral("--format=xlsx") << QStringLiteral("--output") << wagesFile,
                     "pw\n");
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    xlsx = readXlsx(wagesFile);
    EXPECT_EQ(xlsx.cells[QStringLiteral("B2")], QStringLiteral("s:甲"));
    // D2 holds 甲's 16 summed regular hours, and K2 holds 16 × 10 = 160.
    EXPECT_EQ(xlsx.cells[QStringLiteral("D2")], QStringLiteral("n:16"));
    EXPECT_EQ(xlsx.cells[QStringLiteral("K2")], QStringLiteral("n:160"));
    // O is the fifteenth column, the total: Smith's 7.5 hours × 10 = 75.
    EXPECT_EQ(xlsx.cells[QStringLiteral("O3")], QStringLiteral("n:75"));
}

// A sheet of `count` records with every kind of field: texts that need quoting, NULLs, fractions
// in the double and the single-precision columns.
bool makeVariedBook(const QString &path, const QString &sheetName, int count)
{
    // Any failing step returns false at once. Inserts already made before the failure are not
    // committed.
    if (!dbfiles::createDatabaseWithSheet(path, sheetName, QStringLiteral("pw")))
        return false;
    Database db;
    // All the inserts run in one transaction, committed once at the end.
    if (!db.openDatabase(path, QStringLiteral("pw")) || !db.begin())
        return false;
    // Names cover quotes with a comma, an LF, a CR, a null QString and leading, trailing and inner
    // spaces. They cycle every six records.
    const QString names[] = {QStringLiteral("甲"),
                             QStringLiteral("Smith, \"J\""),
                             QStringLiteral("two\nlines"),
                             QStringLiteral("cr\rhere"),
                             QString(),
                             QStringLiteral(" 王 小明 ")};
    // Bound parameters carry the values. Only the sheet name is spliced into the SQL, and it is
    // quoted as an identifier first.
    const QString insert = QStringLiteral("INSERT INTO %1 (姓名, 日期, 正班工时, 加班工时, 件数, 旷工天数, 迟到分钟, "
                                          "请假天数, 年, 月, 日) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                               .arg(quoteIdentifier(sheetName));
    // The month cycles from 1 to 12 and the day from 1 to 28, so every generated date exists in
    // every month.
    for (int i = 0; i < count; ++i) {
        const int month = 1 + i % 12;
        const int day = 1 + i % 28;
        // Values per record: regular hours are NULL every fifth record and i × 0.37 otherwise;
        // overtime is 1/(i+1), a long fraction; pieces equal i; the next field cycles through 0,
        // 0.5, 1 and 1.5; the next is i mod 60 plus 0.1; 请假天数 is always NULL; the year is 2026.
        const bool ok =
            db.execute(insert, {names[i % 6], dateText(2026, month, day), i % 5 == 0 ? QVariant() : QVariant(i * 0.37),
                                1.0 / (i + 1), i, 0.5 * (i % 4), i % 60 + 0.1, QVariant(), 2026, month, day});
        if (!ok)
            return false;
    }
    // Success depends on the commit as well as on every insert.
    return db.commit();
}

// The records of the query as the record view's grid holds them, each row through csvLine.
QString gridCsv(const QString &path, const RecordQuery &query)
{
    // An empty string signals failure, and the caller's check of more than 300 lines turns that
    // into a test failure.
    Database db;
    if (!db.openDatabase(path, QStringLiteral("pw")))
        return {};
    // The same query builder the record view uses, which returns SQL text together with its bound
    // values.
    const auto statement = selectRecords(query);
    GridModel grid;
    PlainShell shell;
    // Loads the rows through the record view's own loader into a fresh grid; PlainShell stands in
    // for the window around it.
    if (!recordview::loadRecords(grid, shell, db, db.query(statement->sql, statement->values)))
        return {};
    QString csv;
    for (int row = 0; row < grid.rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < grid.columnCount(); ++column)
            cells << grid.getCell(row, column);
        // Each grid row goes through the command line's own csvLine, so the expected bytes use its
        // quoting and line ending.
        csv += cli::csvLine(cells);
    }
    return csv;
}

// Rows are printed as they are read, and they are the bytes the grid's CSV was; a pipe gets no
// progress.
TEST(RecordsCommand, StreamsTheCsvOfTheRecordViewRowByRow)
{
    Workspace ws;
    const QString path = ws.path(QStringLiteral("r.mdb"));
    const QString sheetName = QStringLiteral("考勤");
    // 4000 records is enough that printing has to stream in many rows, not one small batch.
    ASSERT_TRUE(makeVariedBook(path, sheetName, 4000));
    // The month is matched as text, the same as --month 3 below.
    RecordCondition march;
    march.month = QStringLiteral("3");
    const struct
    {
        const char *what;
        QStringList options;
        RecordCondition condition;
    } cases[] = {
        {"whole sheet", {}, {}},
        {"one month", {QStringLiteral("--month"), QStringLiteral("3")}, march},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome run =
            runQuorvel(QStringList{QStringLiteral("records"), QStringLiteral("--db"), path, QStringLiteral("--sheet"),
                                   sheetName, QStringLiteral("--password-stdin")}
                           << c.options,
                       "pw\n");
        EXPECT_EQ(run.exitCode, 0);
        // Standard error is not a terminal here, so no progress text may appear on it.
        EXPECT_EQ(run.err, QString());
        const QString expected = gridCsv(path, RecordQuery{sheetName, c.condition});
        // Guards against both sides being empty. March alone holds 334 records (i = 2, 14, …,
        // 3998), which stays above 300.
        EXPECT_GT(expected.count(QStringLiteral("\r\n")), 300);
        EXPECT_EQ(run.out, expected);
    }
}

// On a terminal the progress is one line rewritten in place, from none to all of the records.
TEST(RecordsCommand, ShowsItsProgressOnATerminal)
{
    Workspace ws;
    const QString path = ws.path(QStringLiteral("r.mdb"));
    ASSERT_TRUE(makeVariedBook(path, QStringLiteral("考勤"), 3000));
    // Opens the master side of a pseudo-terminal; systems without one skip the test.
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0)
        GTEST_SKIP() << "no pseudo-terminal";
    // The slave side becomes the program's standard error, so the program sees a terminal there.
    const int errSide = open(ptsname(terminal), O_RDWR | O_NOCTTY);
    ASSERT_GE(errSide, 0);
    termios raw{};
    ASSERT_EQ(tcgetattr(errSide, &raw), 0);
    // Raw mode turns off output processing, so a "\n" the program writes arrives as a single byte
    // and the newline count below is exact.
    cfmakeraw(&raw);
    ASSERT_EQ(tcsetattr(errSide, TCSANOW, &raw), 0);

    // The callback puts the terminal slave onto the program's standard error, while standard
    // output stays the captured pipe.
    const Outcome run = runQuorvel({QStringLiteral("records"), QStringLiteral("--db"), path, QStringLiteral("--sheet"),
                                    QStringLiteral("考勤"), QStringLiteral("--password-stdin")},
                                   "pw\n", [errSide] { dup2(errSide, STDERR_FILENO); });
    QByteArray shown;
    // Non-blocking reads make the loop stop once the buffered text is drained, instead of waiting
    // for more.
    fcntl(terminal, F_SETFL, O_NONBLOCK);
    char chunk[4096];
    for (ssize_t n = 0; (n = read(terminal, chunk, sizeof chunk)) > 0;)
        shown.append(chunk, n);
    close(errSide);
    close(terminal);

    EXPECT_EQ(run.exitCode, 0);
    // 3001 lines: the header plus 3000 records.
    EXPECT_EQ(run.out.count(QStringLiteral("\r\n")), 3001);
    const QString text = QString::fromUtf8(shown);
    // The first progress frame starts with a carriage return and a count of 0.
    EXPECT_TRUE(text.startsWith(QStringLiteral("\r正在读取考勤记录… 0/3000"))) << shown.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r正在读取考勤记录… 3000/3000\n"))) << shown.toStdString();
    // Every frame rewrites the line with "\r". The only newline is the one after the final
    // 3000/3000 frame.
    EXPECT_EQ(text.count(QLatin1Char('\n')), 1);
}

// The password line is read up to its end or 4 KiB, whichever comes first; CRLF or LF ends it.
// The file manager starts the window with a table file; a word that is not one is a command.
TEST(CommandLineWords, TableFileOpensTheWindowAnythingElseIsACommand)
{
    // Each case gives the program name and the words after it, whether those words count as a
    // command, and the table file the window should open, if any.
    const QString program = QStringLiteral("quorvel");
    const struct
    {
        const char *name;
        QStringList arguments;
        bool command;
        std::optional<QString> tableFile;
    } cases[] = {
        {"nothing", {program}, false, std::nullopt},
        {"window options", {program, QStringLiteral("--verbose")}, false, std::nullopt},
        {"command",
         {program, QStringLiteral("wages"), QStringLiteral("--db"), QStringLiteral("a.kqb")},
         true,
         std::nullopt},
        {"mistyped command", {program, QStringLiteral("wagez")}, true, std::nullopt},
        {"help", {program, QStringLiteral("--help")}, true, std::nullopt},
        {"table file", {program, QStringLiteral("/home/a/工资.kqb")}, false, QStringLiteral("/home/a/工资.kqb")},
        {"table file in capitals", {program, QStringLiteral("T.KQB")}, false, QStringLiteral("T.KQB")},
        {"table file after options",
         {program, QStringLiteral("--data-dir"), QStringLiteral("x.kqb"), QStringLiteral("--new-sheet"),
          QStringLiteral("y.kqb"), QStringLiteral("t.kqb")},
         false,
         QStringLiteral("t.kqb")},
        {"option values only", {program, QStringLiteral("--data-dir"), QStringLiteral("x.kqb")}, false, std::nullopt},
    };
    for (const auto &c : cases) {
        // A mistyped word such as wagez still counts as a command, so it gets an error instead of
        // opening the window.
        EXPECT_EQ(cli::isCommand(c.arguments), c.command) << c.name;
        // A table file only matters when the words start the window.
        if (!c.command) {
            EXPECT_EQ(cli::tableFileArgument(c.arguments), c.tableFile) << c.name;
        }
    }
}

// The password line is read up to its end or 4 KiB, whichever comes first; CRLF or LF ends it.
// Nothing past its line end is taken from the input: no buffer holds a copy of what follows.
TEST(PasswordLine, IsReadToItsEndOrRefusedPastFourKilobytesAndNoFurther)
{
    // A password exactly at the limit has to be accepted, both with and without a line end.
    const std::string longest(cli::maxPasswordLineBytes, 'p');
    using Outcome = platform::SecretLine::Outcome;
    struct Case
    {
        std::string input;
        Outcome outcome;
        std::string password;
        std::string left; // what the input still holds afterwards
    };
    // An empty input reads as an empty password. A line one byte over the limit is refused after
    // reading exactly one byte past it ("p"), which leaves "q\n" in the pipe.
    const Case cases[] = {
        {"pw\nrest", Outcome::Read, "pw", "rest"},
        {"密码\r\nnext line\n", Outcome::Read, "密码", "next line\n"},
        {"", Outcome::Read, "", ""},
        {longest + "\n", Outcome::Read, longest, ""},
        {longest, Outcome::Read, longest, ""},
        {longest + "pq\n", Outcome::TooLong, "", "q\n"},
    };
    for (const Case &c : cases) {
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        // The whole input is written and the write end closed, so the reader meets end of input
        // instead of blocking.
        ASSERT_EQ(write(ends[1], c.input.data(), c.input.size()), static_cast<ssize_t>(c.input.size()));
        close(ends[1]);
        const platform::SecretLine line = platform::readSecretLine(ends[0], cli::maxPasswordLineBytes);
        EXPECT_EQ(line.outcome, c.outcome) << c.input.size() << " bytes";
        EXPECT_EQ(line.text.utf8().toByteArray().toStdString(), c.password) << c.input.size() << " bytes";
        std::string left;
        char chunk[256];
        // Drains whatever the reader did not consume, to show it took nothing beyond the line end
        // or the first byte past the limit.
        for (ssize_t n = 0; (n = read(ends[0], chunk, sizeof chunk)) > 0;)
            left.append(chunk, static_cast<size_t>(n));
        close(ends[0]);
        EXPECT_EQ(left, c.left) << c.input.size() << " bytes";
    }
}

// Exit 0 says that every byte arrived: output that a full disk refused is a failure with one
// line, for each command that prints, however little it prints.
TEST_F(CommandLine, OutputThatCannotBeWrittenExitsWithTwo)
{
    ASSERT_TRUE(m_ok);
    const QString db = file();
    const struct
    {
        const char *what;
        QStringList arguments;
    } cases[] = {
        {"sheets", {QStringLiteral("sheets")}},
        {"wages",
         {QStringLiteral("wages"), QStringLiteral("--sheet"), QStringLiteral("十月"), QStringLiteral("--rates"),
          QStringLiteral("zhenban=10")}},
        {"records", {QStringLiteral("records"), QStringLiteral("--sheet"), QStringLiteral("十月")}},
        {"calendar", {QStringLiteral("calendar"), QStringLiteral("--year"), QStringLiteral("2026")}},
        {"help", {QStringLiteral("--help")}},
    };
    for (const auto &c : cases) {
        QStringList arguments = c.arguments;
        // --help needs no database; every other case gets the book and the password.
        if (c.arguments.first() != QStringLiteral("--help"))
            arguments << QStringLiteral("--db") << db << QStringLiteral("--password-stdin");
        // The callback points standard output at /dev/full, where every write fails for lack of
        // space. If /dev/full cannot be opened, output stays a pipe and the exit-code check fails.
        const Outcome run = runQuorvel(arguments, "pw\n", [] {
            const int full = open("/dev/full", O_WRONLY);
            if (full >= 0)
                dup2(full, STDOUT_FILENO);
        });
        EXPECT_EQ(run.exitCode, 2) << c.what;
        // However much the command printed before the failure, standard error holds exactly one
        // line.
        EXPECT_EQ(run.err.count(QLatin1Char('\n')), 1) << c.what << ": " << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("无法写入标准输出"))) << c.what << ": " << run.err.toStdString();
    }
}

// The rates come from the run directory's kqbpz.ini: a pipe there is refused instead of
// waited on, a rate there that is no finite number is named, and none set at all is refused
// rather than printed as a table of zeros.
TEST_F(CommandLine, WagesRefusesRatesItCannotUse)
{
    ASSERT_TRUE(m_ok);
    // No --rates is given, so every rate has to come from the ini in runDir.
    const auto wages = [this](const QString &runDir) {
        return runQuorvel({QStringLiteral("wages"), QStringLiteral("--db"), file(), QStringLiteral("--sheet"),
                           QStringLiteral("十月"), QStringLiteral("--data-dir"), runDir,
                           QStringLiteral("--password-stdin")},
                          "pw\n");
    };
    const struct
    {
        const char *what;
        QByteArray ini; // empty: none; "fifo": a named pipe
        QString message;
    } cases[] = {
        {"no kqbpz.ini", {}, QStringLiteral("没有设置工资标准")},
        {"rates all 0", "[peizhi]\r\nzhenban=0\r\njiaban=0\r\njijiandanwei=4\r\n", QStringLiteral("没有设置工资标准")},
        {"a rate beyond any number", "[peizhi]\r\nzhenban=1e309\r\n",
         QStringLiteral("kqbpz.ini 中的正班费超出数值范围：1e309")},
        {"a named pipe", "fifo", QStringLiteral("kqbpz.ini 不是普通文件")},
    };
    // Each case gets a run directory of its own, so one case's ini cannot leak into another.
    int number = 0;
    for (const auto &c : cases) {
        const QString runDir = ws.path(QStringLiteral("run%1").arg(++number));
        ASSERT_TRUE(QDir().mkpath(runDir));
        const QString ini = QDir(runDir).filePath(QStringLiteral("kqbpz.ini"));
        // A named pipe would block whoever opens it to read; the command has to refuse it instead.
        if (c.ini == "fifo") {
            ASSERT_EQ(mkfifo(QFile::encodeName(ini).constData(), 0600), 0);
        } else if (!c.ini.isEmpty()) {
            ASSERT_TRUE(writeAll(ini, c.ini));
        }
        // Every refusal prints nothing on standard output and exits with 2.
        const Outcome run = wages(runDir);
        EXPECT_EQ(run.exitCode, 2) << c.what;
        EXPECT_EQ(run.out, QString()) << c.what;
        EXPECT_EQ(run.err.count(QLatin1Char('\n')), 1) << c.what << ": " << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.message)) << c.what << ": " << run.err.toStdString();
    }
    // The same rate that pays, once set, gives the table.
    const QString runDir = ws.path(QStringLiteral("run1"));
    // This reuses run1, which the first case left with no ini. Only jiaban is set, and the table
    // shows 甲's 1.5 × 15 = 22.5, so one nonzero rate is enough.
    ASSERT_TRUE(writeAll(QDir(runDir).filePath(QStringLiteral("kqbpz.ini")), "[peizhi]\r\njiaban=15\r\n"));
    const Outcome run = wages(runDir);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral(",22.5,"))) << run.out.toStdString();
}

// A rate that is no finite number, or a sum beyond any number, is named in the window as on
// the command line, and the grid keeps what it showed.
TEST_F(CommandLine, TheWageWindowNamesAFigureThatIsNoNumber)
{
    ASSERT_TRUE(m_ok);
    ASSERT_TRUE(ws.db.openDatabase(file(), QStringLiteral("pw")));
    ws.state.sheetName = QStringLiteral("十月");
    // A marker cell is placed in the grid before the computation, to show that a refused
    // computation leaves the grid's old contents in place.
    ws.grid.setRowCount(2);
    ws.grid.setColumnCount(3);
    ws.grid.setCell(1, 1, QStringLiteral("before"));
    const struct
    {
        const char *what;
        wages::WageRates rates;
        QString message;
    } cases[] = {
        {"an infinite rate",
         {std::numeric_limits<double>::infinity(), 0, 1, 0, 0, 0},
         QStringLiteral("正班费超出数值范围")},
        {"pay beyond any number", {0, 1.5e308, 1, 0, 0, 0}, QStringLiteral("甲的加班工资(元)超出数值范围")},
        {"totals beyond any number", {1e307, 0, 1, 0, 0, 0}, QStringLiteral("合计的正班工资(元)超出数值范围")},
    };
    for (const auto &c : cases) {
        // Messages are cleared so that each case is checked for exactly one message of its own.
        ws.prompter.messages.clear();
        EXPECT_FALSE(wages::computeIntoGrid(ws.ctx,
                                            wages::periodCondition(QStringLiteral("2012"), QStringLiteral("10"), {}),
                                            QString::fromUtf16(wages::allEmployees), c.rates))
            << c.what;
        ASSERT_EQ(ws.prompter.messages.size(), 1u) << c.what;
        EXPECT_TRUE(ws.prompter.messages[0].text.contains(c.message)) << ws.prompter.messages[0].text.toStdString();
        EXPECT_EQ(ws.grid.getCell(1, 1), QStringLiteral("before")) << c.what;
    }
    ws.db.closeDatabase();
}

// Under 不取整 a slip's figure is what its capital numerals say: rounded to the 分, saying so.
TEST_F(CommandLine, AnUnroundedPayslipShowsThePaidAmountItSpellsOut)
{
    ASSERT_TRUE(m_ok);
    const QString pdf = ws.path(QStringLiteral("slips.pdf"));
    // No --data-dir is given; the rates and rounding all come from the options.
    const Outcome run =
        runQuorvel({QStringLiteral("payslips"), QStringLiteral("--db"), file(), QStringLiteral("--sheet"),
                    QStringLiteral("十月"), QStringLiteral("--month"), QStringLiteral("10"), QStringLiteral("--rates"),
                    QStringLiteral("zhenban=10.0125,jiaban=15.05"), QStringLiteral("--rounding"),
                    QStringLiteral("none"), QStringLiteral("--output"), pdf, QStringLiteral("--password-stdin")},
                   "pw\n");
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const auto pages = pdfPages(pdf);
    ASSERT_TRUE(pages);
    // Pages are joined so a slip is found wherever it falls.
    const QString text = pages->join(QLatin1Char('\n'));
    // 甲: 160.2 + 22.575 = 182.775; Smith: 75.09375.
    EXPECT_TRUE(text.contains(QStringLiteral("实发工资：182.78 元（按分取整，计算值 182.775）"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("壹佰捌拾贰元柒角捌分")));
    // Smith: 7.5 × 10.0125 = 75.09375, shown rounded to 75.09 with the exact figure beside it.
    EXPECT_TRUE(text.contains(QStringLiteral("实发工资：75.09 元（按分取整，计算值 75.09375）"))) << text.toStdString();
}

// One bad invocation with the text its single error line has to contain.
struct ErrorCase
{
    const char *name;
    QStringList arguments; // after the command; the database file is added
    // Sent on standard input with "\n" appended.
    QByteArray password;
    QString message;
};

// Makes gtest print a case by its name, not as raw bytes.
void PrintTo(const ErrorCase &c, std::ostream *os)
{
    *os << c.name;
}

// Reuses the fixture's book and its unchanged-file check for every error case.
class CommandLineErrors : public CommandLine, public testing::WithParamInterface<ErrorCase>
{
};

TEST_P(CommandLineErrors, OneLineOnStandardErrorAndExitTwo)
{
    ASSERT_TRUE(m_ok);
    const ErrorCase &c = GetParam();
    QStringList arguments = c.arguments;
    // --no-db is a marker only this test understands: it stops the book path being added, so a
    // case can give its own --db or none. It is then removed, so the program never sees it.
    if (!arguments.contains(QStringLiteral("--no-db")))
        arguments << QStringLiteral("--db") << file();
    arguments.removeAll(QStringLiteral("--no-db"));
    // --password-stdin is always added last, after any options of the case.
    const Outcome run = runQuorvel(arguments << QStringLiteral("--password-stdin"), c.password + "\n");

    // Every error exits with 2, prints nothing on standard output, and writes one line to standard
    // error.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, QString());
    EXPECT_EQ(run.err.count(QLatin1Char('\n')), 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
}

// /dev/null is not a directory, so nothing can be created under /dev/null/slips.pdf or /dev/null.
// The payslip cases that expect another error use that output path, so they can never leave a file
// behind. The 5000-byte password exceeds the line limit. Each case name becomes the test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineErrors,
    testing::Values(
        ErrorCase{"wrongPassword", {QStringLiteral("sheets")}, "wrong", QStringLiteral("密码错误")},
        ErrorCase{"passwordLineTooLong",
                  {QStringLiteral("sheets")},
                  QByteArray(5000, 'p'),
                  QStringLiteral("密码行超过 4096 字节")},
        ErrorCase{"missingFile",
                  {QStringLiteral("sheets"), QStringLiteral("--no-db"), QStringLiteral("--db"),
                   QStringLiteral("/nonexistent/w.mdb")},
                  "pw",
                  QStringLiteral("找不到考勤数据库：/nonexistent/w.mdb")},
        ErrorCase{"missingSheet",
                  {QStringLiteral("records"), QStringLiteral("--sheet"), QStringLiteral("九月")},
                  "pw",
                  QStringLiteral("没有考勤表“九月”")},
        ErrorCase{"unknownCommand", {QStringLiteral("wagez")}, "pw", QStringLiteral("未知的命令“wagez”")},
        ErrorCase{
            "unknownOption",
            {QStringLiteral("wages"), QStringLiteral("--sheet"), QStringLiteral("十月"), QStringLiteral("--colour")},
            "pw",
            QStringLiteral("未知的选项：--colour")},
        ErrorCase{"switchWithAValue",
                  {QStringLiteral("sheets"), QStringLiteral("--verbose=yes")},
                  "pw",
                  QStringLiteral("选项 --verbose 不带值")},
        ErrorCase{"monthNotAWholeNumber",
                  {QStringLiteral("records"), QStringLiteral("--sheet"), QStringLiteral("十月"),
                   QStringLiteral("--month"), QStringLiteral("ten")},
                  "pw",
                  QStringLiteral("--month 须为1到12的月份：ten")},
        ErrorCase{"monthOutOfRange",
                  {QStringLiteral("wages"), QStringLiteral("--sheet"), QStringLiteral("十月"),
                   QStringLiteral("--month"), QStringLiteral("13"), QStringLiteral("--rates"),
                   QStringLiteral("zhenban=10")},
                  "pw",
                  QStringLiteral("--month 须为1到12的月份：13")},
        ErrorCase{"dayOutOfRange",
                  {QStringLiteral("records"), QStringLiteral("--sheet"), QStringLiteral("十月"),
                   QStringLiteral("--day"), QStringLiteral("0")},
                  "pw",
                  QStringLiteral("--day 须为1到31的日：0")},
        ErrorCase{"rateNotANumber",
                  {QStringLiteral("wages"), QStringLiteral("--sheet"), QStringLiteral("十月"),
                   QStringLiteral("--rates"), QStringLiteral("zhenban=ten")},
                  "pw",
                  QStringLiteral("--rates：正班费（zhenban）须为数字：ten")},
        ErrorCase{"rateNotFinite",
                  {QStringLiteral("wages"), QStringLiteral("--sheet"), QStringLiteral("十月"),
                   QStringLiteral("--rates"), QStringLiteral("zhenban=1e309")},
                  "pw",
                  QStringLiteral("--rates：正班费（zhenban）超出数值范围：1e309")},
        // 甲 worked 16 hours: 16 × 1e308 is no number the table could show.
        ErrorCase{"payBeyondAnyNumber",
                  {QStringLiteral("payslips"), QStringLiteral("--sheet"), QStringLiteral("十月"),
                   QStringLiteral("--rates"), QStringLiteral("zhenban=1e308"), QStringLiteral("--output"),
                   QStringLiteral("/dev/null/slips.pdf")},
                  "pw",
                  QStringLiteral("甲的正班工资(元)超出数值范围")},
        ErrorCase{"unknownRate",
                  {QStringLiteral("wages"), QStringLiteral("--sheet"), QStringLiteral("十月"),
                   QStringLiteral("--rates"), QStringLiteral("zhenban=1,bonus=2")},
                  "pw",
                  QStringLiteral("bonus")},
        ErrorCase{"zeroPiecesPerUnit",
                  {QStringLiteral("wages"), QStringLiteral("--sheet"), QStringLiteral("十月"),
                   QStringLiteral("--rates"), QStringLiteral("zhenban=10,jijiandanwei=0")},
                  "pw",
                  QStringLiteral("计件单位不能为0")},
        ErrorCase{"unknownRounding",
                  {QStringLiteral("wages"), QStringLiteral("--sheet"), QStringLiteral("十月"),
                   QStringLiteral("--rounding"), QStringLiteral("cent")},
                  "pw",
                  QStringLiteral("--rounding")},
        ErrorCase{"payslipsWithoutOutput",
                  {QStringLiteral("payslips"), QStringLiteral("--sheet"), QStringLiteral("十月")},
                  "pw",
                  QStringLiteral("--output")},
        ErrorCase{"payslipsForNobody",
                  {QStringLiteral("payslips"), QStringLiteral("--sheet"), QStringLiteral("十月"),
                   QStringLiteral("--year"), QStringLiteral("1999"), QStringLiteral("--rates"),
                   QStringLiteral("zhenban=10"), QStringLiteral("--output"), QStringLiteral("/dev/null/slips.pdf")},
                  "pw",
                  QStringLiteral("没有可计算的信息")},
        ErrorCase{"payslipsThatCannotBeWritten",
                  {QStringLiteral("payslips"), QStringLiteral("--sheet"), QStringLiteral("十月"),
                   QStringLiteral("--rates"), QStringLiteral("zhenban=10"), QStringLiteral("--output"),
                   QStringLiteral("/dev/null/slips.pdf")},
                  "pw",
                  QStringLiteral("工资条未能保存到 /dev/null/slips.pdf")},
        ErrorCase{"noDatabase", {QStringLiteral("sheets"), QStringLiteral("--no-db")}, "pw", QStringLiteral("--db")},
        ErrorCase{"backupWithoutFolder", {QStringLiteral("backup")}, "pw", QStringLiteral("缺少 --to 目录")},
        ErrorCase{"xlsxWithoutOutput",
                  {QStringLiteral("wages"), QStringLiteral("--sheet"), QStringLiteral("十月"),
                   QStringLiteral("--format"), QStringLiteral("xlsx")},
                  "pw",
                  QStringLiteral("--output 文件")},
        ErrorCase{"unknownFormat",
                  {QStringLiteral("records"), QStringLiteral("--sheet"), QStringLiteral("十月"),
                   QStringLiteral("--format"), QStringLiteral("ods")},
                  "pw",
                  QStringLiteral("--format 须为 csv 或 xlsx")},
        ErrorCase{"outputInAMissingFolder",
                  {QStringLiteral("records"), QStringLiteral("--sheet"), QStringLiteral("十月"),
                   QStringLiteral("--output"), QStringLiteral("/nonexistent/十月.csv")},
                  "pw",
                  QStringLiteral("导出失败：无法写入 /nonexistent/十月.csv")},
        ErrorCase{"xlsxInAMissingFolder",
                  {QStringLiteral("wages"), QStringLiteral("--sheet"), QStringLiteral("十月"),
                   QStringLiteral("--rates"), QStringLiteral("zhenban=10"), QStringLiteral("--format=xlsx"),
                   QStringLiteral("--output"), QStringLiteral("/nonexistent/w.xlsx")},
                  "pw",
                  QStringLiteral("导出失败：无法写入 /nonexistent/w.xlsx")},
        ErrorCase{"backupWrongPassword",
                  {QStringLiteral("backup"), QStringLiteral("--to"), QStringLiteral("/dev/null")},
                  "wrong",
                  QStringLiteral("密码错误")},
        ErrorCase{"backupIntoAFile",
                  {QStringLiteral("backup"), QStringLiteral("--to"), QStringLiteral("/dev/null")},
                  "pw",
                  QStringLiteral("无法创建文件夹")},
        ErrorCase{"backupKeepingNoDailyCopy",
                  {QStringLiteral("backup"), QStringLiteral("--to"), QStringLiteral("/dev/null"),
                   QStringLiteral("--keep-daily"), QStringLiteral("0")},
                  "pw",
                  QStringLiteral("--keep-daily")}),
    [](const testing::TestParamInfo<ErrorCase> &info) { return std::string(info.param.name); });

} // namespace
