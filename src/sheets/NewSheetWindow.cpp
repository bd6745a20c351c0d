/*
 * A modal window that collects a database path, a new sheet name and a password. The constructor
 * clears newSheetName and fills in the path from AppState and the password remembered for that
 * book. confirm runs its checks in order; only when all pass does it write name, password and path
 * into AppState and accept. Cancel or closing leaves newSheetName empty, which the caller takes as
 * cancelled. The password warning shows only while the path names no existing file.
 */
#include "sheets/NewSheetWindow.h"

#include "sheets/PasswordBoxWidget.h"
#include "sheets/SheetCommands.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/PasswordStore.h"
#include "context/AppState.h"
#include "context/Prompter.h"
#include "db/Database.h"
#include "db/DatabaseFiles.h"
#include "db/SheetSchema.h"

namespace quorvel {

NewSheetWindow::NewSheetWindow(AppState &state, PasswordMemory &memory, Prompter &prompter, QWidget *parent)
    : QDialog(parent), m_state(state), m_prompter(prompter), m_dbPath(new QLineEdit(this)), m_name(new QLineEdit(this)),
      m_password(new QLineEdit(this)), m_passwordAgain(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("新建考勤表"));
    setModal(true);

    m_dbPath->setObjectName(QStringLiteral("编辑框3"));
    // Room for an ordinary path; a longer one scrolls.
    m_dbPath->setMinimumWidth(m_dbPath->fontMetrics().horizontalAdvance(QString(40, QLatin1Char('0'))));
    m_name->setObjectName(QStringLiteral("编辑框1"));
    m_password->setObjectName(QStringLiteral("编辑框2"));
    m_passwordAgain->setObjectName(QStringLiteral("编辑框_确认密码"));
    for (QLineEdit *box : {m_password, m_passwordAgain})
        makePasswordBox(box);
    auto *browseButton = new QPushButton(QStringLiteral("浏览."), this);
    browseButton->setObjectName(QStringLiteral("按钮3"));
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("按钮1"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("按钮2"));

    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(m_dbPath, 1);
    pathRow->addWidget(browseButton);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("库路径："), pathRow);
    form->addRow(QStringLiteral("表名："), m_name);
    form->addRow(QStringLiteral("密码："), m_password);
    form->addRow(QStringLiteral("确认密码："), m_passwordAgain);
    // A new book's password opens it and nothing else: no one can recover it.
    auto *warning = new QLabel(QStringLiteral("请牢记密码：忘记密码将无法打开考勤数据库，也无法找回。"), this);
    warning->setObjectName(QStringLiteral("标签_密码提醒"));
    warning->setWordWrap(true);
    form->addRow(warning);
    // Runs on every path edit and once more at the end of the constructor, because setText with an
    // unchanged or empty path emits no textChanged.
    const auto showWarning = [this, warning] { warning->setVisible(!QFileInfo::exists(m_dbPath->text())); };
    connect(m_dbPath, &QLineEdit::textChanged, this, showWarning);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch();
    layout->addLayout(buttons);
    resize(368, 209);

    connect(browseButton, &QPushButton::clicked, this, &NewSheetWindow::browse);
    connect(ok, &QPushButton::clicked, this, &NewSheetWindow::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Cleared first, so any way of closing other than OK reads as cancelled.
    m_state.newSheetName.clear();
    // Looked up by the base name of the current book's path; the confirm box gets the same text,
    // so a remembered password passes the match check untouched.
    m_password->setText(memory.recall(dbfiles::databaseBaseName(state.dbPath)));
    m_passwordAgain->setText(m_password->text());
    m_dbPath->setText(state.dbPath);
    showWarning();
}

void NewSheetWindow::ask(AppState &state, PasswordMemory &memory, Prompter &prompter, QWidget *parent)
{
    // Lives on the stack; exec blocks until the window closes.
    NewSheetWindow window(state, memory, prompter, parent);
    window.exec();
}

void NewSheetWindow::browse()
{
    const auto file = m_prompter.chooseFile(FileDialogKind::SaveOrExtend, QStringLiteral("选择考勤数据库"),
                                            sheets::databaseFilter(), QStringLiteral("mdb"));
    // A cancelled or empty choice keeps the typed path.
    if (file && !file->isEmpty())
        m_dbPath->setText(*file);
}

void NewSheetWindow::confirm()
{
    // The checks run in order: empty name, invalid name, empty path, mismatch, then a wrong
    // password for an existing file. The first failure informs and returns with the window still
    // open.
    const QString name = m_name->text();
    if (name.isEmpty()) {
        m_prompter.inform(QStringLiteral("请输入新表名"), MessageIcon::Information, QStringLiteral("提示："));
        return;
    }
    if (!sheet::isValidName(name)) {
        m_prompter.inform(QStringLiteral("表名不能超过64个字符，且不能包含控制字符"), MessageIcon::Warning);
        return;
    }
    if (m_dbPath->text().isEmpty()) {
        m_prompter.inform(QStringLiteral("请输入库路径"), MessageIcon::Warning);
        return;
    }
    // A typo in a new book's password would lock it for good.
    if (m_password->text() != m_passwordAgain->text()) {
        m_prompter.inform(QStringLiteral("两次输入的密码不一致"), MessageIcon::Warning);
        // Only the confirm box is emptied, so the user retypes just that box.
        m_passwordAgain->clear();
        m_passwordAgain->setFocus();
        return;
    }
    // A sheet for a book that is there: its password is found out now, while what was typed is
    // still in the window.
    if (QFileInfo(m_dbPath->text()).isFile()) {
        // Checked on a separate read-only probe connection, not on the one the window has open.
        const OpenFailure failure = sheets::checkPassword(m_dbPath->text(), Secret(m_password->text()));
        if (failure != OpenFailure::None) {
            m_prompter.inform(openFailureMessage(failure, m_dbPath->text()), MessageIcon::Warning);
            // Selected, so typing again replaces the whole password.
            m_password->selectAll();
            m_password->setFocus();
            return;
        }
    }
    m_state.newSheetName = name;
    QString typed = m_password->text();
    m_state.newSheetPassword = Secret::takeFrom(typed);
    m_state.newSheetDbPath = m_dbPath->text();
    // Reached only after every check passed, so AppState never holds a half-checked request.
    accept();
}

} // namespace quorvel
