#pragma once

#include <optional>
#include <vector>

#include "db/ChangeHistory.h"

namespace quorvel {

struct AppContext;

namespace records {

// "撤销": asks, naming the newest recorded change's command and its number of records, and takes
// it back as one transaction; the grid then shows its records again. False when nothing was
// taken back (nothing recorded, the answer No, a closed month or a failure, each said).
bool undoLastChange(AppContext &ctx);

// The recorded changes, newest first, for the history window (none while no book is open);
// nullopt, after a warning, when they cannot be read.
std::optional<std::vector<history::Change>> recordedChanges(AppContext &ctx);

// The history window's "撤销": the changes from the newest down to the one numbered changeId,
// after one question with their number and records, all in one transaction.
bool undoChangesThrough(AppContext &ctx, qint64 changeId);

} // namespace records
} // namespace quorvel
