/*
 * Checks and writes edits to the book's roster: adding one worker or a batch, changing a worker's
 * fields or leaving date, deleting, renaming, and adding or deleting rate sets, plus an undo that
 * takes renames whole. Most edits run inside a Transaction step that makes the roster tables,
 * reads the whole Roster once, checks the edit against it, asks closedMonthWithin whether any day
 * whose pay would change lies in a closed month, and only then writes. Each returns an EditResult:
 * Refused or ClosedMonth with a message for the user, Failed with the engine's reason, or Done
 * with the id concerned. A rename rewrites 姓名 in every sheet through history change records, and
 * its former-name row keeps those history ids so that undoing them also puts the roster back.
 */
#include "roster/RosterEdit.h"

#include <algorithm>
#include <cmath>

#include <QStringList>

#include "common/Clock.h"
#include "common/Logging.h"
#include "db/Database.h"
#include "db/DatabaseFiles.h"
#include "db/SheetSchema.h"
#include "db/Transaction.h"
#include "roster/RosterTables.h"

namespace quorvel::roster {

namespace {

// The longest allowed 姓名 is the width of the sheet schema's 姓名 column, found once at static
// initialization; 20 when the schema has no such column.
const int nameWidth = [] {
    for (const auto &column : sheet::columns) {
        if (QString::fromUtf16(column.name) == QStringLiteral("姓名"))
            return column.width;
    }
    return 20;
}();

// Wraps text in Chinese quotation marks for messages.
QString quoted(const QString &text)
{
    return QStringLiteral("“") + text + QStringLiteral("”");
}

// Year, month and day without zero padding: month 3, day 5 read as 3月5日.
QString dayText(const QDate &day)
{
    return QStringLiteral("%1年%2月%3日").arg(day.year()).arg(day.month()).arg(day.day());
}

EditResult refused(const QString &message)
{
    return {EditOutcome::Refused, message};
}

// The ClosedMonth outcome carries history's own message for that month.
EditResult closedMonth(history::YearMonth month)
{
    return {EditOutcome::ClosedMonth, history::closedMonthMessage(month)};
}

// A failure: what the engine said goes to the log with the statement already; the user hears
// the reason when the book or the disk is it.
EditResult failure(Database &db)
{
    // The base message always shows; the engine's reason is appended after a full-width colon only
    // when there is one.
    QString message = QStringLiteral("写入员工名册失败");
    const QString reason = db.lastFailureReason();
    if (!reason.isEmpty())
        message += QStringLiteral("：") + reason;
    return {EditOutcome::Failed, message};
}

// The id defaults to 0 for results that concern no single row, such as a batch.
EditResult done(const QString &message, qint64 id = 0)
{
    return {EditOutcome::Done, message, id};
}

// Day 1 plus the month's length minus one: a 29-day February gives 1 + 28 = its 29th.
QDate lastDayOf(history::YearMonth month)
{
    const QDate first(month.year, month.month, 1);
    return first.addDays(first.daysInMonth() - 1);
}

// The name problem of a worker's 姓名, or nothing.
std::optional<QString> nameProblem(const QString &name)
{
    // Checks in this order and stops at the first problem: empty, longer than nameWidth (counted
    // in QString units), then control or line-breaking characters.
    if (name.isEmpty())
        return QStringLiteral("请输入员工姓名");
    if (name.size() > nameWidth)
        return QStringLiteral("姓名不能超过%1个字").arg(nameWidth);
    for (const QChar c : name) {
        // Line and paragraph separators are not in the Other_Control category, so they are tested
        // on their own.
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return QStringLiteral("姓名中不能有控制字符或换行");
    }
    return std::nullopt;
}

// Whether the name is free for the worker (0: a new one): no other current worker has it and
// it is no other worker's former name.
std::optional<QString> nameTaken(const Roster &roster, const QString &name, qint64 workerId)
{
    // The worker with workerId is skipped, so a worker's own name and own former names never count
    // as taken; with 0 every worker is checked.
    for (const Worker &worker : roster.workers) {
        if (worker.id == workerId)
            continue;
        if (worker.name == name)
            return quoted(name) + QStringLiteral("已在员工名册中");
        for (const FormerName &former : worker.formerNames) {
            if (former.name == name)
                return quoted(name) + QStringLiteral("是") + quoted(worker.name) + QStringLiteral("的曾用名");
        }
    }
    return std::nullopt;
}

// An empty 工号 or 考勤卡号 never clashes, which keeps the rule "empty or unique".
std::optional<QString> numberOrCardTaken(const Roster &roster, const QString &number, const QString &card,
                                         qint64 workerId)
{
    for (const Worker &worker : roster.workers) {
        if (worker.id == workerId)
            continue;
        if (!number.isEmpty() && worker.number == number)
            return QStringLiteral("工号%1已是%2的工号").arg(quoted(number), quoted(worker.name));
        if (!card.isEmpty() && worker.card == card)
            return QStringLiteral("考勤卡号%1已是%2的考勤卡号").arg(quoted(card), quoted(worker.name));
    }
    return std::nullopt;
}

// Control characters are tested before length, so a long text with one reports the control
// character.
std::optional<QString> textProblem(const QString &title, const QString &text)
{
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return title + QStringLiteral("中不能有控制字符");
    }
    if (text.size() > 200)
        return title + QStringLiteral("不能超过200个字");
    return std::nullopt;
}

// Only the text fields are trimmed; the dates pass through unchanged.
WorkerFields trimmed(WorkerFields fields)
{
    fields.name = fields.name.trimmed();
    fields.number = fields.number.trimmed();
    fields.team = fields.team.trimmed();
    fields.card = fields.card.trimmed();
    fields.note = fields.note.trimmed();
    return fields;
}

// The check for a new worker: workerId 0 in the uniqueness tests means every existing worker is
// compared. The order of the tests decides which single message the user sees.
std::optional<QString> problemOfTrimmed(const Roster &roster, const WorkerFields &fields)
{
    if (const auto problem = nameProblem(fields.name))
        return problem;
    if (!fields.hired.isValid())
        return QStringLiteral("请输入%1的入职日期").arg(quoted(fields.name));
    // An invalid leaving date is treated as none and not compared.
    if (fields.left && fields.left->isValid() && *fields.left < fields.hired)
        return QStringLiteral("离职日期不能早于入职日期");
    if (const auto taken = nameTaken(roster, fields.name, 0))
        return taken;
    if (const auto taken = numberOrCardTaken(roster, fields.number, fields.card, 0))
        return taken;
    // The 班组 is only checked as text here; any team name is accepted for a new worker.
    for (const auto &[title, text] : {std::pair{QStringLiteral("工号"), fields.number},
                                      {QStringLiteral("班组"), fields.team},
                                      {QStringLiteral("考勤卡号"), fields.card},
                                      {QStringLiteral("备注"), fields.note}}) {
        if (const auto problem = textProblem(title, text))
            return problem;
    }
    return std::nullopt;
}

// Inserts the worker (checked already) into the roster's tables; its id, or 0 on failure.
qint64 insertWorker(Database &db, const WorkerFields &fields)
{
    // An absent or invalid leaving date is stored as NULL.
    const QVariant left = fields.left && fields.left->isValid() ? QVariant(dateToText(*fields.left)) : QVariant();
    if (!db.execute(
            QStringLiteral("INSERT INTO %1 (name, number, hired, left_on, card, note) VALUES (?, ?, ?, ?, ?, ?)")
                .arg(tableName(workersTable)),
            {fields.name, fields.number, dateToText(fields.hired), left, fields.card, fields.note}))
        return 0;
    const qint64 id = db.lastInsertId();
    // The first team row starts on the hiring date, so teamOn gives the team from the first day
    // employed; a worker without a team gets no row.
    if (!fields.team.isEmpty() &&
        !db.execute(
            QStringLiteral("INSERT INTO %1 (worker_id, team, from_date) VALUES (?, ?, ?)").arg(tableName(teamsTable)),
            {id, fields.team, dateToText(fields.hired)}))
        return 0;
    return id;
}

// The sheets of the book with the number of records that carry one of the names.
std::optional<std::vector<std::pair<QString, qint64>>> recordsNamed(Database &db, const QStringList &names)
{
    // One COUNT query per sheet, with one placeholder per name. Any failure while listing or
    // counting gives nothing rather than a partial list; only sheets with at least one record
    // appear.
    QStringList sheets;
    if (!dbfiles::listSheets(db, sheets))
        return std::nullopt;
    QStringList marks;
    QVariantList values;
    for (const QString &name : names) {
        marks.append(QStringLiteral("?"));
        values.append(name);
    }
    std::vector<std::pair<QString, qint64>> found;
    for (const QString &sheetName : sheets) {
        Recordset *counted = db.query(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE \"姓名\" IN (%2)")
                                          .arg(db.sheetTable(sheetName), marks.join(QLatin1Char(','))),
                                      values);
        // A query with no row is treated like a failed one.
        if (!counted || counted->isEof()) {
            db.closeRecordset(counted);
            return std::nullopt;
        }
        // Fields are read from 1, as in renamesFrom.
        const qint64 count = counted->readField(1).integer;
        db.closeRecordset(counted);
        if (count > 0)
            found.emplace_back(sheetName, count);
    }
    return found;
}

// The owner's set with the earliest 起始日期 strictly after the given day. A worker's sets match by
// workerId; a team's need workerId 0 and the same team. With sets from the 1st of January, April
// and July and a day of January 1st, April's is returned.
const RateSet *nextSetOf(const Roster &roster, const RateOwner &owner, const QDate &after)
{
    const RateSet *next = nullptr;
    for (const RateSet &set : roster.rates) {
        if (set.workerId == owner.workerId && (owner.workerId != 0 || set.team == owner.team) && set.from > after &&
            (!next || set.from < next->from))
            next = &set;
    }
    return next;
}

// The last day before the next set takes over; nothing when no later set exists, which callers
// read as open-ended.
std::optional<QDate> dayBefore(const RateSet *next)
{
    if (!next)
        return std::nullopt;
    return next->from.addDays(-1);
}

// An empty string when the worker id is not on the roster.
QString ownerText(const Roster &roster, const RateOwner &owner)
{
    if (owner.workerId != 0) {
        const Worker *worker = roster.workerById(owner.workerId);
        return worker ? quoted(worker->name) : QString();
    }
    return QStringLiteral("班组") + quoted(owner.team);
}

} // namespace

// The same check as adding, after the same trimming, without writing anything.
std::optional<QString> newWorkerProblem(const Roster &roster, const WorkerFields &fields)
{
    return problemOfTrimmed(roster, trimmed(fields));
}

// Three results: nothing when the closed months cannot be read, the default YearMonth (callers
// test its year for 0) when none overlaps, else the first overlapping month in the listed order. A
// month overlaps when its last day is not before from and its first day is not after to. From the
// 15th of March with no end: a closed February does not overlap, a closed March does.
std::optional<history::YearMonth> closedMonthWithin(Database &db, const QDate &from, const std::optional<QDate> &to)
{
    const auto months = history::closedMonthsOfBook(db);
    if (!months)
        return std::nullopt;
    for (const history::YearMonth &month : *months) {
        const QDate first(month.year, month.month, 1);
        if (lastDayOf(month) >= from && (!to || first <= *to))
            return month;
    }
    return history::YearMonth{};
}

// Needs the caller's open transaction; makes the tables first so the roster can be read, and
// reports the new worker's id.
EditResult addWorkerIn(Database &db, const WorkerFields &given)
{
    const WorkerFields fields = trimmed(given);
    if (!db.inTransaction() || !createTables(db))
        return failure(db);
    const auto roster = readRoster(db);
    if (!roster)
        return failure(db);
    if (const auto problem = problemOfTrimmed(*roster, fields))
        return refused(*problem);
    const qint64 id = insertWorker(db, fields);
    if (id == 0)
        return failure(db);
    return done(QStringLiteral("已添加员工") + quoted(fields.name), id);
}

// The step succeeds only when addWorkerIn is Done. A step that fails with a Done result means the
// transaction itself failed, so the engine's reason is reported; a Refused, ClosedMonth or Failed
// result from the work is passed on as it is.
EditResult addWorker(Database &db, const WorkerFields &fields)
{
    Transaction transaction(db);
    // Starts as a failure so that an abort before any result is set still reports Failed.
    EditResult result = failure(db);
    if (!transaction.step([&] {
            result = addWorkerIn(db, fields);
            return result.done();
        })) {
        if (result.done())
            return failure(db);
        return result;
    }
    if (!transaction.commit())
        return failure(db);
    return result;
}

// All or nothing: the first bad line refuses the whole batch and nothing is written. Each added
// worker joins the in-memory roster with its name, 工号 and 考勤卡号, so later lines are checked against
// earlier ones too; two lines with the same 姓名 refuse at the second.
EditResult addWorkers(Database &db, const std::vector<WorkerFields> &workers)
{
    Transaction transaction(db);
    EditResult result = failure(db);
    const bool written = transaction.step([&] {
        if (!createTables(db))
            return false;
        auto roster = readRoster(db);
        if (!roster)
            return false;
        for (size_t i = 0; i < workers.size(); ++i) {
            const WorkerFields fields = trimmed(workers[i]);
            if (const auto problem = problemOfTrimmed(*roster, fields)) {
                // The message counts lines from 1 while result.id holds the 0-based index: a
                // problem on the third line gives 第3行 and id 2.
                result = refused(QStringLiteral("第%1行：").arg(i + 1) + *problem);
                result.id = static_cast<qint64>(i);
                return false;
            }
            const qint64 id = insertWorker(db, fields);
            if (id == 0)
                return false;
            Worker added;
            added.id = id;
            added.name = fields.name;
            added.number = fields.number;
            added.card = fields.card;
            roster->workers.push_back(added);
        }
        // An empty list still makes the tables, commits and reports 0 workers added.
        result = done(QStringLiteral("已添加%1名员工").arg(workers.size()));
        return true;
    });
    if (!written) {
        if (result.outcome == EditOutcome::Refused)
            return result;
        return failure(db);
    }
    if (!transaction.commit())
        return failure(db);
    return result;
}

// Fields absent from changes keep the worker's current values, and the 姓名 is never changed here.
// The checks run as uniqueness, text, hiring date, leaving date against hiring date, closed months
// for each changed span, then the team change; the worker row is written last in one UPDATE.
EditResult editWorker(Database &db, qint64 workerId, const WorkerChanges &changes)
{
    Transaction transaction(db);
    EditResult result = failure(db);
    const bool written = transaction.step([&] {
        if (!createTables(db))
            return false;
        const auto roster = readRoster(db);
        if (!roster)
            return false;
        const Worker *found = roster->workerById(workerId);
        if (!found) {
            result = refused(QStringLiteral("员工名册中没有这名员工"));
            return false;
        }
        Worker worker = *found;
        // Given values are trimmed; kept ones are used as stored.
        const QString number = changes.number ? changes.number->trimmed() : worker.number;
        const QString card = changes.card ? changes.card->trimmed() : worker.card;
        const QString note = changes.note ? changes.note->trimmed() : worker.note;
        if (const auto taken = numberOrCardTaken(*roster, number, card, workerId)) {
            result = refused(*taken);
            return false;
        }
        for (const auto &[title, text] : {std::pair{QStringLiteral("工号"), number},
                                          {QStringLiteral("考勤卡号"), card},
                                          {QStringLiteral("备注"), note}}) {
            if (const auto problem = textProblem(title, text)) {
                result = refused(*problem);
                return false;
            }
        }
        const QDate hired = changes.hired ? *changes.hired : worker.hired;
        if (!hired.isValid()) {
            result = refused(QStringLiteral("请输入%1的入职日期").arg(quoted(worker.name)));
            return false;
        }
        std::optional<QDate> left = worker.left;
        // A given but invalid leaving date clears it, so the worker is employed with no end.
        if (changes.left)
            left = changes.left->isValid() ? std::optional<QDate>(*changes.left) : std::nullopt;
        if (left && *left < hired) {
            result = refused(QStringLiteral("离职日期不能早于入职日期"));
            return false;
        }
        // The days whose employment changes: between the old and the new 入职日期, and between
        // the old and the new 离职日期 (none: open-ended).
        const auto closedBetween = [&db](const QDate &a, const QDate &b) { // b invalid: open-ended
            // The span between the two dates in either order; moving 入职日期 from the 10th of March
            // to the 20th of February checks February 20 to March 10.
            const QDate from = b.isValid() ? std::min(a, b) : a;
            const std::optional<QDate> to = b.isValid() ? std::optional<QDate>(std::max(a, b)) : std::nullopt;
            return closedMonthWithin(db, from, to);
        };
        // Only a changed date is checked, so editing other fields never hits a closed month.
        if (hired != worker.hired) {
            const auto closed = closedBetween(worker.hired, hired);
            if (!closed)
                return false;
            if (closed->year != 0) {
                result = closedMonth(*closed);
                return false;
            }
        }
        if (left != worker.left) {
            std::optional<history::YearMonth> closed;
            // With both dates the days between them change. When only one side has a date, every
            // day after it changes employment, so the check runs from the day after it with no
            // end: setting a first leaving date refuses if any closed month lies after it.
            if (left && worker.left)
                closed = closedBetween(*left, *worker.left);
            else
                closed = closedMonthWithin(db, (left ? *left : *worker.left).addDays(1), std::nullopt);
            // Nothing means the closed months could not be read; the step fails and the engine's
            // reason is reported.
            if (!closed)
                return false;
            if (closed->year != 0) {
                result = closedMonth(*closed);
                return false;
            }
        }
        if (changes.team) {
            const QString team = changes.team->trimmed();
            if (const auto problem = textProblem(QStringLiteral("班组"), team)) {
                result = refused(*problem);
                return false;
            }
            // The team change starts on teamFrom when given, else on the hiring date for a worker
            // with no team rows yet, else on today's date.
            const QDate from = changes.teamFrom ? *changes.teamFrom : worker.teams.empty() ? hired : clock::today();
            if (!from.isValid()) {
                result = refused(QStringLiteral("请输入班组的起始日期"));
                return false;
            }
            // No row is written when the team on that day is already the given one. An empty team
            // is written like any other and means no team from that day.
            if (worker.teamOn(from) != team) {
                // In force from `from` until the next change.
                std::optional<QDate> to;
                // The change rules until the day before the earliest later change. With changes on
                // the 1st of January and July, a change on the 1st of April is checked for April 1
                // to June 30.
                for (const TeamFrom &change : worker.teams) {
                    if (change.from > from && (!to || change.from.addDays(-1) < *to))
                        to = change.from.addDays(-1);
                }
                const auto closed = closedMonthWithin(db, from, to);
                if (!closed)
                    return false;
                if (closed->year != 0) {
                    result = closedMonth(*closed);
                    return false;
                }
                // Same-day changes are written with INSERT OR REPLACE, so a second change for that
                // day leaves one row.
                if (!db.execute(
                        QStringLiteral("INSERT OR REPLACE INTO %1 (worker_id, team, from_date) VALUES (?, ?, ?)")
                            .arg(tableName(teamsTable)),
                        {workerId, team, dateToText(from)}))
                    return false;
            }
        }
        const QVariant leftValue = left ? QVariant(dateToText(*left)) : QVariant();
        if (!db.execute(
                QStringLiteral("UPDATE %1 SET number = ?, hired = ?, left_on = ?, card = ?, note = ? WHERE id = ?")
                    .arg(tableName(workersTable)),
                {number, dateToText(hired), leftValue, card, note, workerId}))
            return false;
        result = done(QStringLiteral("已修改员工") + quoted(worker.name), workerId);
        return true;
    });
    if (!written)
        return result.outcome == EditOutcome::Done || result.outcome == EditOutcome::Failed ? failure(db) : result;
    if (!transaction.commit())
        return failure(db);
    return result;
}

// An invalid date is refused here because editWorker would read it as clearing the leaving date.
EditResult setLeavingDate(Database &db, qint64 workerId, const QDate &left)
{
    if (!left.isValid())
        return refused(QStringLiteral("请输入离职日期"));
    WorkerChanges changes;
    changes.left = left;
    EditResult result = editWorker(db, workerId, changes);
    // The Done message from editWorker is reworded to name the leaving and its day.
    if (result.done())
        result.message = result.message.replace(QStringLiteral("已修改员工"), QStringLiteral("已登记")) +
                         QStringLiteral("离职（%1）").arg(dayText(left));
    return result;
}

// A worker with any record under the current or a former name, in any sheet, is refused, naming
// the first sheet found and its count. Otherwise the former names, team rows and own rate sets go
// first, then the worker row, all in one transaction.
EditResult deleteWorker(Database &db, qint64 workerId)
{
    Transaction transaction(db);
    EditResult result = failure(db);
    const bool written = transaction.step([&] {
        if (!createTables(db))
            return false;
        const auto roster = readRoster(db);
        if (!roster)
            return false;
        const Worker *worker = roster->workerById(workerId);
        if (!worker) {
            result = refused(QStringLiteral("员工名册中没有这名员工"));
            return false;
        }
        QStringList names{worker->name};
        for (const FormerName &former : worker->formerNames)
            names.append(former.name);
        const auto found = recordsNamed(db, names);
        if (!found)
            return false;
        if (!found->empty()) {
            result = refused(QStringLiteral("%1在考勤表%2中有%3条记录，不能删除")
                                 .arg(quoted(worker->name), quoted(found->front().first))
                                 .arg(found->front().second));
            return false;
        }
        // A worker's rate sets could have paid a closed month only through records, which it has none of.
        for (const char16_t *table : {formerNamesTable, teamsTable, ratesTable}) {
            // Team rate sets have worker_id 0, so only the worker's own sets are deleted.
            if (!db.execute(QStringLiteral("DELETE FROM %1 WHERE worker_id = ?").arg(tableName(table)), {workerId}))
                return false;
        }
        if (!db.execute(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(tableName(workersTable)), {workerId}))
            return false;
        result = done(QStringLiteral("已删除员工") + quoted(worker->name), workerId);
        return true;
    });
    if (!written)
        return result.outcome == EditOutcome::Done || result.outcome == EditOutcome::Failed ? failure(db) : result;
    if (!transaction.commit())
        return failure(db);
    return result;
}

// Runs its statements directly in the open transaction instead of a step, and commits only at the
// end; every earlier return leaves it uncommitted. The checks in order: a valid new name, a valid
// day, the worker exists, the name differs, no other worker holds it, no records already carry it,
// and the day lies in no closed month.
EditResult renameWorker(Database &db, qint64 workerId, const QString &givenName, const QDate &day)
{
    const QString newName = givenName.trimmed();
    if (const auto problem = nameProblem(newName))
        return refused(*problem);
    if (!day.isValid())
        return refused(QStringLiteral("请输入改名日期"));
    Transaction transaction(db);
    if (!transaction.isOpen())
        return failure(db);
    EditResult result = failure(db);
    // Inside the transaction: no other program changes the records or the roster meanwhile.
    if (!createTables(db))
        return failure(db);
    const auto roster = readRoster(db);
    if (!roster)
        return failure(db);
    const Worker *worker = roster->workerById(workerId);
    if (!worker)
        return refused(QStringLiteral("员工名册中没有这名员工"));
    const QString oldName = worker->name;
    if (newName == oldName)
        return refused(QStringLiteral("新姓名与原姓名相同"));
    if (const auto taken = nameTaken(*roster, newName, workerId))
        return refused(*taken);
    // Taking back one of the worker's own former names skips the record check, because records
    // under that name are already the worker's up to its rename day.
    const bool ownFormerName = std::any_of(worker->formerNames.begin(), worker->formerNames.end(),
                                           [&](const FormerName &former) { return former.name == newName; });
    if (!ownFormerName) {
        // Records under the new name that are nobody's on the roster would become this worker's.
        const auto found = recordsNamed(db, {newName});
        if (!found)
            return failure(db);
        if (!found->empty())
            return refused(QStringLiteral("考勤表%1中已有%2的记录，不能改为这个姓名")
                               .arg(quoted(found->front().first), quoted(newName)));
    }
    // Only the rename day is checked; records of closed months are left out of the UPDATE instead.
    const auto closed = closedMonthWithin(db, day, day);
    if (!closed)
        return failure(db);
    if (closed->year != 0)
        return closedMonth(*closed);

    QStringList sheets;
    if (!dbfiles::listSheets(db, sheets))
        return failure(db);
    // History ids of the first and last sheet changed, kept in the former-name row so that undo
    // can find the whole rename.
    qint64 firstChange = 0;
    qint64 lastChange = 0;
    qint64 renamed = 0;
    for (const QString &sheetName : sheets) {
        // One history entry per sheet, labelled 改名; the recorder is given the same WHERE and
        // values before the UPDATE runs.
        history::ChangeRecorder recorder(db, transaction, sheetName, QStringLiteral("改名"));
        if (!recorder.started())
            return failure(db);
        // Records of the sheet's closed months keep the old name.
        const QString where =
            QStringLiteral(
                " WHERE \"姓名\" = ? AND COALESCE(\"年\", 0) * 100 + COALESCE(\"月\", 0) NOT IN (SELECT year * "
                "100 + month FROM %1 WHERE sheet = ? COLLATE NOCASE)")
                .arg(quoteIdentifier(QString::fromUtf16(history::closedMonthsTable)));
        // The WHERE values are the old name and the sheet; the UPDATE puts the new name before
        // them. 年 and 月 are joined as year times 100 plus month, so a row of year y and month 7
        // gives y*100+7, compared with this sheet's closed months (sheet name without case). A
        // missing 年 or 月 counts as 0.
        if (!recorder.keepRows(where, {oldName, sheetName}) ||
            !transaction.statement(QStringLiteral("UPDATE %1 SET \"姓名\" = ?").arg(db.sheetTable(sheetName)) + where,
                                   {newName, oldName, sheetName}))
            return failure(db);
        // ClosedMonth stops the whole rename; NothingChanged means the sheet had no matching row
        // and adds nothing; any other outcome but Done is a failure.
        const history::Result recorded = recorder.finish();
        if (recorded.outcome == history::Outcome::ClosedMonth)
            return closedMonth(recorded.closed);
        if (recorded.outcome == history::Outcome::Done) {
            if (firstChange == 0)
                firstChange = recorder.id();
            lastChange = recorder.id();
            renamed += recorded.rows;
        } else if (recorded.outcome != history::Outcome::NothingChanged) {
            return failure(db);
        }
    }
    // With no sheet changed both ids are NULL, and renamesFrom's comparison never selects such a
    // row.
    const QVariant first = firstChange ? QVariant(firstChange) : QVariant();
    const QVariant last = lastChange ? QVariant(lastChange) : QVariant();
    // The former-name row, the new name and the commit run as one chain; any step failing reports
    // the engine's reason.
    if (!transaction.statement(QStringLiteral("INSERT INTO %1 (worker_id, name, until, first_change, last_change) "
                                              "VALUES (?, ?, ?, ?, ?)")
                                   .arg(tableName(formerNamesTable)),
                               {workerId, oldName, dateToText(day), first, last}) ||
        !transaction.statement(QStringLiteral("UPDATE %1 SET name = ? WHERE id = ?").arg(tableName(workersTable)),
                               {newName, workerId}) ||
        !transaction.commit())
        return failure(db);
    result =
        done(QStringLiteral("已将%1改名为%2（%3条记录）").arg(quoted(oldName), quoted(newName)).arg(renamed), workerId);
    // rows carries the number of renamed records to the caller as well as the message.
    result.rows = renamed;
    return result;
}

namespace {

// A rename as the former names keep it, with the history entries it made.
struct Rename
{
    // The id of the renamed worker.
    qint64 worker = 0;
    // The name it had before the rename, which undo writes back.
    QString name;
    // The first and last history entries the rename made across the sheets.
    qint64 first = 0;
    qint64 last = 0;
    // The former-name row itself, deleted when the rename is undone.
    qint64 rowid = 0;
};

// The renames, newest first, that have a history entry numbered `lowest` or above; nothing when
// they cannot be read.
std::optional<std::vector<Rename>> renamesFrom(Database &db, qint64 lowest)
{
    // A book without the former-names table has no renames, which is an empty list rather than a
    // failure.
    std::vector<Rename> renames;
    const std::optional<bool> haveNames = db.hasTable(QString::fromUtf16(formerNamesTable));
    if (!haveNames)
        return std::nullopt;
    if (!*haveNames)
        return renames;
    // Newest first by rowid; rows whose last_change is NULL never satisfy the comparison.
    Recordset *rows = db.query(QStringLiteral("SELECT worker_id, name, first_change, last_change, rowid FROM %1 "
                                              "WHERE last_change >= ? ORDER BY rowid DESC")
                                   .arg(tableName(formerNamesTable)),
                               {lowest});
    if (!rows)
        return std::nullopt;
    for (; !rows->isEof(); rows->moveNext())
        renames.push_back({rows->readField(1).integer, rows->readField(2).toText(), rows->readField(3).integer,
                           rows->readField(4).integer, rows->readField(5).integer});
    // Checked after the loop so that a read error is told apart from reaching the end.
    const bool whole = !rows->failed();
    db.closeRecordset(rows);
    if (!whole)
        return std::nullopt;
    return renames;
}

// Needs a non-empty list, since it starts from front().
qint64 lowestId(const std::vector<history::Change> &changes)
{
    qint64 lowest = changes.front().id;
    for (const history::Change &change : changes)
        lowest = std::min(lowest, change.id);
    return lowest;
}

} // namespace

// A rename writes one history entry per sheet, with ids from first to last. Undoing only some
// would leave sheets half renamed, so every rename whose last entry is at or above the lowest
// chosen id pulls in all history changes from its first entry up to that lowest id. Choosing ids
// 12 and 13 with a rename spanning 10 to 13 adds 10 and 11.
std::optional<std::vector<history::Change>> withWholeRenames(Database &db, const std::vector<history::Change> &named)
{
    if (named.empty())
        return named;
    const auto renames = renamesFrom(db, lowestId(named));
    if (!renames)
        return std::nullopt;
    // Down to the first entry of the oldest rename among them.
    qint64 downTo = lowestId(named);
    for (const Rename &rename : *renames)
        downTo = std::min(downTo, rename.first);
    // No rename reaches below the chosen entries, so the list is returned unchanged without
    // reading the history.
    if (downTo == lowestId(named))
        return named;
    const auto changes = history::listChanges(db);
    if (!changes)
        return std::nullopt;
    std::vector<history::Change> all = named;
    for (const history::Change &change : *changes) {
        if (change.id < lowestId(named) && change.id >= downTo)
            all.push_back(change);
    }
    return all;
}

// Widens the choice to whole renames, then finds the renames it contains and undoes them along
// with the history entries.
history::Result undoChanges(Database &db, const std::vector<history::Change> &named)
{
    if (named.empty())
        return history::undoChanges(db, named);
    const auto all = withWholeRenames(db, named);
    if (!all)
        return {};
    const auto renames = renamesFrom(db, lowestId(*all));
    if (!renames)
        return {};
    // Without renames the history undo alone is enough.
    if (renames->empty())
        return history::undoChanges(db, *all);
    // The roster goes back in the undo's own transaction, newest rename first.
    return history::undoChanges(db, *all, [&db, &renames] {
        // Newest first so chained renames end at the oldest name: after A to B and then B to C,
        // the newest row writes B, the older one then writes A.
        for (const Rename &rename : *renames) {
            if (!db.execute(QStringLiteral("UPDATE %1 SET name = ? WHERE id = ?").arg(tableName(workersTable)),
                            {rename.name, rename.worker}) ||
                !db.execute(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(tableName(formerNamesTable)),
                            {rename.rowid}))
                return false;
        }
        return true;
    });
}

// The previous set is the owner's with the latest 起始日期 not after from, which includes one on that
// same day. Each item takes the given value, else the previous set's, else the fallback: given
// only 正班单价 and a previous 加班单价 of 15, the result's 加班单价 is 15.
AllRates completeRates(const Roster &roster, const RateOwner &owner, const QDate &from, const GivenRates &given,
                       const AllRates &fallback)
{
    const RateSet *previous = nullptr;
    for (const RateSet &set : roster.rates) {
        if (set.workerId == owner.workerId && (owner.workerId != 0 || set.team == owner.team) && set.from <= from &&
            (!previous || previous->from < set.from))
            previous = &set;
    }
    AllRates values{};
    for (int i = 0; i < rateItemCount; ++i)
        values[i] = given[i] ? *given[i] : previous ? previous->values[i] : fallback[i];
    return values;
}

EditResult addRateSet(Database &db, const RateOwner &givenOwner, const QDate &from, const GivenRates &given,
                      const AllRates &fallback)
{
    // A worker's set carries no team; a team's name is trimmed.
    RateOwner owner = givenOwner;
    owner.team = owner.workerId != 0 ? QString() : owner.team.trimmed();
    if (!from.isValid())
        return refused(QStringLiteral("请输入起始日期"));
    // Given values must be finite and not negative; this is checked before any transaction opens.
    // Items not given are not checked here.
    for (int i = 0; i < rateItemCount; ++i) {
        if (given[i] && (!std::isfinite(*given[i]) || *given[i] < 0))
            return refused(QString::fromUtf16(rateTitle(static_cast<RateItem>(i))) + QStringLiteral("须为不小于0的数"));
    }
    Transaction transaction(db);
    EditResult result = failure(db);
    const bool written = transaction.step([&] {
        if (!createTables(db))
            return false;
        const auto roster = readRoster(db);
        if (!roster)
            return false;
        if (owner.workerId != 0 && !roster->workerById(owner.workerId)) {
            result = refused(QStringLiteral("员工名册中没有这名员工"));
            return false;
        }
        // A team is known when any worker has it in any team row, past or present; an empty team
        // is always refused.
        if (owner.workerId == 0) {
            const bool known = std::any_of(roster->workers.begin(), roster->workers.end(), [&](const Worker &worker) {
                return std::any_of(worker.teams.begin(), worker.teams.end(),
                                   [&](const TeamFrom &change) { return change.team == owner.team; });
            });
            if (owner.team.isEmpty() || !known) {
                result = refused(QStringLiteral("员工名册中没有班组") + quoted(owner.team));
                return false;
            }
        }
        const AllRates values = completeRates(*roster, owner, from, given, fallback);
        // Tested on the completed values, so a 0 taken from the previous set or the fallback is
        // refused too.
        if (values[static_cast<int>(RateItem::PiecesPerUnit)] == 0) {
            result = refused(QStringLiteral("计件单位不能为0"));
            return false;
        }
        // The new set would rule from its 起始日期 until the day before the owner's next set, or with
        // no end when there is none; those are the days checked.
        const auto closed = closedMonthWithin(db, from, dayBefore(nextSetOf(*roster, owner, from)));
        if (!closed)
            return false;
        if (closed->year != 0) {
            result = closedMonth(*closed);
            return false;
        }
        // Values follow the owner, team and date in RateItem order, one placeholder each.
        QVariantList bound{owner.workerId, owner.team, dateToText(from)};
        QStringList marks;
        for (double value : values) {
            bound.append(value);
            marks.append(QStringLiteral("?"));
        }
        if (!db.execute(
                QStringLiteral("INSERT OR REPLACE INTO %1 (worker_id, team, from_date, %2) VALUES (?, ?, ?, %3)")
                    .arg(tableName(ratesTable), rateColumns(), marks.join(QLatin1Char(','))),
                bound))
            return false;
        // The id reported is the inserted rate row's.
        result = done(QStringLiteral("已为%1添加工资标准（自%2起）").arg(ownerText(*roster, owner), dayText(from)),
                      db.lastInsertId());
        return true;
    });
    if (!written)
        return result.outcome == EditOutcome::Done || result.outcome == EditOutcome::Failed ? failure(db) : result;
    if (!transaction.commit())
        return failure(db);
    return result;
}

// Deleting a set hands its days to the owner's earlier set, the team's set or the window's rates,
// so the days it ruled must lie in no closed month.
EditResult deleteRateSet(Database &db, qint64 rateId)
{
    Transaction transaction(db);
    EditResult result = failure(db);
    const bool written = transaction.step([&] {
        if (!createTables(db))
            return false;
        const auto roster = readRoster(db);
        if (!roster)
            return false;
        const auto found = std::find_if(roster->rates.begin(), roster->rates.end(),
                                        [rateId](const RateSet &set) { return set.id == rateId; });
        if (found == roster->rates.end()) {
            result = refused(QStringLiteral("没有这套工资标准"));
            return false;
        }
        const RateOwner owner{found->workerId, found->team};
        // The months it paid: from its 起始日期 to the day before the owner's next set.
        const auto closed = closedMonthWithin(db, found->from, dayBefore(nextSetOf(*roster, owner, found->from)));
        if (!closed)
            return false;
        if (closed->year != 0) {
            // Its own message, saying the closed month used this rate set.
            result = {EditOutcome::ClosedMonth,
                      history::monthText(*closed) + QStringLiteral("已结账，用过这套工资标准，不能删除")};
            return false;
        }
        if (!db.execute(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(tableName(ratesTable)), {rateId}))
            return false;
        result = done(QStringLiteral("已删除%1自%2起的工资标准").arg(ownerText(*roster, owner), dayText(found->from)),
                      rateId);
        return true;
    });
    if (!written)
        return result.outcome == EditOutcome::Done || result.outcome == EditOutcome::Failed ? failure(db) : result;
    if (!transaction.commit())
        return failure(db);
    return result;
}

} // namespace quorvel::roster
