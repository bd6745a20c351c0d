#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;

namespace quorvel {

struct AppState;
class PasswordMemory;

// "管理员登录": asks for the password of the current database and hands it over in AppState
// (enteredPassword, loginCancelled); it does not check the password itself.
class LoginWindow : public QDialog
{
    Q_OBJECT

public:
    LoginWindow(AppState &state, PasswordMemory &memory, QWidget *parent = nullptr);

    // Shows the window modal and returns when it has closed.
    static void ask(AppState &state, PasswordMemory &memory, QWidget *parent = nullptr);

private:
    void confirm();
    void cancel();

    AppState &m_state;
    PasswordMemory &m_memory;
    // The key is taken from the database that is current when the window opens.
    QString m_baseName;
    QLineEdit *m_password;
    QCheckBox *m_remember;
};

} // namespace quorvel
