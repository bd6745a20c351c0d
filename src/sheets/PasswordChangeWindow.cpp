/*
 * A modal window with three masked boxes. confirm empties all three and hands the typed passwords
 * to changePassword. Changed gives a success message and accept. ChangedNotOpened gives a warning
 * and reject, because the book already has the new password. Every other refusal gives a warning,
 * keeps the window open and moves the focus.
 */
#include "sheets/PasswordChangeWindow.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/Secret.h"
#include "context/AppContext.h"
#include "context/Prompter.h"
#include "sheets/PasswordBoxWidget.h"
#include "sheets/PasswordChange.h"

namespace quorvel {

PasswordChangeWindow::PasswordChangeWindow(AppContext &ctx, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_current(new QLineEdit(this)), m_new(new QLineEdit(this)),
      m_again(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("修改密码"));
    setModal(true);
    m_current->setObjectName(QStringLiteral("编辑框_当前密码"));
    m_new->setObjectName(QStringLiteral("编辑框_新密码"));
    m_again->setObjectName(QStringLiteral("编辑框_确认新密码"));
    for (QLineEdit *box : {m_current, m_new, m_again})
        makePasswordBox(box);
    auto *note = new QLabel(QStringLiteral("新密码立即生效。此前的备份仍使用原密码。"), this);
    note->setObjectName(QStringLiteral("标签_说明"));
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("按钮_确定"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("按钮_取消"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("当前密码："), m_current);
    form->addRow(QStringLiteral("新密码："), m_new);
    form->addRow(QStringLiteral("确认新密码："), m_again);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &PasswordChangeWindow::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void PasswordChangeWindow::confirm()
{
    // Each box is emptied as it is read, so after any outcome no typed password is left in the
    // window and all three must be typed again.
    const auto take = [](QLineEdit *box) {
        QString typed = box->text();
        box->clear();
        return Secret::takeFrom(typed);
    };
    const Secret current = take(m_current);
    const Secret newPassword = take(m_new);
    const Secret again = take(m_again);
    const sheets::PasswordChange outcome = sheets::changePassword(m_ctx, current, newPassword, again);
    if (outcome == sheets::PasswordChange::Changed) {
        m_ctx.prompter.inform(QStringLiteral("密码修改成功"), MessageIcon::Information);
        accept();
        return;
    }
    m_ctx.prompter.inform(sheets::passwordChangeMessage(outcome), MessageIcon::Warning);
    if (outcome == sheets::PasswordChange::ChangedNotOpened) {
        // The change already happened, so retrying here would use a current password the book no
        // longer has.
        reject();
        return;
    }
    (outcome == sheets::PasswordChange::WrongPassword ? m_current : m_new)->setFocus();
}

} // namespace quorvel
