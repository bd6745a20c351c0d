#pragma once

namespace quorvel {

struct AppState;
class Database;
class GridModel;
class Prompter;
class ModalPrompts;
class MainShell;
class CredentialStore;
class IniFile;

// Everything a command works on. The main window fills it with the real things; tests with
// temporary files, a scripted Prompter and scripted modal windows.
struct AppContext
{
    AppState &state;
    Database &db;
    GridModel &grid;
    Prompter &prompter;
    ModalPrompts &modals;
    MainShell &shell;
    CredentialStore &credentials;

    // The configuration file at state.iniPath.
    IniFile ini() const;
};

} // namespace quorvel
