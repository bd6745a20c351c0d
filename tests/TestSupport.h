#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "config/PasswordStore.h"
#include "context/MainShell.h"
#include "context/ModalPrompts.h"
#include "context/Prompter.h"

namespace quorvel::test {

// A Prompter that records what the program showed and answers from queues.
class ScriptedPrompter : public Prompter
{
public:
    struct Shown
    {
        QString text;
        MessageIcon icon;
        QString title;
        DefaultAnswer defaultAnswer = DefaultAnswer::Yes; // of a question
    };

    void inform(const QString &text, MessageIcon icon, const QString &title = {}) override;
    bool ask(const QString &text, MessageIcon icon, const QString &title = {},
             DefaultAnswer defaultAnswer = DefaultAnswer::Yes) override;
    std::optional<QString> inputText(const QString &prompt, const QString &title = {}) override;
    std::optional<QString> chooseFile(FileDialogKind kind, const QString &title, const QString &filter,
                                      const QString &defaultSuffix) override;

    std::vector<Shown> messages;               // inform and ask, in order
    std::deque<bool> answers;                  // for ask; No when empty
    std::deque<std::optional<QString>> inputs; // for inputText; cancelled when empty
    std::deque<std::optional<QString>> files;  // for chooseFile; cancelled when empty
    std::vector<QString> fileTitles;
    // Runs while a question is open, before it is answered (another program at work meanwhile).
    std::function<void(const QString &question)> whileAsking;

    // The texts shown, in order.
    QStringList texts() const;
};

// Modal windows answered from queues: each call takes the next answer.
class ScriptedModals : public ModalPrompts
{
public:
    struct Login
    {
        bool cancel = false;
        QString password;
    };
    struct NewSheet
    {
        QString name; // "" = cancelled
        QString password;
        QString dbPath;
    };

    void askPassword(AppState &state) override;
    void askNewSheet(AppState &state) override;
    bool askReadOnly(const QString &question) override;
    std::optional<Secret> askCopyPassword(const QString &prompt) override;

    std::deque<Login> logins;                         // cancelled when empty
    std::deque<NewSheet> newSheets;                   // cancelled when empty
    std::deque<bool> readOnlyAnswers;                 // No (open as usual) when empty
    std::deque<std::optional<QString>> copyPasswords; // cancelled when empty
    QStringList questions;                            // of askReadOnly and askCopyPassword
    int passwordPrompts = 0;
    int newSheetPrompts = 0;
};

// A credential store held in memory, available or not.
// A window whose long work the user stops at once: the work runs, sees the request and ends.
class StoppedShell : public PlainShell
{
public:
    bool runLongWork(const LongWork &work, const std::function<void(WorkProgress &)> &body) override
    {
        what = work.what;
        cancellable = work.cancellable;
        WorkProgress progress;
        progress.requestStop();
        body(progress);
        return false;
    }
    QString what;
    bool cancellable = false;
};

class MemoryCredentialStore : public CredentialStore
{
public:
    explicit MemoryCredentialStore(bool available = true) : m_available(available) {}
    bool available() override { return m_available; }
    void setAvailable(bool available) { m_available = available; }
    std::optional<QString> read(const QString &name) override;
    bool write(const QString &name, const QString &secret) override;
    bool remove(const QString &name) override;

    std::map<QString, QString> entries;

private:
    bool m_available;
};

// Reads a whole file; empty when it cannot be read.
QByteArray readAll(const QString &path);

// What a spreadsheet reads from the first sheet of an .xlsx file, unzipped with Python's zipfile:
// each written cell by its reference ("B2") as "n:" and the number as written in its <v>, or as
// "s:" and the text of the shared string it names; "" for a cell without a value. Also its merged
// ranges ("B5:D5") and the raw XML of the sheet and the styles. Empty when the file is no workbook.
struct XlsxContent
{
    std::map<QString, QString> cells;
    QStringList merges;
    QString sheetXml;
    QString stylesXml;
};
XlsxContent readXlsx(const QString &path);
bool writeAll(const QString &path, const QByteArray &bytes);
// The program itself, run as a script would run a command: no display, no run directory from
// the environment, the input on standard input.
struct ProgramRun
{
    int exitCode = -1; // -1 when it did not end normally within a minute
    QString out;
    QString err;
};
// childSetup runs in the child before the program starts, after its standard channels are set.
ProgramRun runQuorvel(const QStringList &arguments, const QByteArray &input = {},
                      const std::function<void()> &childSetup = {});
// The same, left running: finishQuorvel waits for it to end (a minute at most).
std::unique_ptr<QProcess> startQuorvel(const QStringList &arguments, const QByteArray &input = {});
ProgramRun finishQuorvel(QProcess &process);
// The sqlcipher shell on a book with its key, as another program that knows nothing of ours:
// the statements from its standard input, their output.
ProgramRun runSqlcipher(const QString &book, const QString &password, const QString &sql);

// The pages of a PDF file, each as pdftotext -layout reads it; nothing when it cannot be read.
std::optional<QStringList> pdfPages(const QString &path);

// What a copy of a book holds: the names of its first sheet's records in the order they were
// added; nothing when the file is missing. A copy that does not open with the password, whose
// PRAGMA quick_check is not ok, or that starts with the plain SQLite header although it has a
// password, fails the calling test and gives {"<unreadable>"}.
std::optional<QStringList> namesInCopy(const QString &path, const QString &password);

// Overwrites the middle fifth of a file with other bytes, as a failing disk would: a database
// made so reads its first pages and fails further on.
bool damageMiddle(const QString &path);

// A book as the versions built on SQLCipher 3 made it (their encryption settings): one sheet
// holding one record of the name, and user_version 7.
bool makeOldFormatBook(const QString &path, const QString &password, const QString &sheet, const QString &name);

} // namespace quorvel::test
