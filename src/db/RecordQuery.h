#pragma once

#include <optional>
#include <utility>
#include <vector>

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace quorvel {

class Database;

// Which records of a sheet: every condition that is set must hold. Year, month and day are
// kept as typed; one that is not a whole number makes the statement fail, as a typed
// number that the engine cannot read would.
struct RecordCondition
{
    std::optional<QString> name;     // 姓名 = name
    std::optional<QString> dateText; // 日期 = text
    std::optional<QString> year;     // 年 = year
    std::optional<QString> month;    // 月 = month
    std::optional<QString> day;      // 日 = day
    // With a name: former names of the same worker, each counting for records dated up to its day.
    std::vector<std::pair<QString, QDate>> formerNames;

    bool operator==(const RecordCondition &) const = default;
};

// A statement's text with its bound values.
struct BoundSql
{
    QString sql;
    QVariantList values;
};

// The query whose result the grid shows: every column of the sheet's records that meet the condition.
struct RecordQuery
{
    QString sheet;
    RecordCondition condition;

    bool operator==(const RecordQuery &) const = default;
};

// " WHERE ..." (or "" when nothing is set) with its values; empty when a year, month or day
// is not a whole number.
std::optional<BoundSql> whereClause(const RecordCondition &condition);

// The sheet's employees: each distinct name once, in the order of its first record. Empty when
// the sheet cannot be read.
QStringList employeeNames(Database &db, const QString &sheet);
// The same, nullopt when the names could not be read (no such sheet, a damaged book).
std::optional<QStringList> readEmployeeNames(Database &db, const QString &sheet);

// SELECT * FROM the sheet, with the condition, in record order. Empty when the condition is
// unusable or the sheet name is not a valid name.
std::optional<BoundSql> selectRecords(const RecordQuery &query);

// SELECT COUNT(*) of the records selectRecords finds; empty when it would be.
std::optional<BoundSql> countRecords(const RecordQuery &query);

} // namespace quorvel
