/*
 * Drives the new-sheet dialog through its widgets, found by object name, and checks what it leaves
 * in AppState. The sheet name, password and book path are handed over only on an accepted confirm,
 * while each refusal shows one message and keeps the window open. The fixture gives the window a
 * temporary ini, an in-memory credential store with a password remembered for the default book,
 * and a scripted prompter. The prompter records messages and answers file choices from a queue.
 * newSheetName starts stale so tests can see the window clear it on opening.
 */
#include <ostream>

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>

#include "TestSupport.h"
#include "config/IniFile.h"
#include "config/PasswordStore.h"
#include "context/AppState.h"
#include "db/DatabaseFiles.h"
#include "sheets/NewSheetWindow.h"

using namespace quorvel;

namespace {

class NewSheetWindowTest : public testing::Test
{
protected:
    NewSheetWindowTest()
    {
        m_state.iniPath = m_ini.path();
        m_state.dbPath = path(QStringLiteral("ygkqsj.mdb"));
        // Remembered under the book's base name, so a window opening on ygkqsj.mdb fills both
        // password boxes with it.
        m_memory.remember(QStringLiteral("ygkqsj"), QStringLiteral("s3cret"));
        // Whatever a previous run of the window left behind.
        m_state.newSheetName = QStringLiteral("stale");
    }

    QString path(const QString &name) const { return QDir(m_dir.path()).filePath(name); }
    static QLineEdit *box(NewSheetWindow &w, const QString &name) { return w.findChild<QLineEdit *>(name); }
    static void click(NewSheetWindow &w, const QString &button)
    {
        auto *b = w.findChild<QPushButton *>(button);
        // A missing button fails the test with its name instead of dereferencing a null pointer.
        ASSERT_NE(b, nullptr) << button.toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
    }

    // Declaration order matters: m_ini takes its path from m_dir, and m_memory needs m_ini and
    // m_store, so each must be built after what it uses.
    QTemporaryDir m_dir;
    IniFile m_ini{path(QStringLiteral("kqbpz.ini"))};
    test::MemoryCredentialStore m_store;
    PasswordMemory m_memory{m_ini, m_store};
    test::ScriptedPrompter m_prompter;
    AppState m_state;
};

TEST_F(NewSheetWindowTest, OpensWithTheCurrentDatabaseAndItsRememberedPassword)
{
    NewSheetWindow w(m_state, m_memory, m_prompter);

    EXPECT_EQ(w.windowTitle(), QStringLiteral("新建考勤表"));
    EXPECT_EQ(box(w, QStringLiteral("编辑框3"))->text(), m_state.dbPath);
    EXPECT_EQ(box(w, QStringLiteral("编辑框1"))->text(), QString());
    EXPECT_EQ(box(w, QStringLiteral("编辑框2"))->text(), QStringLiteral("s3cret"));
    EXPECT_EQ(box(w, QStringLiteral("编辑框_确认密码"))->text(), QStringLiteral("s3cret"));
    for (const QString &name : {QStringLiteral("编辑框2"), QStringLiteral("编辑框_确认密码")}) {
        QLineEdit *password = box(w, name);
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
        // Both password boxes hide input, with '*' as the style's password character.
        EXPECT_EQ(password->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, password), u'*');
    }
    // Opening the window cleared the stale name.
    EXPECT_EQ(m_state.newSheetName, QString());
}

TEST_F(NewSheetWindowTest, ConfirmHandsOverTheThreeBoxes)
{
    NewSheetWindow w(m_state, m_memory, m_prompter);
    w.show();
    box(w, QStringLiteral("编辑框1"))->setText(QStringLiteral("三月"));
    box(w, QStringLiteral("编辑框2"))->setText(QStringLiteral("new-pw"));
    box(w, QStringLiteral("编辑框3"))->setText(path(QStringLiteral("new.mdb")));

    // A mistyped second password is refused; the window stays for it to be typed again.
    box(w, QStringLiteral("编辑框_确认密码"))->setText(QStringLiteral("new-pq"));
    click(w, QStringLiteral("按钮1"));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(m_prompter.texts(), QStringList{QStringLiteral("两次输入的密码不一致")});
    EXPECT_EQ(m_state.newSheetName, QString());
    m_prompter.messages.clear();

    box(w, QStringLiteral("编辑框_确认密码"))->setText(QStringLiteral("new-pw"));
    click(w, QStringLiteral("按钮1"));

    EXPECT_FALSE(w.isVisible());
    // Accepted, and the three boxes' values are in the state, with the password held as a Secret.
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(m_state.newSheetName, QStringLiteral("三月"));
    EXPECT_EQ(m_state.newSheetPassword.toString(), QStringLiteral("new-pw"));
    EXPECT_EQ(m_state.newSheetDbPath, path(QStringLiteral("new.mdb")));
    EXPECT_TRUE(m_prompter.messages.empty());
}

// A sheet for a book that is there: a wrong password is said at once, and the window keeps what
// was typed for it to be corrected. A new book's window warns that its password cannot be found
// again.
TEST_F(NewSheetWindowTest, AWrongPasswordForABookThatIsThereKeepsTheWindow)
{
    const QString book = path(QStringLiteral("ygkqsj.mdb"));
    // The book now exists with password pw, so the remembered s3cret is wrong for it.
    ASSERT_TRUE(dbfiles::createDatabaseWithSheet(book, QStringLiteral("一月"), QStringLiteral("pw")));
    NewSheetWindow w(m_state, m_memory, m_prompter);
    w.show();
    auto *warning = w.findChild<QLabel *>(QStringLiteral("标签_密码提醒"));
    ASSERT_NE(warning, nullptr);
    EXPECT_FALSE(warning->isVisible()); // the book is there: its password is not made now
    box(w, QStringLiteral("编辑框1"))->setText(QStringLiteral("三月"));

    click(w, QStringLiteral("按钮1")); // with the remembered s3cret, which is not the book's
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(m_prompter.texts(), QStringList{QStringLiteral("密码错误")});
    EXPECT_EQ(m_state.newSheetName, QString());
    // All three boxes keep what was typed.
    EXPECT_EQ(box(w, QStringLiteral("编辑框1"))->text(), QStringLiteral("三月"));
    EXPECT_EQ(box(w, QStringLiteral("编辑框3"))->text(), book);
    EXPECT_EQ(box(w, QStringLiteral("编辑框2"))->text(), QStringLiteral("s3cret"));

    for (const QString &name : {QStringLiteral("编辑框2"), QStringLiteral("编辑框_确认密码")})
        box(w, name)->setText(QStringLiteral("pw"));
    click(w, QStringLiteral("按钮1"));
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(m_state.newSheetName, QStringLiteral("三月"));

    NewSheetWindow fresh(m_state, m_memory, m_prompter);
    fresh.show();
    // Pointing the path at a file that does not exist brings up the warning that a new book's
    // password cannot be recovered.
    box(fresh, QStringLiteral("编辑框3"))->setText(path(QStringLiteral("new.mdb")));
    auto *freshWarning = fresh.findChild<QLabel *>(QStringLiteral("标签_密码提醒"));
    ASSERT_NE(freshWarning, nullptr);
    EXPECT_TRUE(freshWarning->isVisible());
    EXPECT_TRUE(freshWarning->text().contains(QStringLiteral("无法找回")));
}

// One refused input: what is typed, and the message, icon and title expected. Warning cases expect
// an empty title.
struct RefusedCase
{
    const char *name;
    QString sheetName;
    QString dbPath;
    QString message;
    MessageIcon icon;
    QString title;
};

// Cases are shown by name in test listings.
void PrintTo(const RefusedCase &c, std::ostream *os)
{
    *os << c.name;
}

class NewSheetWindowRefuses : public NewSheetWindowTest, public testing::WithParamInterface<RefusedCase>
{
};

TEST_P(NewSheetWindowRefuses, SaysWhyAndStaysOpen)
{
    const RefusedCase &c = GetParam();
    NewSheetWindow w(m_state, m_memory, m_prompter);
    w.show();
    box(w, QStringLiteral("编辑框1"))->setText(c.sheetName);
    box(w, QStringLiteral("编辑框3"))->setText(c.dbPath);

    // The password boxes still hold the remembered s3cret, so only the name or the path can cause
    // the refusal.
    click(w, QStringLiteral("按钮1"));

    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(m_state.newSheetName, QString());
    ASSERT_EQ(m_prompter.messages.size(), 1u);
    EXPECT_EQ(m_prompter.messages[0].text, c.message);
    EXPECT_EQ(m_prompter.messages[0].icon, c.icon);
    EXPECT_EQ(m_prompter.messages[0].title, c.title);
}

// Shared by the too-long and control-character cases: 65 characters is one over the limit, and a
// tab is a control character.
const QString badName = QStringLiteral("表名不能超过64个字符，且不能包含控制字符");

// Each case's name becomes its test name, so it must stay a plain identifier.
INSTANTIATE_TEST_SUITE_P(
    Cases, NewSheetWindowRefuses,
    testing::Values(
        RefusedCase{"emptyName",
                    {},
                    QStringLiteral("a.mdb"),
                    QStringLiteral("请输入新表名"),
                    MessageIcon::Information,
                    QStringLiteral("提示：")},
        RefusedCase{"nameTooLong", QString(65, u'表'), QStringLiteral("a.mdb"), badName, MessageIcon::Warning, {}},
        RefusedCase{
            "controlCharacter", QStringLiteral("三\t月"), QStringLiteral("a.mdb"), badName, MessageIcon::Warning, {}},
        RefusedCase{"emptyPath", QStringLiteral("三月"), {}, QStringLiteral("请输入库路径"), MessageIcon::Warning, {}}),
    [](const testing::TestParamInfo<RefusedCase> &info) { return std::string(info.param.name); });

TEST_F(NewSheetWindowTest, CancelOrTitleBarLeavesNoName)
{
    // Both ways of closing are tried with a name typed in; neither hands it over.
    for (const bool byTitleBar : {false, true}) {
        NewSheetWindow w(m_state, m_memory, m_prompter);
        w.show();
        box(w, QStringLiteral("编辑框1"))->setText(QStringLiteral("三月"));
        if (byTitleBar)
            w.close();
        else
            click(w, QStringLiteral("按钮2"));

        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(m_state.newSheetName, QString());
    }
}

TEST_F(NewSheetWindowTest, BrowseTakesTheChosenFileAndCancelKeepsThePath)
{
    // The first browse returns chosen.mdb and the second is cancelled with nullopt, which must
    // leave the path as it was.
    m_prompter.files = {path(QStringLiteral("chosen.mdb")), std::nullopt};
    NewSheetWindow w(m_state, m_memory, m_prompter);
    w.show();

    click(w, QStringLiteral("按钮3"));
    EXPECT_EQ(box(w, QStringLiteral("编辑框3"))->text(), path(QStringLiteral("chosen.mdb")));
    click(w, QStringLiteral("按钮3"));
    EXPECT_EQ(box(w, QStringLiteral("编辑框3"))->text(), path(QStringLiteral("chosen.mdb")));

    EXPECT_EQ(m_prompter.fileTitles,
              (std::vector<QString>{QStringLiteral("选择考勤数据库"), QStringLiteral("选择考勤数据库")}));
}

} // namespace
