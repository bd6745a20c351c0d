/*
 * Times the records command writing a whole sheet as CSV against the sqlcipher shell running the
 * same SELECT with the same key, and turns the medians into one table row. recordCount first
 * learns through the program's own database layer how many records the sheet holds. timedRun then
 * launches each process with its input on standard input and its output into a file, and lineCount
 * checks that both files hold exactly those records plus one line. The processes alternate within
 * each round, and the ratio of their medians is held against csvRatio.
 */
#include "RecordsCsv.h"

#include <algorithm>
#include <vector>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "db/Database.h"
#include "db/RecordQuery.h"

namespace quorvel::bench {
namespace {

// Pass threshold: the program's median may be at most 1.5 times the shell's.
constexpr double csvRatio = 1.5;

// Runs a program with the input on its standard input and its standard output into a file:
// the wall time, or a negative time (and the reason) when it failed or said anything on
// standard error.
double timedRun(const QString &program, const QStringList &arguments, const QByteArray &input,
                const QString &outputPath, std::string *error)
{
    // The output goes straight to a file, so this process never buffers the CSV, and the file is
    // truncated on every run.
    QProcess process;
    process.setStandardOutputFile(outputPath, QIODevice::Truncate);
    // The timer starts before start(), so process start-up is part of the measured time for both
    // sides alike.
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForStarted(-1)) {
        *error = program.toStdString() + " could not be started";
        return -1.0;
    }
    // Closing the write channel after the input gives the child end of input once it has read its
    // password or SQL.
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(-1);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    const QByteArray said = process.readAllStandardError();
    // Any text on standard error counts as a failure, even with exit code 0.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 || !said.isEmpty()) {
        *error = program.toStdString() + " failed: " + said.toStdString();
        return -1.0;
    }
    return seconds;
}

std::optional<long long> recordCount(const QString &dbPath, const QString &sheet, const QString &password)
{
    Database db;
    // The database is opened read-only. If there is no count statement or no row, the result stays
    // empty and the caller reports the failure.
    if (!db.openDatabase(dbPath, password, Database::OpenMode::ReadOnly))
        return std::nullopt;
    const auto count = countRecords(RecordQuery{sheet, {}});
    Recordset *counted = count ? db.query(count->sql, count->values) : nullptr;
    std::optional<long long> records;
    if (counted && !counted->isEof())
        records = counted->readField(1).integer;
    db.closeRecordset(counted);
    return records;
}

// The lines of a file; -1 when it cannot be read.
long long lineCount(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    long long lines = 0;
    while (!file.atEnd()) {
        // Reading in 1 MiB blocks keeps memory bounded for large files. Only '\n' bytes are
        // counted, so a last line without one is not.
        const QByteArray block = file.read(1 << 20);
        lines += std::count(block.begin(), block.end(), '\n');
    }
    return lines;
}

} // namespace

std::optional<Row> recordsCsvFigure(const QString &dbPath, const QString &sheet, const QString &password,
                                    int repetitions, std::string *error)
{
    // The other figures have added days to the sheet: count what both CSV files must hold.
    const std::optional<long long> records = recordCount(dbPath, sheet, password);
    if (!records) {
        *error = "the records cannot be counted";
        return std::nullopt;
    }
    // The shell is looked up on PATH; an empty result means it is absent.
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
    if (shell.isEmpty()) {
        *error = "the sqlcipher command is missing (scripts/setup.sh installs it)";
        return std::nullopt;
    }
    const auto select = selectRecords(RecordQuery{sheet, {}});
    if (!select) {
        *error = "no statement for the sheet";
        return std::nullopt;
    }
    const QString folder = QFileInfo(dbPath).absolutePath();
    const QString programOutput = folder + QStringLiteral("/records.csv");
    const QString shellOutput = folder + QStringLiteral("/sqlcipher.csv");

    // The records command reads this single line because of --password-stdin.
    const QByteArray passwordLine = password.toUtf8() + '\n';
    const QStringList programArguments{
        QStringLiteral("records"),         QStringLiteral("--db"), dbPath, QStringLiteral("--sheet"), sheet,
        QStringLiteral("--password-stdin")};
    // The key goes on the shell's standard input, like the program's password; never on its
    // command line, where other users could read it.
    QString quotedPassword = password;
    // Doubling single quotes keeps the key one SQL string literal: it's becomes 'it''s'.
    quotedPassword.replace(QLatin1Char('\''), QStringLiteral("''"));
    const QByteArray shellInput =
        (QStringLiteral("PRAGMA key = '%1';\n%2;\n").arg(quotedPassword, select->sql)).toUtf8();
    // `-init /dev/null` keeps any start-up file from changing the shell's output, and -batch runs
    // it without interactive prompts.
    const QStringList shellArguments{QStringLiteral("-batch"), QStringLiteral("-init"), QStringLiteral("/dev/null"),
                                     QStringLiteral("-csv"), dbPath};

    std::vector<double> program;
    std::vector<double> baseline;
    // The loop runs repetitions+1 rounds: with 5 repetitions there are 6 rounds, 5 of them timed.
    for (int round = 0; round <= repetitions; ++round) {
        const double programSeconds =
            timedRun(QStringLiteral(QUORVEL_PROGRAM), programArguments, passwordLine, programOutput, error);
        if (programSeconds < 0.0)
            return std::nullopt;
        const double shellSeconds = timedRun(shell, shellArguments, shellInput, shellOutput, error);
        if (shellSeconds < 0.0)
            return std::nullopt;
        // The program's header row, the shell's "ok" of PRAGMA key: one line each besides the records.
        const long long programLines = lineCount(programOutput);
        const long long shellLines = lineCount(shellOutput);
        // For example, 100 employees over 365 days give 36500 records, so both files must have
        // 36501 lines.
        if (programLines != *records + 1 || shellLines != *records + 1) {
            *error = "the CSV files do not hold every record: " + std::to_string(programLines) + " and " +
                     std::to_string(shellLines) + " lines for " + std::to_string(*records) + " records";
            return std::nullopt;
        }
        if (round > 0) {
            program.push_back(programSeconds);
            baseline.push_back(shellSeconds);
        }
    }
    // The files are removed only after every round succeeded; an early return leaves them for
    // inspection.
    QFile::remove(programOutput);
    QFile::remove(shellOutput);
    const double programMedian = median(program);
    const double baselineMedian = median(baseline);
    // Above 1 means the program is slower: 300 ms against 240 ms gives 1.25, which passes under
    // 1.5.
    const double ratio = programMedian / baselineMedian;
    return Row{"quorvel records CSV",
               milliseconds(programMedian),
               milliseconds(baselineMedian),
               fixed(ratio, 2),
               std::string("<= ") + fixed(csvRatio, 1),
               ratio <= csvRatio};
}

} // namespace quorvel::bench
