#include "records/AddHours.h"

#include <algorithm>
#include <optional>
#include <utility>

#include <QSet>

#include "common/DateText.h"
#include "context/AppContext.h"
#include "context/AppState.h"
#include "context/Prompter.h"
#include "db/ChangeHistory.h"
#include "db/Database.h"
#include "db/RecordQuery.h"
#include "db/SheetSchema.h"
#include "db/Transaction.h"
#include "records/AddEmployee.h"
#include "records/RosterNames.h"
#include "recordview/RecordGrid.h"

namespace quorvel::records {

namespace {

// The statements of one command, in one transaction with a savepoint per statement: a failing
// statement is undone alone, and a crash leaves the day wholly added or not at all.
class HoursBatch
{
public:
    HoursBatch(AppContext &ctx, const AddHoursRequest &request)
        : m_db(ctx.db), m_transaction(ctx.db),
          m_recorder(ctx.db, m_transaction, ctx.state.sheetName, QStringLiteral("添加工时")),
          m_table(quoteIdentifier(ctx.state.sheetName)),
          m_date(dateText(request.date.year(), request.date.month(), request.date.day())),
          m_day(request.date), m_dayValues{request.date.year(), request.date.month(), request.date.day()}
    {
        const std::pair<const char16_t *, const QString *> fields[] = {
            {u"正班工时", &request.regular}, {u"加班工时", &request.overtime}, {u"件数", &request.pieces},
            {u"旷工天数", &request.absent},  {u"迟到分钟", &request.late},
        };
        for (const auto &[field, typed] : fields) {
            const auto number = typedNumber(*typed);
            if (!number) {
                m_valid = false;
                m_valueProblem = typedValueProblem(QString::fromUtf16(field), *typed).value_or(QString());
                break;
            }
            m_values.append(*number);
        }
    }

    const QDate &day() const { return m_day; }
    const QStringList &failedNames() const { return m_failedNames; }

    // The change history keeps the records of the date of these names as they are, before any
    // of them changes: a few statements for the whole batch rather than one per name.
    void keepDayOf(const QStringList &names)
    {
        constexpr qsizetype namesPerStatement = 500;
        for (qsizetype first = 0; first < names.size() && !m_keepFailed; first += namesPerStatement) {
            const QStringList chunk = names.mid(first, namesPerStatement);
            QStringList marks(chunk.size(), QStringLiteral("?"));
            QVariantList values = m_dayValues;
            for (const QString &name : chunk)
                values.append(name);
            m_keepFailed =
                !m_recorder.keepRows(QStringLiteral(" WHERE ") + m_sameDay + QStringLiteral(" AND \"姓名\" IN (") +
                                         marks.join(u',') + QLatin1Char(')'),
                                     values);
        }
    }

    // Adds the values to the records of the date of these names, or inserts one for each name
    // that has none; the change history has the records as they were (keepDayOf), or gets each
    // new record's number. One update serves many names; where it cannot run, each name gets
    // its own, so that one failing name does not stop the others.
    void addTo(const QStringList &names)
    {
        constexpr qsizetype namesPerStatement = 500;
        for (qsizetype first = 0; first < names.size(); first += namesPerStatement) {
            const QStringList chunk = names.mid(first, namesPerStatement);
            const std::optional<QSet<QString>> updated = updateDayOf(chunk);
            for (const QString &name : chunk) {
                if (!updated)
                    addTo(name);
                else if (updated->contains(name))
                    ++m_added;
                else
                    insertFor(name);
            }
        }
    }

    // New workers go on the roster in the batch's own transaction: the hours and the workers
    // who get them reach the book together or not at all.
    void addWorkers(AppContext &ctx, const QStringList &names)
    {
        if (names.isEmpty() || !canWrite())
            return;
        if (!addNewWorkers(ctx, m_transaction, names, m_day, m_rosterProblem)) {
            m_keepFailed = true;
            if (m_rosterProblem.isEmpty())
                m_rosterProblem = QStringLiteral("无法把新员工加入员工名册");
        }
    }
    // Why the new workers could not go on the roster; "" when they could (or there were none).
    const QString &rosterProblem() const { return m_rosterProblem; }

    int added() const { return m_added; }
    bool valuesAreNumbers() const { return m_valid; }
    // Which typed value is no number, or none the engine can keep ("正班工时须为数字：abc").
    const QString &valueProblem() const { return m_valueProblem; }
    // The fields whose sums would not have been finite (a stored 1e308 plus a typed 1e308): the
    // engine refused those statements.
    const QStringList &outOfRangeFields() const { return m_outOfRange; }

    // Commits what was added, or with allOrNothing nothing at all when a statement failed.
    // False when nothing of the batch stays: also when a record of the date lies in a closed
    // month, which refuses the whole batch.
    bool commit(bool allOrNothing)
    {
        if (!m_transaction.isOpen() || !m_recorder.started() || m_keepFailed) {
            m_writeFailed = true;
            return false;
        }
        if (allOrNothing && !m_failedNames.isEmpty())
            return false; // rolled back when the transaction ends
        const history::Result result = m_recorder.commit();
        if (result.outcome == history::Outcome::ClosedMonth) {
            m_closedMonth = result.closed;
            return false;
        }
        m_writeFailed = result.outcome != history::Outcome::Done && result.outcome != history::Outcome::NothingChanged;
        return !m_writeFailed;
    }

    // The batch could not begin, the engine ended it, or the commit was refused.
    bool writeFailed() const { return m_writeFailed; }
    // The month that refused the batch.
    const std::optional<history::YearMonth> &closedMonth() const { return m_closedMonth; }

private:
    bool canWrite() const { return m_valid && m_transaction.isOpen() && m_recorder.started() && !m_keepFailed; }

    // The names of the chunk whose records of the date got the values, in one statement; empty
    // when the statement failed, which the engine undid whole.
    std::optional<QSet<QString>> updateDayOf(const QStringList &chunk)
    {
        if (!canWrite())
            return std::nullopt;
        QStringList marks(chunk.size(), QStringLiteral("?"));
        QVariantList values = m_values + m_dayValues;
        for (const QString &name : chunk)
            values.append(name);
        // The engine makes every change at the first step and only then hands out the names.
        Recordset *changed =
            m_transaction.query(m_updateSetSql + marks.join(u',') + QStringLiteral(") RETURNING \"姓名\""), values);
        if (!changed)
            return std::nullopt;
        QSet<QString> names;
        for (; !changed->isEof(); changed->moveNext())
            names.insert(changed->readField(1).text);
        const bool read = !changed->failed();
        m_db.closeRecordset(changed);
        if (!read)
            m_keepFailed = true; // changed, but not known for whom: nothing of the batch may stay
        return names;
    }

    // The name's records of the date get the values, or the name gets a record of the date.
    void addTo(const QString &name)
    {
        bool ok = canWrite() && m_transaction.statement(m_updateSql, m_values + QVariantList{name} + m_dayValues);
        if (ok && m_db.changes() == 0) {
            insertFor(name);
            return;
        }
        if (ok)
            ++m_added;
        else
            failedFor(name);
    }

    void failedFor(const QString &name)
    {
        m_failedNames.append(name);
        if (const auto field = sheet::outOfRangeField(m_db.lastError()); field && !m_outOfRange.contains(*field))
            m_outOfRange.append(*field);
    }

    // An insert and its note in the history stand or fall together.
    void insertFor(const QString &name)
    {
        const bool ok = canWrite() && m_transaction.step([&] {
            return m_db.execute(m_insertSql, insertValues(name)) && m_recorder.noteInserted(m_db.lastInsertId());
        });
        if (ok)
            ++m_added;
        else
            m_failedNames.append(name);
    }

    // Stored values that are empty count as 0, so no hours are lost.
    QString updateText() const
    {
        QString sql = QStringLiteral("UPDATE ") + m_table + QStringLiteral(" SET ");
        const char16_t *columns[] = {u"正班工时", u"加班工时", u"件数", u"旷工天数", u"迟到分钟"};
        for (const char16_t *column : columns) {
            const QString name = quoteIdentifier(QString::fromUtf16(column));
            if (column != columns[0])
                sql += QStringLiteral(", ");
            sql += name + QStringLiteral(" = ") +
                   sheet::finiteValue(QStringLiteral("COALESCE(") + name + QStringLiteral(", 0) + ?"),
                                      QString::fromUtf16(column));
        }
        return sql + QStringLiteral(" WHERE \"姓名\" = ? AND ") + m_sameDay;
    }

    // The same values for the records of the date of a list of names: the marks of the list and
    // its closing bracket follow.
    QString updateSetText() const
    {
        const QString single = updateText();
        return single.left(single.indexOf(QStringLiteral(" WHERE "))) + QStringLiteral(" WHERE ") + m_sameDay +
               QStringLiteral(" AND \"姓名\" IN (");
    }

    // 请假天数 stays without a value.
    QString insertText() const
    {
        return QStringLiteral("INSERT INTO ") + m_table +
               QStringLiteral(" (\"姓名\", \"日期\", \"正班工时\", \"加班工时\", \"件数\", \"旷工天数\", "
                              "\"迟到分钟\", \"年\", \"月\", \"日\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    }

    QVariantList insertValues(const QString &name) const { return QVariantList{name, m_date} + m_values + m_dayValues; }

    Database &m_db;
    Transaction m_transaction;
    history::ChangeRecorder m_recorder;
    QString m_table;
    QString m_date;
    QDate m_day;
    QVariantList m_dayValues; // 年, 月, 日
    QVariantList m_values;
    bool m_valid = true;
    QString m_valueProblem;
    QStringList m_outOfRange;
    QStringList m_failedNames;
    int m_added = 0;
    bool m_writeFailed = false;
    std::optional<history::YearMonth> m_closedMonth;
    bool m_keepFailed = false;
    QString m_rosterProblem;
    // A record's day is its numbers: its date text may have been typed in another form.
    const QString m_sameDay = QStringLiteral("\"年\" = ? AND \"月\" = ? AND \"日\" = ?");
    const QString m_updateSql = updateText();
    const QString m_updateSetSql = updateSetText();
    const QString m_insertSql = insertText();
};

// The names the hours go to.
QStringList targetNames(const AddHoursRequest &request, const QStringList &sheetNames)
{
    QStringList names;
    switch (request.target) {
    case HoursTarget::AllEmployees:
        // Each employee on their own: a worker added today gets the day's record like the others.
        for (const QString &name : sheetNames) {
            if (!isExcluded(request.exclusion, name))
                names.append(name);
        }
        break;
    case HoursTarget::ListSelection:
        names = request.selected;
        break;
    case HoursTarget::NamedEmployee:
        if (!request.namedEmployee.isEmpty())
            names.append(request.namedEmployee);
        break;
    }
    return names;
}

// The names the hours go to when the book has a roster: "给所有员工添加" means every worker
// employed on the day, less those excluded by their name or a former one.
QStringList rosterTargetNames(const AddHoursRequest &request, const roster::Roster &roster)
{
    if (request.target != HoursTarget::AllEmployees)
        return targetNames(request, {});
    QStringList names;
    for (const roster::Worker *worker : roster.employedOn(request.date)) {
        bool excluded = isExcluded(request.exclusion, worker->name);
        for (const roster::FormerName &former : worker->formerNames)
            excluded = excluded || isExcluded(request.exclusion, former.name);
        if (!excluded)
            names.append(worker->name);
    }
    return names;
}

// The question's second line: "2026年3月5日，共 5 人，排除：李四、王五".
QString addQuestionDetail(const AddHoursRequest &request, const QStringList &names)
{
    QString detail = dateText(request.date.year(), request.date.month(), request.date.day()) +
                     QStringLiteral("，共 %1 人").arg(names.size());
    const QStringList excluded = request.exclusion.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (request.target == HoursTarget::AllEmployees && !excluded.isEmpty())
        detail += QStringLiteral("，排除：") + excluded.join(QStringLiteral("、"));
    return detail;
}

} // namespace

QStringList employeeNames(AppContext &ctx)
{
    return quorvel::employeeNames(ctx.db, ctx.state.sheetName);
}

namespace {

const QString blank = QStringLiteral(" ");

// Blank-separated names, with every run of blanks (also full-width ones) as one, and one blank
// before and after.
QString paddedNames(const QString &text)
{
    return blank + text.simplified() + blank;
}

QString quotedNames(const QStringList &names)
{
    QStringList quoted;
    for (const QString &name : names)
        quoted.append(QStringLiteral("“") + name + QStringLiteral("”"));
    return quoted.join(QStringLiteral("、"));
}

} // namespace

bool isExcluded(const QString &exclusion, const QString &name)
{
    return !exclusion.simplified().isEmpty() && paddedNames(exclusion).contains(blank + name + blank);
}

QStringList unknownExclusions(const QString &exclusion, const QStringList &sheetNames)
{
    // The longest names first: "Anna Lee" takes its words before "Anna" could.
    QStringList longestFirst = sheetNames;
    std::stable_sort(longestFirst.begin(), longestFirst.end(),
                     [](const QString &a, const QString &b) { return a.size() > b.size(); });
    QString rest = paddedNames(exclusion);
    for (const QString &name : longestFirst) {
        const QString padded = blank + name + blank;
        while (!name.isEmpty() && rest.contains(padded))
            rest.replace(padded, blank);
    }
    QStringList unknown = rest.split(blank, Qt::SkipEmptyParts);
    unknown.removeDuplicates();
    return unknown;
}

QStringList namesNotInSheet(const QStringList &names, const QStringList &sheetNames)
{
    const QSet<QString> known(sheetNames.cbegin(), sheetNames.cend());
    QStringList unknown;
    for (const QString &name : names) {
        if (!known.contains(name) && !unknown.contains(name))
            unknown.append(name);
    }
    return unknown;
}

QString unknownExclusionsMessage(const QStringList &names)
{
    return QStringLiteral("排除员工%1不在考勤表中，请检查姓名。").arg(quotedNames(names));
}

QString notInSheetText(const QStringList &names)
{
    return quotedNames(names) + QStringLiteral("不在考勤表中");
}

QString newNamesQuestion(const QStringList &names)
{
    return notInSheetText(names) + QStringLiteral("，作为新员工添加吗？");
}

HoursOutcome addHours(AppContext &ctx, const AddHoursRequest &request)
{
    // With a roster the workers are the roster's, whatever names the sheet has so far.
    const std::optional<roster::Roster> roster = rosterFor(ctx);
    if (!roster)
        return {};
    const bool withRoster = !roster->empty();
    // The names as the book has them now: the window's list may be older than the last change.
    const quint64 failuresBefore = ctx.db.failureCount();
    const std::optional<QStringList> read = readEmployeeNames(ctx.db, ctx.state.sheetName);
    if (!read && ctx.db.failureCount() != failuresBefore && !ctx.db.lastFailureReason().isEmpty()) {
        // No names may also mean that they could not be read (a damaged book): that is said.
        ctx.prompter.inform(QStringLiteral("无法读取考勤表中的员工：") + ctx.db.lastFailureReason() +
                                QStringLiteral("。"),
                            MessageIcon::Warning);
        return {};
    }
    const QStringList sheetNames = read.value_or(QStringList());
    if (sheetNames.isEmpty() && !withRoster) {
        ctx.prompter.inform(QStringLiteral("请先添加员工考期信息，再添加工时。"), MessageIcon::None);
        return {};
    }
    // A mistyped name would leave the absent worker in, with the day's hours paid.
    if (request.target == HoursTarget::AllEmployees) {
        const QStringList known = withRoster ? knownWorkerNames(*roster) : sheetNames;
        if (const QStringList unknown = unknownExclusions(request.exclusion, known); !unknown.isEmpty()) {
            HoursOutcome refused{withRoster ? QStringLiteral("排除员工") + notOnRosterText(unknown) +
                                                  QStringLiteral("，请检查姓名。")
                                            : unknownExclusionsMessage(unknown),
                                 false};
            ctx.prompter.inform(refused.message, MessageIcon::Warning);
            return refused;
        }
    }
    // With a roster a typed name is a worker's: blanks around it would make another one.
    AddHoursRequest trimmed = request;
    if (withRoster)
        trimmed.namedEmployee = request.namedEmployee.trimmed();
    const QStringList names = withRoster ? rosterTargetNames(trimmed, *roster) : targetNames(request, sheetNames);
    if (withRoster && request.target == HoursTarget::AllEmployees && names.isEmpty()) {
        HoursOutcome refused{dateText(request.date.year(), request.date.month(), request.date.day()) +
                                 QStringLiteral("没有要添加工时的在职员工。"),
                             false};
        ctx.prompter.inform(refused.message, MessageIcon::Warning);
        return refused;
    }
    // A worker who has left (or is not hired yet) is never given hours.
    if (withRoster) {
        if (const QStringList away = namesNotEmployedOn(*roster, names, request.date); !away.isEmpty()) {
            HoursOutcome refused{notEmployedMessage(away, request.date), false};
            ctx.prompter.inform(refused.message, MessageIcon::Warning);
            return refused;
        }
    }
    if (!ctx.prompter.ask(QStringLiteral("确定添加吗？\n") + addQuestionDetail(request, names), MessageIcon::Question))
        return {};
    if (request.target == HoursTarget::ListSelection && request.selected.isEmpty()) {
        ctx.prompter.inform(QStringLiteral("请在左员工列表框选择要加工时的员工"), MessageIcon::None);
        return {};
    }
    if (request.target == HoursTarget::NamedEmployee && trimmed.namedEmployee.isEmpty()) {
        ctx.prompter.inform(QStringLiteral("请输入要添加工时的员工姓名"), MessageIcon::None);
        return {};
    }

    // A name the sheet (or the roster) does not have becomes a new worker only when the user says so.
    QStringList newWorkers;
    if (request.target != HoursTarget::AllEmployees) {
        if (withRoster) {
            newWorkers = namesNotOnRoster(*roster, names, request.date);
            if (!newWorkers.isEmpty() && !ctx.prompter.ask(notOnRosterQuestion(newWorkers), MessageIcon::Question))
                return {};
        } else if (const QStringList unknown = namesNotInSheet(names, sheetNames);
                   !unknown.isEmpty() && !ctx.prompter.ask(newNamesQuestion(unknown), MessageIcon::Question)) {
            return {};
        }
    }
    const quint64 failuresInBatch = ctx.db.failureCount();
    HoursBatch batch(ctx, request);
    batch.addWorkers(ctx, newWorkers);
    batch.keepDayOf(names);
    batch.addTo(names);
    const bool committed = batch.commit(request.allOrNothing);
    // The engine's reason for a failure of this batch, in the user's words ("" when none is known).
    const QString reason = ctx.db.failureCount() != failuresInBatch ? ctx.db.lastFailureReason() : QString();
    HoursOutcome outcome;
    // Nobody to add to (everyone excluded) is no success either.
    outcome.succeeded = committed && batch.failedNames().isEmpty() && batch.added() > 0;

    RecordCondition ofTheDate;
    ofTheDate.year = QString::number(batch.day().year());
    ofTheDate.month = QString::number(batch.day().month());
    ofTheDate.day = QString::number(batch.day().day());
    recordview::loadQuery(ctx, RecordQuery{ctx.state.sheetName, ofTheDate});

    if (outcome.succeeded) {
        outcome.message = QStringLiteral("添加成功，共 %1 条记录").arg(batch.added());
    } else if (!batch.rosterProblem().isEmpty()) {
        outcome.message =
            QStringLiteral("添加失败！") + batch.rosterProblem() + QStringLiteral("。\n本次添加的工时全部未保存。");
    } else if (batch.closedMonth()) {
        outcome.message = history::closedMonthMessage(*batch.closedMonth());
    } else if (batch.valuesAreNumbers() && !reason.isEmpty()) {
        // The book refused (busy, read-only, damaged, full): the names are not the reason.
        outcome.message = QStringLiteral("添加失败！") + reason + QStringLiteral("。");
        if (!batch.writeFailed() && !batch.failedNames().isEmpty())
            outcome.message += QStringLiteral("\n未能添加：") + batch.failedNames().join(QStringLiteral("、"));
        if (batch.writeFailed() || !committed)
            outcome.message += QStringLiteral("\n本次添加的工时全部未保存。");
    } else {
        outcome.message = QStringLiteral("添加失败！原因可能是姓名错误。");
        if (!batch.valuesAreNumbers())
            // Every statement would fail alike: the names are no help.
            outcome.message = QStringLiteral("添加失败！") + batch.valueProblem();
        else if (!batch.outOfRangeFields().isEmpty())
            // The names are right; their sums would not be numbers any more.
            outcome.message = QStringLiteral("添加失败！") +
                              sheet::outOfRangeMessage(batch.outOfRangeFields().join(QStringLiteral("、"))) +
                              QStringLiteral("\n未能添加：") + batch.failedNames().join(QStringLiteral("、")) +
                              (committed ? QString() : QStringLiteral("\n本次添加的工时全部未保存。"));
        else if (batch.writeFailed())
            outcome.message += QStringLiteral("\n数据库无法写入，本次添加的工时全部未保存。");
        else if (!batch.failedNames().isEmpty())
            outcome.message += QStringLiteral("\n未能添加：") + batch.failedNames().join(QStringLiteral("、")) +
                               (committed ? QString() : QStringLiteral("\n本次添加的工时全部未保存。"));
    }
    ctx.prompter.inform(outcome.message, MessageIcon::Information);
    return outcome;
}

} // namespace quorvel::records
