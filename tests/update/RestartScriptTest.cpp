/*
 * Tests update::restartScript and update::writeRestartScript, which produce a script that waits
 * for the running program to end, puts the new files and executable in place and starts the
 * program. One test checks the Windows batch text: GBK encoding, CRLF line ends, quoted paths and
 * the order of the moves. Another has /bin/sh read back the shell script's variables. On Unix a
 * parameterised test runs the whole script and checks one of two outcomes: every file is replaced
 * and the new program started, or everything is restored and the old program started.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "../common/QStringPrinting.h"
#include "UpdateFixtures.h"
#include "common/Gbk.h"
#include "update/RestartScript.h"

using namespace quorvel;

namespace {

update::RestartPlan windowsPlan()
{
    update::RestartPlan plan;
    plan.processId = 4242;
    // The space, the non-ASCII folder name and the percent sign make quoting matter; in the batch
    // text the percent sign is expected doubled.
    plan.executable = QStringLiteral("C:/Program Files/考勤 100%/quorvel.exe");
    plan.newExecutable = QStringLiteral("C:/Program Files/考勤 100%/quorvel.exe.new");
    plan.runDir = QStringLiteral("D:/");
    return plan;
}

TEST(RestartScript, BatchWaitsForThisProcessAndQuotesEveryPath)
{
    const QByteArray bytes = update::restartScript(windowsPlan(), QString(), update::ScriptKind::Batch);
    const QString text = gbk::decode(bytes);

    // The batch is GBK-encoded, so the folder name must appear as GBK bytes.
    EXPECT_TRUE(bytes.contains(gbk::encode(u"考勤")));
    // Every line feed belongs to a CRLF pair.
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), text.count(u'\n'));
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n")));
    // The script waits by asking tasklist about PID 4242 and never kills the process.
    EXPECT_TRUE(text.contains(QStringLiteral("tasklist /fi \"PID eq 4242\"")));
    EXPECT_FALSE(text.contains(QStringLiteral("Taskkill"), Qt::CaseInsensitive));
    // Old program aside, new one over it, started, old one deleted, in this order.
    const QString exe = QStringLiteral("\"C:\\Program Files\\考勤 100%%\\quorvel.exe\"");
    const QString old = QStringLiteral("\"C:\\Program Files\\考勤 100%%\\quorvel.exe.old\"");
    const QString fresh = QStringLiteral("\"C:\\Program Files\\考勤 100%%\\quorvel.exe.new\"");
    const qsizetype aside = text.indexOf(QStringLiteral("move /y ") + exe + u' ' + old);
    const qsizetype over = text.indexOf(QStringLiteral("move /y ") + fresh + u' ' + exe);
    const qsizetype start =
        text.indexOf(QStringLiteral("start \"\" /d \"D:\\.\" ") + exe + QStringLiteral(" --data-dir \"D:\\.\""));
    // The search for del begins at the start command, so it finds the deletion of the old program
    // only if it comes after the start.
    const qsizetype drop = text.indexOf(QStringLiteral("del ") + old, start);
    EXPECT_GE(aside, 0);
    EXPECT_GT(over, aside);
    EXPECT_GT(start, over);
    EXPECT_GT(drop, start);
    // %~f0 expands to the batch file's own full path, so the script deletes itself.
    EXPECT_TRUE(text.contains(QStringLiteral("del \"%~f0\"")));
}

TEST(RestartScript, ShellScriptQuotesPathsWithQuotesAndSpaces)
{
    QTemporaryDir dir;
    update::RestartPlan plan;
    plan.processId = 4242;
    plan.executable = dir.filePath(QStringLiteral("it's here/quorvel"));
    plan.newExecutable = plan.executable + QStringLiteral(".new");
    // $HOME and the backticks would be expanded by the shell if the script quoted them wrongly,
    // and the single quote tests quoting within quotes.
    plan.runDir = dir.filePath(QStringLiteral("run $HOME `x`"));
    plan.stagingDir = plan.runDir + QStringLiteral("/.quorvel-update");
    const QString path = dir.filePath(QStringLiteral("update.sh"));
    ASSERT_TRUE(test::writeFile(path, update::restartScript(plan, path, update::ScriptKind::Shell)));

    // The shell reads the assignments back exactly, without running the rest.
    QProcess shell;
    // sed keeps only the lines from pid= to self=, so eval runs just the assignments, and printf
    // prints each variable on its own line.
    shell.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"),
                 QStringLiteral("eval \"$(sed -n '/^pid=/,/^self=/p' \"$0\")\"; "
                                "printf '%s\\n' \"$pid\" \"$exe\" \"$new\" \"$old\" \"$dir\" \"$stage\" \"$self\""),
                 path});
    ASSERT_TRUE(shell.waitForFinished(10000));
    // Each printed value must match the plan exactly; old is the executable path plus ".old".
    EXPECT_EQ(QString::fromUtf8(shell.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts),
              (QStringList{QStringLiteral("4242"), plan.executable, plan.newExecutable,
                           plan.executable + QStringLiteral(".old"), plan.runDir, plan.stagingDir, path}));
}

#ifdef Q_OS_UNIX
struct ScriptCase
{
    const char *name;
    QByteArray newProgram;
    bool stagedFileMissing; // the second file cannot be placed
    bool updated;
};

void PrintTo(const ScriptCase &c, std::ostream *out)
{
    *out << c.name;
}

// Three cases: success; a new program that exits with 1 and so counts as not started; and a
// missing staged file, so placing fails partway.
const ScriptCase scriptCases[] = {
    {"NewProgramStarts", "#!/bin/sh\necho new > new-started\n", false, true},
    {"NewProgramDoesNotStart", "#!/bin/sh\nexit 1\n", false, false},
    {"AFileCannotBePlaced", "#!/bin/sh\necho new > new-started\n", true, false},
};

class RestartScriptRun : public testing::TestWithParam<ScriptCase>
{
};

// The script itself, run by sh once "this program" has ended: every file and the program are
// placed, or everything is put back and the old program is started again.
TEST_P(RestartScriptRun, PlacesEverythingOrPutsEverythingBack)
{
    const ScriptCase &c = GetParam();
    QTemporaryDir dir;
    const QDir top(dir.path());
    top.mkdir(QStringLiteral("run"));
    top.mkdir(QStringLiteral("program"));
    const QDir run(top.filePath(QStringLiteral("run")));
    update::RestartPlan plan;
    plan.executable = top.filePath(QStringLiteral("program/quorvel"));
    plan.newExecutable = plan.executable + QStringLiteral(".new");
    plan.runDir = run.path();
    plan.stagingDir = run.filePath(QStringLiteral(".quorvel-update"));
    // Each program writes its marker file into its current directory, which the checks below
    // expect to be the run folder.
    ASSERT_TRUE(test::writeFile(plan.executable, "#!/bin/sh\necho old > old-started\n", true));
    ASSERT_TRUE(test::writeFile(run.filePath(QStringLiteral("a.txt")), "old a"));
    ASSERT_TRUE(test::writeFile(run.filePath(QStringLiteral("b.txt")), "old b"));
    // These snapshots are compared after a failure to require that both folders are restored
    // exactly.
    const auto runBefore = test::snapshot(run.path());
    const auto programBefore = test::snapshot(top.filePath(QStringLiteral("program")));

    const QDir stage(plan.stagingDir);
    ASSERT_TRUE(stage.mkpath(QStringLiteral("files")) && stage.mkpath(QStringLiteral("replaced")));
    // new.txt sits between two existing files, so in the missing case the failure comes after
    // a.txt in the list.
    for (const char *name : {"a.txt", "new.txt", "b.txt"}) {
        const QString file = QString::fromLatin1(name);
        const QString staged = stage.filePath(QStringLiteral("files/") + file);
        if (!(c.stagedFileMissing && file == QStringLiteral("new.txt"))) {
            ASSERT_TRUE(test::writeFile(staged, "new " + QByteArray(name)));
        }
        // Each entry holds the staged source, the destination and a numbered slot under replaced/
        // for the file it displaces.
        plan.files.push_back(
            {staged, run.filePath(file), stage.filePath(QStringLiteral("replaced/%1").arg(plan.files.size()))});
    }
    ASSERT_TRUE(test::writeFile(plan.newExecutable, c.newProgram, true));
    // A process that has already ended supplies a real PID that is no longer running, so the
    // script's wait finishes at once.
    QProcess ended;
    ended.start(QStringLiteral("true"));
    ASSERT_TRUE(ended.waitForStarted());
    plan.processId = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());

    const QString script = update::writeRestartScript(plan, run.path());
    ASSERT_FALSE(script.isEmpty());
    QProcess shell;
    shell.start(QStringLiteral("/bin/sh"), {script});
    ASSERT_TRUE(shell.waitForFinished(20000));

    const QString started = run.filePath(c.updated ? QStringLiteral("new-started") : QStringLiteral("old-started"));
    // The started program may still be running when the shell exits, so its marker is polled for
    // up to ten seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(started); }, 10000));
    QFile::remove(started);
    if (c.updated) {
        EXPECT_EQ(test::readFile(run.filePath(QStringLiteral("a.txt"))), "new a.txt");
        EXPECT_EQ(test::readFile(run.filePath(QStringLiteral("new.txt"))), "new new.txt");
        EXPECT_EQ(test::readFile(run.filePath(QStringLiteral("b.txt"))), "new b.txt");
        EXPECT_EQ(test::readFile(plan.executable), c.newProgram);
        // After success the run folder holds exactly three entries as snapshot counts them, and
        // the program folder only the executable, with no .new or .old left.
        EXPECT_EQ(test::snapshot(run.path()).size(), 3U);
        EXPECT_EQ(test::snapshot(top.filePath(QStringLiteral("program"))).size(), 1U);
    } else {
        EXPECT_EQ(test::snapshot(run.path()), runBefore);
        EXPECT_EQ(test::snapshot(top.filePath(QStringLiteral("program"))), programBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, RestartScriptRun, testing::ValuesIn(scriptCases),
                         [](const testing::TestParamInfo<ScriptCase> &info) { return info.param.name; });
#endif

} // namespace
