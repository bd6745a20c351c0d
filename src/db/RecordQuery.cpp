#include "db/RecordQuery.h"

#include <QSet>
#include <QStringList>

#include "common/Numbers.h"
#include "db/Database.h"
#include "db/SheetSchema.h"

namespace quorvel {

QStringList employeeNames(Database &db, const QString &sheet)
{
    return readEmployeeNames(db, sheet).value_or(QStringList());
}

std::optional<QStringList> readEmployeeNames(Database &db, const QString &sheet)
{
    QStringList names;
    if (!sheet::isValidName(sheet))
        return std::nullopt;
    // Ordered by the first record of each name. The names are found by leaping through the
    // index on 姓名 from one name to the next, and each one's first record is the first entry of
    // its run: a few lookups per name, where grouping the sheet reads every record (a whole
    // sheet's worth for each 添加工时).
    const QString table = quoteIdentifier(sheet);
    Recordset *rows = db.query(
        QStringLiteral("WITH RECURSIVE names(name) AS (SELECT MIN(\"姓名\") FROM %1 UNION ALL SELECT (SELECT "
                       "MIN(\"姓名\") FROM %1 WHERE \"姓名\" > names.name) FROM names WHERE names.name IS NOT NULL) "
                       "SELECT name, (SELECT MIN(\"ID\") FROM %1 WHERE \"姓名\" = names.name) AS first FROM names "
                       "WHERE name IS NOT NULL UNION ALL SELECT NULL, MIN(\"ID\") FROM %1 WHERE \"姓名\" IS NULL "
                       "HAVING COUNT(*) > 0 ORDER BY first")
            .arg(table));
    if (!rows)
        return std::nullopt;
    QSet<QString> seen; // an empty name and a missing one show alike: list them once
    for (; !rows->isEof(); rows->moveNext()) {
        const QString name = rows->readText(1);
        if (!seen.contains(name)) {
            seen.insert(name);
            names.append(name);
        }
    }
    const bool read = !rows->failed();
    db.closeRecordset(rows);
    if (!read)
        return std::nullopt;
    return names;
}

std::optional<BoundSql> whereClause(const RecordCondition &condition)
{
    QStringList terms;
    BoundSql where;
    const auto add = [&](const char16_t *column, const QVariant &value) {
        terms.append(quoteIdentifier(QString::fromUtf16(column)) + QStringLiteral(" = ?"));
        where.values.append(value);
    };
    if (condition.name && condition.formerNames.empty())
        add(u"姓名", *condition.name);
    if (condition.name && !condition.formerNames.empty()) {
        // The worker's records under a former name are those dated up to the rename.
        QString either = QStringLiteral("(\"姓名\" = ?");
        where.values.append(*condition.name);
        for (const auto &[former, until] : condition.formerNames) {
            either += QStringLiteral(" OR (\"姓名\" = ? AND \"年\" * 10000 + \"月\" * 100 + \"日\" <= ?)");
            where.values.append(former);
            where.values.append(until.year() * 10000 + until.month() * 100 + until.day());
        }
        terms.append(either + QLatin1Char(')'));
    }
    if (condition.dateText)
        add(u"日期", *condition.dateText);
    const std::pair<const char16_t *, const std::optional<QString> *> dateParts[] = {
        {u"年", &condition.year}, {u"月", &condition.month}, {u"日", &condition.day}};
    for (const auto &[column, typed] : dateParts) {
        if (!*typed)
            continue;
        const auto value = numbers::typedWholeNumber(**typed);
        if (!value)
            return std::nullopt;
        add(column, *value);
    }
    if (!terms.isEmpty())
        where.sql = QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
    return where;
}

std::optional<BoundSql> selectRecords(const RecordQuery &query)
{
    if (!sheet::isValidName(query.sheet))
        return std::nullopt;
    auto where = whereClause(query.condition);
    if (!where)
        return std::nullopt;
    where->sql.prepend(QStringLiteral("SELECT * FROM ") + quoteIdentifier(query.sheet));
    // In the order the records were made, whichever index finds them.
    where->sql += QStringLiteral(" ORDER BY \"ID\"");
    return where;
}

std::optional<BoundSql> countRecords(const RecordQuery &query)
{
    if (!sheet::isValidName(query.sheet))
        return std::nullopt;
    auto where = whereClause(query.condition);
    if (!where)
        return std::nullopt;
    where->sql.prepend(QStringLiteral("SELECT COUNT(*) FROM ") + quoteIdentifier(query.sheet));
    return where;
}

} // namespace quorvel
