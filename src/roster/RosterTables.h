#pragma once

#include <QDate>
#include <QString>

namespace quorvel {
class Database;
}

// The roster's tables as the roster's own files write and read them.
namespace quorvel::roster {

// The table's name quoted for SQL.
QString tableName(const char16_t *table);
// Dates are kept as "yyyy-MM-dd".
QString dateToText(const QDate &date);
QDate dateFromText(const QString &text);
// The nine rate columns, in RateItem order, joined for SQL.
QString rateColumns();

// The four tables and their indexes, each made when missing, inside the caller's transaction.
[[nodiscard]] bool createTables(Database &db);

} // namespace quorvel::roster
