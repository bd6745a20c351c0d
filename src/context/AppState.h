#pragma once

#include <memory>
#include <optional>

#include <QString>

#include "common/Secret.h"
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
    Secret enteredPassword;

    QString newSheetName;
    Secret newSheetPassword;
    QString newSheetDbPath;

    // The password the open connection was opened with; used to reconnect after a failed switch.
    Secret openPassword;
    // The open book's own id (backups are named after it); "" when it has none.
    QString bookId;
    // The book is open read-only: asked for (--read-only), or chosen because another window has it.
    bool readOnlyRequested = false;
    bool readOnly = false;
    // This window's claim on the open book, which tells another window that it is open here.
    std::shared_ptr<void> bookClaim;
    QString claimedPath;

    std::optional<RecordQuery> lastQuery;
    // How a printout of the table in the grid begins and fits, set by the command that filled
    // the grid (the wage table, the month sheet); cleared when the grid shows anything else.
    struct PrintHints
    {
        QString title;
        bool fitToWidth = false;
    } printHints;
    EditedCell editedCell;
};

} // namespace quorvel
