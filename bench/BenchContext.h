#pragma once

#include <memory>

#include "config/PasswordStore.h"
#include "context/AppContext.h"
#include "context/AppState.h"
#include "context/MainShell.h"
#include "context/ModalPrompts.h"
#include "context/Prompter.h"
#include "db/Database.h"
#include "grid/GridModel.h"

namespace quorvel::bench {

// The user at the keyboard during a benchmark: says Yes to every question and reads nothing.
class YesPrompter : public Prompter
{
public:
    void inform(const QString &, MessageIcon, const QString &) override {}
    bool ask(const QString &, MessageIcon, const QString &) override { return true; }
    std::optional<QString> inputText(const QString &, const QString &) override { return std::nullopt; }
    std::optional<QString> chooseFile(FileDialogKind, const QString &, const QString &, const QString &) override
    {
        return std::nullopt;
    }
};

// No modal window is ever needed: the database is opened directly.
class NoModals : public ModalPrompts
{
public:
    void askPassword(AppState &state) override { state.loginCancelled = true; }
    void askNewSheet(AppState &state) override { state.newSheetName.clear(); }
};

// Every part a command works on, without a window.
struct BenchContext
{
    AppState state;
    Database db;
    GridModel grid;
    YesPrompter prompter;
    NoModals modals;
    PlainShell shell;
    std::unique_ptr<CredentialStore> credentials = makeUnavailableCredentialStore();
    AppContext ctx{state, db, grid, prompter, modals, shell, *credentials};
};

} // namespace quorvel::bench
