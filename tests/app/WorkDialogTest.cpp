/*
 * Tests runWithProgress, which runs a piece of work away from the window's thread while that
 * thread keeps handling events and may show a WorkDialog with the work's text and count. Each test
 * sets up timers before the call. Because the event loop keeps running, they fire during the work
 * and act on the dialog or other windows, while the work polls with waitFor. The tests cover
 * cancelling, a dialog that cannot be cancelled, an exception passed back to the caller, and input
 * kept from other windows.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include <QApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/WorkDialog.h"

using namespace quorvel;

namespace {

// Waits on the work's thread until the predicate holds, for at most ten seconds.
template <typename Predicate> bool waitFor(Predicate holds)
{
    // Polls every 5 ms. Returning false after the deadline makes a stuck test fail instead of
    // hang.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!holds()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

WorkDialog *shownWorkDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<WorkDialog *>(w); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// The third field is true here and false for the backup work that cannot stop. Only this
// cancellable work has its dialog's 取消 button clicked below.
const LongWork reading{QStringLiteral("正在读取考勤记录…"), QStringLiteral("已读取 %1 条记录"), true};

} // namespace

TEST(WorkDialog, TheWindowsThreadGoesOnWhileTheWorkRuns)
{
    // The work ends only once a timer of the window's thread has fired.
    std::atomic<bool> ticked{false};
    // The timer is set before the call and can fire only if the window's thread keeps running its
    // event loop during the work.
    QTimer::singleShot(30, [&ticked] { ticked = true; });
    bool sawTick = false;
    const bool finished = runWithProgress(
        reading, [&](WorkProgress &) { sawTick = waitFor([&] { return ticked.load(); }); }, nullptr);
    EXPECT_TRUE(finished);
    EXPECT_TRUE(sawTick);
    EXPECT_FALSE(isWorkRunning());
}

TEST(WorkDialog, ShowsTheCountAfterHalfASecondAndCancelStopsTheWork)
{
    QString shownText;
    // At 900 ms the half-second delay has passed, so the dialog should be up and showing the
    // count.
    QTimer::singleShot(900, [&shownText] {
        WorkDialog *dialog = shownWorkDialog();
        if (!dialog)
            return;
        for (const QLabel *label : dialog->findChildren<QLabel *>())
            shownText += label->text() + QLatin1Char('|');
        for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
            // Through the dialog's window, as a real click arrives.
            if (button->text() == QStringLiteral("取消"))
                QTest::mouseClick(dialog->windowHandle(), Qt::LeftButton, {},
                                  button->mapTo(dialog, button->rect().center()));
        }
    });
    const bool finished = runWithProgress(
        reading,
        [](WorkProgress &progress) {
            // Sets the count once, then waits until the cancel click sets the stop request. The
            // work returns normally after that, yet runWithProgress still reports false.
            progress.setCount(4096);
            EXPECT_TRUE(waitFor([&] { return progress.stopRequested(); }));
        },
        nullptr);
    EXPECT_FALSE(finished);
    EXPECT_TRUE(shownText.contains(QStringLiteral("正在读取考勤记录…"))) << shownText.toStdString();
    EXPECT_TRUE(shownText.contains(QStringLiteral("已读取 4096 条记录"))) << shownText.toStdString();
    // Once the run is over, no work dialog is visible.
    EXPECT_EQ(shownWorkDialog(), nullptr);
}

TEST(WorkDialog, WorkThatCannotStopIgnoresEscapeAndKeysElsewhere)
{
    QWidget other;
    other.show();
    int keysSeen = 0;
    struct KeyCounter : QObject
    {
        int *seen;
        explicit KeyCounter(int *s) : seen(s) {}
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::KeyPress)
                ++*seen;
            return false;
        }
    } keyCounter(&keysSeen);
    other.installEventFilter(&keyCounter);

    std::atomic<bool> done{false};
    // A key is sent to the other window 50 ms into the work, and an Escape is sent to the dialog
    // later. The flag is set 100 ms after the Escape, so the work ends only after the Escape has
    // been handled.
    QTimer::singleShot(50, [&other] { QTest::keyClick(&other, Qt::Key_A); });
    QTimer::singleShot(700, [&done] {
        if (WorkDialog *dialog = shownWorkDialog())
            QTest::keyClick(dialog, Qt::Key_Escape);
        QTimer::singleShot(100, [&done] { done = true; });
    });
    const LongWork copying{QStringLiteral("正在备份…"), {}, false};
    const bool finished = runWithProgress(
        copying, [&](WorkProgress &) { EXPECT_TRUE(waitFor([&] { return done.load(); })); }, nullptr);
    EXPECT_TRUE(finished);
    EXPECT_EQ(keysSeen, 0); // the key meant for another window never got there
}

TEST(WorkDialog, AnExceptionOfTheWorkReachesTheCaller)
{
    // The exception thrown inside the work comes back out of runWithProgress with its type kept,
    // and afterwards no work counts as running.
    EXPECT_THROW(runWithProgress(
                     reading, [](WorkProgress &) { throw std::bad_alloc(); }, nullptr),
                 std::bad_alloc);
    EXPECT_FALSE(isWorkRunning());
}

// An input method's commit (how Chinese is typed) is input like a key: it never reaches another
// window while work runs.
TEST(WorkDialog, TypedTextOfAnInputMethodNeverReachesAnotherWindow)
{
    QLineEdit other;
    other.show();
    other.setFocus();
    std::atomic<bool> done{false};
    // The commit is sent straight to the line edit during the work. An empty text afterwards shows
    // that it never arrived.
    QTimer::singleShot(50, [&other, &done] {
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("张三"));
        QApplication::sendEvent(&other, &commit);
        done = true;
    });
    const bool finished = runWithProgress(
        reading, [&](WorkProgress &) { EXPECT_TRUE(waitFor([&] { return done.load(); })); }, nullptr);
    EXPECT_TRUE(finished);
    EXPECT_EQ(other.text(), QString());

    // Outside long work the same commit is typed.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("张三"));
    QApplication::sendEvent(&other, &commit);
    EXPECT_EQ(other.text(), QStringLiteral("张三"));
}
