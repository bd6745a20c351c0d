#pragma once

#include <array>
#include <optional>

#include <QString>
#include <QStringList>

namespace quorvel {

// The columns of a sheet table, in their order (position 1 is ID).
namespace sheet {

enum class ColumnType { Counter, Text, Double, Single, Integer };

struct Column
{
    const char16_t *name;
    ColumnType type;
    int width; // characters, for text columns
};

inline constexpr std::array<Column, 12> columns{{
    {u"ID", ColumnType::Counter, 0},
    {u"姓名", ColumnType::Text, 20},
    {u"日期", ColumnType::Text, 14},
    {u"正班工时", ColumnType::Double, 0},
    {u"加班工时", ColumnType::Double, 0},
    {u"件数", ColumnType::Double, 0},
    {u"旷工天数", ColumnType::Single, 0},
    {u"迟到分钟", ColumnType::Single, 0},
    {u"请假天数", ColumnType::Single, 0},
    {u"年", ColumnType::Integer, 0},
    {u"月", ColumnType::Integer, 0},
    {u"日", ColumnType::Integer, 0},
}};

inline constexpr int maxNameLength = 64;

// Not empty, at most maxNameLength characters, no control characters or line breaks, and not
// one of the engine's own names (beginning with "sqlite_") or the program's (beginning with
// "_quorvel_").
bool isValidName(const QString &name);

// True for the eight columns a user may edit through the grid (姓名 to 请假天数).
bool isEditableColumn(const QString &name);

// The CREATE TABLE statement: the columns above, ID as the engine's counter, and CHECK
// constraints that refuse what is not a number in a number column and over-long texts.
QString createStatement(const QString &sheetName);

// Indexes on 姓名 and on 日期 with 姓名, created when missing: one statement each.
QStringList createIndexStatements(const QString &sheetName);

// The SQL function behind finiteValue, which every connection of the program knows.
inline constexpr char finiteFunctionName[] = "quorvel_finite";

// The SQL of a number that a statement computes and stores into the column (a stored value plus
// a typed one): the value itself when it is finite; otherwise the engine refuses the statement,
// with outOfRangeMessage(column) as its message, so that no infinity reaches a record. The
// column is one of the sheet's own.
QString finiteValue(const QString &expression, const QString &column);
// "正班工时超出数值范围".
QString outOfRangeMessage(const QString &field);
// The column a refusal of finiteValue names, from the engine's message; nothing for any other.
std::optional<QString> outOfRangeField(const QString &engineMessage);

} // namespace sheet
} // namespace quorvel
