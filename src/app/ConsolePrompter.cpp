#include "app/ConsolePrompter.h"

#include <cstdio>

namespace quorvel {

void ConsolePrompter::inform(const QString &text, MessageIcon, const QString &)
{
    std::fprintf(stderr, "quorvel: %s\n", text.toUtf8().constData());
}

bool ConsolePrompter::ask(const QString &text, MessageIcon icon, const QString &title, DefaultAnswer)
{
    inform(text, icon, title);
    return false;
}

std::optional<QString> ConsolePrompter::inputText(const QString &, const QString &)
{
    return std::nullopt;
}

std::optional<QString> ConsolePrompter::chooseFile(FileDialogKind, const QString &, const QString &, const QString &)
{
    return std::nullopt;
}

} // namespace quorvel
