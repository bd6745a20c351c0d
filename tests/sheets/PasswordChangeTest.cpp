/*
 * Tests the password change command on an attendance book in two ways: by calling
 * sheets::changePassword directly and by filling in PasswordChangeWindow. Each test builds a Book
 * fixture, which creates a database, opens it as the current book and remembers its password. The
 * tests then check three things: whether the file on disk opens, whether the workspace connection
 * is usable, and which password is remembered. A refusal must leave all three with the old
 * password, and a successful change must move all three to the new one.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include "TestSupport.h"
#include "Workspace.h"
#include "config/IniFile.h"
#include "config/PasswordStore.h"
#include "db/Database.h"
#include "db/DatabaseFiles.h"
#include "sheets/PasswordChange.h"
#include "sheets/PasswordChangeWindow.h"
#include "sheets/SheetCommands.h"

using namespace quorvel;
using namespace quorvel::test;
using sheets::PasswordChange;

namespace {

const QString sheetName = QStringLiteral("表");
const QString oldPassword = QStringLiteral("旧-pw");
const QString newPassword = QStringLiteral("新-pw-2026");

// Uses a separate read-only connection, so the check does not disturb the workspace's own
// connection. It returns true only if this password opens the file.
bool opensWith(const QString &path, const QString &password)
{
    Database db;
    return db.openDatabase(path, password, Database::OpenMode::ReadOnly);
}

struct Book : Workspace
{
    Book()
    {
        // The book holds two records, so the window test can count them after the password change
        // and expect 2.
        EXPECT_TRUE(makeDatabase(QStringLiteral("ygkqsj.mdb"), sheetName, oldPassword,
                                 {{QStringLiteral("甲"), 2026, 11, 2, 8}, {QStringLiteral("乙"), 2026, 11, 3, 7.5}}));
        EXPECT_TRUE(sheets::openCurrent(ctx, state.dbPath, Secret(oldPassword)));
        state.sheetName = sheetName;
        // The password is stored under the file's base name, which is the key remembered() reads
        // back. This lets the tests see whether a change updated it.
        PasswordMemory(ctx.ini(), credentials).remember(dbfiles::databaseBaseName(state.dbPath), oldPassword);
    }
    QString remembered()
    {
        return PasswordMemory(ctx.ini(), credentials).recall(dbfiles::databaseBaseName(state.dbPath));
    }
};

} // namespace

// Refusals change nothing: the book keeps its password and stays open.
TEST(PasswordChange, RefusalsLeaveTheBookWithItsPassword)
{
    struct Case
    {
        QString current;
        QString typed;
        QString again;
        PasswordChange outcome;
    };
    // A wrong current password and an empty one both give WrongPassword. A confirmation that
    // differs from the new password by one extra character gives Mismatch.
    const Case cases[] = {
        {QStringLiteral("wrong"), newPassword, newPassword, PasswordChange::WrongPassword},
        {QString(), newPassword, newPassword, PasswordChange::WrongPassword},
        {oldPassword, newPassword, newPassword + QStringLiteral("x"), PasswordChange::Mismatch},
    };
    for (const Case &c : cases) {
        // Each case gets a fresh Book, so one case's outcome cannot carry into the next.
        Book book;
        EXPECT_EQ(sheets::changePassword(book.ctx, Secret(c.current), Secret(c.typed), Secret(c.again)), c.outcome);
        EXPECT_FALSE(sheets::passwordChangeMessage(c.outcome).isEmpty());
        EXPECT_TRUE(book.db.isOpen());
        EXPECT_TRUE(opensWith(book.state.dbPath, oldPassword));
        EXPECT_FALSE(opensWith(book.state.dbPath, newPassword));
        EXPECT_EQ(book.remembered(), oldPassword);
    }
    // A workspace with no book open reports NoBook.
    Workspace closed;
    EXPECT_EQ(sheets::changePassword(closed.ctx, Secret(oldPassword), Secret(newPassword), Secret(newPassword)),
              PasswordChange::NoBook);
}

// Through the window, as the user does it: the book opens with the new password only, its
// records are all there, the open connection and the remembered password follow.
TEST(PasswordChange, TheWindowChangesThePasswordAndTheRememberedOneFollows)
{
    Book book;
    PasswordChangeWindow window(book.ctx, nullptr);
    window.findChild<QLineEdit *>(QStringLiteral("编辑框_当前密码"))->setText(oldPassword);
    window.findChild<QLineEdit *>(QStringLiteral("编辑框_新密码"))->setText(newPassword);
    window.findChild<QLineEdit *>(QStringLiteral("编辑框_确认新密码"))->setText(newPassword);
    // Clicking OK runs the change as a user would. The window must then be accepted and show
    // exactly one success message.
    window.findChild<QPushButton *>(QStringLiteral("按钮_确定"))->click();

    EXPECT_EQ(book.prompter.texts(), QStringList{QStringLiteral("密码修改成功")});
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_FALSE(opensWith(book.state.dbPath, oldPassword));
    Database reopened;
    ASSERT_TRUE(reopened.openDatabase(book.state.dbPath, newPassword));
    Recordset *count = reopened.query(QStringLiteral("SELECT count(*) FROM \"表\""));
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->readText(1), QStringLiteral("2"));
    reopened.closeRecordset(count);
    EXPECT_TRUE(book.db.isOpen());
    // Writing through the workspace's own connection shows that it is still open and usable after
    // the file's password changed.
    EXPECT_TRUE(book.db.execute(QStringLiteral("INSERT INTO \"表\" (姓名) VALUES ('丙')")));
    EXPECT_EQ(book.remembered(), newPassword);
    // The state now holds the new password, the one used when the program connects to this book
    // again.
    EXPECT_EQ(book.state.openPassword, Secret(newPassword));
}
