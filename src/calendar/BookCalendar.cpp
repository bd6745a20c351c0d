#include "calendar/BookCalendar.h"

#include <algorithm>
#include <map>
#include <set>

#include "calendar/BookSettings.h"
#include "common/Clock.h"
#include "common/Logging.h"
#include "db/Database.h"
#include "db/Transaction.h"

namespace quorvel::calendar {

namespace {

QString table(const char16_t *name)
{
    return quoteIdentifier(QString::fromUtf16(name));
}

// The program's own table exists; nothing when the book cannot be read.
std::optional<bool> tableExists(Database &db, const char16_t *name)
{
    return db.hasTable(QString::fromUtf16(name));
}

bool createTables(Database &db)
{
    return db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (year INTEGER PRIMARY KEY, imported_at TEXT NOT "
                                     "NULL)")
                          .arg(table(noticesTable))) &&
           db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (notice_year INTEGER NOT NULL, year INTEGER NOT "
                                     "NULL, month INTEGER NOT NULL, day INTEGER NOT NULL, name TEXT NOT NULL, off "
                                     "INTEGER NOT NULL, PRIMARY KEY (notice_year, year, month, day))")
                          .arg(table(noticeDaysTable))) &&
           db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (year INTEGER NOT NULL, month INTEGER NOT NULL, "
                                     "day INTEGER NOT NULL, type TEXT NOT NULL, PRIMARY KEY (year, month, day))")
                          .arg(table(chosenDaysTable)));
}

QDate dateOf(const Recordset &row, int firstField)
{
    return QDate(static_cast<int>(row.readField(firstField).integer),
                 static_cast<int>(row.readField(firstField + 1).integer),
                 static_cast<int>(row.readField(firstField + 2).integer));
}

// Reads every row of the statement through the handler; false when it cannot be read whole.
template <typename Handler> bool readRows(Database &db, const QString &sql, const QVariantList &values, Handler handle)
{
    Recordset *rows = db.query(sql, values);
    if (!rows)
        return false;
    for (; !rows->isEof(); rows->moveNext())
        handle(*rows);
    const bool whole = !rows->failed();
    db.closeRecordset(rows);
    return whole;
}

std::optional<std::map<QDate, DayType>> readChosenDays(Database &db, QDate first, QDate last)
{
    std::map<QDate, DayType> chosen;
    const auto exists = tableExists(db, chosenDaysTable);
    if (!exists)
        return std::nullopt;
    if (!*exists)
        return chosen;
    const bool read = readRows(
        db,
        QStringLiteral("SELECT year, month, day, type FROM %1 WHERE year BETWEEN ? AND ?").arg(table(chosenDaysTable)),
        {first.year(), last.year()}, [&](const Recordset &row) {
            const QDate date = dateOf(row, 1);
            const auto type = dayTypeFromKey(row.readField(4).toText());
            if (!date.isValid() || !type) {
                qCWarning(lcCalendar) << "a chosen day of the book's calendar cannot be read; it is left out";
                return;
            }
            if (date >= first && date <= last)
                chosen.emplace(date, *type);
        });
    if (!read)
        return std::nullopt;
    return chosen;
}

} // namespace

std::optional<std::vector<int>> importedYears(Database &db)
{
    std::vector<int> years;
    const auto exists = tableExists(db, noticesTable);
    if (!exists)
        return std::nullopt;
    if (!*exists)
        return years;
    if (!readRows(db, QStringLiteral("SELECT year FROM %1 ORDER BY year").arg(table(noticesTable)), {},
                  [&](const Recordset &row) { years.push_back(static_cast<int>(row.readField(1).integer)); }))
        return std::nullopt;
    return years;
}

std::optional<std::vector<YearNotice>> readNotices(Database &db)
{
    const auto imported = importedYears(db);
    if (!imported)
        return std::nullopt;
    std::map<int, YearNotice> notices;
    for (const YearNotice &notice : shippedNotices())
        notices[notice.year] = notice;
    for (int year : *imported)
        notices[year] = YearNotice{year, {}};
    if (!imported->empty()) {
        const bool read = readRows(
            db,
            QStringLiteral(
                "SELECT notice_year, year, month, day, name, off FROM %1 ORDER BY notice_year, year, month, day")
                .arg(table(noticeDaysTable)),
            {}, [&](const Recordset &row) {
                const int year = static_cast<int>(row.readField(1).integer);
                const QDate date = dateOf(row, 2);
                const auto notice = notices.find(year);
                if (!date.isValid() || notice == notices.end())
                    return;
                notice->second.days.push_back({date, row.readField(5).toText(), row.readField(6).integer != 0});
            });
        if (!read)
            return std::nullopt;
    }
    std::vector<YearNotice> result;
    for (auto &[year, notice] : notices)
        result.push_back(std::move(notice));
    return result;
}

std::optional<bool> hasNotice(Database &db, int year)
{
    for (const YearNotice &notice : shippedNotices()) {
        if (notice.year == year)
            return true;
    }
    const auto imported = importedYears(db);
    if (!imported)
        return std::nullopt;
    return std::find(imported->begin(), imported->end(), year) != imported->end();
}

std::optional<DayCalendar> readCalendar(Database &db, QDate first, QDate last)
{
    if (!first.isValid() || !last.isValid() || last < first)
        return std::nullopt;
    const auto settings = settings::readBookSettings(db);
    const auto notices = readNotices(db);
    // A choice may move a day of the span next door; only the span's own are needed.
    const auto chosen = readChosenDays(db, first, last);
    if (!settings || !notices || !chosen)
        return std::nullopt;
    return DayCalendar(first, last, CalendarSources{settings->week, *notices, *chosen});
}

std::optional<DayInfo> readDay(Database &db, QDate date)
{
    const auto calendar = readCalendar(db, date, date);
    if (!calendar)
        return std::nullopt;
    return calendar->day(date);
}

bool importNotice(Database &db, const YearNotice &notice)
{
    Transaction transaction(db);
    const bool written = transaction.step([&] {
        if (!createTables(db) ||
            !db.execute(QStringLiteral("DELETE FROM %1 WHERE notice_year = ?").arg(table(noticeDaysTable)),
                        {notice.year}) ||
            !db.execute(
                QStringLiteral("INSERT OR REPLACE INTO %1 (year, imported_at) VALUES (?, ?)").arg(table(noticesTable)),
                {notice.year, clock::now().toString(Qt::ISODate)}))
            return false;
        for (const NoticeDay &day : notice.days) {
            if (!db.execute(
                    QStringLiteral("INSERT INTO %1 (notice_year, year, month, day, name, off) VALUES (?, ?, ?, "
                                   "?, ?, ?)")
                        .arg(table(noticeDaysTable)),
                    {notice.year, day.date.year(), day.date.month(), day.date.day(), day.name, day.off ? 1 : 0}))
                return false;
        }
        return true;
    });
    return written && transaction.commit();
}

bool chooseDayType(Database &db, QDate date, std::optional<DayType> type)
{
    if (!date.isValid())
        return false;
    Transaction transaction(db);
    const bool written = transaction.step([&] {
        if (!createTables(db))
            return false;
        if (!type)
            return db.execute(
                QStringLiteral("DELETE FROM %1 WHERE year = ? AND month = ? AND day = ?").arg(table(chosenDaysTable)),
                {date.year(), date.month(), date.day()});
        return db.execute(QStringLiteral("INSERT OR REPLACE INTO %1 (year, month, day, type) VALUES (?, ?, ?, ?)")
                              .arg(table(chosenDaysTable)),
                          {date.year(), date.month(), date.day(), dayTypeKey(*type)});
    });
    return written && transaction.commit();
}

ClosedMonthCheck closedMonthAltered(Database &db, const CalendarChange &change)
{
    ClosedMonthCheck check;
    const auto before = settings::readBookSettings(db);
    const auto months = history::closedMonthsOfBook(db);
    if (!before || !months)
        return check;
    check.read = true;
    const settings::BookSettings &after = change.settings ? *change.settings : *before;
    const bool lawBefore = before->overtimeRule == settings::OvertimeRule::Law;
    const bool lawAfter = after.overtimeRule == settings::OvertimeRule::Law;
    if (months->empty() || (!lawBefore && !lawAfter))
        return check;
    if (lawBefore != lawAfter || before->multipliers != after.multipliers) {
        check.altered = months->front();
        return check;
    }
    const auto notices = readNotices(db);
    const QDate first(months->front().year, months->front().month, 1);
    const QDate last = QDate(months->back().year, months->back().month, 1).addMonths(1).addDays(-1);
    const auto chosen = first.isValid() && last.isValid() ? readChosenDays(db, first, last) : std::nullopt;
    if (!notices || !chosen) {
        check.read = false;
        return check;
    }
    const CalendarSources was{before->week, *notices, *chosen};
    CalendarSources will = was;
    will.week = after.week;
    if (change.notice) {
        std::erase_if(will.notices, [&](const YearNotice &notice) { return notice.year == change.notice->year; });
        will.notices.push_back(*change.notice);
    }
    if (change.day) {
        if (change.day->second)
            will.chosen[change.day->first] = *change.day->second;
        else
            will.chosen.erase(change.day->first);
    }
    for (const history::YearMonth &month : *months) {
        const QDate monthFirst(month.year, month.month, 1);
        if (!monthFirst.isValid())
            continue;
        const QDate monthLast = monthFirst.addMonths(1).addDays(-1);
        const DayCalendar old(monthFirst, monthLast, was);
        const DayCalendar changed(monthFirst, monthLast, will);
        for (QDate date = monthFirst; date <= monthLast; date = date.addDays(1)) {
            if (old.day(date).type != changed.day(date).type) {
                check.altered = month;
                return check;
            }
        }
    }
    return check;
}

} // namespace quorvel::calendar
