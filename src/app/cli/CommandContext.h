#pragma once

#include <functional>
#include <memory>

#include "config/PasswordStore.h"
#include "context/AppContext.h"
#include "context/AppState.h"
#include "context/MainShell.h"
#include "context/ModalPrompts.h"
#include "context/Prompter.h"
#include "db/Database.h"
#include "grid/GridModel.h"

namespace quorvel {

// The user of a run without windows (the command line, the benchmark): the command was asked
// for already, so every question is answered Yes; each message goes to the sink, if any.
class AnsweringPrompter : public Prompter
{
public:
    std::function<void(const QString &)> sink;
    // What every file dialog chooses; none when empty.
    QString chosenFile;

    void inform(const QString &text, MessageIcon, const QString &) override
    {
        if (sink)
            sink(text);
    }
    bool ask(const QString &, MessageIcon, const QString &, DefaultAnswer) override { return true; }
    std::optional<QString> inputText(const QString &, const QString &) override { return std::nullopt; }
    std::optional<QString> chooseFile(FileDialogKind, const QString &, const QString &, const QString &) override
    {
        return chosenFile.isEmpty() ? std::nullopt : std::optional<QString>(chosenFile);
    }
};

// No modal window is shown: the database is opened directly.
class NoModals : public ModalPrompts
{
public:
    void askPassword(AppState &state) override { state.loginCancelled = true; }
    void askNewSheet(AppState &state) override { state.newSheetName.clear(); }
};

// Every part a command works on, without a window.
struct CommandContext
{
    AppState state;
    Database db;
    GridModel grid;
    AnsweringPrompter prompter;
    NoModals modals;
    PlainShell shell;
    std::unique_ptr<CredentialStore> credentials = makeUnavailableCredentialStore();
    AppContext ctx{state, db, grid, prompter, modals, shell, *credentials};
};

} // namespace quorvel
