#pragma once

#include "context/Prompter.h"

namespace quorvel {

// Messages to standard error for runs without a user (--exit-after-startup, the command
// line): every question is answered No and every input is cancelled.
class ConsolePrompter : public Prompter
{
public:
    void inform(const QString &text, MessageIcon icon, const QString &title = {}) override;
    bool ask(const QString &text, MessageIcon icon, const QString &title = {},
             DefaultAnswer defaultAnswer = DefaultAnswer::Yes) override;
    std::optional<QString> inputText(const QString &prompt, const QString &title = {}) override;
    std::optional<QString> chooseFile(FileDialogKind kind, const QString &title, const QString &filter,
                                      const QString &defaultSuffix) override;
};

} // namespace quorvel
