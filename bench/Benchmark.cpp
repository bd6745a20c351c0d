// Years of records, measured against the database engine itself: each figure of the program
// is timed next to a baseline that does the same work with the plain SQLCipher C API, in the
// same run, and the medians are compared with their targets.
//
//   quorvel-bench --employees E [--repetitions N] [--results FILE]
//   quorvel-bench --growth SMALL_RESULTS LARGE_RESULTS
//
// Exits 1 when a target is missed, 2 when the benchmark itself could not run.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "Baselines.h"
#include "BenchContext.h"
#include "Dataset.h"
#include "Report.h"
#include "app/Config.h"
#include "app/IniFile.h"
#include "app/Startup.h"
#include "common/Clock.h"
#include "grid/TableFile.h"
#include "records/AddHours.h"
#include "store/RecordGrid.h"
#include "store/RecordQuery.h"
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

class Benchmark
{
public:
    Benchmark(int employees, int repetitions) : m_employees(employees), m_repetitions(repetitions) {}

    void run();
    bool passed() const { return m_table.allPass(); }
    const std::vector<Measurement> &measurements() const { return m_measurements; }

private:
    void prepare();
    void monthView();
    void wholeSheet();
    void wages();
    void hours();
    void tableFile();
    void startup();

    // Adds the figure's row with a ratio target, and keeps the program's median.
    void addRatio(const std::string &figure, const std::string &key, long long records, const Timings &t, double limit);
    void check(bool ok, const std::string &what) const
    {
        if (!ok)
            die(what);
    }

    int m_employees;
    int m_repetitions;
    int m_year = 2025;
    int m_month = 1;
    int m_daysInMonth = 31;
    QTemporaryDir m_dir;
    QString m_dbPath;
    BenchContext m_bench;
    PlainConnection m_plain;
    std::vector<std::string> m_names;
    GridModel m_monthGrid;
    Table m_table;
    std::vector<Measurement> m_measurements;
};

void Benchmark::prepare()
{
    check(m_dir.isValid(), "no temporary folder");
    m_month = clock::today().month();
    m_daysInMonth = QDate(m_year, m_month, 1).daysInMonth();
    m_dbPath = m_dir.filePath(QStringLiteral("ygkqsj.mdb"));

    QString error;
    QElapsedTimer made;
    made.start();
    check(makeDataset(m_dbPath, {m_employees, m_year, sheetName, password}, &error),
          "cannot make the data: " + error.toStdString());
    std::printf("data: %d employees x 365 days = %lld records, made in %.1f s (%.1f MB)\n", m_employees,
                365LL * m_employees, double(made.elapsed()) / 1000.0, double(QFileInfo(m_dbPath).size()) / 1e6);

    // The start-up opens the default database of the run directory and this sheet.
    check(config::write(IniFile(m_dir.filePath(QStringLiteral("kqbpz.ini"))), config::currentSheet, sheetName),
          "cannot write kqbpz.ini");
    AppContext &ctx = m_bench.ctx;
    initialisePaths(ctx, m_dir.path());
    ctx.state.sheetName = sheetName;
    check(ctx.db.openDatabase(m_dbPath, password), "the program cannot open the data");
    ctx.state.openPassword = password;
    freshGrid(ctx.grid, ctx.shell);

    std::string plainError;
    check(m_plain.open(m_dbPath.toStdString(), password.toStdString(), &plainError),
          "the baseline cannot open the data: " + plainError);
    for (int e = 0; e < m_employees; ++e)
        m_names.push_back(employeeName(e).toStdString());
}

void Benchmark::addRatio(const std::string &figure, const std::string &key, long long records, const Timings &t,
                         double limit)
{
    const double program = median(t.program);
    const double baseline = median(t.baseline);
    const double ratio = program / baseline;
    m_table.add({figure, milliseconds(program), milliseconds(baseline), fixed(ratio, 2), "<= " + fixed(limit, 1),
                 ratio <= limit});
    m_measurements.push_back({key, m_employees, records, program});
}

void Benchmark::monthView()
{
    AppContext &ctx = m_bench.ctx;
    const long long expected = static_cast<long long>(m_employees) * m_daysInMonth;
    Timings t;
    // One round more than counted: the first reads the file into the system's cache.
    for (int i = 0; i <= m_repetitions; ++i) {
        freshGrid(m_monthGrid, ctx.shell);
        // The start-up's month query, as the start-up runs it.
        const double program = secondsOf([&] {
            RecordCondition thisMonth;
            thisMonth.month = QString::number(m_month);
            const auto statement = selectRecords(RecordQuery{sheetName, thisMonth});
            Recordset *records = ctx.db.query(statement->sql, statement->values);
            recordview::loadRecords(m_monthGrid, ctx.shell, ctx.db, records);
        });
        long long read = 0;
        const double baseline = secondsOf([&] { read = m_plain.readRecords(sheetName.toStdString(), m_month); });
        check(filledRows(m_monthGrid) == expected && read == expected, "the month view shows the wrong records");
        if (i > 0) {
            t.program.push_back(program);
            t.baseline.push_back(baseline);
        }
    }
    addRatio("month view", "month-view", expected, t, viewRatio);
}

void Benchmark::wholeSheet()
{
    AppContext &ctx = m_bench.ctx;
    const long long expected = 365LL * m_employees;
    Timings t;
    double peak = 0.0;
    for (int i = 0; i < m_repetitions; ++i) {
        freshGrid(ctx.grid, ctx.shell);
        resetPeakMemory();
        t.program.push_back(secondsOf([&] { recordview::loadQuery(ctx, RecordQuery{sheetName, {}}); }));
        peak = std::max(peak, peakMemory());
        check(filledRows(ctx.grid) == expected, "the whole sheet shows the wrong records");
        long long read = 0;
        t.baseline.push_back(secondsOf([&] { read = m_plain.readRecords(sheetName.toStdString(), 0); }));
        check(read == expected, "the baseline read the wrong records");
    }
    freshGrid(ctx.grid, ctx.shell);
    addRatio("whole sheet", "whole-sheet", expected, t, viewRatio);

    const bool memoryTarget = m_employees <= peakMemoryEmployees;
    m_table.add({"whole sheet: peak memory", fixed(peak, 1) + " MB", "-", "-",
                 memoryTarget ? "<= " + fixed(peakMemoryMb, 0) + " MB" : "reported",
                 !memoryTarget || peak <= peakMemoryMb});
}

void Benchmark::wages()
{
    AppContext &ctx = m_bench.ctx;
    const wages::WageRates rates{12.5, 18.0, 10.0, 1.5, 100.0, 0.5};
    const RecordCondition period = wages::periodCondition(QString::number(m_year), QString::number(m_month), QString());
    Timings t;
    for (int i = 0; i < m_repetitions; ++i) {
        wages::WageTable table;
        t.program.push_back(secondsOf([&] {
            table = wages::computeWages(ctx.db, sheetName, period, QString::fromUtf16(wages::allEmployees), rates);
        }));
        check(table.outcome == wages::WageOutcome::Computed && table.rows.size() == m_names.size(),
              "the wage table has the wrong rows");
        long long groups = 0;
        t.baseline.push_back(secondsOf([&] { groups = m_plain.monthSums(sheetName.toStdString(), m_year, m_month); }));
        check(groups == static_cast<long long>(m_names.size()), "the baseline sums have the wrong groups");
    }
    addRatio("wages, one month", "wages", static_cast<long long>(m_employees) * m_daysInMonth, t, wageRatio);
}

void Benchmark::hours()
{
    AppContext &ctx = m_bench.ctx;
    // New dates, a year after the data and in another month than the month view's.
    const int year = m_year + 1;
    const int month = m_month % 12 + 1;
    records::AddHoursRequest request;
    request.regular = QStringLiteral("8");
    request.overtime = QStringLiteral("1.5");
    request.pieces = QStringLiteral("36");
    request.absent = QStringLiteral("0");
    request.late = QStringLiteral("0");
    request.target = records::HoursTarget::AllEmployees;
    request.listed = records::employeeNames(ctx); // the hours window's list, filled when it opens
    check(request.listed.size() == static_cast<qsizetype>(m_names.size()), "the employee list is wrong");
    const double values[5] = {8.0, 1.5, 36.0, 0.0, 0.0};
    const std::vector<std::string> allButFirst(m_names.begin() + 1, m_names.end());

    Timings inserts;
    Timings updates;
    for (int i = 0; i < m_repetitions; ++i) {
        const int programDay = 1 + i;
        const int baselineDay = 14 + i;
        request.date = QDate(year, month, programDay);
        request.exclusion.clear();
        QString message;
        inserts.program.push_back(secondsOf([&] { message = records::addHours(ctx, request); }));
        check(message == QStringLiteral("添加成功") && filledRows(ctx.grid) == m_employees,
              "the hours command did not add the day");
        inserts.baseline.push_back(secondsOf([&] {
            check(m_plain.insertDay(sheetName.toStdString(), m_names, year, month, baselineDay, values),
                  "the baseline inserts failed");
        }));

        request.exclusion = request.listed.first();
        updates.program.push_back(secondsOf([&] { message = records::addHours(ctx, request); }));
        check(message == QStringLiteral("添加成功") && ctx.grid.getCell(2, 3) == QStringLiteral("16"),
              "the hours command did not update the day");
        updates.baseline.push_back(secondsOf([&] {
            check(m_plain.updateDay(sheetName.toStdString(), allButFirst, year, month, baselineDay, values),
                  "the baseline updates failed");
        }));
    }
    freshGrid(ctx.grid, ctx.shell);
    addRatio("a day for everyone: inserts", "hours-inserts", m_employees, inserts, hoursRatio);
    addRatio("a day for everyone: updates", "hours-updates", m_employees, updates, hoursRatio);
}

void Benchmark::tableFile()
{
    const QString path = m_dir.filePath(QStringLiteral("month.kqb"));
    const std::string csvPath = m_dir.filePath(QStringLiteral("month.csv")).toStdString();
    Cells cells;
    for (int r = 0; r < m_monthGrid.rowCount(); ++r) {
        std::vector<std::string> row;
        for (int c = 0; c < m_monthGrid.columnCount(); ++c)
            row.push_back(m_monthGrid.getCell(r, c).toStdString());
        cells.push_back(std::move(row));
    }
    Timings t;
    for (int i = 0; i < m_repetitions; ++i) {
        auto loaded = std::make_unique<GridModel>();
        bool ok = false;
        t.program.push_back(secondsOf(
            [&] { ok = tablefile::saveToFile(m_monthGrid, path) && tablefile::loadFromFile(*loaded, path); }));
        check(ok && loaded->rowCount() == m_monthGrid.rowCount() &&
                  loaded->getCell(loaded->rowCount() - 1, 2) == m_monthGrid.getCell(m_monthGrid.rowCount() - 1, 2),
              "the table file did not come back whole");
        loaded.reset();

        Cells back;
        t.baseline.push_back(secondsOf([&] { ok = writeCsv(csvPath, cells) && readCsv(csvPath, back); }));
        check(ok && back == cells, "the CSV file did not come back whole");
    }
    addRatio("table file: save and load", "table-file", static_cast<long long>(m_employees) * m_daysInMonth, t,
             tableFileRatio);
}

void Benchmark::startup()
{
    // The program's own process opens the file now; nothing else holds it.
    m_bench.ctx.db.closeDatabase();
    m_plain.close();
    const QByteArray input = password.toUtf8() + '\n';
    const QStringList programArguments{QStringLiteral("--data-dir"), m_dir.path(), QStringLiteral("--password-stdin"),
                                       QStringLiteral("--exit-after-startup")};
    const QStringList baselineArguments{m_dbPath, sheetName, QString::number(m_month)};
    const QString program = QStringLiteral(QUORVEL_PROGRAM);
    const QString baseline = QStringLiteral(QUORVEL_OPEN_TOOL);
    Timings t;
    for (int i = 0; i <= m_repetitions; ++i) {
        const double p = processSeconds(program, programArguments, input);
        const double b = processSeconds(baseline, baselineArguments, input);
        check(p >= 0.0, "the program's start-up failed");
        check(b >= 0.0, "the start-up baseline failed");
        if (i > 0) { // the first round starts with cold libraries
            t.program.push_back(p);
            t.baseline.push_back(b);
        }
    }
    const double p = median(t.program);
    const double b = median(t.baseline);
    const std::string difference = (p >= b ? "+" : "-") + fixed(std::abs(p - b), 2) + " s";
    m_table.add({"start-up (whole process)", milliseconds(p), milliseconds(b), difference,
                 "<= +" + fixed(startupMargin, 1) + " s", p - b <= startupMargin});
    m_measurements.push_back({"start-up", m_employees, static_cast<long long>(m_employees) * m_daysInMonth, p});
}

void Benchmark::run()
{
    const std::string loadBefore = loadAverage();
    prepare();
    monthView();
    wholeSheet();
    wages();
    hours();
    tableFile();
    startup();
    std::printf("\nE = %d employees (%lld records; month view %lld records), %d repetitions, medians\n", m_employees,
                365LL * m_employees, static_cast<long long>(m_employees) * m_daysInMonth, m_repetitions);
    std::printf("load average (1, 5, 15 min): %s before, %s after\n\n", loadBefore.c_str(), loadAverage().c_str());
    m_table.print();
}

int usage()
{
    std::fputs("usage: quorvel-bench --employees E [--repetitions N] [--results FILE]\n"
               "       quorvel-bench --growth SMALL_RESULTS LARGE_RESULTS\n",
               stderr);
    return 2;
}

} // namespace
} // namespace quorvel::bench

int main(int argc, char **argv)
{
    using namespace quorvel::bench;
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();

    if (arguments.size() == 4 && arguments.at(1) == QStringLiteral("--growth")) {
        std::vector<Measurement> small;
        std::vector<Measurement> large;
        if (!readMeasurements(arguments.at(2).toStdString(), small) ||
            !readMeasurements(arguments.at(3).toStdString(), large))
            die("cannot read the results");
        std::printf("\ngrowth: time per record, E = %d against E = %d\n\n", large.front().employees,
                    small.front().employees);
        return printGrowth(small, large, growthLimit) ? 0 : 1;
    }

    int employees = 0;
    int repetitions = 5;
    QString results;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &option = arguments.at(i);
        if (i + 1 >= arguments.size())
            return usage();
        const QString value = arguments.at(++i);
        if (option == QStringLiteral("--employees"))
            employees = value.toInt();
        else if (option == QStringLiteral("--repetitions"))
            repetitions = value.toInt();
        else if (option == QStringLiteral("--results"))
            results = value;
        else
            return usage();
    }
    if (employees <= 0 || repetitions <= 0)
        return usage();

    Benchmark benchmark(employees, repetitions);
    benchmark.run();
    if (!results.isEmpty() && !writeMeasurements(results.toStdString(), benchmark.measurements()))
        die("cannot write the results");
    return benchmark.passed() ? 0 : 1;
}
