/*
 * Builds the attendance month report in two steps. computeMonthSheet reads the sheet's records for
 * a calendar or pay month with one grouped query. It folds each row into a per-worker tally,
 * merging the names that the roster maps to one worker, then orders the workers and turns their
 * tallies into text rows. showMonthSheet then lays those rows into the grid with a title row, a
 * legend, day shading and column widths. monthSheetIntoGrid joins the two steps. On any failure it
 * shows a message and leaves the grid as it was; otherwise it fills the grid and sets the print
 * title.
 */
#include "wages/MonthSheet.h"

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <tuple>

#include <QDate>

#include "calendar/BookCalendar.h"
#include "calendar/BookSettings.h"
#include "common/Numbers.h"
#include "context/AppContext.h"
#include "context/AppState.h"
#include "context/Prompter.h"
#include "db/Database.h"
#include "db/RecordQuery.h"
#include "db/SheetSchema.h"
#include "grid/ColumnFit.h"
#include "grid/GridModel.h"
#include "recordview/RecordGrid.h"
#include "roster/Roster.h"
#include "wages/WageComputation.h"

namespace quorvel::wages {

namespace {

constexpr char16_t const *sumTitles[] = {u"正班工时", u"加班工时", u"旷工天数", u"迟到分钟", u"请假天数"};
// This must match the five sumTitles, the five TOTAL columns of the query and the order of
// dayText's arguments.
constexpr int sumCount = 5;

QString column(const char16_t *name)
{
    return quoteIdentifier(QString::fromUtf16(name));
}

struct Worker
{
    // The smallest record ID seen for this worker; 0 stands for none yet, so the first row always
    // sets it.
    qint64 firstRecord = 0;
    int rosterIndex = -1; // the place on the roster; -1 for a name that is no worker's
    // Keyed by day column, 1 to sheet.days; days outside the period are never entered.
    std::map<int, std::array<double, sumCount>> days;
    // Totals over every row read, including days outside the period.
    double sums[sumCount] = {};
};

} // namespace

QString dayText(double regular, double overtime, double absence, double late, double leave)
{
    // Example: regular 7.5, overtime 2 and late 10 give "7.5+△"; a day with only absence gives
    // "×". A mark needs a positive value.
    QString text = regular != 0.0 ? numbers::formatDouble(regular) : QString();
    if (overtime > 0)
        text += QString::fromUtf16(overtimeMark);
    if (absence > 0)
        text += QString::fromUtf16(absenceMark);
    if (late > 0)
        text += QString::fromUtf16(lateMark);
    if (leave > 0)
        text += QString::fromUtf16(leaveMark);
    return text.isEmpty() ? QStringLiteral("0") : text;
}

MonthSheet computeMonthSheet(Database &db, const QString &sheetName, int year, int month, int payPeriodStart)
{
    MonthSheet sheet;
    const payperiod::Period dates = payperiod::periodOf({year, month}, payPeriodStart);
    if (!sheet::isValidName(sheetName) || !dates.first.isValid() || !dates.last.isValid()) {
        sheet.read = false;
        return sheet;
    }
    // Example: a pay month from the 26th after a 31-day month spans 6 + 25 = 31 days.
    sheet.days = static_cast<int>(dates.first.daysTo(dates.last)) + 1;
    for (QDate date = dates.first; date <= dates.last; date = date.addDays(1))
        sheet.dates.push_back(date);
    BoundSql where;
    // The calendar month uses the shared record filter; if that filter cannot be built, the sheet
    // is marked unread.
    if (payPeriodStart == payperiod::calendarMonth) {
        RecordCondition period;
        period.year = QString::number(year);
        period.month = QString::number(month);
        const auto calendarMonth = whereClause(period);
        if (!calendarMonth) {
            sheet.read = false;
            return sheet;
        }
        where = *calendarMonth;
    } else {
        // Day N of the month before to day N−1 of the month.
        where.sql = QStringLiteral(" WHERE ((%1 = ? AND %2 = ? AND %3 >= ?) OR (%1 = ? AND %2 = ? AND %3 <= ?))")
                        .arg(column(u"年"), column(u"月"), column(u"日"));
        where.values = {dates.first.year(), dates.first.month(), dates.first.day(),
                        dates.last.year(),  dates.last.month(),  dates.last.day()};
    }
    // One row per worker and day; TOTAL is 0.0 where every value is NULL. The month's records
    // are read in the order they lie in the file: the name index, which the engine would choose
    // for the grouping, looks every record up on its own, ten times slower on a large book.
    const QString sql =
        QStringLiteral("SELECT %1, %2, MIN(%3), TOTAL(%4), TOTAL(%5), TOTAL(%6), TOTAL(%7), TOTAL(%8), %11, %12 "
                       "FROM %9 NOT INDEXED%10 GROUP BY %1, %11, %12, %2")
            .arg(column(u"姓名"), column(u"日"), column(u"ID"), column(u"正班工时"), column(u"加班工时"),
                 column(u"旷工天数"), column(u"迟到分钟"), column(u"请假天数"), quoteIdentifier(sheetName), where.sql,
                 column(u"年"), column(u"月"));
    // With a roster, a worker's records under a former name are in the worker's row.
    const std::optional<roster::Roster> roster = roster::readRoster(db);
    // If the roster cannot be read, the report fails as unread rather than falling back to plain
    // names.
    if (!roster) {
        sheet.read = false;
        return sheet;
    }
    Recordset *records = db.query(sql, where.values);
    if (!records) {
        sheet.read = false;
        return sheet;
    }
    std::map<QString, Worker> workers;
    // readField counts from 1 in SELECT order: 1 name, 2 day, 3 smallest ID, 4 to 8 the five
    // totals, 9 year, 10 month.
    for (; !records->isEof(); records->moveNext()) {
        const FieldValue name = records->readField(1);
        if (name.isNull())
            continue; // a record without a name belongs to nobody
        // A date part that is NULL or outside 1..9999 becomes 0, which makes the QDate invalid.
        // Such a row still counts in the sums but in no day.
        const auto part = [&records](int position) {
            const FieldValue value = records->readField(position);
            const double number = value.isNull() ? 0.0 : value.toNumber();
            return number >= 1 && number <= 9999 ? static_cast<int>(number) : 0;
        };
        const QDate date(part(9), part(10), part(2));
        const roster::Worker *onRoster = roster->workerOf(name.toText(), date);
        // Rows are grouped per name and day, so two names the roster maps to one worker both land
        // here and add into the same day.
        Worker &worker = workers[onRoster ? onRoster->name : name.toText()];
        if (onRoster)
            worker.rosterIndex = static_cast<int>(onRoster - roster->workers.data());
        const qint64 first = records->readField(3).integer;
        if (worker.firstRecord == 0 || first < worker.firstRecord)
            worker.firstRecord = first;
        double values[sumCount];
        for (int i = 0; i < sumCount; ++i) {
            values[i] = records->readField(4 + i).toNumber();
            worker.sums[i] += values[i];
        }
        // A day outside the month counts in the sums only.
        if (date.isValid() && date >= dates.first && date <= dates.last) {
            std::array<double, sumCount> &day = worker.days[static_cast<int>(dates.first.daysTo(date)) + 1];
            for (int i = 0; i < sumCount; ++i)
                day[static_cast<size_t>(i)] += values[i];
        }
    }
    // Read failure is checked only after the loop; the recordset is closed before either return.
    sheet.read = !records->failed();
    db.closeRecordset(records);
    if (!sheet.read)
        return sheet;

    // If the calendar cannot be read, dayTypes stays empty and the sheet is still returned.
    if (const auto days = calendar::readCalendar(db, dates.first, dates.last)) {
        for (const QDate &date : sheet.dates)
            sheet.dayTypes.push_back(days->day(date).type);
    }

    // The roster's workers in its order, then the other names by their first record.
    std::vector<std::tuple<int, qint64, QString>> order;
    order.reserve(workers.size());
    for (const auto &[name, worker] : workers)
        order.emplace_back(worker.rosterIndex < 0 ? std::numeric_limits<int>::max() : worker.rosterIndex,
                           worker.firstRecord, name);
    // Tuples sort by roster index first; names off the roster carry the largest int and so come
    // last. Ties go by first record, then by name.
    std::sort(order.begin(), order.end());
    for (const auto &[index, first, name] : order) {
        const Worker &worker = workers.at(name);
        // The number column counts rows as they are appended, starting from 1.
        QStringList row{numbers::formatInteger(static_cast<qint64>(sheet.rows.size()) + 1), name};
        for (int day = 1; day <= sheet.days; ++day) {
            const auto it = worker.days.find(day);
            if (it == worker.days.end()) {
                row << QString();
                continue;
            }
            const std::array<double, sumCount> &v = it->second;
            row << dayText(v[0], v[1], v[2], v[3], v[4]);
        }
        for (double sum : worker.sums)
            row << numbers::formatDouble(sum);
        sheet.rows.push_back(row);
    }
    return sheet;
}

void showMonthSheet(GridModel &grid, const MonthSheet &sheet)
{
    // Columns: 0 is the number, 1 the name, 2 to 1 + days the days, then the five sums.
    const int columns = 2 + sheet.days + sumCount;
    const int workers = static_cast<int>(sheet.rows.size());
    grid.resetGrid();
    grid.setColumnCount(columns);
    grid.setRowCount(workers + 2); // the title row, the workers and the legend
    QStringList titles{QStringLiteral("编号"), QStringLiteral("姓名")};
    // With no calendar read, every day counts as a workday, so nothing is shaded or coloured.
    const auto typeOf = [&sheet](int day) {
        return static_cast<size_t>(day) <= sheet.dayTypes.size() ? sheet.dayTypes[static_cast<size_t>(day - 1)]
                                                                 : calendar::DayType::Workday;
    };
    // Without dates, the title is the day column's own number.
    const auto dayOfMonth = [&sheet](int day) {
        return static_cast<size_t>(day) <= sheet.dates.size() ? sheet.dates[static_cast<size_t>(day - 1)].day() : day;
    };
    for (int day = 1; day <= sheet.days; ++day)
        titles << QString::number(dayOfMonth(day)) + (typeOf(day) == calendar::DayType::MakeUpWorkday
                                                          ? QString::fromUtf16(makeUpWorkdayMark)
                                                          : QString());
    for (const char16_t *title : sumTitles)
        titles << QString::fromUtf16(title);
    std::vector<QStringList> rows{titles};
    rows.insert(rows.end(), sheet.rows.begin(), sheet.rows.end());
    rows.push_back({QString(), QString::fromUtf16(monthSheetLegend)});
    grid.setRows(0, rows);
    // The legend row spans from the name column to the last column.
    grid.mergeCells(CellRange{workers + 1, 1, workers + 1, columns - 1});
    // Days off shaded down to the last worker; statutory holidays with a red title.
    for (int day = 1; day <= sheet.days; ++day) {
        const calendar::DayType type = typeOf(day);
        // Shading covers rows 1 to workers only, leaving the title and legend rows plain.
        if (type == calendar::DayType::RestDay || type == calendar::DayType::Statutory)
            grid.setBackColour(CellRange{1, 1 + day, workers, 1 + day}, restDayShade);
        if (type == calendar::DayType::Statutory)
            grid.setTextColour(CellRange{0, 1 + day, 0, 1 + day}, statutoryTitleColour);
    }

    grid.setColumnWidth(0, monthNumberWidth);
    grid.setColumnWidth(1, monthNameWidth);
    for (int day = 1; day <= sheet.days; ++day)
        grid.setColumnWidth(1 + day, monthDayWidth);
    for (int i = 0; i < sumCount; ++i)
        grid.setColumnWidth(2 + sheet.days + i, monthSumWidth);
    // A day with its marks ("7.5+×△") or a long name shows whole.
    widenColumnsToFit(grid, workers);
    // The names stay in view while the days scroll past, and are printed on every page.
    grid.setFrozenColumnCount(1);
}

bool monthSheetIntoGrid(AppContext &ctx, int year, int month)
{
    // The window passes 0 for a value it cannot use, and this check rejects the resulting date.
    if (!QDate(year, month, 1).isValid()) {
        ctx.prompter.inform(QStringLiteral("请选择年份和月份"), MessageIcon::Warning);
        return false;
    }
    const auto settings = settings::readBookSettings(ctx.db);
    if (!settings) {
        ctx.prompter.inform(recordview::readFailedMessage(), MessageIcon::Warning);
        return false;
    }
    const int start = settings->payPeriodStart;
    const MonthSheet sheet = computeMonthSheet(ctx.db, ctx.state.sheetName, year, month, start);
    if (!sheet.read) {
        ctx.prompter.inform(recordview::readFailedMessage(), MessageIcon::Warning);
        return false;
    }
    // No rows means no named record in the period; this is reported as a notice, not a warning.
    if (sheet.rows.empty()) {
        ctx.prompter.inform(QStringLiteral("%1年%2月没有考勤记录").arg(year).arg(month), MessageIcon::None);
        return false;
    }
    showMonthSheet(ctx.grid, sheet);
    // This is set only after the grid is filled, so every failed return above leaves the grid and
    // the state as they were.
    ctx.state.dbClosed = true;
    ctx.grid.markUnchanged();
    // With a pay period from day N, the title gives the pay month's span instead of the calendar
    // month.
    const QString period = start == payperiod::calendarMonth
                               ? QStringLiteral("%1年%2月").arg(year).arg(month)
                               : payperiod::periodText(payperiod::periodOf({year, month}, start));
    ctx.state.printHints = {printTitle(ctx.state.sheetName, QStringLiteral("考勤月报"), period), true};
    return true;
}

} // namespace quorvel::wages
