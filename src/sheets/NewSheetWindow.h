#pragma once

#include <QDialog>

class QLineEdit;

namespace quorvel {

struct AppState;
class PasswordMemory;
class Prompter;

// "新建考勤表": asks for the database file, the new sheet's name and the database password,
// and hands them over in AppState (newSheetName stays "" when cancelled).
class NewSheetWindow : public QDialog
{
    Q_OBJECT

public:
    NewSheetWindow(AppState &state, PasswordMemory &memory, Prompter &prompter, QWidget *parent = nullptr);

    // Shows the window modal and returns when it has closed.
    static void ask(AppState &state, PasswordMemory &memory, Prompter &prompter, QWidget *parent = nullptr);

private:
    void browse();
    void confirm();

    AppState &m_state;
    Prompter &m_prompter;
    QLineEdit *m_dbPath;
    QLineEdit *m_name;
    QLineEdit *m_password;
    QLineEdit *m_passwordAgain;
};

} // namespace quorvel
