// Two programs on one book. The test binary is the window: its commands on a connection of its
// own. The other program is the built quorvel command line (or the sqlcipher shell, for a
// program that knows nothing of ours), run as child processes against the same book while the
// window's connection is open.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTableWidget>
#include <QThread>

#include <csignal>

#include "TestSupport.h"
#include "Workspace.h"
#include "common/QStringPrinting.h"
#include "config/Config.h"
#include "config/IniFile.h"
#include "db/ChangeHistory.h"
#include "db/Database.h"
#include "db/DatabaseFiles.h"
#include "db/RecordQuery.h"
#include "db/SheetSchema.h"
#include "grid/GridModel.h"
#include "records/AddEmployee.h"
#include "records/CellArithmetic.h"
#include "records/HistoryWindow.h"
#include "records/UndoChanges.h"
#include "recordview/RecordGrid.h"
#include "sheets/Backups.h"
#include "sheets/BookWatch.h"
#include "sheets/PasswordChange.h"
#include "sheets/SheetCommands.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

const QString sheetName = QStringLiteral("一月");
const QString password = QStringLiteral("pw");

const QString busyMessage = QStringLiteral("考勤数据库正被其他程序使用，请稍后再试");

// The sqlcipher shell as another program that holds the book in a transaction of its own until
// it is told to commit.
class HoldingProgram
{
public:
    HoldingProgram(const QString &book, const QString &password, const QString &statements)
    {
        // Opened first: held once nobody else can begin to write.
        Database probe;
        probe.setBusyTimeout(0);
        if (!probe.openDatabase(book, password))
            return;
        m_process.start(QStringLiteral("sqlcipher"), {QStringLiteral("-bail"), book});
        m_process.waitForStarted();
        m_process.write(
            QStringLiteral(".output /dev/null\nPRAGMA key = '%1';\n%2\n").arg(password, statements).toUtf8());
        m_process.waitForBytesWritten();
        for (int tries = 0; tries < 1000 && !m_holding; ++tries) {
            QThread::msleep(10);
            m_holding = !probe.execute(QStringLiteral("BEGIN IMMEDIATE"));
            probe.rollback();
        }
    }
    ~HoldingProgram() { commit(); }
    HoldingProgram(const HoldingProgram &) = delete;
    HoldingProgram &operator=(const HoldingProgram &) = delete;

    bool holding() const { return m_holding; }
    // Commits and ends; the exit code of the shell.
    int commit()
    {
        if (m_process.state() == QProcess::NotRunning)
            return m_process.exitCode();
        m_process.write("COMMIT;\n.quit\n");
        m_process.closeWriteChannel();
        m_process.waitForFinished(30000);
        return m_process.exitCode();
    }

private:
    QProcess m_process;
    bool m_holding = false;
};

class TwoPrograms : public testing::Test
{
protected:
    TwoPrograms()
    {
        EXPECT_TRUE(ws.makeDatabase(QStringLiteral("book.mdb"), sheetName, password,
                                    {{QStringLiteral("张三"), 2026, 1, 2, 8},
                                     {QStringLiteral("李四"), 2026, 1, 2, 8},
                                     {QStringLiteral("张三"), 2026, 1, 3, 8}}));
        ws.state.dbPath = book();
        ws.state.sheetName = sheetName;
        ws.state.lastQuery = RecordQuery{sheetName, {}};
        EXPECT_TRUE(sheets::openCurrent(ws.ctx, book(), Secret(password)));
    }

    QString book() const { return ws.path(QStringLiteral("book.mdb")); }

    // The other program: a command of the built command line on the same book.
    ProgramRun other(const QString &command, QStringList options)
    {
        options.prepend(command);
        options << QStringLiteral("--db") << book() << QStringLiteral("--password-stdin");
        return runQuorvel(options, password.toUtf8() + '\n');
    }
    ProgramRun otherAddsEmployee(const QString &name)
    {
        return other(QStringLiteral("add-employee"),
                     {QStringLiteral("--sheet"), sheetName, QStringLiteral("--date"), QStringLiteral("2026-01-05"),
                      QStringLiteral("--name"), name, QStringLiteral("--regular"), QStringLiteral("8")});
    }

    // "name|date|regular" of every record, read on a connection of its own.
    QStringList stored()
    {
        Database db;
        QStringList rows;
        EXPECT_TRUE(db.openDatabase(book(), password, Database::OpenMode::ReadOnly));
        Recordset *r = db.query(QStringLiteral("SELECT 姓名, 日期, 正班工时 FROM \"一月\" ORDER BY ID"));
        for (; r && !r->isEof(); r->moveNext())
            rows << QStringList{r->readText(1), r->readText(2), r->readText(3)}.join(u'|');
        db.closeRecordset(r);
        return rows;
    }

    bool windowAddsEmployee(const QString &name)
    {
        return records::addEmployee(ws.ctx, name, QStringLiteral("2026"), QStringLiteral("1"), QStringLiteral("4"),
                                    {QStringLiteral("8"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
                                     QStringLiteral("0"), QStringLiteral("0")});
    }

    // The names of the records of a book, opened with the password.
    static QStringList namesIn(const QString &path, const QString &key)
    {
        Database db;
        QStringList names;
        if (!db.openDatabase(path, key, Database::OpenMode::ReadOnly))
            return {QStringLiteral("<does not open>")};
        Recordset *r = db.query(QStringLiteral("SELECT 姓名 FROM \"一月\" ORDER BY ID"));
        for (; r && !r->isEof(); r->moveNext())
            names << r->readText(1);
        db.closeRecordset(r);
        return names;
    }

    // Many records, so that a transaction of another program writes pages of the file before it commits.
    void fillBook(int records)
    {
        Database fill;
        ASSERT_TRUE(fill.openDatabase(book(), password));
        ASSERT_TRUE(fill.begin());
        for (int i = 0; i < records; ++i) {
            ASSERT_TRUE(
                fill.execute(QStringLiteral("INSERT INTO \"一月\" (姓名, 日期, 正班工时, 年, 月, 日) VALUES (?, "
                                            "'2026年1月2日', 8, 2026, 1, 2)"),
                             {QStringLiteral("工人%1").arg(i)}));
        }
        ASSERT_TRUE(fill.commit());
    }

    Workspace ws;
};

TEST_F(TwoPrograms, UndoTakesBackOnlyTheChangeItNamed)
{
    ASSERT_TRUE(windowAddsEmployee(QStringLiteral("王五")));
    // While the question about 王五 is open, a cron job adds 赵六 from the command line.
    bool otherWrote = false;
    ws.prompter.whileAsking = [&](const QString &) {
        if (!otherWrote)
            otherWrote = otherAddsEmployee(QStringLiteral("赵六")).exitCode == 0;
    };
    ws.prompter.answers = {true};
    EXPECT_FALSE(records::undoLastChange(ws.ctx));
    ASSERT_TRUE(otherWrote);
    EXPECT_EQ(ws.prompter.texts().last(), QStringLiteral("有新的修改，请重新撤销"));
    EXPECT_TRUE(stored().contains(QStringLiteral("王五|2026年1月4日|8")));
    EXPECT_TRUE(stored().contains(QStringLiteral("赵六|2026年1月5日|8")));

    // Asked again, the question names the newest change, the other program's, and takes back that alone.
    ws.prompter.whileAsking = {};
    ws.prompter.answers = {true};
    EXPECT_TRUE(records::undoLastChange(ws.ctx));
    EXPECT_TRUE(ws.prompter.texts().at(ws.prompter.texts().size() - 1).contains(QStringLiteral("1 条记录")));
    EXPECT_FALSE(stored().contains(QStringLiteral("赵六|2026年1月5日|8")));
    EXPECT_TRUE(stored().contains(QStringLiteral("王五|2026年1月4日|8")));
}

TEST_F(TwoPrograms, UndoRefusesWhenAnotherProgramChangedTheRecordsWithoutHistory)
{
    ASSERT_TRUE(windowAddsEmployee(QStringLiteral("王五")));
    // A program that keeps no history (an earlier version, a hand-made script) edits the record.
    const ProgramRun edit =
        runSqlcipher(book(), password, QStringLiteral("UPDATE \"一月\" SET 正班工时 = 9 WHERE 姓名 = '王五';"));
    ASSERT_EQ(edit.exitCode, 0) << edit.err.toStdString();
    const QStringList before = stored();
    ws.prompter.answers = {true};
    EXPECT_FALSE(records::undoLastChange(ws.ctx));
    EXPECT_EQ(ws.prompter.texts().last(),
              QStringLiteral("以下记录在这项变更之后又被修改过，撤销未执行：\n编号 4 王五 2026年1月4日"));
    EXPECT_EQ(stored(), before);
}

// Another program's lock is waited out, and said as what it is, never as a wrong password.
TEST_F(TwoPrograms, ALockHeldByAnotherProgramIsWaitedOutAndNamed)
{
    ws.db.closeDatabase();
    Database holder;
    ASSERT_TRUE(holder.openDatabase(book(), password));
    ASSERT_TRUE(holder.execute(QStringLiteral("BEGIN EXCLUSIVE")));
    const QStringList records{QStringLiteral("--sheet"), sheetName};

    // Released within the waiting time: the reader and the writer both get through.
    auto reader = startQuorvel(QStringList{QStringLiteral("records")} + records +
                                   QStringList{QStringLiteral("--db"), book(), QStringLiteral("--password-stdin")},
                               "pw\n");
    QThread::msleep(1000);
    ASSERT_TRUE(holder.execute(QStringLiteral("COMMIT")));
    const ProgramRun read = finishQuorvel(*reader);
    EXPECT_EQ(read.exitCode, 0) << read.err.toStdString();
    EXPECT_TRUE(read.out.contains(QStringLiteral("李四")));

    // Held for longer than anyone waits: the message says so.
    ASSERT_TRUE(holder.execute(QStringLiteral("BEGIN EXCLUSIVE")));
    for (const QString &command : {QStringLiteral("records"), QStringLiteral("sheets")}) {
        QStringList options = command == QStringLiteral("records") ? records : QStringList();
        const ProgramRun refused = other(command, options);
        EXPECT_EQ(refused.exitCode, 2) << command.toStdString();
        EXPECT_EQ(refused.err, QStringLiteral("quorvel: 考勤数据库正被其他程序使用，请稍后再试\n"))
            << command.toStdString();
    }
    const ProgramRun refusedWrite = otherAddsEmployee(QStringLiteral("赵六"));
    EXPECT_EQ(refusedWrite.exitCode, 2);
    EXPECT_EQ(refusedWrite.err, QStringLiteral("quorvel: 考勤数据库正被其他程序使用，请稍后再试\n"));
    ASSERT_TRUE(holder.execute(QStringLiteral("ROLLBACK")));
}

TEST_F(TwoPrograms, OpenFailuresAreToldApartOnTheCommandLine)
{
    ws.db.closeDatabase();
    const QString notABook = ws.path(QStringLiteral("notes.mdb"));
    ASSERT_TRUE(writeAll(notABook, QByteArray("not a book at all\n")));
    const struct
    {
        const char *what;
        QString file;
        QByteArray password;
        QString message;
    } cases[] = {
        {"wrong password", book(), "wrong\n", QStringLiteral("密码错误")},
        {"no password", book(), "\n", QStringLiteral("密码错误")},
        {"not a book", notABook, "\n", QStringLiteral("不是考勤数据库")},
        {"missing", ws.path(QStringLiteral("gone.mdb")), "\n",
         QStringLiteral("找不到考勤数据库：") + QDir::toNativeSeparators(ws.path(QStringLiteral("gone.mdb")))},
    };
    for (const auto &c : cases) {
        for (const QString &command : {QStringLiteral("sheets"), QStringLiteral("backup")}) {
            QStringList options{command, QStringLiteral("--db"), c.file, QStringLiteral("--password-stdin")};
            if (command == QStringLiteral("backup"))
                options << QStringLiteral("--to") << ws.path(QStringLiteral("copies"));
            const ProgramRun run = runQuorvel(options, c.password);
            EXPECT_EQ(run.exitCode, 2) << c.what << command.toStdString();
            EXPECT_EQ(run.err, QStringLiteral("quorvel: ") + c.message + QLatin1Char('\n'))
                << c.what << command.toStdString();
        }
    }
}

// A writer killed in the middle of a batch leaves its journal; the nightly backup (a reader)
// still works and copies the book as it was before the batch.
TEST_F(TwoPrograms, AReaderAfterAWriterKilledMidBatchRollsItBackAndWorks)
{
    ws.db.closeDatabase();
    {
        Database fill;
        ASSERT_TRUE(fill.openDatabase(book(), password));
        ASSERT_TRUE(fill.begin());
        for (int i = 0; i < 3000; ++i) {
            ASSERT_TRUE(fill.execute(QStringLiteral("INSERT INTO \"一月\" (姓名, 日期, 正班工时, 年, 月, 日) VALUES "
                                                    "(?, '2026年1月2日', 8, 2026, 1, 2)"),
                                     {QStringLiteral("工人%1").arg(i)}));
        }
        ASSERT_TRUE(fill.commit());
    }
    const QStringList before = stored();
    const QString pristine = ws.path(QStringLiteral("pristine.mdb"));
    ASSERT_TRUE(QFile::copy(book(), pristine));
    const QString journal = book() + QStringLiteral("-journal");
    bool killedMidBatch = false;
    for (int attempt = 0; attempt < 20 && !killedMidBatch; ++attempt) {
        auto writer =
            startQuorvel({QStringLiteral("add-hours"), QStringLiteral("--db"), book(), QStringLiteral("--sheet"),
                          sheetName, QStringLiteral("--date"), QStringLiteral("2026-01-02"), QStringLiteral("--all"),
                          QStringLiteral("--regular"), QStringLiteral("1"), QStringLiteral("--password-stdin")},
                         "pw\n");
        ASSERT_TRUE(writer->waitForStarted());
        const auto pid = static_cast<pid_t>(writer->processId());
        ASSERT_GT(pid, 0);
        QElapsedTimer waited;
        waited.start();
        bool finished = false;
        // Killed once the journal is whole (its header is written last) and the book is being written.
        const QByteArray journalMagic = QByteArray::fromHex("d9d505f920a163d7");
        const auto journalWhole = [&] {
            QFile file(journal);
            return file.open(QIODevice::ReadOnly) && file.read(8) == journalMagic;
        };
        while (!finished && !journalWhole() && waited.elapsed() < 10000)
            finished = writer->waitForFinished(0);
        if (!finished)
            ::kill(pid, SIGKILL);
        writer->waitForFinished();
        // A journal whose header is written: the book must be rolled back before it is read.
        killedMidBatch = journalWhole();
        if (!killedMidBatch) {
            // The batch got through before the kill: the book as it was, for another try.
            ASSERT_TRUE(QFile::remove(book()));
            ASSERT_TRUE(QFile::copy(pristine, book()));
        }
    }
    ASSERT_TRUE(killedMidBatch);

    const ProgramRun backup =
        other(QStringLiteral("backup"), {QStringLiteral("--to"), ws.path(QStringLiteral("copies"))});
    EXPECT_EQ(backup.exitCode, 0) << backup.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(journal));
    const ProgramRun read = other(QStringLiteral("records"), {QStringLiteral("--sheet"), sheetName});
    EXPECT_EQ(read.exitCode, 0) << read.err.toStdString();
    EXPECT_EQ(stored(), before);
}

// A password change and a restore put a new file in place of the book: never while another
// program is in the middle of writing it, whose commit would go to the old file and be lost.
TEST_F(TwoPrograms, WholeFileSwapsWaitForAnotherProgramAndLoseNothingOfIt)
{
    ws.db.setBusyTimeout(500);
    backups::backupDatabase(ws.ctx);
    const QString inserted = QStringLiteral("INSERT INTO \"一月\" (姓名) VALUES ('外');");

    {
        HoldingProgram other(book(), password, QStringLiteral("BEGIN IMMEDIATE;\n") + inserted);
        ASSERT_TRUE(other.holding());
        const auto outcome = sheets::changePassword(ws.ctx, Secret(password), Secret(QStringLiteral("new")),
                                                    Secret(QStringLiteral("new")));
        EXPECT_EQ(sheets::passwordChangeMessage(outcome), busyMessage);
        EXPECT_EQ(other.commit(), 0);
    }
    EXPECT_TRUE(namesIn(book(), password).contains(QStringLiteral("外")));

    {
        HoldingProgram other(book(), password, QStringLiteral("BEGIN IMMEDIATE;\n") + inserted);
        ASSERT_TRUE(other.holding());
        ws.prompter.answers = {true};
        ws.prompter.messages.clear();
        EXPECT_FALSE(backups::restoreBackup(ws.ctx, backups::BackupKind::Manual).restored);
        EXPECT_EQ(ws.prompter.texts().last(), busyMessage);
        EXPECT_EQ(other.commit(), 0);
    }
    EXPECT_EQ(namesIn(book(), password).count(QStringLiteral("外")), 2);

    // Once the other program is done, the swap goes ahead.
    ws.prompter.answers = {true};
    EXPECT_TRUE(backups::restoreBackup(ws.ctx, backups::BackupKind::Manual).restored);
    EXPECT_FALSE(namesIn(book(), password).contains(QStringLiteral("外")));
}

// A connection opened before the swap (a second window) reads the old file: its next statement
// fails and says so, and its window is told.
TEST_F(TwoPrograms, AConnectionOpenedBeforeASwapFindsTheBookReplaced)
{
    Database second;
    ASSERT_TRUE(second.openDatabase(book(), password));
    BookWatch watch;
    watch.reset(second, sheetName);
    ASSERT_EQ(
        sheets::changePassword(ws.ctx, Secret(password), Secret(QStringLiteral("new")), Secret(QStringLiteral("new"))),
        sheets::PasswordChange::Changed);
    EXPECT_TRUE(second.bookReplaced());
    EXPECT_FALSE(second.execute(QStringLiteral("INSERT INTO \"一月\" (姓名) VALUES ('迟')")));
    EXPECT_TRUE(second.lastError().contains(QStringLiteral("replaced")));
    EXPECT_EQ(watch.check(second, sheetName), BookWatch::Change::Replaced);
    EXPECT_FALSE(namesIn(book(), QStringLiteral("new")).contains(QStringLiteral("迟")));
}

// 另存数据库 and 备份 copy one state of the book, read while nobody writes it, never the pages of
// another program's transaction half-written into the file.
TEST_F(TwoPrograms, SaveAsAndTheManualBackupNeverCopyAHalfWrittenBook)
{
    fillBook(3000);
    ws.db.setBusyTimeout(500);
    const QString copy = ws.path(QStringLiteral("copy.mdb"));
    {
        // A cache of two pages: the engine writes changed pages into the file before the commit.
        HoldingProgram other(book(), password,
                             QStringLiteral("PRAGMA synchronous = OFF;\nPRAGMA cache_size = 10;\nBEGIN EXCLUSIVE;\n"
                                            "UPDATE \"一月\" SET 正班工时 = 正班工时 + 1;"));
        ASSERT_TRUE(other.holding());
        ws.prompter.files = {copy};
        sheets::saveDatabaseAs(ws.ctx);
        backups::backupDatabase(ws.ctx);
        EXPECT_EQ(ws.prompter.texts(), (QStringList{QStringLiteral("保存失败"), QStringLiteral("备份失败")}));
        EXPECT_FALSE(QFileInfo::exists(copy));
        EXPECT_EQ(other.commit(), 0);
    }
    ws.prompter.files = {copy};
    sheets::saveDatabaseAs(ws.ctx);
    EXPECT_EQ(ws.prompter.texts().last(), QStringLiteral("保存成功"));
    EXPECT_EQ(namesIn(copy, password), namesIn(book(), password));
}

// A second window on a book that a window has open is told so and opens it read-only.
TEST_F(TwoPrograms, ASecondWindowIsToldAndMayOpenTheBookReadOnly)
{
    const QString runDir = ws.path(QStringLiteral("second"));
    ASSERT_TRUE(QDir().mkpath(runDir));
    const IniFile ini(QDir(runDir).filePath(QStringLiteral("kqbpz.ini")));
    ASSERT_TRUE(config::write(ini, config::currentDatabase, book()));
    ASSERT_TRUE(config::write(ini, config::currentSheet, sheetName));
    const QByteArray before = readAll(book());

    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    second.setProcessEnvironment(env);
    for (const bool asked : {false, true}) {
        QStringList arguments{QStringLiteral("--data-dir"), runDir, QStringLiteral("--password-stdin"),
                              QStringLiteral("--exit-after-startup")};
        if (asked)
            arguments << QStringLiteral("--read-only");
        second.start(QStringLiteral(QUORVEL_EXECUTABLE), arguments);
        second.write("pw\n");
        second.closeWriteChannel();
        ASSERT_TRUE(second.waitForFinished(60000));
        const QString err = QString::fromUtf8(second.readAllStandardError());
        EXPECT_EQ(second.exitCode(), 0) << err.toStdString();
        // Without --read-only it was told why; with it, there was nothing to ask.
        EXPECT_EQ(err.contains(QStringLiteral("考勤数据库已在另一个窗口中打开。以只读方式打开吗？（以只读方式打开）")),
                  !asked)
            << err.toStdString();
        EXPECT_EQ(readAll(book()), before);
    }

    // The other way round: this window comes second.
    ws.db.closeDatabase();
    ws.state.bookClaim.reset();
    ws.state.claimedPath.clear();
    {
        AppState firstState;
        Database firstDb;
        AppContext first{firstState, firstDb, ws.grid, ws.prompter, ws.modals, ws.shell, ws.credentials};
        firstState.iniPath = ws.state.iniPath;
        ASSERT_TRUE(sheets::openCurrent(first, book(), Secret(password)));
        ws.modals.readOnlyAnswers = {true};
        ASSERT_TRUE(sheets::openCurrent(ws.ctx, book(), Secret(password)));
        EXPECT_EQ(ws.modals.questions,
                  QStringList{QStringLiteral("考勤数据库已在另一个窗口中打开。以只读方式打开吗？")});
        EXPECT_TRUE(ws.state.readOnly);
        EXPECT_FALSE(ws.db.execute(QStringLiteral("INSERT INTO \"一月\" (姓名) VALUES ('读')")));
    }
    // The first window is gone: the book opens as usual again.
    ws.modals.questions.clear();
    ASSERT_TRUE(sheets::openCurrent(ws.ctx, book(), Secret(password)));
    EXPECT_TRUE(ws.modals.questions.isEmpty());
    EXPECT_FALSE(ws.state.readOnly);
}

// The window notices commits of other programs to the sheet on screen, and only those.
TEST_F(TwoPrograms, TheWindowNoticesAnotherProgramsCommitsToItsSheet)
{
    ASSERT_TRUE(ws.db.execute(sheet::createStatement(QStringLiteral("二月"))));
    BookWatch watch;
    watch.reset(ws.db, sheetName);
    EXPECT_EQ(watch.check(ws.db, sheetName), BookWatch::Change::None);

    // Another sheet: nothing to show.
    ASSERT_EQ(other(QStringLiteral("add-employee"),
                    {QStringLiteral("--sheet"), QStringLiteral("二月"), QStringLiteral("--date"),
                     QStringLiteral("2026-02-01"), QStringLiteral("--name"), QStringLiteral("甲")})
                  .exitCode,
              0);
    EXPECT_EQ(watch.check(ws.db, sheetName), BookWatch::Change::None);
    // The sheet on screen: said once.
    ASSERT_EQ(otherAddsEmployee(QStringLiteral("赵六")).exitCode, 0);
    EXPECT_EQ(watch.check(ws.db, sheetName), BookWatch::Change::Sheet);
    EXPECT_EQ(watch.check(ws.db, sheetName), BookWatch::Change::None);
    // A program that keeps no history: it cannot be told which sheet, so it counts.
    ASSERT_EQ(runSqlcipher(book(), password, QStringLiteral("UPDATE \"二月\" SET 正班工时 = 1;")).exitCode, 0);
    EXPECT_EQ(watch.check(ws.db, sheetName), BookWatch::Change::Sheet);
    // The window's own commits are no news.
    ASSERT_TRUE(windowAddsEmployee(QStringLiteral("王五")));
    EXPECT_EQ(watch.check(ws.db, sheetName), BookWatch::Change::None);
}

// 原值加上 adds to what the book holds now, not to the grid's older text.
TEST_F(TwoPrograms, CellArithmeticAddsToTheBooksCurrentValue)
{
    recordview::refreshRecords(ws.ctx);
    ASSERT_EQ(ws.grid.getCell(1, 1), QStringLiteral("张三"));
    ASSERT_EQ(ws.grid.getCell(1, 3), QStringLiteral("8"));
    ASSERT_EQ(
        other(QStringLiteral("add-hours"),
              {QStringLiteral("--sheet"), sheetName, QStringLiteral("--date"), QStringLiteral("2026-01-02"),
               QStringLiteral("--name"), QStringLiteral("张三"), QStringLiteral("--regular"), QStringLiteral("1")})
            .exitCode,
        0);
    ws.grid.setFocus(1, 3);
    ws.grid.setSelection(CellRange{1, 3, 1, 3});
    ws.prompter.inputs.push_back(QStringLiteral("1"));
    records::applyToCells(ws.ctx, records::CellOp::Add);
    EXPECT_EQ(ws.grid.getCell(1, 3), QStringLiteral("10"));
    EXPECT_EQ(stored().first(), QStringLiteral("张三|2026年1月2日|10"));
}

// Two books of the same file name back up into one folder without taking each other's copies.
TEST_F(TwoPrograms, TwoBooksOfOneNameKeepTheirOwnDatedCopies)
{
    const QString otherBook = ws.path(QStringLiteral("elsewhere/book.mdb"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(otherBook).path()));
    ASSERT_TRUE(dbfiles::createDatabaseWithSheet(otherBook, sheetName, password));
    const QString folder = ws.path(QStringLiteral("copies"));
    for (const QString &path : {book(), otherBook}) {
        const ProgramRun run =
            runQuorvel({QStringLiteral("backup"), QStringLiteral("--db"), path, QStringLiteral("--to"), folder,
                        QStringLiteral("--keep-daily"), QStringLiteral("1"), QStringLiteral("--password-stdin")},
                       "pw\n");
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    }
    const QStringList copies = QDir(folder).entryList(QDir::Files);
    ASSERT_EQ(copies.size(), 2) << copies.join(u' ').toStdString();
    QStringList held;
    for (const QString &copy : copies)
        held << namesIn(QDir(folder).filePath(copy), password).join(u',');
    held.sort();
    EXPECT_EQ(held, (QStringList{QString(), QStringLiteral("张三,李四,张三")}));
}

// 变更记录 lists the changes of the book it was opened on: after another book is opened, its
// 撤销 takes back nothing of the new book by number.
TEST_F(TwoPrograms, TheHistoryWindowDropsItsListWhenTheBookChanges)
{
    ASSERT_TRUE(windowAddsEmployee(QStringLiteral("王五")));
    HistoryWindow window(ws.ctx, nullptr);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    ASSERT_EQ(window.list()->rowCount(), 1);

    const QString second = ws.path(QStringLiteral("second.mdb"));
    ASSERT_TRUE(dbfiles::createDatabaseWithSheet(second, sheetName, password));
    ASSERT_TRUE(sheets::openCurrent(ws.ctx, second, Secret(password)));
    ASSERT_TRUE(windowAddsEmployee(QStringLiteral("钱七")));

    window.list()->selectRow(0);
    ws.prompter.answers = {true};
    window.undoButton()->click();
    EXPECT_EQ(namesIn(second, password), QStringList{QStringLiteral("钱七")});
    EXPECT_EQ(window.list()->rowCount(), 1); // the new book's own list now
}

} // namespace
