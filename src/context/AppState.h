#pragma once

#include <optional>

#include <QString>

#include "db/RecordQuery.h"

namespace quorvel {

// The cell being edited in the grid and its text before the edit.
struct EditedCell
{
    int row = 0;
    int column = 0;
    std::optional<QString> oldText;
};

// The program-wide state: one instance, owned by whoever runs the program.
struct AppState
{
    QString runDir;
    QString iniPath;
    QString dbPath;
    QString sheetName;
    bool dbClosed = false;

    bool loginCancelled = false;
    QString enteredPassword;

    QString newSheetName;
    QString newSheetPassword;
    QString newSheetDbPath;

    // The password the open connection was opened with; used to reconnect after a failed switch.
    QString openPassword;

    std::optional<RecordQuery> lastQuery;
    EditedCell editedCell;
};

} // namespace quorvel
