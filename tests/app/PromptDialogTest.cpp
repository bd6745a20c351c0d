/*
 * Tests PromptDialog by letting it show real Qt modal windows and answering them from timers. Each
 * prompt call blocks in the modal's own event loop, so the answer must be scheduled before the
 * call. `answerNextModal` polls for the active modal widget and hands it once to a callback.
 * `pressOn` builds a callback that records what a message box showed and then clicks one of its
 * buttons. The last test checks that `speakChinese` makes Qt's own month names, day names and
 * button texts Chinese.
 */
#include <functional>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "app/ChineseUi.h"
#include "app/PromptDialog.h"

using namespace quorvel;

namespace {

// Acts on the next modal window as soon as it is up, as a user would.
void answerNextModal(std::function<void(QWidget *)> answer)
{
    // The timer has no parent and deletes itself once it has found a modal; until then it keeps
    // polling every 10 ms.
    auto *timer = new QTimer;
    // `answer` is copied into the lambda, so the caller's function object need not outlive this
    // call.
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            answer(modal);
        }
    });
    timer->start(10);
}

// Records what a message box showed; the defaults differ from what the tests expect, so a box that
// was never seen fails the checks.
struct Shown
{
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Qt::WindowModality modality = Qt::NonModal;
};

// Records the message box and presses one of its buttons.
std::function<void(QWidget *)> pressOn(Shown &shown, QMessageBox::StandardButton button)
{
    // `shown` is captured by reference; this holds because the prompt call blocks until the box is
    // answered, and the caller's Shown stays alive until then.
    return [&shown, button](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        // Anything other than a message box is closed, so the blocking call returns instead of
        // hanging the test.
        if (!box) {
            ADD_FAILURE() << "no message box";
            modal->close();
            return;
        }
        // Read before the click, because clicking the button closes the box.
        shown = {box->windowTitle(), box->text(), box->icon(), box->windowModality()};
        box->button(button)->click();
    };
}

TEST(PromptDialog, InformUsesTheDefaultTitleAndTheIcon)
{
    PromptDialog prompter(nullptr);
    Shown shown;
    answerNextModal(pressOn(shown, QMessageBox::Ok));

    prompter.inform(QStringLiteral("保存成功"), MessageIcon::Warning);

    // No title was passed to inform, so this is the dialog's default title.
    EXPECT_EQ(shown.title, QStringLiteral("信息："));
    EXPECT_EQ(shown.text, QStringLiteral("保存成功"));
    EXPECT_EQ(shown.icon, QMessageBox::Warning);
    EXPECT_EQ(shown.modality, Qt::ApplicationModal);
}

TEST(PromptDialog, AskIsTrueOnlyForYes)
{
    PromptDialog prompter(nullptr);
    // Each pass uses a fresh Shown and schedules a fresh poller, since the poller is used up by
    // the first box.
    for (const auto &[button, expected] : {std::pair{QMessageBox::Yes, true}, std::pair{QMessageBox::No, false}}) {
        Shown shown;
        answerNextModal(pressOn(shown, button));

        EXPECT_EQ(prompter.ask(QStringLiteral("确定删除吗？"), MessageIcon::Question, QStringLiteral("询问：")),
                  expected);
        EXPECT_EQ(shown.title, QStringLiteral("询问："));
        EXPECT_EQ(shown.icon, QMessageBox::Question);
    }
}

TEST(PromptDialog, SaveDialogAddsTheDefaultSuffix)
{
    QTemporaryDir dir;
    PromptDialog prompter(nullptr);
    // The name is typed into the dialog's name box: selectFile leaves a box that has the focus alone.
    QTimer answer;
    // Runs every 20 ms until the file dialog and its name box both exist, and does nothing on
    // ticks before that.
    QObject::connect(&answer, &QTimer::timeout, [&dir] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        auto *name = dialog ? dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")) : nullptr;
        if (!name)
            return;
        // The folder is set before the name is typed, so the bare name resolves inside the
        // temporary directory.
        dialog->setDirectory(dir.path());
        name->setText(QStringLiteral("新库"));
        static_cast<QDialog *>(dialog)->accept();
    });
    answer.start(20);

    const auto chosen = prompter.chooseFile(FileDialogKind::Save, QStringLiteral("选择考勤数据库"),
                                            QStringLiteral("考勤数据库 (*.mdb)"), QStringLiteral("mdb"));

    // Only "新库" was typed; the ".mdb" comes from the default suffix passed to chooseFile.
    EXPECT_EQ(chosen, QDir(dir.path()).filePath(QStringLiteral("新库.mdb")));
}

} // namespace

// Under LANG=C.UTF-8 (as the tests run) the calendar, spin boxes and Qt's buttons speak Chinese.
TEST(ChineseUi, QtsOwnTextsAreChineseWhateverTheSystemLocale)
{
    // Must run before the locale and translator are read below.
    quorvel::speakChinese();
    EXPECT_EQ(QLocale().monthName(1), QStringLiteral("一月"));
    EXPECT_EQ(QLocale().dayName(1, QLocale::ShortFormat), QStringLiteral("周一"));
    // The context QPlatformTheme is where Qt looks up its standard button texts.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
    // With MMMM the date edit shows the full month name, which checks that the widget follows the
    // locale.
    QDateEdit date(QDate(2026, 11, 13));
    date.setDisplayFormat(QStringLiteral("MMMM"));
    EXPECT_EQ(date.text(), QStringLiteral("十一月"));
}
