#pragma once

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
// reset with the record columns and no records.
void loadRecords(GridModel &grid, MainShell &shell, Database &db, Recordset *records);

// Runs the query and loads its result; a failing query shows an empty record view.
void loadQuery(AppContext &ctx, const RecordQuery &query);

// Shows the result of lastQuery again; changes nothing when there is none or it fails.
void refreshRecords(AppContext &ctx);

// The caption names the current sheet and the grid becomes its view again; with remember the
// sheet becomes the one the next start opens.
void showSheetTitle(AppContext &ctx, bool remember);

QString captionFor(const QString &sheetName);

} // namespace recordview
} // namespace quorvel
