// Kills the program's write paths at random moments and checks what is left on disk: the book
// opens with exactly one expected password and passes integrity_check, a batch is wholly
// applied or not at all, a replaced file is the old one or the new one, and nothing that was
// there before is lost. Run it through scripts/crashtest.sh.
//
// quorvel-crashtest [--cycles N] [--work DIR] [--verbose]   the driver
// quorvel-crashtest --child PATH DIR FIXTURE                one write path in DIR, killed by the driver
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <string_view>
#include <vector>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "Books.h"
#include "app/cli/CommandContext.h"
#include "common/SafeFile.h"
#include "config/IniFile.h"
#include "db/ChangeHistory.h"
#include "db/Database.h"
#include "db/DatabaseFiles.h"
#include "grid/GridModel.h"
#include "grid/TableFile.h"
#include "records/AddHours.h"
#include "sheets/Backups.h"
#include "sheets/SheetCommands.h"

using namespace quorvel;
using namespace quorvel::reliability;

namespace {

// 30 days × 1000 employees = 30000 base records, the floor below which checkBook reports Lost.
constexpr int daysOfRecords = 30;
// The update and undo paths add to June 1, which already holds 8 regular hours per employee.
const QDate updateDay = firstDay;

// Made once under the fixture folder. Children read these files through fixtureDir, and the driver
// compares what a run leaves against them.
struct Fixture
{
    QString dir;
    QString base() const { return QDir(dir).filePath(QStringLiteral("base.mdb")); }
    QString restored() const { return QDir(dir).filePath(QStringLiteral("restored.mdb")); }
    // The book after one recorded 添加工时 on updateDay, for the undo and month-closing paths.
    QString changed() const { return QDir(dir).filePath(QStringLiteral("changed.mdb")); }
    QString oldFormat() const { return QDir(dir).filePath(QStringLiteral("old-format.mdb")); }
    QString oldTable() const { return QDir(dir).filePath(QStringLiteral("old.kqb")); }
    QString newTable() const { return QDir(dir).filePath(QStringLiteral("new.kqb")); }
    QString oldIni() const { return QDir(dir).filePath(QStringLiteral("old.ini")); }
    QString newIni() const { return QDir(dir).filePath(QStringLiteral("new.ini")); }
};

// The base book with one 添加工时 on updateDay, made through the command and so recorded.
bool makeChangedBook(const Fixture &f)
{
    // QFile::copy does not overwrite an existing file, so changed.mdb must not exist yet.
    if (!QFile::copy(f.base(), f.changed()))
        return false;
    CommandContext context;
    AppContext &ctx = context.ctx;
    ctx.state.dbPath = f.changed();
    ctx.state.sheetName = sheetName;
    // Runs through the command so the change history gets an entry; the undo path needs one and
    // exits 2 without it.
    return sheets::openCurrent(ctx, f.changed(), Secret(password)) &&
           records::addHours(ctx, hoursRequest(updateDay)).succeeded;
}

bool makeFixture(const Fixture &f)
{
    // The base book is made first because the old-format copy and the changed book are both taken
    // from it.
    if (!makeBook(f.base(), password, daysOfRecords) || !makeBook(f.restored(), password, 1, true) ||
        !makeOldFormatBook(f.base(), f.oldFormat()) || !makeChangedBook(f))
        return false;
    // The old table has 100 rows and the new one 20000; the table child saves the large grid over
    // a copy of the small one.
    GridModel small;
    fillTable(small, 100);
    GridModel large;
    fillTable(large, 20000);
    if (!tablefile::saveToFile(small, f.oldTable()) || !tablefile::saveToFile(large, f.newTable()))
        return false;
    // Both ini files start as the same largeIni bytes. The new one then gets pifu=7 through the
    // same call the child makes, so it matches a completed child write byte for byte.
    if (!safefile::writeAtomically(f.oldIni(), largeIni()) || !safefile::writeAtomically(f.newIni(), largeIni()))
        return false;
    return IniFile(f.newIni()).write(QStringLiteral("peizhi"), QStringLiteral("pifu"), QStringLiteral("7"));
}

// ---- one run of a write path (the child) ------------------------------------------------

// Each path gets its folder ready, says "ready" on standard output, then writes.
int runChild(const QString &path, const QString &dir, const QString &fixtureDir)
{
    const Fixture f{fixtureDir};
    // The driver starts its kill timer only once this line arrives, so setup time (building a
    // grid, opening the book) stays out of the kill window. The flush is needed because stdout
    // into a pipe is block-buffered.
    const auto ready = [] {
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
    };
    if (path == QLatin1String("table")) {
        // The grid is built before "ready", so only the save itself can be interrupted.
        GridModel large;
        fillTable(large, 20000);
        ready();
        return tablefile::saveToFile(large, QDir(dir).filePath(QStringLiteral("table.kqb"))) ? 0 : 1;
    }
    if (path == QLatin1String("ini")) {
        ready();
        return IniFile(QDir(dir).filePath(QStringLiteral("kqbpz.ini")))
                       .write(QStringLiteral("peizhi"), QStringLiteral("pifu"), QStringLiteral("7"))
                   ? 0
                   : 1;
    }
    if (path == QLatin1String("password")) {
        ready();
        return dbfiles::setDatabasePassword(bookIn(dir), password, newPassword) ? 0 : 1;
    }
    // `kept` receives the name of any kept copy; here the check finds such copies by the
    // ygkqsj-*.mdb pattern instead.
    if (path == QLatin1String("upgrade")) {
        QString kept;
        ready();
        return dbfiles::upgradeCipherFormat(bookIn(dir), Secret(password), &kept) ? 0 : 1;
    }

    // The remaining paths open the book through a command context as the program does. Exit 2
    // before "ready" makes startChild return -1, and the driver stops.
    CommandContext context;
    AppContext &ctx = context.ctx;
    ctx.state.runDir = dir;
    ctx.state.iniPath = QDir(dir).filePath(QStringLiteral("kqbpz.ini"));
    ctx.state.dbPath = bookIn(dir);
    ctx.state.sheetName = sheetName;
    if (!sheets::openCurrent(ctx, ctx.state.dbPath, Secret(password)))
        return 2;
    if (path == QLatin1String("backup")) {
        ready();
        // Backup and restore report nothing back, so the child always exits 0 and only the files
        // on disk are judged.
        backups::backupDatabase(ctx);
        return 0;
    }
    if (path == QLatin1String("restore")) {
        ready();
        backups::restoreBackup(ctx, backups::BackupKind::Manual);
        return 0;
    }
    if (path == QLatin1String("undo")) {
        const auto changes = history::listChanges(ctx.db);
        if (!changes || changes->empty())
            return 2;
        ready();
        // Undoes the first listed change, which in the changed fixture is the one recorded 添加工时.
        return history::undoChanges(ctx.db, {changes->front()}).outcome == history::Outcome::Done ? 0 : 1;
    }
    if (path == QLatin1String("close-month")) {
        ready();
        // Closes June 2026, the month of updateDay.
        return history::closeMonth(ctx.db, sheetName, {updateDay.year(), updateDay.month()}) ==
                       history::MonthChange::Done
                   ? 0
                   : 1;
    }
    // hours-insert and hours-update both land here. insertDay (July 1) has no rows, so that path
    // inserts 1000; updateDay adds to rows that exist.
    const records::AddHoursRequest request =
        hoursRequest(path == QLatin1String("hours-insert") ? insertDay : updateDay);
    ready();
    return records::addHours(ctx, request).succeeded ? 0 : 1;
}

// ---- what is left after a kill (the driver) ---------------------------------------------

enum class Verdict { Sound, Corrupt, HalfApplied, Lost };

const QString countAll = QStringLiteral("SELECT count(*) FROM \"车间\"");

// The tests run in a fixed order: a book that fails to open or fails integrity_check is Corrupt; a
// value outside `allowed` is HalfApplied; fewer than baseRecords rows is Lost. For hours-insert, a
// July 1 count of 0 or 1000 is sound, while 437 is half-applied.
Verdict checkBook(const QString &path, const QString &expectedPassword, const QString &sql,
                  const QList<double> &allowed, double baseRecords)
{
    bool sound = true;
    const auto value = bookNumber(path, expectedPassword, sql, &sound);
    if (!value || !sound)
        return Verdict::Corrupt;
    // Exact comparison works because every expected value is a whole number.
    if (!allowed.contains(*value))
        return Verdict::HalfApplied;
    const auto records = bookNumber(path, expectedPassword, countAll, &sound);
    if (!records || *records < baseRecords)
        return Verdict::Lost;
    return Verdict::Sound;
}

// A missing or unreadable file is Lost. Otherwise the file must match the old or the new file byte
// for byte; any mix of the two is Corrupt.
Verdict checkFile(const QString &path, const QString &oldPath, const QString &newPath)
{
    const QByteArray now = fileHash(path);
    if (now.isEmpty())
        return Verdict::Lost;
    return now == fileHash(oldPath) || now == fileHash(newPath) ? Verdict::Sound : Verdict::Corrupt;
}

Verdict check(const QString &path, const QString &dir, const Fixture &f)
{
    // 1000 × 30 = 30000.
    const double base = employees * daysOfRecords;
    const QString book = bookIn(dir);
    if (path == QLatin1String("hours-insert"))
        return checkBook(book, password,
                         QStringLiteral("SELECT count(*) FROM \"车间\" WHERE 年 = 2026 AND 月 = 7 AND 日 = 1"),
                         {0, employees}, base);
    if (path == QLatin1String("hours-update"))
        return checkBook(book, password,
                         QStringLiteral("SELECT total(正班工时) FROM \"车间\" WHERE 年 = 2026 AND 月 = 6 AND 日 = 1"),
                         {8.0 * employees, 10.0 * employees}, base);
    if (path == QLatin1String("undo"))
        // The day's hours added and recorded, or taken back with the record of them.
        return checkBook(book, password,
                         QStringLiteral("SELECT total(正班工时) + 1000000 * (SELECT count(*) FROM _quorvel_history) "
                                        "FROM \"车间\" WHERE 年 = 2026 AND 月 = 6 AND 日 = 1"),
                         {10.0 * employees + 1000000, 8.0 * employees}, base);
    if (path == QLatin1String("close-month"))
        return checkBook(book, password, QStringLiteral("SELECT count(*) FROM _quorvel_closed_months"), {0, 1}, base);
    if (path == QLatin1String("password")) {
        // Exactly one of the two passwords opens it.
        Database db;
        const bool oldOpens = db.openDatabase(book, password);
        db.closeDatabase();
        const bool newOpens = db.openDatabase(book, newPassword);
        db.closeDatabase();
        // True for both or for neither means the rekey left the book half-switched or unreadable.
        if (oldOpens == newOpens)
            return Verdict::Corrupt;
        // The book must then open with the password that works and still hold every one of its
        // rows.
        return checkBook(book, oldOpens ? password : newPassword, countAll, {base}, base);
    }
    if (path == QLatin1String("upgrade")) {
        // The book opens (in either settings) with every record; a kept copy, if any, is whole.
        const Verdict verdict = checkBook(book, password, countAll, {base}, base);
        if (verdict != Verdict::Sound)
            return verdict;
        // Each kept copy must itself open with the old password and hold every row.
        for (const QFileInfo &kept : QDir(dir).entryInfoList({QStringLiteral("ygkqsj-*.mdb")}, QDir::Files)) {
            if (checkBook(kept.filePath(), password, countAll, {base}, base) != Verdict::Sound)
                return Verdict::Corrupt;
        }
        return Verdict::Sound;
    }
    if (path == QLatin1String("backup")) {
        const QStringList made = QDir(dir).entryList({QStringLiteral("BFsd-*.bak")}, QDir::Files);
        const QString backup = made.isEmpty() ? QString() : QDir(dir).filePath(made.first());
        if (backup.isEmpty())
            return Verdict::Sound; // not made yet: nothing was there before
        // The run folder's book starts as a copy of base, so a finished backup must equal base; a
        // partial one is Corrupt.
        return checkFile(backup, f.base(), f.base());
    }
    if (path == QLatin1String("restore")) {
        // The book is the old one, or the backup with the old one kept beside it.
        const QByteArray now = fileHash(book);
        if (now == fileHash(f.base()))
            return Verdict::Sound;
        // An empty hash means the book itself is missing or unreadable.
        if (now != fileHash(f.restored()))
            return now.isEmpty() ? Verdict::Lost : Verdict::Corrupt;
        for (const QFileInfo &kept : QDir(dir).entryInfoList({QStringLiteral("ygkqsj-*.mdb")}, QDir::Files)) {
            if (fileHash(kept.filePath()) == fileHash(f.base()))
                return Verdict::Sound;
        }
        // The book was replaced by the backup, but no copy of the old book was kept.
        return Verdict::Lost;
    }
    if (path == QLatin1String("table"))
        return checkFile(QDir(dir).filePath(QStringLiteral("table.kqb")), f.oldTable(), f.newTable());
    // Every path not handled above, in practice ini, is judged here.
    return checkFile(QDir(dir).filePath(QStringLiteral("kqbpz.ini")), f.oldIni(), f.newIni());
}

// Puts the files a path starts from into an empty folder.
bool prepare(const QString &path, const QString &dir, const Fixture &f)
{
    // Clears the whole run folder, so kept copies, backups and journals from the previous cycle
    // cannot affect this cycle's check.
    QDir(dir).removeRecursively();
    if (!QDir().mkpath(dir))
        return false;
    const auto copy = [&dir](const QString &from, const QString &name) {
        return QFile::copy(from, QDir(dir).filePath(name));
    };
    if (path == QLatin1String("table"))
        return copy(f.oldTable(), QStringLiteral("table.kqb"));
    if (path == QLatin1String("ini"))
        return copy(f.oldIni(), QStringLiteral("kqbpz.ini"));
    if (path == QLatin1String("upgrade"))
        return copy(f.oldFormat(), QStringLiteral("ygkqsj.mdb"));
    if (path == QLatin1String("undo") || path == QLatin1String("close-month"))
        return copy(f.changed(), QStringLiteral("ygkqsj.mdb"));
    // Only the file name from backupPath is kept and the file is put in the run folder, where the
    // restore looks for its manual backup. The base book is then copied in as the current book.
    if (path == QLatin1String("restore") &&
        !copy(f.restored(), backups::backupPath(dir, backups::BackupKind::Manual).section(QLatin1Char('/'), -1)))
        return false;
    return copy(f.base(), QStringLiteral("ygkqsj.mdb"));
}

struct Tally
{
    int cycles = 0;
    int corrupt = 0;
    int halfApplied = 0;
    int lost = 0;
    int completed = 0; // the path ended before the kill
    // The upper bound, in ms, of the random kill delay for this path.
    qint64 windowMs = 0;
};

// Runs the child to the "ready" line; the time from there to its end, or -1.
qint64 startChild(QProcess &child, const QString &path, const QString &dir, const QString &fixtureDir)
{
    // Runs this same executable in --child mode.
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QStringLiteral("--child"), path, dir, fixtureDir});
    // The child's stderr goes straight to the driver's stderr, so its stdout carries only the
    // "ready" line.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start();
    // Waits in 30 s steps until a line can be read or the child has exited.
    while (child.state() != QProcess::NotRunning && !child.canReadLine())
        child.waitForReadyRead(30000);
    // Returns 0 once "ready" has been read; a child that exits without it gives -1.
    return child.canReadLine() ? 0 : -1;
}

} // namespace

int main(int argc, char **argv)
{
    // The program's log lines about the books the kills leave (a journal rolled back, a wrong
    // password tried) would drown the summary; --verbose shows them.
    bool verbose = false;
    // Read from raw argv so the logging rule can be set before the application object is built.
    for (int i = 1; i < argc; ++i)
        verbose = verbose || std::string_view(argv[i]) == "--verbose";
    if (!verbose)
        qputenv("QT_LOGGING_RULES", "quorvel.*=false");
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // Child mode needs all four arguments: --child PATH DIR FIXTURE.
    if (args.size() >= 5 && args[1] == QLatin1String("--child"))
        return runChild(args[2], args[3], args[4]);

    int cycles = 80;
    QString work;
    // Stops one short of the end so every option has a value; an option given last is ignored. A
    // non-numeric --cycles gives 0 and leads to the usage error.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--cycles"))
            cycles = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--work"))
            work = args[i + 1];
    }
    // QTemporaryDir fills in the XXXXXX and removes the folder and its contents when it goes out
    // of scope.
    QTemporaryDir temporary(work.isEmpty() ? QDir::tempPath() + QStringLiteral("/quorvel-crashtest-XXXXXX")
                                           : QDir(work).filePath(QStringLiteral("crashtest-XXXXXX")));
    if (!temporary.isValid() || cycles < 1) {
        std::fputs("usage: quorvel-crashtest [--cycles N] [--work DIR] [--verbose]\n", stderr);
        return 2;
    }
    const Fixture f{QDir(temporary.path()).filePath(QStringLiteral("fixture"))};
    QDir().mkpath(f.dir);
    std::printf("making the fixture: a book of %d records for %d workers, a table file, kqbpz.ini\n",
                employees * daysOfRecords, employees);
    std::fflush(stdout);
    if (!makeFixture(f)) {
        std::fputs("quorvel-crashtest: the fixture could not be made\n", stderr);
        return 2;
    }

    const QStringList paths{QStringLiteral("hours-insert"), QStringLiteral("hours-update"), QStringLiteral("password"),
                            QStringLiteral("restore"),      QStringLiteral("backup"),       QStringLiteral("table"),
                            QStringLiteral("ini"),          QStringLiteral("upgrade"),      QStringLiteral("undo"),
                            QStringLiteral("close-month")};
    const QString run = QDir(temporary.path()).filePath(QStringLiteral("run"));
    std::map<QString, Tally> tallies;

    // Each path's kill window is its own measured time from "ready" to its end.
    for (const QString &path : paths) {
        // Calibration: each path runs twice without a kill, and must exit 0 and be judged Sound.
        // Otherwise the driver stops, since later failures could not be blamed on kills.
        qint64 slowest = 1;
        for (int i = 0; i < 2; ++i) {
            if (!prepare(path, run, f))
                return 2;
            QProcess child;
            if (startChild(child, path, run, f.dir) < 0)
                return 2;
            QElapsedTimer timer;
            timer.start();
            child.waitForFinished(120000);
            slowest = std::max(slowest, timer.elapsed());
            const Verdict verdict = check(path, run, f);
            if (child.exitCode() != 0 || verdict != Verdict::Sound) {
                std::fprintf(stderr, "quorvel-crashtest: %s fails without a kill (exit %d, verdict %d)\n",
                             qPrintable(path), child.exitCode(), static_cast<int>(verdict));
                return 2;
            }
        }
        // The slowest clean run plus 20%: 500 ms gives a 600 ms window, so some kills land just
        // after the end. A 1 ms run gives 1 + 0 = 1 ms.
        tallies[path].windowMs = slowest + slowest / 5;
    }

    // Seeded freshly each run; the delay printed with each failure shows when the kill hit.
    std::mt19937 random(std::random_device{}());
    for (int cycle = 0; cycle < cycles; ++cycle) {
        // Round robin: with the default 80 cycles and ten paths, each path gets 8 cycles.
        const QString &path = paths[cycle % paths.size()];
        Tally &tally = tallies[path];
        if (!prepare(path, run, f))
            return 2;
        QProcess child;
        if (startChild(child, path, run, f.dir) < 0)
            return 2;
        // Uniform over 0 to windowMs × 1000 µs, both ends included.
        const auto delayUs = std::uniform_int_distribution<qint64>(0, tally.windowMs * 1000)(random);
        QThread::usleep(static_cast<unsigned long>(delayUs));
        // A zero timeout only polls. A child that already ended is counted and still judged;
        // otherwise it is killed (SIGKILL on Unix).
        if (child.waitForFinished(0))
            ++tally.completed;
        else
            child.kill();
        // Waits until the killed child is gone, so it no longer writes while check reads.
        child.waitForFinished(30000);
        ++tally.cycles;
        switch (check(path, run, f)) {
        case Verdict::Sound:
            break;
        case Verdict::Corrupt:
            ++tally.corrupt;
            std::fprintf(stderr, "%s: corrupt after a kill at %lld us\n", qPrintable(path), delayUs);
            break;
        case Verdict::HalfApplied:
            ++tally.halfApplied;
            std::fprintf(stderr, "%s: half-applied after a kill at %lld us\n", qPrintable(path), delayUs);
            break;
        case Verdict::Lost:
            ++tally.lost;
            std::fprintf(stderr, "%s: records lost after a kill at %lld us\n", qPrintable(path), delayUs);
            break;
        }
    }

    Tally total;
    for (const QString &path : paths) {
        const Tally &t = tallies[path];
        std::printf("%-13s %4d cycles (kill window %lld ms, %d ended first), %d corrupt, %d half-applied, %d lost\n",
                    qPrintable(path), t.cycles, t.windowMs, t.completed, t.corrupt, t.halfApplied, t.lost);
        total.cycles += t.cycles;
        total.corrupt += t.corrupt;
        total.halfApplied += t.halfApplied;
        total.lost += t.lost;
    }
    std::printf("%d cycles, %d corrupt, %d half-applied, %d lost\n", total.cycles, total.corrupt, total.halfApplied,
                total.lost);
    // Only corrupt, half-applied and lost results fail the run; cycles that ended before the kill
    // do not.
    return total.corrupt + total.halfApplied + total.lost == 0 ? 0 : 1;
}
