#include "records/AddHours.h"

#include <optional>

#include <QSet>

#include "common/DateText.h"
#include "context/AppContext.h"
#include "context/AppState.h"
#include "context/Prompter.h"
#include "db/Database.h"
#include "db/RecordQuery.h"
#include "records/AddEmployee.h"
#include "sheets/RecordGrid.h"

namespace quorvel::records {

namespace {

// The statements of one command, in one transaction with a savepoint per statement: a failing
// statement is undone alone, and a crash leaves the day wholly added or not at all.
class HoursBatch
{
public:
    HoursBatch(AppContext &ctx, const AddHoursRequest &request)
        : m_db(ctx.db), m_table(quoteIdentifier(ctx.state.sheetName)),
          m_date(dateText(request.date.year(), request.date.month(), request.date.day())), m_day(request.date)
    {
        for (const QString *typed :
             {&request.regular, &request.overtime, &request.pieces, &request.absent, &request.late}) {
            const auto number = typedNumber(*typed);
            if (!number) {
                m_valid = false;
                break;
            }
            m_values.append(*number);
        }
        m_inTransaction = m_db.begin();
    }

    ~HoursBatch() { finish(); }

    const QString &date() const { return m_date; }
    std::optional<bool> outcome() const { return m_outcome; }

    bool dateHasRecords() { return exists(QStringLiteral(" WHERE \"日期\" = ? LIMIT 1"), {m_date}); }

    bool hasRecord(const QString &name)
    {
        return exists(QStringLiteral(" WHERE \"姓名\" = ? AND \"日期\" = ? LIMIT 1"), {name, m_date});
    }

    // Adds the values to every record of the date.
    void updateDate() { run(updateText(QStringLiteral(" WHERE \"日期\" = ?")), m_values + QVariantList{m_date}); }

    // Adds the values to the name's record of the date; no such record is no error.
    void updateRecord(const QString &name)
    {
        run(updateText(QStringLiteral(" WHERE \"姓名\" = ? AND \"日期\" = ?")), m_values + QVariantList{name, m_date});
    }

    // 请假天数 stays without a value.
    void insertRecord(const QString &name)
    {
        const QString sql =
            QStringLiteral("INSERT INTO ") + m_table +
            QStringLiteral(" (\"姓名\", \"日期\", \"正班工时\", \"加班工时\", \"件数\", \"旷工天数\", "
                           "\"迟到分钟\", \"年\", \"月\", \"日\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        QVariantList values{name, m_date};
        values += m_values;
        values += QVariantList{m_day.year(), m_day.month(), m_day.day()};
        run(sql, values);
    }

    void finish()
    {
        if (m_inTransaction)
            m_db.commit();
        m_inTransaction = false;
    }

private:
    bool exists(const QString &where, const QVariantList &values)
    {
        Recordset *found = m_db.query(QStringLiteral("SELECT 1 FROM ") + m_table + where, values);
        const bool any = found && !found->isEof();
        m_db.closeRecordset(found);
        return any;
    }

    // Stored values that are empty count as 0, so no hours are lost.
    QString updateText(const QString &where) const
    {
        QString sql = QStringLiteral("UPDATE ") + m_table + QStringLiteral(" SET ");
        const char16_t *columns[] = {u"正班工时", u"加班工时", u"件数", u"旷工天数", u"迟到分钟"};
        for (const char16_t *column : columns) {
            const QString name = quoteIdentifier(QString::fromUtf16(column));
            if (column != columns[0])
                sql += QStringLiteral(", ");
            sql += name + QStringLiteral(" = COALESCE(") + name + QStringLiteral(", 0) + ?");
        }
        return sql + where;
    }

    void run(const QString &sql, const QVariantList &values)
    {
        // A value that is not a number fails every statement that carries it.
        if (!m_valid) {
            m_outcome = false;
            return;
        }
        const QString savepoint = QStringLiteral("hours");
        const bool marked = m_inTransaction && m_db.savepoint(savepoint);
        const bool ok = m_db.execute(sql, values);
        if (marked) {
            if (!ok)
                m_db.rollbackTo(savepoint);
            m_db.release(savepoint);
        }
        m_outcome = ok;
    }

    Database &m_db;
    QString m_table;
    QString m_date;
    QDate m_day;
    QVariantList m_values;
    bool m_valid = true;
    bool m_inTransaction = false;
    std::optional<bool> m_outcome;
};

} // namespace

QStringList employeeNames(AppContext &ctx)
{
    QStringList names;
    // Ordered by the first record of each name; without an order the engine could read the
    // names from the index on 姓名, sorted.
    Recordset *rows = ctx.db.query(QStringLiteral("SELECT \"姓名\" FROM ") + quoteIdentifier(ctx.state.sheetName) +
                                   QStringLiteral(" GROUP BY \"姓名\" ORDER BY MIN(\"ID\")"));
    if (!rows)
        return names;
    QSet<QString> seen; // an empty name and a missing one show alike: list them once
    for (; !rows->isEof(); rows->moveNext()) {
        const QString name = rows->readText(1);
        if (!seen.contains(name)) {
            seen.insert(name);
            names.append(name);
        }
    }
    ctx.db.closeRecordset(rows);
    return names;
}

bool isExcluded(const QString &exclusion, const QString &name)
{
    if (exclusion.isEmpty())
        return false;
    const QString blank = QStringLiteral(" ");
    return (blank + exclusion + blank).contains(blank + name + blank);
}

QString addHours(AppContext &ctx, const AddHoursRequest &request)
{
    if (request.listed.isEmpty()) {
        ctx.prompter.inform(QStringLiteral("请先添加员工考期信息，再添加工时。"), MessageIcon::None);
        return {};
    }
    if (!ctx.prompter.ask(QStringLiteral("确定添加吗？"), MessageIcon::Question))
        return {};
    if (request.target == HoursTarget::ListSelection && request.selected.isEmpty()) {
        ctx.prompter.inform(QStringLiteral("请在左员工列表框选择要加工时的员工"), MessageIcon::None);
        return {};
    }
    if (request.target == HoursTarget::NamedEmployee && request.namedEmployee.isEmpty()) {
        ctx.prompter.inform(QStringLiteral("请输入要添加工时的员工姓名"), MessageIcon::None);
        return {};
    }

    HoursBatch batch(ctx, request);
    const auto addToOrInsert = [&batch](const QString &name) {
        if (batch.hasRecord(name))
            batch.updateRecord(name);
        else
            batch.insertRecord(name);
    };
    switch (request.target) {
    case HoursTarget::AllEmployees: {
        // Once the date has any record, employees without one for it get none.
        const bool update = batch.dateHasRecords();
        if (update && request.exclusion.isEmpty()) {
            batch.updateDate();
        } else {
            for (const QString &name : request.listed) {
                if (isExcluded(request.exclusion, name))
                    continue;
                if (update)
                    batch.updateRecord(name);
                else
                    batch.insertRecord(name);
            }
        }
        break;
    }
    case HoursTarget::ListSelection:
        for (const QString &name : request.selected)
            addToOrInsert(name);
        break;
    case HoursTarget::NamedEmployee:
        addToOrInsert(request.namedEmployee);
        break;
    }
    batch.finish();

    RecordCondition ofTheDate;
    ofTheDate.dateText = batch.date();
    recordview::loadQuery(ctx, RecordQuery{ctx.state.sheetName, ofTheDate});

    QString message =
        batch.outcome().value_or(false) ? QStringLiteral("添加成功") : QStringLiteral("添加失败！原因可能是姓名错误。");
    ctx.prompter.inform(message, MessageIcon::Information);
    return message;
}

} // namespace quorvel::records
