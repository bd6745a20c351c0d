#pragma once

#include <functional>
#include <optional>

#include <QString>

namespace quorvel {

struct AppContext;

// What start-up hands to the parts of the program that are not its own.
struct StartupHooks
{
    std::function<void(int skin)> applySkin;
    std::function<void()> applyAppearance;
    std::function<void()> startUpdateCheck;
};

enum class StartupOutcome {
    Running,        // the main window is shown and the program runs
    DatabaseFailed, // running, but the database could not be opened
    Exit,           // the prompt was cancelled or the first run made no database: end at once
};

// The row count of the record view before any record was loaded.
inline constexpr int initialGridRows = 16;

// Fills iniPath and dbPath from the run directory and the configuration file.
void initialisePaths(AppContext &ctx, const QString &runDir);

// The start-up sequence: configuration, record columns, skin, password prompt or first-run new
// sheet, caption, opening the database, its automatic backups, the current month's records,
// appearance, update check.
StartupOutcome runStartup(AppContext &ctx, const QString &runDir, const StartupHooks &hooks = {});

} // namespace quorvel
