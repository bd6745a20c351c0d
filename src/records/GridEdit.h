#pragma once

#include <QString>

namespace quorvel {

struct AppContext;
class Database;
class GridModel;

// Typing into the main grid while a sheet is shown changes the record of that row.
namespace records {

// The grid's column of the date text; an edit there keeps the date numbers in step.
inline constexpr int dateGridColumn = 2;

// An edit of the main grid began: remembers the focus cell and its text.
void beginCellEdit(AppContext &ctx);

// The edit ended: stores the new text in the column of the row's record that the edit was made
// in, or puts the old text back when the record does not take it (silently, as a refused edit
// is simply undone). A date is stored in the program's form with its numbers (3月5日 keeps the
// record's year); a text that is no date is refused with a warning that names it, and so is a
// record dated (before or after the edit) in a closed month. The record as it was goes into the
// change history with the edit.
void finishCellEdit(AppContext &ctx);

// Stores text in a column of the record with this ID, the value bound to the statement.
// False, with nothing changed, when the sheet or column name is not one of the sheet's, the
// column is the date (whose numbers must follow it), the ID is not a record number, a number
// column gets a text that is not a finite decimal number, the sheet refuses the value or no
// record has that ID.
bool storeCellText(Database &db, const QString &sheet, const QString &id, const QString &column, const QString &text);

// The title editor laid over the header row finished an edit: its focus cell's text becomes
// the title of the same column of the main grid (in the grid only).
void copyHeaderTitle(const GridModel &headerEditor, GridModel &grid);

} // namespace records
} // namespace quorvel
