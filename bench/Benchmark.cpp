// Years of records, measured against the database engine itself: each figure of the program
// is timed next to a baseline that does the same work with the plain SQLCipher C API, in the
// same run, and the medians are compared with their targets.
//
//   quorvel-bench [--employees 100,1000,3000] [--repetitions N]
//
// Every size gets its own database; the repetitions of a figure take turns over the sizes, so
// that the growth from the smallest to the largest is measured under the same conditions.
// Exits 1 when a target is missed, 2 when the benchmark itself could not run.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <malloc.h>

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "Baselines.h"
#include "BenchContext.h"
#include "Dataset.h"
#include "RecordsCsv.h"
#include "Report.h"
#include "Stalls.h"
#include "app/Startup.h"
#include "common/Clock.h"
#include "config/Config.h"
#include "config/IniFile.h"
#include "db/RecordQuery.h"
#include "grid/TableFile.h"
#include "records/AddHours.h"
#include "recordview/RecordGrid.h"
#include "wages/MonthSheet.h"
#include "wages/WageComputation.h"

namespace quorvel::bench {
namespace {

constexpr double viewRatio = 1.5;
constexpr double wageRatio = 2.0;
constexpr double hoursRatio = 2.0;
constexpr double tableFileRatio = 3.0;
constexpr double startupMargin = 1.0; // seconds over the baseline
constexpr double peakMemoryMb = 250.0;
constexpr int peakMemoryEmployees = 1000; // the size the memory target is set for
// The month sheet's own few milliseconds (the table and its column widths) outweigh a small
// month's query: its target holds from this size on, below it the figure is reported.
constexpr int monthSheetEmployees = 1000;
constexpr double growthLimit = 1.3;

const QString sheetName = QStringLiteral("考勤");
const QString password = QStringLiteral("bench-口令-2025");

[[noreturn]] void die(const std::string &message)
{
    std::fprintf(stderr, "quorvel-bench: %s\n", message.c_str());
    std::exit(2);
}

double secondsOf(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string loadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// The peak resident memory of this process since the last reset, in MB.
double peakMemory()
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    }
    return 0.0;
}

// Lets the next peakMemory() report the peak from now on.
void resetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The grid as the main window holds it before any record was loaded.
void freshGrid(GridModel &grid, MainShell &shell)
{
    grid.resetGrid();
    grid.setRowCount(initialGridRows);
    recordview::setRecordColumns(grid, shell, false);
}

int filledRows(const GridModel &grid)
{
    int row = 1;
    while (row < grid.rowCount() && !grid.getCell(row, 0).isEmpty())
        ++row;
    return row - 1;
}

// A whole process run: its wall time, or a negative time when it failed.
double processSeconds(const QString &program, const QStringList &arguments, const QByteArray &input)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForStarted(-1))
        return -1.0;
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(-1);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "%s", process.readAllStandardError().constData());
        return -1.0;
    }
    return seconds;
}

struct Timings
{
    std::vector<double> program;
    std::vector<double> baseline;
};

// One size of the data: its files, the program's context, the baseline's connection, and
// the timings gathered so far. Each figure runs one round at a time; round 0 fills the
// caches and is not counted.
class SizeRun
{
public:
    explicit SizeRun(int employees) : m_employees(employees) {}

    void prepare();
    void monthView(int round);
    void wholeSheet(int round);
    // Once, untimed: the peak memory of the process while it loads the whole sheet.
    void wholeSheetMemory();
    void wages(int round);
    void monthSheet(int round);
    void hours(int round);
    void tableFile(int round);
    void startup(int round);
    // At the largest size only: the longest stalls of the window while long commands run.
    void stalls(int round);
    void measureStalls() { m_measureStalls = true; }

    // The table of this size; false when a target is missed.
    bool report(int repetitions, const std::string &loadBefore);
    int employees() const { return m_employees; }
    std::vector<Measurement> measurements() const;
    const QString &databasePath() const { return m_dbPath; }
    // A figure measured outside this class, printed at the end of this size's table.
    void addRow(Row row) { m_extraRows.push_back(std::move(row)); }

private:
    long long monthRecords() const { return static_cast<long long>(m_employees) * m_daysInMonth; }
    void keep(const std::string &key, int round, double program, double baseline);
    void check(bool ok, const std::string &what) const
    {
        if (!ok)
            die(what + " (" + std::to_string(m_employees) + " employees)");
    }

    int m_employees;
    int m_year = 2025;
    int m_month = 1;
    int m_daysInMonth = 31;
    QTemporaryDir m_dir;
    QString m_dbPath;
    BenchContext m_bench;
    PlainConnection m_plain;
    std::vector<std::string> m_names;
    QStringList m_listed; // the hours window's list
    GridModel m_monthGrid;
    Cells m_monthCells;
    std::map<std::string, Timings> m_timings;
    std::map<std::string, long long> m_records;
    double m_peakMemory = 0.0;
    bool m_measureStalls = false;
    std::unique_ptr<StallRun> m_stallRun;
    std::vector<Row> m_extraRows;
};

void SizeRun::prepare()
{
    check(m_dir.isValid(), "no temporary folder");
    m_month = clock::today().month();
    m_daysInMonth = QDate(m_year, m_month, 1).daysInMonth();
    m_dbPath = m_dir.filePath(QStringLiteral("ygkqsj.mdb"));

    QString error;
    QElapsedTimer made;
    made.start();
    check(makeDataset(m_dbPath, {m_employees, m_year, sheetName, password}, &error),
          std::string("cannot make the data: ") + error.toStdString());
    std::printf("data: %d employees x 365 days = %lld records, made in %.1f s (%.1f MB)\n", m_employees,
                365LL * m_employees, double(made.elapsed()) / 1000.0, double(QFileInfo(m_dbPath).size()) / 1e6);
    std::fflush(stdout);

    // The start-up opens the default database of the run directory and this sheet.
    check(config::write(IniFile(m_dir.filePath(QStringLiteral("kqbpz.ini"))), config::currentSheet, sheetName),
          "cannot write kqbpz.ini");
    // The start-up is timed as the book's open and first view; its automatic copy of the book is
    // the backup figure's work, timed there.
    check(config::write(IniFile(m_dir.filePath(QStringLiteral("kqbpz.ini"))), config::autoBackup, QStringLiteral("假")),
          "cannot write kqbpz.ini");
    AppContext &ctx = m_bench.ctx;
    initialisePaths(ctx, m_dir.path());
    ctx.state.sheetName = sheetName;
    check(ctx.db.openDatabase(m_dbPath, password), "the program cannot open the data");
    ctx.state.openPassword = Secret(password);
    freshGrid(ctx.grid, ctx.shell);

    std::string plainError;
    check(m_plain.open(m_dbPath.toStdString(), password.toStdString(), &plainError),
          std::string("the baseline cannot open the data: ") + plainError);
    for (int e = 0; e < m_employees; ++e)
        m_names.push_back(employeeName(e).toStdString());
    m_listed = records::employeeNames(ctx);
    check(m_listed.size() == static_cast<qsizetype>(m_names.size()), "the employee list is wrong");
}

void SizeRun::keep(const std::string &key, int round, double program, double baseline)
{
    if (round == 0)
        return;
    Timings &t = m_timings[key];
    t.program.push_back(program);
    t.baseline.push_back(baseline);
}

void SizeRun::monthView(int round)
{
    AppContext &ctx = m_bench.ctx;
    freshGrid(m_monthGrid, ctx.shell);
    // The start-up's month query, as the start-up runs it.
    bool loaded = false;
    const double program = secondsOf([&] {
        RecordCondition thisMonth;
        thisMonth.month = QString::number(m_month);
        const auto statement = selectRecords(RecordQuery{sheetName, thisMonth});
        Recordset *records = ctx.db.query(statement->sql, statement->values);
        loaded = recordview::loadRecords(m_monthGrid, ctx.shell, ctx.db, records);
    });
    check(loaded, "the month view could not be read");
    long long read = 0;
    const double baseline = secondsOf([&] { read = m_plain.readRecords(sheetName.toStdString(), m_month); });
    check(filledRows(m_monthGrid) == monthRecords() && read == monthRecords(),
          "the month view shows the wrong records");
    keep("month-view", round, program, baseline);
    m_records["month-view"] = monthRecords();
}

void SizeRun::wholeSheet(int round)
{
    AppContext &ctx = m_bench.ctx;
    const long long expected = 365LL * m_employees;
    freshGrid(ctx.grid, ctx.shell);
    const double program = secondsOf([&] { recordview::loadQuery(ctx, RecordQuery{sheetName, {}}); });
    check(filledRows(ctx.grid) == expected, "the whole sheet shows the wrong records");
    freshGrid(ctx.grid, ctx.shell);
    long long read = 0;
    const double baseline = secondsOf([&] { read = m_plain.readRecords(sheetName.toStdString(), 0); });
    check(read == expected, "the baseline read the wrong records");
    keep("whole-sheet", round, program, baseline);
    m_records["whole-sheet"] = expected;
}

void SizeRun::wholeSheetMemory()
{
    AppContext &ctx = m_bench.ctx;
    freshGrid(ctx.grid, ctx.shell);
    // The peak of this load alone: what other sizes left behind goes back to the system first.
    malloc_trim(0);
    resetPeakMemory();
    recordview::loadQuery(ctx, RecordQuery{sheetName, {}});
    m_peakMemory = peakMemory();
    freshGrid(ctx.grid, ctx.shell);
}

void SizeRun::wages(int round)
{
    AppContext &ctx = m_bench.ctx;
    const wages::WageRates rates{12.5, 18.0, 10.0, 1.5, 100.0, 0.5};
    const RecordCondition period = wages::periodCondition(QString::number(m_year), QString::number(m_month), QString());
    wages::WageTable table;
    const double program = secondsOf([&] {
        table = wages::computeWages(ctx.db, sheetName, period, QString::fromUtf16(wages::allEmployees), rates);
    });
    check(table.outcome == wages::WageOutcome::Computed && table.rows.size() == m_names.size(),
          "the wage table has the wrong rows");
    long long groups = 0;
    const double baseline = secondsOf([&] { groups = m_plain.monthSums(sheetName.toStdString(), m_year, m_month); });
    check(groups == static_cast<long long>(m_names.size()), "the baseline sums have the wrong groups");
    keep("wages", round, program, baseline);
    m_records["wages"] = monthRecords();
}

void SizeRun::monthSheet(int round)
{
    AppContext &ctx = m_bench.ctx;
    bool shown = false;
    const double program = secondsOf([&] { shown = wages::monthSheetIntoGrid(ctx, m_year, m_month); });
    check(shown && filledRows(ctx.grid) == static_cast<int>(m_names.size()), "the month sheet has the wrong rows");
    ctx.state.dbClosed = false;
    freshGrid(ctx.grid, ctx.shell);
    long long groups = 0;
    const double baseline = secondsOf([&] { groups = m_plain.monthDays(sheetName.toStdString(), m_year, m_month); });
    check(groups == monthRecords(), "the baseline month sheet has the wrong groups");
    keep("month-sheet", round, program, baseline);
    m_records["month-sheet"] = monthRecords();
}

void SizeRun::hours(int round)
{
    AppContext &ctx = m_bench.ctx;
    // New dates, a year after the data and in another month than the month view's.
    const int year = m_year + 1;
    const int month = m_month % 12 + 1;
    const int programDay = 1 + round;
    const int baselineDay = 15 + round;
    records::AddHoursRequest request;
    request.date = QDate(year, month, programDay);
    request.regular = QStringLiteral("8");
    request.overtime = QStringLiteral("1.5");
    request.pieces = QStringLiteral("36");
    request.absent = QStringLiteral("0");
    request.late = QStringLiteral("0");
    request.target = records::HoursTarget::AllEmployees;
    const double values[5] = {8.0, 1.5, 36.0, 0.0, 0.0};

    records::HoursOutcome outcome;
    const double programInserts = secondsOf([&] { outcome = records::addHours(ctx, request); });
    check(outcome.succeeded && filledRows(ctx.grid) == m_employees, "the hours command did not add the day");
    const double baselineInserts = secondsOf([&] {
        check(m_plain.insertDay(sheetName.toStdString(), m_names, year, month, baselineDay, values),
              "the baseline inserts failed");
    });
    keep("hours-inserts", round, programInserts, baselineInserts);

    request.exclusion = m_listed.first();
    const std::vector<std::string> allButFirst(m_names.begin() + 1, m_names.end());
    const double programUpdates = secondsOf([&] { outcome = records::addHours(ctx, request); });
    check(outcome.succeeded && ctx.grid.getCell(2, 3) == QStringLiteral("16"),
          "the hours command did not update the day");
    const double baselineUpdates = secondsOf([&] {
        check(m_plain.updateDay(sheetName.toStdString(), allButFirst, year, month, baselineDay, values),
              "the baseline updates failed");
    });
    keep("hours-updates", round, programUpdates, baselineUpdates);
    freshGrid(ctx.grid, ctx.shell);
    m_records["hours-inserts"] = m_employees;
    m_records["hours-updates"] = m_employees;
}

void SizeRun::tableFile(int round)
{
    const QString path = m_dir.filePath(QStringLiteral("month.kqb"));
    const std::string csvPath = m_dir.filePath(QStringLiteral("month.csv")).toStdString();
    if (m_monthCells.empty()) {
        for (int r = 0; r < m_monthGrid.rowCount(); ++r) {
            std::vector<std::string> row;
            for (int c = 0; c < m_monthGrid.columnCount(); ++c)
                row.push_back(m_monthGrid.getCell(r, c).toStdString());
            m_monthCells.push_back(std::move(row));
        }
    }
    auto loaded = std::make_unique<GridModel>();
    bool ok = false;
    const double program =
        secondsOf([&] { ok = tablefile::saveToFile(m_monthGrid, path) && tablefile::loadFromFile(*loaded, path); });
    check(ok && loaded->rowCount() == m_monthGrid.rowCount() &&
              loaded->getCell(loaded->rowCount() - 1, 2) == m_monthGrid.getCell(m_monthGrid.rowCount() - 1, 2),
          "the table file did not come back whole");
    loaded.reset();

    Cells back;
    const double baseline = secondsOf([&] { ok = writeCsv(csvPath, m_monthCells) && readCsv(csvPath, back); });
    check(ok && back == m_monthCells, "the CSV file did not come back whole");
    keep("table-file", round, program, baseline);
    m_records["table-file"] = monthRecords();
}

void SizeRun::stalls(int round)
{
    if (!m_measureStalls)
        return;
    if (!m_stallRun) {
        m_bench.prompter.chosenFile = m_dir.filePath(QStringLiteral("whole-sheet.kqb"));
        m_stallRun = std::make_unique<StallRun>(m_bench.ctx, sheetName, m_year, m_bench.prompter.chosenFile);
    }
    m_stallRun->round(round);
}

void SizeRun::startup(int round)
{
    if (round == 0) {
        // The program's own process opens the file now; nothing else holds it.
        m_bench.ctx.db.closeDatabase();
        m_plain.close();
    }
    const QByteArray input = password.toUtf8() + '\n';
    const QStringList programArguments{QStringLiteral("--data-dir"), m_dir.path(), QStringLiteral("--password-stdin"),
                                       QStringLiteral("--exit-after-startup")};
    const QStringList baselineArguments{m_dbPath, sheetName, QString::number(m_month)};
    const double program = processSeconds(QStringLiteral(QUORVEL_PROGRAM), programArguments, input);
    const double baseline = processSeconds(QStringLiteral(QUORVEL_OPEN_TOOL), baselineArguments, input);
    check(program >= 0.0, "the program's start-up failed");
    check(baseline >= 0.0, "the start-up baseline failed");
    keep("start-up", round, program, baseline);
    m_records["start-up"] = monthRecords();
}

bool SizeRun::report(int repetitions, const std::string &loadBefore)
{
    Table table;
    const auto ratioRow = [&](const std::string &figure, const std::string &key, double limit) {
        const Timings &t = m_timings.at(key);
        const double program = median(t.program);
        const double baseline = median(t.baseline);
        const double ratio = program / baseline;
        table.add({figure, milliseconds(program), milliseconds(baseline), fixed(ratio, 2),
                   std::string("<= ") + fixed(limit, 1), ratio <= limit});
    };
    ratioRow("month view", "month-view", viewRatio);
    ratioRow("whole sheet", "whole-sheet", viewRatio);
    const bool memoryTarget = m_employees <= peakMemoryEmployees;
    table.add({"whole sheet: peak memory", fixed(m_peakMemory, 1) + " MB", "-", "-",
               memoryTarget ? std::string("<= ") + fixed(peakMemoryMb, 0) + " MB" : "reported",
               !memoryTarget || m_peakMemory <= peakMemoryMb});
    ratioRow("wages, one month", "wages", wageRatio);
    if (m_employees >= monthSheetEmployees) {
        ratioRow("month sheet", "month-sheet", wageRatio);
    } else {
        const Timings &m = m_timings.at("month-sheet");
        table.add({"month sheet", milliseconds(median(m.program)), milliseconds(median(m.baseline)),
                   fixed(median(m.program) / median(m.baseline), 2), "reported", true});
    }
    ratioRow("a day for everyone: inserts", "hours-inserts", hoursRatio);
    ratioRow("a day for everyone: updates", "hours-updates", hoursRatio);
    ratioRow("table file: save and load", "table-file", tableFileRatio);
    const Timings &s = m_timings.at("start-up");
    const double program = median(s.program);
    const double baseline = median(s.baseline);
    const std::string difference =
        std::string(program >= baseline ? "+" : "-") + fixed(std::abs(program - baseline), 2) + " s";
    if (m_stallRun)
        m_stallRun->report(table);
    table.add({"start-up (whole process)", milliseconds(program), milliseconds(baseline), difference,
               std::string("<= +") + fixed(startupMargin, 1) + " s", program - baseline <= startupMargin});
    for (const Row &row : m_extraRows)
        table.add(row);

    std::printf("\nE = %d employees (%lld records; month view %lld records), %d repetitions, medians\n", m_employees,
                365LL * m_employees, monthRecords(), repetitions);
    std::printf("load average (1, 5, 15 min): %s before, %s after\n\n", loadBefore.c_str(), loadAverage().c_str());
    table.print();
    return table.allPass();
}

std::vector<Measurement> SizeRun::measurements() const
{
    std::vector<Measurement> all;
    for (const char *key : {"month-view", "whole-sheet", "wages", "month-sheet", "hours-inserts", "hours-updates",
                            "table-file", "start-up"})
        all.push_back({key, m_employees, m_records.at(key), median(m_timings.at(key).program),
                       median(m_timings.at(key).baseline)});
    return all;
}

int usage()
{
    std::fputs("usage: quorvel-bench [--employees 100,1000,3000] [--repetitions N]\n", stderr);
    return 2;
}

} // namespace
} // namespace quorvel::bench

int main(int argc, char **argv)
{
    using namespace quorvel::bench;
    // The work dialog of long commands is a real window, drawn off screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();

    std::vector<int> sizes{100, 1000, 3000};
    int repetitions = 5;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &option = arguments.at(i);
        if (i + 1 >= arguments.size())
            return usage();
        const QString value = arguments.at(++i);
        if (option == QStringLiteral("--employees")) {
            sizes.clear();
            for (const QString &size : value.split(QLatin1Char(',')))
                sizes.push_back(size.toInt());
        } else if (option == QStringLiteral("--repetitions")) {
            repetitions = value.toInt();
        } else {
            return usage();
        }
    }
    // Each repetition of the hours command takes a new day of one month, twice.
    if (sizes.empty() || std::any_of(sizes.begin(), sizes.end(), [](int e) { return e <= 0; }) || repetitions <= 0 ||
        repetitions > 12)
        return usage();

    const std::string loadBefore = loadAverage();
    std::vector<std::unique_ptr<SizeRun>> runs;
    for (const int employees : sizes) {
        runs.push_back(std::make_unique<SizeRun>(employees));
        runs.back()->prepare();
    }
    std::max_element(runs.begin(), runs.end(),
                     [](const auto &a, const auto &b) { return a->employees() < b->employees(); })
        ->get()
        ->measureStalls();
    using Figure = void (SizeRun::*)(int);
    for (const Figure figure : {&SizeRun::monthView, &SizeRun::wholeSheet, &SizeRun::wages, &SizeRun::monthSheet,
                                &SizeRun::hours, &SizeRun::tableFile, &SizeRun::stalls, &SizeRun::startup}) {
        for (int round = 0; round <= repetitions; ++round) {
            for (const auto &run : runs)
                ((*run).*figure)(round);
        }
        if (figure == &SizeRun::wholeSheet) {
            for (const auto &run : runs)
                run->wholeSheetMemory();
        }
    }

    // The command line's CSV of the whole sheet, at the largest size only.
    SizeRun &largest = **std::max_element(runs.begin(), runs.end(),
                                          [](const auto &a, const auto &b) { return a->employees() < b->employees(); });
    std::string csvError;
    const std::optional<Row> csv =
        recordsCsvFigure(largest.databasePath(), sheetName, password, repetitions, &csvError);
    if (!csv)
        die("the records command's CSV: " + csvError);
    largest.addRow(*csv);

    bool passed = true;
    for (const auto &run : runs)
        passed = run->report(repetitions, loadBefore) && passed;
    if (runs.size() > 1) {
        const SizeRun &small = *runs.front();
        const SizeRun &large = *runs.back();
        std::printf("\ngrowth: time per record, E = %d against E = %d (medians)\n\n", large.employees(),
                    small.employees());
        passed = printGrowth(small.measurements(), large.measurements(), growthLimit) && passed;
    }
    return passed ? 0 : 1;
}
