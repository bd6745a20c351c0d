#include "app/LoginWindow.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/PasswordStore.h"
#include "context/AppState.h"
#include "db/DatabaseFiles.h"
#include "sheets/PasswordBoxWidget.h"

namespace quorvel {

LoginWindow::LoginWindow(AppState &state, PasswordMemory &memory, QWidget *parent)
    : QDialog(parent), m_state(state), m_memory(memory), m_baseName(dbfiles::databaseBaseName(state.dbPath)),
      m_password(new QLineEdit(this)), m_remember(new QCheckBox(QStringLiteral("记住密码"), this))
{
    setWindowTitle(QStringLiteral("管理员登录"));
    setModal(true);

    m_password->setObjectName(QStringLiteral("编辑框_密码"));
    makePasswordBox(m_password);
    m_remember->setObjectName(QStringLiteral("选择框1"));
    auto *login = new QPushButton(QStringLiteral("登录"), this);
    login->setObjectName(QStringLiteral("按钮_登陆"));
    login->setDefault(true);
    auto *cancelButton = new QPushButton(QStringLiteral("取消"), this);
    cancelButton->setObjectName(QStringLiteral("按钮2"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("密码："), m_password);
    form->addRow(QString(), m_remember);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(login);
    buttons->addWidget(cancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch();
    layout->addLayout(buttons);
    resize(256, 171);

    connect(login, &QPushButton::clicked, this, &LoginWindow::confirm);
    connect(cancelButton, &QPushButton::clicked, this, &LoginWindow::cancel);

    m_password->setText(m_memory.recall(m_baseName));
    if (m_memory.canRemember()) {
        m_remember->setChecked(!m_password->text().isEmpty());
    } else {
        // Nothing can be remembered without a credential store; say so rather than pretend.
        m_remember->setEnabled(false);
        m_remember->setToolTip(QStringLiteral("系统密钥环不可用，无法记住密码"));
    }
    m_state.enteredPassword.clear();
    m_state.loginCancelled = true;
}

void LoginWindow::ask(AppState &state, PasswordMemory &memory, QWidget *parent)
{
    LoginWindow window(state, memory, parent);
    window.exec();
}

void LoginWindow::confirm()
{
    QString typed = m_password->text();
    m_password->clear();
    m_state.enteredPassword = Secret(typed);
    // Unticked forgets a password remembered before.
    m_memory.remember(m_baseName, m_remember->isChecked() ? typed : QString());
    wipe(typed);
    m_state.loginCancelled = false;
    accept();
}

void LoginWindow::cancel()
{
    m_state.enteredPassword.clear();
    reject();
}

} // namespace quorvel
