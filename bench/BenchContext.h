#pragma once

#include <memory>

#include "app/AppContext.h"
#include "app/AppState.h"
#include "app/MainShell.h"
#include "app/ModalPrompts.h"
#include "app/PasswordStore.h"
#include "app/Prompter.h"
#include "grid/GridModel.h"
#include "store/Database.h"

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
