#pragma once

#include <optional>

#include <QString>

#include "common/Secret.h"

namespace quorvel {

struct AppState;

// The modal windows that hand back a result through AppState. The program shows the real
// windows; tests answer with scripted values.
class ModalPrompts
{
public:
    virtual ~ModalPrompts() = default;

    // The password prompt ("管理员登录"): sets enteredPassword and loginCancelled, and
    // remembers or forgets the password for dbPath.
    virtual void askPassword(AppState &state) = 0;

    // The new-sheet window ("新建考勤表"): sets newSheetName ("" when cancelled),
    // newSheetPassword and newSheetDbPath.
    virtual void askNewSheet(AppState &state) = 0;

    // Another window has the book open: true to open it read-only (the program's own question;
    // nobody there to answer means read-only). Without such a window the book opens as usual.
    virtual bool askReadOnly(const QString &question)
    {
        (void)question;
        return false;
    }

    // The password of a copy of the book that none of the book's passwords opens (a backup made
    // before a password change); nothing when cancelled or nobody can answer.
    virtual std::optional<Secret> askCopyPassword(const QString &prompt)
    {
        (void)prompt;
        return std::nullopt;
    }
};

} // namespace quorvel
