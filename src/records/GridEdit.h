#pragma once

#include <optional>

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
// is simply undone). A date that no month has is refused with a warning that names it, and so
// is a record dated (before or after the edit) in a closed month. The record as it was goes into
// the change history with the edit.
void finishCellEdit(AppContext &ctx);

// False for a date text with a month outside 1 to 12, or a day that its month does not have
// (29 February counts as possible when the text gives no year). Texts without these parts
// ("15号") are possible.
bool isPossibleDate(const QString &dateText);

// Stores text in the column of the record with this ID, the value bound to the statement.
// False, with nothing changed, when the sheet or column name is not one of the sheet's, the ID
// is not a record number, a number column gets a text that is not a finite decimal number, the
// sheet refuses the value or no record has that ID.
bool storeCellText(Database &db, const QString &sheet, const QString &id, const QString &column, const QString &text);

enum class DatePart { Year, Month, Day };

// The number of a date part in a date text: the digits after which "年" follows, those between
// "年" and "月", those between "月" and "日" (the first match counts). Empty when the text has
// none or the number is too large for the column.
std::optional<int> datePart(const QString &dateText, DatePart part);

// The title editor laid over the header row finished an edit: its focus cell's text becomes
// the title of the same column of the main grid (in the grid only).
void copyHeaderTitle(const GridModel &headerEditor, GridModel &grid);

} // namespace records
} // namespace quorvel
