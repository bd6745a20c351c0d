#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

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
    plan.executable = QStringLiteral("C:/Program Files/考勤 100%/quorvel.exe");
    plan.newExecutable = QStringLiteral("C:/Program Files/考勤 100%/quorvel.exe.new");
    plan.runDir = QStringLiteral("D:/");
    return plan;
}

TEST(RestartScript, BatchWaitsForThisProcessAndQuotesEveryPath)
{
    const QByteArray bytes = update::restartScript(windowsPlan(), QString(), update::ScriptKind::Batch);
    const QString text = gbk::decode(bytes);

    EXPECT_TRUE(bytes.contains(gbk::encode(u"考勤")));
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), text.count(u'\n'));
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n")));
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
    const qsizetype drop = text.indexOf(QStringLiteral("del ") + old);
    EXPECT_GE(aside, 0);
    EXPECT_GT(over, aside);
    EXPECT_GT(start, over);
    EXPECT_GT(drop, start);
    EXPECT_TRUE(text.contains(QStringLiteral("del \"%~f0\"")));
}

TEST(RestartScript, ShellScriptQuotesPathsWithQuotesAndSpaces)
{
    QTemporaryDir dir;
    update::RestartPlan plan;
    plan.processId = 4242;
    plan.executable = dir.filePath(QStringLiteral("it's here/quorvel"));
    plan.newExecutable = plan.executable + QStringLiteral(".new");
    plan.runDir = dir.filePath(QStringLiteral("run $HOME `x`"));
    const QString path = dir.filePath(QStringLiteral("update.sh"));
    ASSERT_TRUE(test::writeFile(path, update::restartScript(plan, path, update::ScriptKind::Shell)));

    // The shell reads the assignments back exactly, without running the rest.
    QProcess shell;
    shell.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"),
                 QStringLiteral("eval \"$(sed -n '/^pid=/,/^self=/p' \"$0\")\"; "
                                "printf '%s\\n' \"$pid\" \"$exe\" \"$new\" \"$old\" \"$dir\" \"$self\""),
                 path});
    ASSERT_TRUE(shell.waitForFinished(10000));
    EXPECT_EQ(QString::fromUtf8(shell.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts),
              (QStringList{QStringLiteral("4242"), plan.executable, plan.newExecutable,
                           plan.executable + QStringLiteral(".old"), plan.runDir, path}));
}

} // namespace
