#pragma once

#include <optional>

#include <QString>

#include "common/Numbers.h"

namespace quorvel {

struct AppContext;

namespace records {

// The six values of a record as typed; each must be a decimal number.
struct RecordValues
{
    QString regular;  // 正班工时
    QString overtime; // 加班工时
    QString pieces;   // 件数
    QString absent;   // 旷工天数
    QString late;     // 迟到分钟
    QString leave;    // 请假天数
};

// A new employee's first record, every part as typed.
struct AddEmployeeInput
{
    QString name;
    QString dateText;
    RecordValues values;
    // Empty parts become today's.
    QString year;
    QString month;
    QString day;
};

using numbers::typedNumber;
using numbers::typedWholeNumber;

// Why a typed value cannot go into its field (a column such as 正班工时): "正班工时须为数字：abc"
// or "正班工时超出数值范围：1e309"; nothing when typedNumber takes it.
std::optional<QString> typedValueProblem(const QString &field, const QString &typed);

// Inserts the record unless the name has a record in the sheet already, and shows it in the
// first of the empty rows at the end of the grid (a row is appended when there is none).
// False, after a warning, when nothing was added (a closed month's date is refused with its
// own message). The insert is recorded in the change history under the command's name.
bool addEmployeeRecord(AppContext &ctx, const AddEmployeeInput &input, const QString &command);

// The employee window's "添加": the date text is made of the three combo texts as they stand.
bool addEmployee(AppContext &ctx, const QString &name, const QString &year, const QString &month, const QString &day,
                 const RecordValues &values);

// "记录(&E)" > "添加": a record without a name, dated today, zeros, for the user to complete in
// the grid. Refused while the grid is a free table.
bool addBlankRecord(AppContext &ctx);

} // namespace records
} // namespace quorvel
