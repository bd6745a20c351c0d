/*
 * Checks the update window as a user meets it. Each test builds an UpdateOffer and an
 * UpdateTarget, constructs the window and finds its child widgets by object name to check their
 * text, enabled state and visibility. The tests cover how the notes are shown, when the auto-start
 * flag starts the update, and that a failed update leaves the folder untouched and closes without
 * calling the end callback. On Unix, a local update server and signer drive a full update, with a
 * sleeping process in place of the running program.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "../common/QStringPrinting.h"
#include "UpdateFixtures.h"
#include "config/IniFile.h"
#include "update/UpdateWindow.h"

using namespace quorvel;

namespace {

// Upper bound for every qWaitFor here; a wait returns as soon as its condition holds, so this only
// limits how long a failing run takes.
constexpr int waitMs = 15000;

// findChild searches all descendants by objectName, so the names passed must match the window's
// object names exactly.
template <typename T> T *control(QWidget &w, const char16_t *name)
{
    return w.findChild<T *>(QString::fromUtf16(name));
}

UpdateOffer offer(const QStringList &files, const QString &notes = {}, const QString &autoStart = {})
{
    UpdateOffer o;
    o.newestVersion = QStringLiteral("1.2.0.0");
    o.updateFiles = files;
    o.updateNotes = notes;
    o.autoStart = autoStart;
    o.windowCaption = QStringLiteral("Quorvel--自动更新");
    return o;
}

// Targets a temporary folder, with an executable named quorvel in it and this test process's own
// id as the process to wait for.
UpdateTarget target(const QString &folder)
{
    UpdateTarget t;
    t.runDir = folder;
    t.executable = QDir(folder).filePath(QStringLiteral("quorvel"));
    t.processId = QCoreApplication::applicationPid();
    return t;
}

TEST(UpdateWindow, ShowsTheVersionAndTheNotesLineByLine)
{
    QTemporaryDir dir;
    // The notes hold a literal backslash followed by n, and the window must turn it into a line
    // break: two text blocks.
    UpdateWindow w(offer({QStringLiteral("quorvel")}, QStringLiteral("修复了工资\\n加快了启动")), {},
                   target(dir.path()), {});
    w.show();

    EXPECT_EQ(w.windowTitle(), QStringLiteral("Quorvel--自动更新"));
    EXPECT_EQ(control<QLabel>(w, u"透明标签1")->text(), QStringLiteral("检测到最新版本："));
    EXPECT_EQ(control<QLabel>(w, u"标签_版本")->text(), QStringLiteral("1.2.0.0"));
    EXPECT_EQ(control<QPlainTextEdit>(w, u"超级编辑框1")->toPlainText(), QStringLiteral("修复了工资\n加快了启动"));
    EXPECT_EQ(control<QPlainTextEdit>(w, u"超级编辑框1")->document()->blockCount(), 2);
    EXPECT_TRUE(control<QPushButton>(w, u"按钮_更新")->isEnabled());
    // The progress bar stays hidden until an update begins.
    EXPECT_FALSE(control<QProgressBar>(w, u"进度条1")->isVisible());
}

TEST(UpdateWindow, WithoutNotesSaysSo)
{
    QTemporaryDir dir;
    UpdateWindow w(offer({QStringLiteral("quorvel")}), {}, target(dir.path()), {});
    EXPECT_EQ(control<QPlainTextEdit>(w, u"超级编辑框1")->toPlainText(), QStringLiteral("无说明"));
}

TEST(UpdateWindow, WaitsForTheUserUnlessTheFlagIsOne)
{
    QTemporaryDir dir;
    // An empty flag, "0" and "1 " with a trailing space must all leave the button enabled after
    // events run, so only an exact "1" starts at once.
    for (const QString &flag : {QString(), QStringLiteral("0"), QStringLiteral("1 ")}) {
        UpdateWindow w(offer({QStringLiteral("../x")}, {}, flag), {}, target(dir.path()), {});
        w.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(control<QPushButton>(w, u"按钮_更新")->isEnabled()) << flag.toStdString();
    }
}

TEST(UpdateWindow, FlagOneStartsAtOnceAndAFailureIsShown)
{
    QTemporaryDir dir;
    // A snapshot taken before is compared at the end, so a failed update must leave the folder
    // exactly as it was.
    const auto before = test::snapshot(dir.path());
    bool ended = false;
    // Heap-allocated with WA_DeleteOnClose so that closing it through 按钮2 deletes it, which the
    // destroyed spy observes; the callback must stay uncalled when the update fails.
    auto *w = new UpdateWindow(offer({QStringLiteral("../x")}, {}, QStringLiteral("1")), {}, target(dir.path()),
                               [&] { ended = true; });
    w->setAttribute(Qt::WA_DeleteOnClose);
    QSignalSpy destroyed(w, &QObject::destroyed);
    w->show();

    QLabel *status = control<QLabel>(*w, u"标签_状态");
    // The update runs after show without blocking, so the test polls until the status label
    // appears.
    ASSERT_TRUE(QTest::qWaitFor([&] { return status->isVisible(); }, waitMs));
    EXPECT_EQ(status->text(), QStringLiteral("更新失败：发布清单未签名"));
    EXPECT_FALSE(control<QPushButton>(*w, u"按钮_更新")->isEnabled());
    EXPECT_FALSE(control<QProgressBar>(*w, u"进度条1")->isVisible());
    EXPECT_EQ(test::snapshot(dir.path()), before);

    QTest::mouseClick(control<QPushButton>(*w, u"按钮2"), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !destroyed.isEmpty(); }, waitMs));
    EXPECT_FALSE(ended);
}

#ifdef Q_OS_UNIX
// The whole update as a user sees it: the offer is accepted, the files are fetched, checked and
// staged, this program ends, and the restart script puts the files and the new program in place,
// starts it, and the release number stays raised.
TEST(UpdateWindow, UpdatesAndRestartsTheNewProgram)
{
    // The server serves the release files and the signer makes the signed manifest and the public
    // key the window checks it with.
    test::UpdateServer server;
    test::Signer signer;
    ASSERT_TRUE(server.running());
    QTemporaryDir dir;
    const QDir top(dir.path());
    // The folder names contain a quote and spaces; the argument check on started.txt shows such
    // paths reach the new program intact.
    top.mkdir(QStringLiteral("it's the run dir"));
    top.mkdir(QStringLiteral("program dir"));
    const QString runDir = top.filePath(QStringLiteral("it's the run dir"));
    const QString executable = top.filePath(QStringLiteral("program dir/quorvel"));
    const QString help = QDir(runDir).filePath(QStringLiteral("help.txt"));
    // The release number is read from this ini; the offered release is one above it, so the offer
    // is newer.
    const IniFile ini(QDir(runDir).filePath(QStringLiteral("kqbpz.ini")));
    // The old program writes old-started if it is ever run; the test expects that file to be
    // absent afterwards.
    ASSERT_TRUE(test::writeFile(executable, "#!/bin/sh\necho old > old-started\n", true));
    ASSERT_TRUE(test::writeFile(help, "old help"));

    // The new program notes whether the replaced help file was still kept when it started.
    const QByteArray newProgram = "#!/bin/sh\nls .quorvel-update/replaced > kept.txt\necho \"$@\" > started.txt\n";
    const QString zip = server.filePath(QStringLiteral("extra.zip"));
    // The archive's files are expected to be unpacked into the run folder, and the archive itself
    // kept there.
    ASSERT_TRUE(test::writeZip(zip, {{"help.txt", "new help"}, {"skin.qss", "QWidget {}"}}));
    server.putFile(QStringLiteral("quorvel"), newProgram);
    test::Release release;
    release.release = update::installedRelease(ini) + 1;
    release.expires = QStringLiteral("2999-01-01");
    release.notes = QStringLiteral("新版");
    const auto o =
        update::parseAnswer(signer.answer(signer.manifest(release, {zip, server.filePath(QStringLiteral("quorvel"))})));
    ASSERT_TRUE(o.has_value());
    UpdateOffer offered = *o;
    offered.downloadFolderUrl = server.url() + QStringLiteral("/xiaz/");

    // Stands in for this program: the script waits for it to end.
    QProcess running;
    running.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(running.waitForStarted());
    // Only the executable and the process id are replaced; the rest of the target comes from
    // thisProgram for the run folder.
    UpdateTarget t = update::thisProgram(runDir);
    t.executable = executable;
    t.processId = running.processId();
    bool ended = false;
    QByteArray helpWhileRunning;
    // The callback reads help.txt before it kills the process, so it records the file as it was
    // while the program still ran; killing the process lets the script go on.
    auto *w = new UpdateWindow(offered, signer.publicKey(), t, [&] {
        ended = true;
        helpWhileRunning = test::readFile(help);
        running.kill();
        running.waitForFinished();
    });
    w->setAttribute(Qt::WA_DeleteOnClose);
    QSignalSpy destroyed(w, &QObject::destroyed);
    w->show();

    QTest::mouseClick(control<QPushButton>(*w, u"按钮_更新"), Qt::LeftButton);
    EXPECT_FALSE(control<QPushButton>(*w, u"按钮_更新")->isEnabled());
    EXPECT_TRUE(control<QProgressBar>(*w, u"进度条1")->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, waitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !destroyed.isEmpty(); }, waitMs));
    // Nothing is placed while the program still runs.
    EXPECT_EQ(helpWhileRunning, "old help");
    // The release number is raised before the restart script runs.
    EXPECT_EQ(update::installedRelease(ini), release.release);

    const QString marker = QDir(runDir).filePath(QStringLiteral("started.txt"));
    const QString script = QDir(runDir).filePath(QStringLiteral("update.sh"));
    // The script is expected to delete itself after starting the new program, so the test waits
    // for both the marker and the script's removal.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(marker) && !QFileInfo::exists(script); }, waitMs));
    // started.txt is written by a relative path, so it lands in the run folder only if the new
    // program starts there, and it must receive --data-dir with that folder.
    EXPECT_EQ(test::readFile(marker), "--data-dir " + runDir.toUtf8() + "\n");
    // A non-empty list shows that the replaced files were still held under
    // .quorvel-update/replaced when the new program started; the folder itself is gone afterwards.
    EXPECT_FALSE(test::readFile(QDir(runDir).filePath(QStringLiteral("kept.txt"))).isEmpty());
    EXPECT_EQ(test::readFile(help), "new help");
    EXPECT_EQ(test::readFile(QDir(runDir).filePath(QStringLiteral("skin.qss"))), "QWidget {}");
    EXPECT_TRUE(QFileInfo::exists(QDir(runDir).filePath(QStringLiteral("extra.zip"))));
    EXPECT_EQ(test::readFile(executable), newProgram);
    EXPECT_TRUE(QFileInfo(executable).isExecutable());
    // Neither the .old nor the .new copy of the executable may remain.
    EXPECT_FALSE(QFileInfo::exists(executable + QStringLiteral(".old")));
    EXPECT_FALSE(QFileInfo::exists(executable + QStringLiteral(".new")));
    EXPECT_FALSE(QFileInfo::exists(QDir(runDir).filePath(QStringLiteral("old-started"))));
    EXPECT_FALSE(QFileInfo::exists(QDir(runDir).filePath(QStringLiteral(".quorvel-update"))));
}
#endif

} // namespace
