#include "roster/Roster.h"

#include <algorithm>

#include "db/Database.h"
#include "roster/RosterTables.h"

namespace quorvel::roster {

namespace {

struct ItemNames
{
    const char16_t *key;
    const char16_t *title;
};

constexpr ItemNames itemNames[rateItemCount] = {
    {u"zhenban", u"正班单价"},     {u"jiaban", u"加班单价"},
    {u"jijianfei", u"计件费"},     {u"jijiandanwei", u"计件单位"},
    {u"chidaoKC", u"迟到扣款"},    {u"kuanggongKC", u"旷工扣款"},
    {u"dixin", u"底薪"},           {u"butie", u"补贴"},
    {u"qitakoukuan", u"其他扣款"},
};

// Roster order: 工号 first (workers without one last), then 姓名.
bool beforeInRoster(const Worker &a, const Worker &b)
{
    if (a.number.isEmpty() != b.number.isEmpty())
        return !a.number.isEmpty();
    if (a.number != b.number) {
        // Numbers of digits only compare as numbers ("2" before "10").
        bool aNumeric = false;
        bool bNumeric = false;
        const qint64 aValue = a.number.toLongLong(&aNumeric);
        const qint64 bValue = b.number.toLongLong(&bNumeric);
        if (aNumeric && bNumeric && aValue != bValue)
            return aValue < bValue;
        return a.number < b.number;
    }
    if (a.name != b.name)
        return a.name < b.name;
    return a.id < b.id;
}

} // namespace

const char16_t *rateKey(RateItem item)
{
    return itemNames[static_cast<int>(item)].key;
}

const char16_t *rateTitle(RateItem item)
{
    return itemNames[static_cast<int>(item)].title;
}

QString Worker::teamOn(const QDate &day) const
{
    QString found;
    for (const TeamFrom &change : teams) {
        if (change.from <= day)
            found = change.team;
    }
    return found;
}

bool RateSet::hasMonthlyItems() const
{
    return value(RateItem::Base) != 0 || value(RateItem::Allowance) != 0 || value(RateItem::OtherDeduction) != 0;
}

const Worker *Roster::workerOf(const QString &recordName, const QDate &date) const
{
    if (const Worker *current = workerByName(recordName))
        return current;
    // A former name is its worker's for the records up to the day of the rename; the latest
    // such rename wins when two workers once had the same name.
    const Worker *found = nullptr;
    QDate foundUntil;
    for (const Worker &worker : workers) {
        for (const FormerName &former : worker.formerNames) {
            if (former.name == recordName && (!date.isValid() || date <= former.until) &&
                (!found || former.until < foundUntil)) {
                found = &worker;
                foundUntil = former.until;
            }
        }
    }
    return found;
}

const Worker *Roster::workerById(qint64 id) const
{
    for (const Worker &worker : workers) {
        if (worker.id == id)
            return &worker;
    }
    return nullptr;
}

const Worker *Roster::workerByName(const QString &currentName) const
{
    for (const Worker &worker : workers) {
        if (worker.name == currentName)
            return &worker;
    }
    return nullptr;
}

const RateSet *Roster::rateOn(const Worker &worker, const QDate &day) const
{
    const RateSet *own = nullptr;
    const RateSet *ofTeam = nullptr;
    const QString team = worker.teamOn(day);
    for (const RateSet &set : rates) {
        if (set.from > day)
            continue;
        if (set.workerId == worker.id) {
            if (!own || own->from < set.from)
                own = &set;
        } else if (set.workerId == 0 && !team.isEmpty() && set.team == team) {
            if (!ofTeam || ofTeam->from < set.from)
                ofTeam = &set;
        }
    }
    return own ? own : ofTeam;
}

std::vector<const Worker *> Roster::employedOn(const QDate &day) const
{
    std::vector<const Worker *> found;
    for (const Worker &worker : workers) {
        if (worker.employedOn(day))
            found.push_back(&worker);
    }
    return found;
}

namespace {

std::optional<bool> tableExists(Database &db, const char16_t *name)
{
    return db.hasTable(QString::fromUtf16(name));
}

// Runs the query and hands each row to the reader; false when it could not be read whole.
template <typename Reader> bool readRows(Database &db, const QString &sql, Reader reader)
{
    Recordset *rows = db.query(sql);
    if (!rows)
        return false;
    for (; !rows->isEof(); rows->moveNext())
        reader(*rows);
    const bool whole = !rows->failed();
    db.closeRecordset(rows);
    return whole;
}

} // namespace

std::optional<Roster> readRoster(Database &db)
{
    Roster roster;
    const auto exists = tableExists(db, workersTable);
    if (!exists)
        return std::nullopt;
    if (!*exists)
        return roster;
    if (!readRows(
            db,
            QStringLiteral("SELECT id, name, number, hired, left_on, card, note FROM %1").arg(tableName(workersTable)),
            [&](Recordset &row) {
                Worker worker;
                worker.id = row.readField(1).integer;
                worker.name = row.readField(2).toText();
                worker.number = row.readField(3).toText();
                worker.hired = dateFromText(row.readField(4).toText());
                if (!row.readField(5).isNull())
                    worker.left = dateFromText(row.readField(5).toText());
                worker.card = row.readField(6).toText();
                worker.note = row.readField(7).toText();
                roster.workers.push_back(std::move(worker));
            }))
        return std::nullopt;
    const auto namesExist = tableExists(db, formerNamesTable);
    const auto teamsExist = tableExists(db, teamsTable);
    const auto ratesExist = tableExists(db, ratesTable);
    if (!namesExist || !teamsExist || !ratesExist)
        return std::nullopt;
    const auto workerWithId = [&roster](qint64 id) -> Worker * {
        for (Worker &worker : roster.workers) {
            if (worker.id == id)
                return &worker;
        }
        return nullptr;
    };
    if (*namesExist &&
        !readRows(
            db,
            QStringLiteral("SELECT worker_id, name, until FROM %1 ORDER BY until, rowid")
                .arg(tableName(formerNamesTable)),
            [&](Recordset &row) {
                if (Worker *worker = workerWithId(row.readField(1).integer))
                    worker->formerNames.push_back({row.readField(2).toText(), dateFromText(row.readField(3).toText())});
            }))
        return std::nullopt;
    if (*teamsExist &&
        !readRows(
            db,
            QStringLiteral("SELECT worker_id, team, from_date FROM %1 ORDER BY from_date").arg(tableName(teamsTable)),
            [&](Recordset &row) {
                if (Worker *worker = workerWithId(row.readField(1).integer))
                    worker->teams.push_back({row.readField(2).toText(), dateFromText(row.readField(3).toText())});
            }))
        return std::nullopt;
    for (Worker &worker : roster.workers)
        worker.team = worker.teams.empty() ? QString() : worker.teams.back().team;
    if (*ratesExist &&
        !readRows(
            db,
            QStringLiteral("SELECT id, worker_id, team, from_date, %1 FROM %2 ORDER BY worker_id, team, from_date")
                .arg(rateColumns(), tableName(ratesTable)),
            [&](Recordset &row) {
                RateSet set;
                set.id = row.readField(1).integer;
                set.workerId = row.readField(2).integer;
                set.team = row.readField(3).toText();
                set.from = dateFromText(row.readField(4).toText());
                for (int i = 0; i < rateItemCount; ++i)
                    set.values[i] = row.readField(5 + i).toNumber();
                roster.rates.push_back(std::move(set));
            }))
        return std::nullopt;
    std::sort(roster.workers.begin(), roster.workers.end(), beforeInRoster);
    return roster;
}

std::optional<bool> hasRoster(Database &db)
{
    const auto exists = tableExists(db, workersTable);
    if (!exists)
        return std::nullopt;
    if (!*exists)
        return false;
    Recordset *any = db.query(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(tableName(workersTable)));
    if (!any)
        return std::nullopt;
    const bool found = !any->isEof();
    const bool read = !any->failed();
    db.closeRecordset(any);
    if (!read)
        return std::nullopt;
    return found;
}

} // namespace quorvel::roster
