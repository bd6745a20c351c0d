/*
 * Tests drive LoginWindow against an AppState and a PasswordMemory, which is built over an IniFile
 * in a temporary directory and an in-memory credential store. Each test builds the window and
 * finds its password box, remember box and buttons by object name. It acts on them, then checks
 * what the window handed over through AppState's enteredPassword and loginCancelled, and what
 * PasswordMemory recalls for the next prompt. Remembered passwords are keyed by the database
 * file's base name, ygkqsj here, and the next window pre-fills and ticks from that entry.
 */
#include <ostream>

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "TestSupport.h"
#include "app/LoginWindow.h"
#include "config/Config.h"
#include "config/IniFile.h"
#include "config/PasswordStore.h"
#include "context/AppState.h"

using namespace quorvel;

namespace {

class LoginWindowTest : public testing::Test
{
protected:
    LoginWindowTest()
    {
        // m_ini below is opened on this same path, so rawEntry reads the file that PasswordMemory
        // writes for the window.
        m_state.iniPath = QDir(m_dir.path()).filePath(QStringLiteral("kqbpz.ini"));
        m_state.dbPath = QDir(m_dir.path()).filePath(QStringLiteral("ygkqsj.mdb"));
        // Whatever a previous prompt left behind.
        m_state.enteredPassword = Secret(QStringLiteral("stale"));
        // Seeding a stale password and a false cancel flag lets each test see the window overwrite
        // both, rather than pass on leftover values.
        m_state.loginCancelled = false;
    }

    // The widgets are found by object name, so renaming an object in LoginWindow changes what
    // these lookups find.
    static QLineEdit *passwordBox(LoginWindow &w) { return w.findChild<QLineEdit *>(QStringLiteral("编辑框_密码")); }
    static QCheckBox *rememberBox(LoginWindow &w) { return w.findChild<QCheckBox *>(QStringLiteral("选择框1")); }
    // If the button is not found, ASSERT_NE returns from this helper only, printing the button
    // name, and the click is skipped.
    static void click(LoginWindow &w, const QString &button)
    {
        auto *b = w.findChild<QPushButton *>(button);
        ASSERT_NE(b, nullptr) << button.toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // The "<missing>" default tells an absent key apart from a key stored with an empty value.
    QString rawEntry() const
    {
        return m_ini.read(QString::fromUtf16(config::sectionPasswords), QStringLiteral("ygkqsj"),
                          QStringLiteral("<missing>"));
    }

    // Members are built in declaration order: m_dir must exist before m_ini takes its path, and
    // m_ini and m_store before m_memory refers to them.
    QTemporaryDir m_dir;
    AppState m_state;
    IniFile m_ini{QDir(m_dir.path()).filePath(QStringLiteral("kqbpz.ini"))};
    test::MemoryCredentialStore m_store;
    PasswordMemory m_memory{m_ini, m_store};
};

// Construction alone clears the stale password and marks the prompt cancelled, so closing without
// a click hands over nothing.
TEST_F(LoginWindowTest, FirstPromptIsEmptyAndUnticked)
{
    LoginWindow w(m_state, m_memory);

    EXPECT_EQ(w.windowTitle(), QStringLiteral("管理员登录"));
    EXPECT_EQ(passwordBox(w)->text(), QString());
    EXPECT_EQ(passwordBox(w)->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(rememberBox(w)->isChecked());
    EXPECT_TRUE(rememberBox(w)->isEnabled());
    EXPECT_TRUE(m_state.loginCancelled);
    EXPECT_EQ(m_state.enteredPassword.toString(), QString());
}

// rememberedBefore is stored before the window opens, and typed and ticked are set on the widgets.
// offeredNextTime is what a second window pre-fills, and its tick follows whether that text is
// non-empty.
struct ConfirmCase
{
    const char *name;
    QString rememberedBefore;
    QString typed;
    bool ticked;
    QString offeredNextTime;
};

// Cases are shown by name in test listings.
void PrintTo(const ConfirmCase &c, std::ostream *os)
{
    *os << c.name;
}

class LoginWindowConfirm : public LoginWindowTest, public testing::WithParamInterface<ConfirmCase>
{
};

// The first window confirms and is destroyed; a second window over the same memory then shows what
// was kept.
TEST_P(LoginWindowConfirm, HandsOverThePasswordAndRemembersAsTicked)
{
    const ConfirmCase &c = GetParam();
    m_memory.remember(QStringLiteral("ygkqsj"), c.rememberedBefore);
    {
        // This block ends the first window's life before next is built from the same m_memory.
        LoginWindow w(m_state, m_memory);
        w.show();
        passwordBox(w)->setText(c.typed);
        rememberBox(w)->setChecked(c.ticked);
        click(w, QStringLiteral("按钮_登陆"));
        EXPECT_FALSE(w.isVisible());
    }

    EXPECT_FALSE(m_state.loginCancelled);
    EXPECT_EQ(m_state.enteredPassword.toString(), c.typed);
    // The key stays in the file even when nothing is remembered.
    EXPECT_NE(rawEntry(), QStringLiteral("<missing>"));

    LoginWindow next(m_state, m_memory);
    EXPECT_EQ(passwordBox(next)->text(), c.offeredNextTime);
    EXPECT_EQ(rememberBox(next)->isChecked(), !c.offeredNextTime.isEmpty());
}

// Tracing emptyPasswordHandedOver: "old" is remembered and the box is ticked, but the typed text
// is empty. The next prompt therefore offers nothing and is unticked, so an empty confirm does not
// keep the earlier password. The last argument names each instantiated test after its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoginWindowConfirm,
    testing::Values(ConfirmCase{"tickedRemembers", {}, QStringLiteral("s3cret"), true, QStringLiteral("s3cret")},
                    ConfirmCase{"tickedReplacesWrongOne", QStringLiteral("old"), QStringLiteral("wrong"), true,
                                QStringLiteral("wrong")},
                    ConfirmCase{"untickedForgets", QStringLiteral("old"), QStringLiteral("s3cret"), false, {}},
                    ConfirmCase{"emptyPasswordHandedOver", QStringLiteral("old"), {}, true, {}}),
    [](const testing::TestParamInfo<ConfirmCase> &info) { return std::string(info.param.name); });

// Both ways of leaving run in turn: button 按钮2, then close() as the title bar would. Each clears
// the typed text, sets cancelled and leaves "old" remembered, even though the box was unticked.
TEST_F(LoginWindowTest, CancelOrTitleBarHandsOverNothing)
{
    m_memory.remember(QStringLiteral("ygkqsj"), QStringLiteral("old"));
    for (const bool byTitleBar : {false, true}) {
        LoginWindow w(m_state, m_memory);
        w.show();
        EXPECT_EQ(passwordBox(w)->text(), QStringLiteral("old"));
        EXPECT_TRUE(rememberBox(w)->isChecked());
        passwordBox(w)->setText(QStringLiteral("typed"));
        rememberBox(w)->setChecked(false);
        if (byTitleBar)
            w.close();
        else
            click(w, QStringLiteral("按钮2"));

        EXPECT_FALSE(w.isVisible());
        EXPECT_TRUE(m_state.loginCancelled);
        EXPECT_EQ(m_state.enteredPassword.toString(), QString());
        EXPECT_EQ(m_memory.recall(QStringLiteral("ygkqsj")), QStringLiteral("old"));
    }
}

// With a store built unavailable, the box is disabled, unticked and carries a tooltip. Confirming
// still hands the password over, yet the ini file never holds it in plain text.
TEST_F(LoginWindowTest, WithoutACredentialStoreRememberingIsDisabled)
{
    test::MemoryCredentialStore unavailable(false);
    PasswordMemory memory(m_ini, unavailable);
    LoginWindow w(m_state, memory);
    w.show();

    EXPECT_FALSE(rememberBox(w)->isEnabled());
    EXPECT_FALSE(rememberBox(w)->isChecked());
    EXPECT_FALSE(rememberBox(w)->toolTip().isEmpty());

    passwordBox(w)->setText(QStringLiteral("s3cret"));
    click(w, QStringLiteral("按钮_登陆"));
    EXPECT_EQ(m_state.enteredPassword.toString(), QStringLiteral("s3cret"));
    EXPECT_FALSE(test::readAll(m_ini.path()).contains("s3cret"));
}

// Only the base name counts, so a database in the subfolder other is offered the same "shared"
// entry.
TEST_F(LoginWindowTest, KeyIsTheBaseNameOfTheCurrentDatabase)
{
    // Same base name in another folder shares the remembered password.
    m_memory.remember(QStringLiteral("ygkqsj"), QStringLiteral("shared"));
    m_state.dbPath = QDir(m_dir.path()).filePath(QStringLiteral("other/ygkqsj.mdb"));

    LoginWindow w(m_state, m_memory);
    EXPECT_EQ(passwordBox(w)->text(), QStringLiteral("shared"));
}

} // namespace
