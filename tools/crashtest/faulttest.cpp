// Runs every save path and every batch command of the program in a folder on a filesystem that
// is nearly full or read-only, and checks that each one either did its whole work and said so,
// or failed with a message, left the old state intact and never said "成功". Run it through
// scripts/faulttest.sh, which mounts the filesystems.
//
// quorvel-faulttest prepare DIR       makes every path's starting files in DIR
// quorvel-faulttest run DIR [PATH]    runs each path (or one) in DIR and checks it
// quorvel-faulttest paths             lists the paths
#include <cstdio>
#include <functional>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "Books.h"
#include "app/cli/CommandContext.h"
#include "common/SafeFile.h"
#include "config/IniFile.h"
#include "db/Database.h"
#include "db/DatabaseFiles.h"
#include "db/RecordQuery.h"
#include "grid/GridExport.h"
#include "grid/GridModel.h"
#include "grid/TableFile.h"
#include "records/AddEmployee.h"
#include "records/AddHours.h"
#include "records/DeleteRecords.h"
#include "sheets/Backups.h"
#include "sheets/SheetCommands.h"

using namespace quorvel;
using namespace quorvel::reliability;

namespace {

// 3 × 1000 = 3000 records, the count that clear-sheet, save-as, password and upgrade expect.
constexpr int daysOfRecords = 3;
const QString countAll = QStringLiteral("SELECT count(*) FROM \"车间\"");

// insertDay, for example, gives ... WHERE 年 = 2026 AND 月 = 7 AND 日 = 1.
QString countOfDay(const QDate &day)
{
    return QStringLiteral("SELECT count(*) FROM \"车间\" WHERE 年 = %1 AND 月 = %2 AND 日 = %3")
        .arg(day.year())
        .arg(day.month())
        .arg(day.day());
}

// What a path said, and whether it claimed to have done its work.
struct Said
{
    // Taken from the path's own return value, or, for commands that return nothing, from what they
    // showed.
    bool claimed = false;
    QStringList messages;
};

// Answers every question Yes, gives the save-as name, and keeps what is shown.
class RecordingPrompter : public AnsweringPrompter
{
public:
    // Returned for every file dialog, whatever its kind.
    QString fileName;
    // Must point somewhere before inform is called; Session points it at said.messages.
    QStringList *shown = nullptr;

    // Icon and title are dropped; only the text is kept, for saidSuccess to search.
    void inform(const QString &text, MessageIcon, const QString &) override { shown->append(text); }
    std::optional<QString> chooseFile(FileDialogKind, const QString &, const QString &, const QString &) override
    {
        return fileName;
    }
};

// A context on the book in dir, opened as the program opens it.
struct Session
{
    // The members are built in declaration order, so ctx is bound to the ones declared above it.
    // The body runs after all of them, so shown is wired before openCurrent can show anything.
    explicit Session(const QString &dir)
    {
        prompter.shown = &said.messages;
        state.runDir = dir;
        state.iniPath = QDir(dir).filePath(QStringLiteral("kqbpz.ini"));
        state.dbPath = bookIn(dir);
        state.sheetName = sheetName;
        // When the open fails, the runs return the messages with claimed false, and the verdict
        // then requires the old state.
        opened = sheets::openCurrent(ctx, state.dbPath, Secret(password));
    }
    Said said;
    AppState state;
    Database db;
    GridModel grid;
    RecordingPrompter prompter;
    NoModals modals;
    PlainShell shell;
    std::unique_ptr<CredentialStore> credentials = makeUnavailableCredentialStore();
    // Holds references to the members declared above it, so it must stay declared after them.
    AppContext ctx{state, db, grid, prompter, modals, shell, *credentials};
    bool opened = false;
};

// The manual backup of the book in dir, named after its id.
QString manualBackupIn(const QString &dir)
{
    // Takes the first BFsd-*.bak found. With none, it falls back to backupPath's name, which need
    // not exist; the backup check reads that as old.
    const QStringList made = QDir(dir).entryList({QStringLiteral("BFsd-*.bak")}, QDir::Files);
    return made.isEmpty() ? backups::backupPath(dir, backups::BackupKind::Manual) : QDir(dir).filePath(made.first());
}

bool saidSuccess(const Said &said)
{
    // Searches every message joined together, so a 成功 in any of them counts.
    return said.messages.join(u'\n').contains(QStringLiteral("成功"));
}

// The number the query gives on the book in dir (opened with the password), or -1.
double number(const QString &dir, const QString &sql, const QString &key = password)
{
    bool sound = true;
    const auto value = bookNumber(bookIn(dir), key, sql, &sound);
    // Gives -1 when the book does not open, the query fails or integrity_check fails. No expected
    // value is -1, so such a state is always neither.
    return value && sound ? *value : -1;
}

// prepare and run happen in separate invocations, so prepare must leave in the path's folder
// (named after `name`) everything run needs.
struct Path
{
    const char *name;
    std::function<bool(const QString &dir)> prepare;
    std::function<Said(const QString &dir)> run;
    // The state after the run: "old", "new", or something else (named) when it is neither.
    std::function<QString(const QString &dir)> state;
};

QString oldOrNew(bool isOld, bool isNew)
{
    // isOld is tested first, so both true reads as old.
    return isOld ? QStringLiteral("old") : isNew ? QStringLiteral("new") : QStringLiteral("neither");
}

QString fixtureBook(const QString &dir)
{
    // The book that prepare makes in the root, one level above each path's folder.
    return QDir(dir).filePath(QStringLiteral("../fixture.mdb"));
}

std::vector<Path> allPaths()
{
    // 1000 × 3 = 3000.
    const double base = employees * daysOfRecords;
    // QFile::copy does not overwrite, so prepare works only on a folder without a book.
    const auto copyBook = [](const QString &dir) { return QFile::copy(fixtureBook(dir), bookIn(dir)); };
    std::vector<Path> paths;
    paths.push_back({"hours-insert", copyBook,
                     [](const QString &dir) {
                         Session s(dir);
                         if (!s.opened)
                             return s.said;
                         const records::HoursOutcome outcome = records::addHours(s.ctx, hoursRequest(insertDay));
                         s.said.claimed = outcome.succeeded;
                         return s.said;
                     },
                     [](const QString &dir) {
                         const double n = number(dir, countOfDay(insertDay));
                         // 0 rows on July 1 is old and 1000 is new; any count in between is
                         // neither.
                         return oldOrNew(n == 0, n == employees);
                     }});
    paths.push_back({"hours-update", copyBook,
                     [](const QString &dir) {
                         Session s(dir);
                         if (!s.opened)
                             return s.said;
                         s.said.claimed = records::addHours(s.ctx, hoursRequest(firstDay)).succeeded;
                         return s.said;
                     },
                     [](const QString &dir) {
                         const double n = number(dir, QStringLiteral("SELECT total(正班工时) FROM \"车间\" WHERE 年 = "
                                                                     "2026 AND 月 = 6 AND 日 = 1"));
                         // 8000 regular hours on June 1 is old and 10000 is new.
                         return oldOrNew(n == 8.0 * employees, n == 10.0 * employees);
                     }});
    paths.push_back({"add-employee", copyBook,
                     [](const QString &dir) {
                         Session s(dir);
                         if (!s.opened)
                             return s.said;
                         s.said.claimed =
                             records::addEmployee(s.ctx, QStringLiteral("新员工"), QStringLiteral("2026"),
                                                  QStringLiteral("7"), QStringLiteral("2"),
                                                  {QStringLiteral("8"), QStringLiteral("0"), QStringLiteral("0"),
                                                   QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")});
                         return s.said;
                     },
                     [](const QString &dir) {
                         const double n =
                             number(dir, QStringLiteral("SELECT count(*) FROM \"车间\" WHERE 姓名 = '新员工'"));
                         // The one added record for 新员工 is 2026-07-02, with 8 regular hours.
                         return oldOrNew(n == 0, n == 1);
                     }});
    paths.push_back({"delete-matching", copyBook,
                     [](const QString &dir) {
                         Session s(dir);
                         if (!s.opened)
                             return s.said;
                         RecordCondition day;
                         day.year = QStringLiteral("2026");
                         day.month = QStringLiteral("6");
                         day.day = QStringLiteral("1");
                         records::deleteMatchingRecords(s.ctx, day);
                         // A delete says nothing when it worked; its failures are messages.
                         s.said.claimed = s.said.messages.isEmpty();
                         return s.said;
                     },
                     [](const QString &dir) {
                         const double n = number(dir, countOfDay(firstDay));
                         // June 1 goes from 1000 rows to none.
                         return oldOrNew(n == employees, n == 0);
                     }});
    paths.push_back({"clear-sheet", copyBook,
                     [](const QString &dir) {
                         Session s(dir);
                         if (!s.opened)
                             return s.said;
                         records::clearSheet(s.ctx);
                         // As with delete, silence counts as a claim of success.
                         s.said.claimed = s.said.messages.isEmpty();
                         return s.said;
                     },
                     [base](const QString &dir) {
                         const double n = number(dir, countAll);
                         // All 3000 rows, or none.
                         return oldOrNew(n == base, n == 0);
                     }});
    paths.push_back({"backup", copyBook,
                     [](const QString &dir) {
                         Session s(dir);
                         // Runs even when the open failed, since the backup reads the book file.
                         backups::backupDatabase(s.ctx);
                         s.said.claimed = saidSuccess(s.said);
                         return s.said;
                     },
                     [](const QString &dir) {
                         const QString backup = manualBackupIn(dir);
                         // A backup must never alter the book it copies.
                         if (fileHash(bookIn(dir)) != fileHash(fixtureBook(dir)))
                             return QStringLiteral("the book changed");
                         // No backup file means old; a byte-identical copy means new; a partial
                         // file is neither.
                         return oldOrNew(!QFileInfo::exists(backup), fileHash(backup) == fileHash(bookIn(dir)));
                     }});
    paths.push_back({"restore",
                     [copyBook](const QString &dir) {
                         // The restored book goes where the manual restore looks for its backup.
                         return copyBook(dir) && QFile::copy(QDir(dir).filePath(QStringLiteral("../restored.mdb")),
                                                             backups::backupPath(dir, backups::BackupKind::Manual));
                     },
                     [](const QString &dir) {
                         Session s(dir);
                         // The restore says what it did; its failures are messages too.
                         s.said.claimed = backups::restoreBackup(s.ctx, backups::BackupKind::Manual).restored;
                         return s.said;
                     },
                     [](const QString &dir) {
                         // New requires the book to equal the restored copy and a ygkqsj-*.mdb to
                         // equal the old book byte for byte.
                         const QByteArray now = fileHash(bookIn(dir));
                         if (now == fileHash(fixtureBook(dir)))
                             return QStringLiteral("old");
                         if (now != fileHash(QDir(dir).filePath(QStringLiteral("../restored.mdb"))))
                             return QStringLiteral("neither");
                         for (const QFileInfo &kept :
                              QDir(dir).entryInfoList({QStringLiteral("ygkqsj-*.mdb")}, QDir::Files)) {
                             if (fileHash(kept.filePath()) == fileHash(fixtureBook(dir)))
                                 return QStringLiteral("new");
                         }
                         return QStringLiteral("restored, but the replaced book was not kept");
                     }});
    paths.push_back({"save-as", copyBook,
                     [](const QString &dir) {
                         Session s(dir);
                         // The prompter hands this name to the save-as dialog.
                         s.prompter.fileName = QDir(dir).filePath(QStringLiteral("另存.mdb"));
                         sheets::saveDatabaseAs(s.ctx);
                         s.said.claimed = saidSuccess(s.said);
                         return s.said;
                     },
                     [base](const QString &dir) {
                         // The copy is a book of its own (an id of its own): whole, with every record.
                         const QString copy = QDir(dir).filePath(QStringLiteral("另存.mdb"));
                         // No copy means nothing was written: old.
                         if (!QFileInfo::exists(copy))
                             return oldOrNew(true, false);
                         Database db;
                         // Opened read-only, so checking the copy cannot change it.
                         Recordset *counted = db.openDatabase(copy, password, Database::OpenMode::ReadOnly)
                                                  ? db.query(countAll)
                                                  : nullptr;
                         // Whole only with exactly 3000 rows. A copy that exists but is not whole
                         // gives oldOrNew(false, false): neither.
                         const bool whole = counted && !counted->isEof() && counted->readField(1).toNumber() == base;
                         db.closeRecordset(counted);
                         return oldOrNew(false, whole);
                     }});
    paths.push_back({"password", copyBook,
                     [](const QString &dir) {
                         Said said;
                         // Called directly without a Session, so nothing is shown and claimed is
                         // the call's result.
                         said.claimed = dbfiles::setDatabasePassword(bookIn(dir), password, newPassword);
                         return said;
                     },
                     [base](const QString &dir) {
                         // number gives -1 when a password fails, so each flag is true only when
                         // that password opens the book with every row.
                         const bool oldOpens = number(dir, countAll, password) == base;
                         const bool newOpens = number(dir, countAll, newPassword) == base;
                         return oldOpens == newOpens ? QStringLiteral("neither") : oldOrNew(oldOpens, newOpens);
                     }});
    // The book starts as an SQLCipher 3 copy of the fixture, written directly under the book's
    // name.
    paths.push_back({"upgrade", [](const QString &dir) { return makeOldFormatBook(fixtureBook(dir), bookIn(dir)); },
                     [](const QString &dir) {
                         Said said;
                         QString kept;
                         said.claimed = dbfiles::upgradeCipherFormat(bookIn(dir), Secret(password), &kept);
                         return said;
                     },
                     [base](const QString &dir) {
                         Database db;
                         // The book must open with the password and hold all 3000 rows in either
                         // format; the format it reports then decides old or new.
                         if (!db.openDatabase(bookIn(dir), password) || number(dir, countAll) != base)
                             return QStringLiteral("neither");
                         return oldOrNew(db.cipherFormat() == CipherFormat::Version3,
                                         db.cipherFormat() == CipherFormat::Current);
                     }});
    // Nothing to prepare. No file is old; a file listing exactly the one sheet is new; a file that
    // cannot be listed is neither.
    paths.push_back({"new-book", [](const QString &) { return true; },
                     [](const QString &dir) {
                         Said said;
                         said.claimed = dbfiles::createDatabaseWithSheet(QDir(dir).filePath(QStringLiteral("新.mdb")),
                                                                         sheetName, password);
                         return said;
                     },
                     [](const QString &dir) {
                         const QString made = QDir(dir).filePath(QStringLiteral("新.mdb"));
                         QStringList sheets;
                         return oldOrNew(!QFileInfo::exists(made), dbfiles::listSheets(made, password, sheets) &&
                                                                       sheets == QStringList{sheetName});
                     }});
    paths.push_back({"table-save",
                     [](const QString &dir) {
                         GridModel small;
                         fillTable(small, 100);
                         return tablefile::saveToFile(small, QDir(dir).filePath(QStringLiteral("table.kqb")));
                     },
                     [](const QString &dir) {
                         GridModel large;
                         fillTable(large, 20000);
                         Said said;
                         said.claimed = tablefile::saveToFile(large, QDir(dir).filePath(QStringLiteral("table.kqb")));
                         return said;
                     },
                     [](const QString &dir) {
                         GridModel loaded;
                         if (!tablefile::loadFromFile(loaded, QDir(dir).filePath(QStringLiteral("table.kqb"))))
                             return QStringLiteral("neither");
                         // A file that does not load is neither; 100 rows is old and 20000 is new.
                         return oldOrNew(loaded.rowCount() == 100, loaded.rowCount() == 20000);
                     }});
    // A workbook is a zip archive: the rows of its sheet, or -1 when it is no whole archive.
    const auto workbookRows = [](const QString &path) {
        QProcess python;
        // testzip checks every member's CRC and returns None when all pass. A bad archive, a
        // missing sheet1.xml or a failed assert makes python3 exit non-zero, and that gives -1, as
        // does a timeout.
        python.start(QStringLiteral("python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import sys, zipfile\n"
                                     "z = zipfile.ZipFile(sys.argv[1])\n"
                                     "assert z.testzip() is None\n"
                                     "print(z.read('xl/worksheets/sheet1.xml').count(b'<row '))"),
                      path});
        if (!python.waitForFinished(120000) || python.exitCode() != 0)
            return -1;
        bool ok = false;
        const int rows = QString::fromLatin1(python.readAllStandardOutput()).trimmed().toInt(&ok);
        return ok ? rows : -1;
    };
    paths.push_back({"xlsx-export",
                     [](const QString &dir) {
                         GridModel small;
                         fillTable(small, 100);
                         return gridexport::saveXlsx(small, QDir(dir).filePath(QStringLiteral("表.xlsx")));
                     },
                     [](const QString &dir) {
                         GridModel large;
                         fillTable(large, 20000);
                         Said said;
                         said.claimed = gridexport::saveXlsx(large, QDir(dir).filePath(QStringLiteral("表.xlsx")));
                         return said;
                     },
                     [workbookRows](const QString &dir) {
                         // The expected counts come from the export's own row count for 100- and
                         // 20000-row grids, not from fixed numbers.
                         const auto rowsOf = [](int filled) {
                             GridModel grid;
                             fillTable(grid, filled);
                             return gridexport::exportedRowCount(grid);
                         };
                         const int rows = workbookRows(QDir(dir).filePath(QStringLiteral("表.xlsx")));
                         return oldOrNew(rows == rowsOf(100), rows == rowsOf(20000));
                     }});
    paths.push_back(
        {"ini-write",
         [](const QString &dir) {
             // Prepared with the same bytes that the expected hashes below are built from.
             return safefile::writeAtomically(QDir(dir).filePath(QStringLiteral("kqbpz.ini")), largeIni());
         },
         [](const QString &dir) {
             Said said;
             said.claimed = IniFile(QDir(dir).filePath(QStringLiteral("kqbpz.ini")))
                                .write(QStringLiteral("peizhi"), QStringLiteral("pifu"), QStringLiteral("7"));
             return said;
         },
         [](const QString &dir) {
             const QByteArray now = fileHash(QDir(dir).filePath(QStringLiteral("kqbpz.ini")));
             QByteArray expected = largeIni();
             const QByteArray old = QCryptographicHash::hash(expected, QCryptographicHash::Sha256);
             // New only when the file is largeIni with exactly pifu=1 changed to pifu=7 and every
             // other byte kept.
             expected.replace("pifu=1", "pifu=7");
             return oldOrNew(now == old, now == QCryptographicHash::hash(expected, QCryptographicHash::Sha256));
         }});
    return paths;
}

// The verdict on one run: empty when sound, else what was wrong.
QString verdict(const Said &said, const QString &state)
{
    // A new state passes only with a claim. Any state other than old or new fails. Old passes only
    // without a claim and without 成功 in any message: a failure message with the old book kept is
    // ok.
    if (state == QLatin1String("new"))
        return said.claimed ? QString() : QStringLiteral("did its work but said it failed");
    if (state != QLatin1String("old"))
        return QStringLiteral("left the state %1").arg(state);
    if (said.claimed || saidSuccess(said))
        return QStringLiteral("said it succeeded but changed nothing");
    return {};
}

} // namespace

int main(int argc, char **argv)
{
    // The program's own log lines are always off here; only the results and what each path said
    // are printed.
    qputenv("QT_LOGGING_RULES", "quorvel.*=false");
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const std::vector<Path> paths = allPaths();
    // Lists the names so the script can run the paths one at a time.
    if (args.size() == 2 && args[1] == QLatin1String("paths")) {
        for (const Path &path : paths)
            std::printf("%s\n", path.name);
        return 0;
    }
    if (args.size() < 3) {
        std::fputs("usage: quorvel-faulttest prepare DIR | run DIR [PATH] | paths\n", stderr);
        return 2;
    }
    const QString root = args[2];
    if (args[1] == QLatin1String("prepare")) {
        // Both books go in the root, where every path's folder reaches them through ../.
        if (!makeBook(QDir(root).filePath(QStringLiteral("fixture.mdb")), password, daysOfRecords) ||
            !makeBook(QDir(root).filePath(QStringLiteral("restored.mdb")), password, 1, true))
            return 2;
        for (const Path &path : paths) {
            const QString dir = QDir(root).filePath(QString::fromLatin1(path.name));
            if (!QDir().mkpath(dir) || !path.prepare(dir)) {
                std::fprintf(stderr, "quorvel-faulttest: %s could not be prepared\n", path.name);
                return 2;
            }
        }
        return 0;
    }
    int failures = 0;
    for (const Path &path : paths) {
        // With a fourth argument only that path runs; a name matching no path runs nothing and
        // exits 0.
        if (args.size() > 3 && args[3] != QLatin1String(path.name))
            continue;
        const QString dir = QDir(root).filePath(QString::fromLatin1(path.name));
        // The run finishes before its state is read, so state sees exactly what run left.
        const Said said = path.run(dir);
        const QString state = path.state(dir);
        const QString wrong = verdict(said, state);
        // Prints "kept" for every state other than new, neither included; the verdict text tells
        // them apart.
        std::printf("%-16s %-4s %s%s\n", path.name, state == QLatin1String("new") ? "done" : "kept",
                    wrong.isEmpty() ? "ok" : "FAILED: ", qPrintable(wrong));
        if (!said.messages.isEmpty())
            std::printf("%-16s      said: %s\n", "", qPrintable(said.messages.join(QStringLiteral(" / "))));
        failures += wrong.isEmpty() ? 0 : 1;
    }
    return failures == 0 ? 0 : 1;
}
