#pragma once

#include <optional>

#include <QString>

namespace quorvel {

struct AppContext;
struct RecordQuery;
class GridModel;
class MainShell;
class Recordset;
class Database;

namespace recordview {

inline constexpr int dateColumnWidth = 90;
inline constexpr int wageGapWidth = 10;
inline constexpr int wageColumnWidth = 80;
inline constexpr int wageLayoutMinWidth = 820;
inline constexpr int wageLayoutWidth = 940;
inline constexpr int plainLayoutWidth = 554;

// Lays the grid out for records: the nine record columns, and with wages the gap and the five
// money columns; widens the main window for the wage layout and narrows it back from exactly 820.
void setRecordColumns(GridModel &grid, MainShell &shell, bool withWages);

// Fills the grid from a result with the sheet's columns in their order, from row 1 on, and
// closes the recordset. Rows below the last record stay, empty. A null result leaves the grid
// reset with the record columns and no records. False, with the grid reset so, when the engine
// could not read the whole result: part of a result is never shown as if it were all.
[[nodiscard]] bool loadRecords(GridModel &grid, MainShell &shell, Database &db, Recordset *records);

// The message for a result that could not be read to its end.
QString readFailedMessage();

// Runs the query and shows its result as the sheet's record view; a failing query shows an
// empty record view. A read that fails midway is reported. True when the records are shown.
bool loadQuery(AppContext &ctx, const RecordQuery &query);

// Shows the result of lastQuery again; changes nothing when there is none or it fails.
void refreshRecords(AppContext &ctx);

// The sheet column that a column of the record view shows; empty for the others (the wage
// table's columns). The titles in row 0 are labels only: they may be edited.
std::optional<QString> recordColumnAt(int gridColumn);

// The caption names the current sheet and the grid becomes its view again; with remember the
// sheet becomes the one the next start opens.
void showSheetTitle(AppContext &ctx, bool remember);

QString captionFor(const QString &sheetName);

// Puts the record view's own titles back into row 0 (after the title editor changed them).
void restoreRecordTitles(GridModel &grid);

} // namespace recordview
} // namespace quorvel
