#pragma once

#include <QDialog>

class QLineEdit;

namespace quorvel {

struct AppContext;

// "修改密码": the current password and the new one twice. Stays open after a refusal, so that
// the user can type again; closes once the password is changed.
class PasswordChangeWindow : public QDialog
{
    Q_OBJECT

public:
    PasswordChangeWindow(AppContext &ctx, QWidget *parent);

private:
    void confirm();

    AppContext &m_ctx;
    QLineEdit *m_current;
    QLineEdit *m_new;
    QLineEdit *m_again;
};

} // namespace quorvel
