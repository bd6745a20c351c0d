#pragma once

#include <QPointer>
#include <QWidget>

#include "context/Prompter.h"

namespace quorvel {

// The program's Prompter: real message boxes, input boxes and file dialogs over a parent window.
class PromptDialog : public Prompter
{
public:
    explicit PromptDialog(QWidget *parent = nullptr);

    void inform(const QString &text, MessageIcon icon, const QString &title = {}) override;
    bool ask(const QString &text, MessageIcon icon, const QString &title = {},
             DefaultAnswer defaultAnswer = DefaultAnswer::Yes) override;
    std::optional<QString> inputText(const QString &prompt, const QString &title = {}) override;
    std::optional<QString> chooseFile(FileDialogKind kind, const QString &title, const QString &filter,
                                      const QString &defaultSuffix) override;

private:
    QPointer<QWidget> m_parent;
};

} // namespace quorvel
