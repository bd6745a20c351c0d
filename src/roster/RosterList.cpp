/*
 * Works out what the roster window lists from an in-memory Roster: the column titles, one text
 * line per worker, the workers left after search and leaving-date filtering, and the sorted team
 * names. It also exports the roster, choosing CSV or xlsx by the path's ending. The title list and
 * listLine must keep the same column order.
 */
#include "roster/RosterList.h"

#include "common/SafeFile.h"
#include "roster/RosterFiles.h"

namespace quorvel::roster {

QStringList listTitles()
{
    return {QStringLiteral("工号"),     QStringLiteral("姓名"),     QStringLiteral("班组"),
            QStringLiteral("入职日期"), QStringLiteral("离职日期"), QStringLiteral("考勤卡号"),
            QStringLiteral("曾用名"),   QStringLiteral("备注")};
}

QString dayText(const QDate &date)
{
    // An invalid date gives an empty string, so a missing date shows as an empty cell rather than
    // some text.
    return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QStringList listLine(const Worker &worker)
{
    QStringList former;
    for (const FormerName &name : worker.formerNames)
        former.append(name.name);
    // Same order as listTitles(). Former names keep their stored order.
    return {worker.number,
            worker.name,
            worker.team,
            dayText(worker.hired),
            worker.left ? dayText(*worker.left) : QString(),
            worker.card,
            former.join(QStringLiteral("、")),
            worker.note};
}

std::vector<const Worker *> listedWorkers(const Roster &roster, const QString &search, bool showLeft,
                                          const QDate &today)
{
    const QString wanted = search.trimmed();
    std::vector<const Worker *> listed;
    for (const Worker &worker : roster.workers) {
        // Only a leaving date before today hides a worker. One who leaves today is still listed,
        // and one who left yesterday is not.
        if (!showLeft && worker.left && *worker.left < today)
            continue;
        // An empty or blank search matches everyone. Otherwise any one field or former name
        // containing the trimmed text, case aside, is enough.
        bool matches = wanted.isEmpty();
        for (const QString &text : {worker.name, worker.number, worker.team, worker.card, worker.note})
            matches = matches || text.contains(wanted, Qt::CaseInsensitive);
        for (const FormerName &former : worker.formerNames)
            matches = matches || former.name.contains(wanted, Qt::CaseInsensitive);
        if (matches)
            listed.push_back(&worker);
    }
    return listed;
}

bool exportRoster(const Roster &roster, bool all, const QDate &today, const QString &path, QString &reason)
{
    // The ending is compared case-insensitively. Every other ending, none included, is written as
    // CSV.
    if (path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        return writeRosterXlsx(roster, all, today, path, reason);
    QString error;
    // The detailed error goes only to the log; the user gets the text from writeFailureText.
    if (safefile::writeAtomically(path, rosterCsv(roster, all, today).toUtf8(), &error))
        return true;
    qWarning("roster export to %s failed: %s", qPrintable(path), qPrintable(error));
    reason = safefile::writeFailureText(path);
    return false;
}

QStringList knownTeams(const Roster &roster)
{
    QStringList teams;
    for (const Worker &worker : roster.workers) {
        // Every team in each worker's team history counts, not just the current one. Empty team
        // names are skipped, and the contains() check keeps each team once before the final sort.
        for (const TeamFrom &team : worker.teams) {
            if (!team.team.isEmpty() && !teams.contains(team.team))
                teams.append(team.team);
        }
    }
    teams.sort();
    return teams;
}

} // namespace quorvel::roster
