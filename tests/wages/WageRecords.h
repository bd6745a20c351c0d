#pragma once

#include <optional>
#include <vector>

#include <QString>

#include "common/DateText.h"
#include "db/Database.h"
#include "db/DatabaseFiles.h"

namespace quorvel::test {

// One record with every column the wages read; an unset leave is NULL, as the hours window leaves it.
struct WageRecord
{
    QString name;
    int year = 2012;
    int month = 10;
    int day = 1;
    double regular = 0;
    double overtime = 0;
    double pieces = 0;
    double absence = 0;
    double late = 0;
    std::optional<double> leave;
};

// A database file with one sheet holding the records, in their order.
inline bool makeWageDatabase(const QString &path, const QString &sheet, const QString &password,
                             const std::vector<WageRecord> &records)
{
    if (!dbfiles::createDatabaseWithSheet(path, sheet, password))
        return false;
    Database db;
    if (!db.openDatabase(path, password))
        return false;
    for (const WageRecord &r : records) {
        const bool ok = db.execute(
            QStringLiteral(
                "INSERT INTO %1 (姓名, 日期, 正班工时, 加班工时, 件数, 旷工天数, 迟到分钟, 请假天数, 年, 月, 日) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                .arg(quoteIdentifier(sheet)),
            {r.name, dateText(r.year, r.month, r.day), r.regular, r.overtime, r.pieces, r.absence, r.late,
             r.leave ? QVariant(*r.leave) : QVariant(), r.year, r.month, r.day});
        if (!ok)
            return false;
    }
    return true;
}

} // namespace quorvel::test
