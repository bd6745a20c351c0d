#pragma once

#include <optional>

#include <QString>

namespace quorvel {

enum class MessageIcon { None, Information, Warning, Error, Question };
enum class FileDialogKind {
    Open,
    Save,         // a new file, or one to replace after a question
    SaveOrExtend, // a new file, or an existing one to add to: no question about replacing it
    Folder,       // an existing folder; the filter and suffix are not used
};
// The button a question's Enter key means.
enum class DefaultAnswer { Yes, No };

// Every message box, question, input box and file dialog of the program goes through here;
// the program shows real dialogs, tests answer from a script.
class Prompter
{
public:
    virtual ~Prompter() = default;

    // A title of "" means the program's default title "信息：".
    virtual void inform(const QString &text, MessageIcon icon, const QString &title = {}) = 0;
    // Yes and No; true only for Yes.
    virtual bool ask(const QString &text, MessageIcon icon, const QString &title = {},
                     DefaultAnswer defaultAnswer = DefaultAnswer::Yes) = 0;
    // Empty when cancelled.
    virtual std::optional<QString> inputText(const QString &prompt, const QString &title = {}) = 0;
    // The chosen file's (or folder's) full path; empty when cancelled. The filter uses Qt's form
    // ("考勤数据库(*.mdb)").
    virtual std::optional<QString> chooseFile(FileDialogKind kind, const QString &title, const QString &filter,
                                              const QString &defaultSuffix) = 0;
};

} // namespace quorvel
