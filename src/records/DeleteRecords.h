#pragma once

namespace quorvel {

struct AppContext;
struct RecordCondition;

// Every deletion keeps the deleted records in the change history, in its own transaction, so that
// "撤销" can bring them back; one record dated in a closed month refuses the whole deletion.
namespace records {

// "删除": deletes the record of the focus row without asking, removes that row from the grid
// and selects the row that moved up into its place. The grid is not reloaded. With several
// records selected, it asks once with their count and deletes them all in one transaction.
void deleteFocusRecord(AppContext &ctx);

// The delete window's "删除" (its boxes make the condition as the query window's do): counts
// the records that meet the condition, asks before deleting them and shows the refresh query's
// result again afterwards. Nothing is asked or done when no record matches. An empty condition
// means every record of the sheet.
void deleteMatchingRecords(AppContext &ctx, const RecordCondition &condition);

// "清空考勤表": after a question, deletes every record and shows the empty sheet, leaving the
// refresh query as it was.
void clearSheet(AppContext &ctx);

} // namespace records
} // namespace quorvel
