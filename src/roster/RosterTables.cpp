/*
 * Gives the roster code one way to write its SQL pieces: quoted table names, dates as yyyy-MM-dd
 * text, the list of rate columns, and the creation of the tables with their indexes. The rate
 * columns come from rateKey over every RateItem in enum order, both for rateColumns() and for the
 * rates table's definition. A column list built by rateColumns() therefore lines up with the
 * table's rate columns.
 */
#include "roster/RosterTables.h"

#include <QStringList>

#include "db/Database.h"
#include "roster/Roster.h"

namespace quorvel::roster {

QString tableName(const char16_t *table)
{
    return quoteIdentifier(QString::fromUtf16(table));
}

QString dateToText(const QDate &date)
{
    // An invalid date gives an empty string. Text in this fixed form sorts in date order as plain
    // text.
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QDate dateFromText(const QString &text)
{
    // Text not exactly in yyyy-MM-dd form gives an invalid QDate, which callers have to check.
    return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}

QString rateColumns()
{
    QStringList names;
    // Index i is cast back to RateItem, so the columns come out in enum order, from 0 to
    // rateItemCount - 1.
    for (int i = 0; i < rateItemCount; ++i)
        names.append(quoteIdentifier(QString::fromUtf16(rateKey(static_cast<RateItem>(i)))));
    return names.join(QStringLiteral(", "));
}

bool createTables(Database &db)
{
    QStringList rateDefinitions;
    // Every rate column is NOT NULL, so a stored rate set always carries a value for every item.
    for (int i = 0; i < rateItemCount; ++i)
        rateDefinitions.append(quoteIdentifier(QString::fromUtf16(rateKey(static_cast<RateItem>(i)))) +
                               QStringLiteral(" REAL NOT NULL"));
    // The number and card indexes are partial: any number of workers may have an empty 工号 or card,
    // but names are unique without exception. A worker has at most one team per day, given by the
    // teams primary key. Rate sets default to worker_id 0 and team '', and a team's sets are
    // stored with worker_id 0, which is how the window tells them apart.
    const QString workers = tableName(workersTable);
    // Names, numbers and cards are unique in the table itself too, so that no second program
    // can slip a duplicate past the checks.
    const QStringList statements{
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, "
                       "number TEXT NOT NULL DEFAULT '', hired TEXT NOT NULL, left_on TEXT, card TEXT NOT NULL "
                       "DEFAULT '', note TEXT NOT NULL DEFAULT '')")
            .arg(workers),
        QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS \"_quorvel_workers_name\" ON %1 (name)").arg(workers),
        QStringLiteral(
            "CREATE UNIQUE INDEX IF NOT EXISTS \"_quorvel_workers_number\" ON %1 (number) WHERE number <> ''")
            .arg(workers),
        QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS \"_quorvel_workers_card\" ON %1 (card) WHERE card <> ''")
            .arg(workers),
        // first_change and last_change: the change-history entries of the rename that made the
        // former name (none when it renamed no record).
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (worker_id INTEGER NOT NULL, name TEXT NOT NULL, until TEXT NOT "
                       "NULL, first_change INTEGER, last_change INTEGER)")
            .arg(tableName(formerNamesTable)),
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (worker_id INTEGER NOT NULL, team TEXT NOT NULL, from_date "
                       "TEXT NOT NULL, PRIMARY KEY (worker_id, from_date))")
            .arg(tableName(teamsTable)),
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (id INTEGER PRIMARY KEY AUTOINCREMENT, worker_id INTEGER NOT "
                       "NULL DEFAULT 0, team TEXT NOT NULL DEFAULT '', from_date TEXT NOT NULL, %2, UNIQUE "
                       "(worker_id, team, from_date))")
            .arg(tableName(ratesTable), rateDefinitions.join(QStringLiteral(", "))),
    };
    // The statements run in list order, so each index is made after its table. The first failure
    // stops the rest, and IF NOT EXISTS makes a second call on an existing database do nothing.
    for (const QString &statement : statements) {
        if (!db.execute(statement))
            return false;
    }
    return true;
}

} // namespace quorvel::roster
