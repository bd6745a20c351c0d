#include "wages/WageComputation.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "calendar/BookCalendar.h"
#include "calendar/CalendarCommands.h"
#include "calendar/DayTypes.h"
#include "common/Logging.h"
#include "common/Numbers.h"
#include "config/Config.h"
#include "config/IniFile.h"
#include "context/AppContext.h"
#include "context/AppState.h"
#include "context/MainShell.h"
#include "context/Prompter.h"
#include "db/ChangeHistory.h"
#include "db/Database.h"
#include "db/SheetSchema.h"
#include "grid/ColumnFit.h"
#include "grid/GridModel.h"
#include "recordview/RecordGrid.h"
#include "roster/Roster.h"
#include "wages/RatedPay.h"

namespace quorvel::wages {
namespace {

// The sheet columns that are summed, by their position in the sheet (1 is ID).
constexpr int firstSummedColumn = 4; // 正班工时
constexpr int summedColumnCount = 6; // to 请假天数
constexpr int wageColumnCount = 15;
constexpr int yearPosition = 10; // 年, 月, 日 follow

QString column(int position)
{
    return quoteIdentifier(QString::fromUtf16(sheet::columns[static_cast<size_t>(position - 1)].name));
}

// TOTAL is 0.0 where every value is NULL (an empty 请假天数 counts as 0), and always a real.
QString sumsSql(const QString &table)
{
    QString sql;
    for (int i = 0; i < summedColumnCount; ++i)
        sql += QStringLiteral(", TOTAL(%1.%2)").arg(table, column(firstSummedColumn + i));
    return sql;
}

// The six sums of a row, the amounts still to be worked out.
WageFigures readSums(const Recordset &records, int firstPosition)
{
    double value[summedColumnCount];
    for (int i = 0; i < summedColumnCount; ++i)
        value[i] = records.readField(firstPosition + i).toNumber();
    WageFigures sums;
    sums.regular = value[0];
    sums.overtime = value[1];
    sums.pieces = value[2];
    sums.absence = value[3];
    sums.late = value[4];
    sums.leave = value[5];
    return sums;
}

// The sums with the amounts worked out from them.
WageFigures figuresOf(const WageFigures &sums, const WageRates &rates, MoneyRounding rounding)
{
    WageFigures f = sums;
    f.regularPay = roundMoney(sums.regular * rates.regularRate, rounding);
    f.overtimePay = roundMoney(sums.overtime * rates.overtimeRate, rounding);
    f.piecePay = roundMoney((sums.pieces / rates.piecesPerUnit) * rates.pieceRate, rounding);
    f.deductions = roundMoney(sums.absence * rates.absenceDeduction + sums.late * rates.lateDeduction, rounding);
    f.total = roundMoney(f.regularPay + f.overtimePay + f.piecePay - f.deductions, rounding);
    return f;
}

// 按劳动法: the six sums stay those of the records; the pay follows the kinds of day.
WageFigures figuresByDayType(const WageFigures &sums, const DaySplit &split, const WageRates &rates,
                             const settings::Multipliers &m, MoneyRounding rounding)
{
    WageFigures f = sums;
    OvertimeKinds &k = f.kinds;
    k.workdayHours = split.workdayOvertime;
    k.restDayHours = split.restDayHours;
    k.holidayHours = split.holidayHours;
    k.workdayPay = roundMoney(split.workdayOvertime * m.workday * rates.regularRate, rounding);
    k.restDayPay = roundMoney(split.restDayHours * m.restDay * rates.regularRate, rounding);
    k.holidayPay = roundMoney(split.holidayHours * m.holiday * rates.regularRate, rounding);
    f.regularPay = roundMoney(split.workdayRegular * rates.regularRate, rounding);
    // Adding rounded amounts again only drops the noise of binary sums.
    f.overtimePay = roundMoney(k.workdayPay + k.restDayPay + k.holidayPay, rounding);
    const double pieces = split.workdayPieces + split.restDayPieces * m.restDay + split.holidayPieces * m.holiday;
    f.piecePay = roundMoney((pieces / rates.piecesPerUnit) * rates.pieceRate, rounding);
    f.deductions = roundMoney(sums.absence * rates.absenceDeduction + sums.late * rates.lateDeduction, rounding);
    f.total = roundMoney(f.regularPay + f.overtimePay + f.piecePay - f.deductions, rounding);
    return f;
}

// Row number, name and period, the six sums, the gap and the five amounts; under 按劳动法 the
// hours and pay of the three kinds after them. Amounts show the unit they were rounded to.
QStringList figuresRow(const QString &number, const QString &name, const QString &period, const WageFigures &f,
                       MoneyRounding rounding, bool byDayType, bool monthly)
{
    QStringList row;
    row.reserve(wageColumnCount + (byDayType ? dayTypeColumnCount : 0) + (monthly ? monthlyColumnCount : 0));
    row << number << name << period;
    for (double sum : {f.regular, f.overtime, f.pieces, f.absence, f.late, f.leave})
        row << numbers::formatDouble(sum);
    row << QString(); // the gap column
    for (double money : {f.regularPay, f.overtimePay, f.piecePay, f.deductions, f.total})
        row << moneyText(money, rounding);
    if (byDayType) {
        const OvertimeKinds &k = f.kinds;
        for (double hours : {k.workdayHours, k.restDayHours, k.holidayHours})
            row << numbers::formatDouble(hours);
        for (double money : {k.workdayPay, k.restDayPay, k.holidayPay})
            row << moneyText(money, rounding);
    }
    if (monthly) {
        for (double money : {f.base, f.allowance, f.otherDeduction, f.payable})
            row << moneyText(money, rounding);
    }
    return row;
}

// An employee's name and sums, the pay still to be worked out.
struct EmployeeSums
{
    QString name;
    WageFigures sums;
};

// Empty when the sheet cannot be read.
std::optional<bool> sheetHasRecords(Database &db, const QString &table)
{
    Recordset *any = db.query(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(table));
    if (!any)
        return std::nullopt;
    const bool found = !any->isEof();
    db.closeRecordset(any);
    return found;
}

RecordCondition datePartsOf(const RecordCondition &period)
{
    RecordCondition parts;
    parts.year = period.year;
    parts.month = period.month;
    parts.day = period.day;
    return parts;
}

// The records of the period (and of one employee, when named): the year, month and day as typed,
// or a pay month's dates. Nothing when a typed part is not a whole number.
std::optional<BoundSql> periodWhere(const RecordCondition &period, const std::optional<payperiod::Period> &dates,
                                    const std::optional<QString> &employee)
{
    if (!dates) {
        RecordCondition condition = datePartsOf(period);
        condition.name = employee;
        return whereClause(condition);
    }
    // A pay month lies in two calendar months: from day N of the first to day N−1 of the second.
    BoundSql where;
    where.sql = QStringLiteral(" WHERE ((%1 = ? AND %2 = ? AND %3 >= ?) OR (%1 = ? AND %2 = ? AND %3 <= ?))")
                    .arg(column(yearPosition), column(yearPosition + 1), column(yearPosition + 2));
    where.values = {dates->first.year(), dates->first.month(), dates->first.day(),
                    dates->last.year(),  dates->last.month(),  dates->last.day()};
    if (employee) {
        where.sql += QStringLiteral(" AND %1 = ?").arg(column(2));
        where.values.append(*employee);
    }
    return where;
}

// Every employee in one aggregate pass over the period's records. Each employee's first
// record in the whole sheet sets the order; it is found through the index on 姓名. The pass
// never walks the name index, as the engine would choose for GROUP BY: that looks every record
// up on its own and is many times slower. A month (or a pay month) is found through the date
// index; a year or more is most of the table, read in order.
// False when the records could not be read to their end.
bool computeAll(Database &db, const QString &table, const std::optional<BoundSql> &where, bool wholeTable,
                std::vector<EmployeeSums> &found)
{
    if (!where)
        return true;
    const QString idColumn = column(1);
    const QString nameColumn = column(2);
    const QString firstRecord =
        !where->values.isEmpty()
            ? QStringLiteral("(SELECT MIN(f.%1) FROM %2 AS f WHERE f.%3 = r.%3)").arg(idColumn, table, nameColumn)
            : QStringLiteral("MIN(r.%1)").arg(idColumn);
    // "+" makes the grouping an expression, which no index can deliver in order.
    const QString sql = QStringLiteral("SELECT r.%1%2, %3 AS first_record FROM %4 AS r%5%6 GROUP BY +r.%1 "
                                       "ORDER BY first_record")
                            .arg(nameColumn, sumsSql(QStringLiteral("r")), firstRecord, table,
                                 wholeTable ? QStringLiteral(" NOT INDEXED") : QString(), where->sql);
    Recordset *records = db.query(sql, where->values);
    if (!records)
        return false;
    for (; !records->isEof(); records->moveNext()) {
        const FieldValue name = records->readField(1);
        if (name.isNull())
            continue; // a record without a name belongs to nobody
        found.push_back({name.toText(), readSums(*records, 2)});
    }
    const bool whole = !records->failed();
    db.closeRecordset(records);
    return whole;
}

bool computeOne(Database &db, const QString &table, const std::optional<BoundSql> &where, const QString &employee,
                std::vector<EmployeeSums> &found)
{
    if (!where)
        return true;
    const QString sql =
        QStringLiteral("SELECT COUNT(*)%1 FROM %2 AS r%3").arg(sumsSql(QStringLiteral("r")), table, where->sql);
    Recordset *records = db.query(sql, where->values);
    if (!records)
        return false;
    if (!records->isEof() && records->readField(1).toNumber() > 0)
        found.push_back({employee, readSums(*records, 2)});
    db.closeRecordset(records);
    return true;
}

// The period is one month (a day of it counts too), or a pay month whose two months are, closed
// for the sheet; nullopt when the closed months cannot be read.
std::optional<bool> isClosedPeriod(Database &db, const QString &sheetName, const RecordCondition &period,
                                   const std::optional<payperiod::Period> &dates)
{
    std::vector<history::YearMonth> asked;
    if (dates) {
        asked = {{dates->first.year(), dates->first.month()}, {dates->last.year(), dates->last.month()}};
    } else {
        const auto year = period.year ? numbers::typedWholeNumber(*period.year) : std::nullopt;
        const auto month = period.month ? numbers::typedWholeNumber(*period.month) : std::nullopt;
        if (!year || !month)
            return false;
        asked = {{static_cast<int>(*year), static_cast<int>(*month)}};
    }
    const auto months = history::closedMonths(db, sheetName);
    if (!months)
        return std::nullopt;
    return std::all_of(asked.begin(), asked.end(), [&](const history::YearMonth &month) {
        return std::find(months->begin(), months->end(), month) != months->end();
    });
}

// The day types of the years the dates lie in, read once per year; years the calendar does not
// cover count by the working week alone.
class YearCalendars
{
public:
    explicit YearCalendars(Database &db) : m_db(db) {}

    // The kind of a date; nothing when the book's calendar cannot be read. A date that is not
    // one (a record without its day) counts as a workday.
    std::optional<calendar::DayType> typeOf(QDate date)
    {
        if (!date.isValid())
            return calendar::DayType::Workday;
        auto found = m_years.find(date.year());
        if (found == m_years.end()) {
            const int year = date.year();
            const QDate first(year, 1, 1);
            std::optional<calendar::DayCalendar> days;
            if (year >= minimumYear && year <= maximumYear)
                days = calendar::readCalendar(m_db, first, QDate(year, 12, 31));
            else
                days = calendar::readCalendar(m_db, first, first); // the working week decides
            if (!days)
                return std::nullopt;
            found = m_years.emplace(year, std::move(*days)).first;
        }
        return found->second.day(date).type;
    }

    // What the calendar does not know of the years read.
    QStringList notes() const
    {
        QStringList notes;
        for (const auto &[year, days] : m_years) {
            if (!days.hasStatutoryDays(year))
                notes << calendar::noStatutoryDaysMessage(year);
            else if (!days.hasNotice(year))
                notes << calendar::noNoticeMessage(year);
        }
        return notes;
    }

private:
    static constexpr int minimumYear = 1900;
    static constexpr int maximumYear = 2200;
    Database &m_db;
    std::map<int, calendar::DayCalendar> m_years;
};

// The period's hours and pieces of each employee by the kind of their day. False when the
// records or the calendar could not be read.
bool readDaySplits(Database &db, const QString &table, const BoundSql &where, YearCalendars &calendars,
                   std::map<QString, DaySplit> &splits)
{
    const QString sql = QStringLiteral("SELECT r.%1, r.%2, r.%3, r.%4, TOTAL(r.%5), TOTAL(r.%6), TOTAL(r.%7) FROM %8 "
                                       "AS r NOT INDEXED%9 GROUP BY r.%1, r.%2, r.%3, r.%4")
                            .arg(column(2), column(yearPosition), column(yearPosition + 1), column(yearPosition + 2),
                                 column(4), column(5), column(6), table, where.sql);
    Recordset *records = db.query(sql, where.values);
    if (!records)
        return false;
    bool known = true;
    for (; !records->isEof() && known; records->moveNext()) {
        const FieldValue name = records->readField(1);
        if (name.isNull())
            continue;
        const auto part = [&records](int position) {
            const FieldValue value = records->readField(position);
            const double number = value.isNull() ? 0.0 : value.toNumber();
            return number >= 1 && number <= 9999 ? static_cast<int>(number) : 0;
        };
        const auto type = calendars.typeOf(QDate(part(2), part(3), part(4)));
        if (!type) {
            known = false;
            break;
        }
        const double regular = records->readField(5).toNumber();
        const double overtime = records->readField(6).toNumber();
        const double pieces = records->readField(7).toNumber();
        splits[name.toText()].add(*type, regular, overtime, pieces);
    }
    const bool whole = known && !records->failed();
    db.closeRecordset(records);
    return whole;
}

// Reads the calendar of the years the period names (a typed year, or a pay month's two); false
// when the book's calendar cannot be read.
bool readPeriodYears(YearCalendars &calendars, const RecordCondition &period,
                     const std::optional<payperiod::Period> &dates)
{
    if (dates)
        return calendars.typeOf(dates->first) && calendars.typeOf(dates->last);
    const auto year = period.year ? numbers::typedWholeNumber(*period.year) : std::nullopt;
    if (!year || *year < 1 || *year > 9999)
        return true;
    return calendars.typeOf(QDate(static_cast<int>(*year), 1, 1)).has_value();
}

// The period's records summed by name and day, each day with its kind under 按劳动法 (calendars
// given). False when the records or the calendar could not be read.
bool readDays(Database &db, const QString &table, const BoundSql &where, YearCalendars *calendars,
              std::vector<DayRecords> &days)
{
    const QString sql = QStringLiteral("SELECT r.%1, r.%2, r.%3, r.%4%5 FROM %6 AS r NOT INDEXED%7 "
                                       "GROUP BY r.%1, r.%2, r.%3, r.%4")
                            .arg(column(2), column(yearPosition), column(yearPosition + 1), column(yearPosition + 2),
                                 sumsSql(QStringLiteral("r")), table, where.sql);
    Recordset *records = db.query(sql, where.values);
    if (!records)
        return false;
    bool known = true;
    for (; !records->isEof(); records->moveNext()) {
        const FieldValue name = records->readField(1);
        if (name.isNull())
            continue; // a record without a name belongs to nobody
        const auto part = [&records](int position) {
            const FieldValue value = records->readField(position);
            const double number = value.isNull() ? 0.0 : value.toNumber();
            return number >= 1 && number <= 9999 ? static_cast<int>(number) : 0;
        };
        DayRecords day;
        day.name = name.toText();
        day.date = QDate(part(2), part(3), part(4));
        day.sums = readSums(*records, 5);
        if (calendars) {
            const auto type = calendars->typeOf(day.date);
            if (!type) {
                known = false;
                break;
            }
            day.type = *type;
        }
        days.push_back(std::move(day));
    }
    const bool whole = known && !records->failed();
    db.closeRecordset(records);
    return whole;
}

// Each name's first record in the whole sheet, which orders the names that are on no roster.
bool readFirstRecords(Database &db, const QString &table, std::map<QString, qint64> &first)
{
    const QString sql = QStringLiteral("SELECT %1, MIN(%2) FROM %3 GROUP BY %1").arg(column(2), column(1), table);
    Recordset *records = db.query(sql);
    if (!records)
        return false;
    for (; !records->isEof(); records->moveNext()) {
        const FieldValue name = records->readField(1);
        if (!name.isNull())
            first.emplace(name.toText(), static_cast<qint64>(records->readField(2).toNumber()));
    }
    const bool whole = !records->failed();
    db.closeRecordset(records);
    return whole;
}

QString optionalPart(const std::optional<QString> &part, const char16_t *unit)
{
    return part ? *part + QString::fromUtf16(unit) : QString();
}

// The figures of a row with the titles of their columns, for naming one that is not finite.
std::optional<QString> notFiniteFigure(const WageFigures &f)
{
    const std::pair<const char16_t *, double> figures[] = {
        {u"正班工时", f.regular},
        {u"加班工时", f.overtime},
        {u"件数", f.pieces},
        {u"旷工天数", f.absence},
        {u"迟到分钟", f.late},
        {u"请假天数", f.leave},
        {u"正班工资(元)", f.regularPay},
        {u"加班工资(元)", f.overtimePay},
        {u"计件工资(元)", f.piecePay},
        {u"扣除工资(元)", f.deductions},
        {u"总工资(元)", f.total},
        {u"底薪(元)", f.base},
        {u"补贴(元)", f.allowance},
        {u"其他扣款(元)", f.otherDeduction},
        {u"应发工资(元)", f.payable},
    };
    for (const auto &[title, value] : figures) {
        if (!std::isfinite(value))
            return QString::fromUtf16(title);
    }
    return std::nullopt;
}

// A table never shows inf or nan: the first figure that is not finite, with whose it is.
std::optional<QString> notFiniteProblem(const WageTable &table)
{
    for (const WageLine &line : table.lines) {
        if (const auto title = notFiniteFigure(line.figures))
            return QStringLiteral("%1的%2超出数值范围，请检查工资标准和考勤记录").arg(line.name, *title);
    }
    if (table.lines.empty())
        return std::nullopt;
    if (const auto title = notFiniteFigure(totalsOf(table).sums))
        return QStringLiteral("%1的%2超出数值范围，请检查工资标准和考勤记录")
            .arg(QString::fromUtf16(totalsText), *title);
    return std::nullopt;
}

// The table of a book with a roster (see rateRows); `table` holds what computeWages set.
// sheetHasAny: whether the sheet has records at all, when every employee was asked for.
WageTable computeByRoster(Database &db, const QString &sheetName, const RecordCondition &period,
                          const std::optional<payperiod::Period> &dates, const QString &employee,
                          const WageRates &rates, const roster::Roster &roster, std::optional<bool> sheetHasAny,
                          WageTable table)
{
    const PayRules &rules = table.rules;
    const bool everyone = employee == QString::fromUtf16(allEmployees);
    const QString quoted = quoteIdentifier(sheetName);
    table.byRoster = true;
    // Every worker's records: a former name counts for its worker up to the rename.
    const std::optional<BoundSql> where = periodWhere(period, dates, std::nullopt);
    std::vector<DayRecords> days;
    std::map<QString, qint64> firstRecord;
    YearCalendars calendars(db);
    bool read = !where || readDays(db, quoted, *where, rules.byDayType() ? &calendars : nullptr, days);
    read = read && readFirstRecords(db, quoted, firstRecord);
    if (read && rules.byDayType()) {
        read = readPeriodYears(calendars, period, dates);
        table.calendarNotes = calendars.notes();
    }
    const auto closed = read ? isClosedPeriod(db, sheetName, period, dates) : std::nullopt;
    if (!closed) {
        table.outcome = WageOutcome::ReadFailed;
        table.calendarNotes.clear();
        return table;
    }
    const RatedPeriod rated = ratedPeriodOf(period, dates);
    RatedRows rows = rateRows(roster, where ? days : std::vector<DayRecords>(), where ? rated : RatedPeriod(),
                              firstRecord, rates, rules, table.rounding);
    if (rows.zeroPiecesPerUnit) {
        table.outcome = WageOutcome::ZeroPiecesPerUnit;
        table.calendarNotes.clear();
        return table;
    }
    if (!everyone)
        std::erase_if(rows.lines, [&employee](const WageLine &line) { return line.name != employee; });
    if (sheetHasAny && !*sheetHasAny && rows.lines.empty()) {
        table.outcome = WageOutcome::NothingToCompute;
        return table;
    }
    if (rated.months.empty() && std::any_of(roster.rates.begin(), roster.rates.end(),
                                            [](const roster::RateSet &set) { return set.hasMonthlyItems(); }))
        table.notes << QString::fromUtf16(noMonthlyItemsNote);
    const QString shown = *closed ? table.period + QString::fromUtf16(closedMark) : table.period;
    for (WageLine &line : rows.lines) {
        const WageFigures &f = line.figures;
        table.monthlyItems = table.monthlyItems || f.base != 0.0 || f.allowance != 0.0 || f.otherDeduction != 0.0;
        line.period = shown;
    }
    for (const WageLine &line : rows.lines)
        table.rows.push_back(figuresRow(numbers::formatInteger(static_cast<qint64>(table.rows.size()) + 1), line.name,
                                        shown, line.figures, table.rounding, rules.byDayType(), table.monthlyItems));
    table.lines = std::move(rows.lines);
    if (auto problem = notFiniteProblem(table)) {
        table.outcome = WageOutcome::NotFinite;
        table.problem = std::move(*problem);
        table.rows.clear();
        table.lines.clear();
    }
    return table;
}

} // namespace

const RateField rateFields[6] = {
    {u"正班费", u"zhenban", &RateTexts::regular, &WageRates::regularRate},
    {u"加班费", u"jiaban", &RateTexts::overtime, &WageRates::overtimeRate},
    {u"计件费", u"jijianfei", &RateTexts::piece, &WageRates::pieceRate},
    {u"计件单位", u"jijiandanwei", &RateTexts::piecesPerUnit, &WageRates::piecesPerUnit},
    {u"迟到1分扣除工资", u"chidaoKC", &RateTexts::late, &WageRates::lateDeduction},
    {u"旷工1天扣除工资", u"kuanggongKC", &RateTexts::absence, &WageRates::absenceDeduction},
};

std::optional<QString> ratesProblem(const RateTexts &texts)
{
    for (const RateField &field : rateFields) {
        const QString &text = texts.*field.text;
        if (!std::isfinite(numbers::textToNumber(text)))
            return QStringLiteral("%1超出数值范围：%2").arg(QString::fromUtf16(field.name), text.trimmed());
    }
    return std::nullopt;
}

std::optional<QString> ratesProblem(const WageRates &rates)
{
    for (const RateField &field : rateFields) {
        if (!std::isfinite(rates.*field.value))
            return QStringLiteral("%1超出数值范围").arg(QString::fromUtf16(field.name));
    }
    return std::nullopt;
}

bool anyPayRate(const WageRates &rates)
{
    for (const RateField &field : rateFields) {
        if (field.value != &WageRates::piecesPerUnit && rates.*field.value != 0.0)
            return true;
    }
    return false;
}

WageRates toRates(const RateTexts &texts)
{
    WageRates rates;
    rates.regularRate = numbers::textToNumber(texts.regular);
    rates.overtimeRate = numbers::textToNumber(texts.overtime);
    rates.piecesPerUnit = numbers::textToNumber(texts.piecesPerUnit);
    rates.pieceRate = numbers::textToNumber(texts.piece);
    rates.absenceDeduction = numbers::textToNumber(texts.absence);
    rates.lateDeduction = numbers::textToNumber(texts.late);
    return rates;
}

RateTexts readRates(const IniFile &ini)
{
    RateTexts texts;
    texts.regular = config::read(ini, config::regularRate);
    texts.overtime = config::read(ini, config::overtimeRate);
    texts.piece = config::read(ini, config::pieceRate);
    texts.piecesPerUnit = config::read(ini, config::piecesPerUnit);
    texts.late = config::read(ini, config::lateDeduction);
    texts.absence = config::read(ini, config::absenceDeduction);
    return texts;
}

void saveRates(const IniFile &ini, const RateTexts &texts)
{
    config::write(ini, config::overtimeRate, texts.overtime);
    config::write(ini, config::regularRate, texts.regular);
    config::write(ini, config::absenceDeduction, texts.absence);
    config::write(ini, config::lateDeduction, texts.late);
    config::write(ini, config::pieceRate, texts.piece);
    config::write(ini, config::piecesPerUnit, texts.piecesPerUnit);
}

std::pair<QString, QString> defaultPeriod(const QDate &today)
{
    const int month = today.month() == 1 ? 1 : today.month() - 1;
    return {QString::number(today.year()), QString::number(month)};
}

RecordCondition periodCondition(const QString &year, const QString &month, const QString &day)
{
    RecordCondition period;
    if (!year.isEmpty())
        period.year = year;
    if (!month.isEmpty())
        period.month = month;
    if (!day.isEmpty())
        period.day = day;
    return period;
}

QString printTitle(const QString &sheetName, const QString &what, const QString &period)
{
    QStringList parts{sheetName, what, period};
    parts.removeAll(QString());
    return parts.join(QStringLiteral("  "));
}

QString periodText(const RecordCondition &period)
{
    return optionalPart(period.year, u"年") + optionalPart(period.month, u"月") + optionalPart(period.day, u"日");
}

PayRules payRulesOf(const settings::BookSettings &settings)
{
    return {settings.overtimeRule, settings.multipliers, settings.payPeriodStart};
}

std::optional<PayRules> readPayRules(Database &db)
{
    const auto settings = settings::readBookSettings(db);
    if (!settings)
        return std::nullopt;
    return payRulesOf(*settings);
}

std::optional<payperiod::Period> payMonthDates(const RecordCondition &period, int payPeriodStart)
{
    if (payPeriodStart == payperiod::calendarMonth || !payperiod::isValidStart(payPeriodStart) || !period.year ||
        !period.month || period.day)
        return std::nullopt;
    const auto year = numbers::typedWholeNumber(*period.year);
    const auto month = numbers::typedWholeNumber(*period.month);
    if (!year || !month || *year < 1 || *year > 9999 || *month < 1 || *month > 12)
        return std::nullopt;
    const payperiod::Period dates =
        payperiod::periodOf({static_cast<int>(*year), static_cast<int>(*month)}, payPeriodStart);
    if (!dates.first.isValid() || !dates.last.isValid())
        return std::nullopt;
    return dates;
}

QString periodText(const RecordCondition &period, int payPeriodStart)
{
    if (const auto dates = payMonthDates(period, payPeriodStart))
        return payperiod::periodText(*dates);
    return periodText(period);
}

QStringList calendarNotes(Database &db, const RecordCondition &period, const PayRules &rules)
{
    if (!rules.byDayType())
        return {};
    YearCalendars calendars(db);
    if (!readPeriodYears(calendars, period, payMonthDates(period, rules.payPeriodStart)))
        return {};
    return calendars.notes();
}

WageTable computeWages(Database &db, const QString &sheetName, const RecordCondition &period, const QString &employee,
                       const WageRates &rates, MoneyRounding rounding, const PayRules &rules)
{
    WageTable table;
    table.rounding = rounding;
    table.rules = rules;
    if (const auto problem = ratesProblem(rates)) {
        table.outcome = WageOutcome::NotFinite;
        table.problem = *problem;
        return table;
    }
    if (rates.piecesPerUnit == 0.0) {
        table.outcome = WageOutcome::ZeroPiecesPerUnit;
        return table;
    }
    const bool everyone = employee == QString::fromUtf16(allEmployees);
    if (!sheet::isValidName(sheetName)) {
        if (everyone)
            table.outcome = WageOutcome::NothingToCompute;
        return table;
    }
    const QString quoted = quoteIdentifier(sheetName);
    const std::optional<payperiod::Period> dates = payMonthDates(period, rules.payPeriodStart);
    table.period = dates ? payperiod::periodText(*dates) : periodText(period);
    // Every employee asked for: a sheet that cannot be queried at all has nothing to compute.
    std::optional<bool> any;
    if (everyone) {
        any = sheetHasRecords(db, quoted);
        if (!any) {
            table.outcome = WageOutcome::ReadFailed;
            table.sheetUnreadable = true;
            return table;
        }
    }
    const std::optional<roster::Roster> roster = roster::readRoster(db);
    if (!roster) {
        table.outcome = WageOutcome::ReadFailed;
        return table;
    }
    if (!roster->empty())
        return computeByRoster(db, sheetName, period, dates, employee, rates, *roster, any, std::move(table));
    const std::optional<BoundSql> where =
        periodWhere(period, dates, everyone ? std::nullopt : std::optional<QString>(employee));
    std::vector<EmployeeSums> found;
    bool read = true;
    if (everyone) {
        if (!*any) {
            table.outcome = WageOutcome::NothingToCompute;
            return table;
        }
        read = computeAll(db, quoted, where, !period.month && !dates, found);
    } else {
        read = computeOne(db, quoted, where, employee, found);
    }
    std::map<QString, DaySplit> splits;
    if (read && rules.byDayType()) {
        YearCalendars calendars(db);
        read = readPeriodYears(calendars, period, dates) &&
               (!where || found.empty() || readDaySplits(db, quoted, *where, calendars, splits));
        table.calendarNotes = calendars.notes();
    }
    // A closed month is marked after the period, so that a printed table says its figures are final.
    const auto closed = read ? isClosedPeriod(db, sheetName, period, dates) : std::nullopt;
    if (!closed) {
        table.outcome = WageOutcome::ReadFailed;
        table.calendarNotes.clear();
        return table;
    }
    const QString shown = *closed ? table.period + QString::fromUtf16(closedMark) : table.period;
    for (const EmployeeSums &employeeSums : found) {
        WageLine line;
        line.name = employeeSums.name;
        line.period = shown;
        line.figures = rules.byDayType() ? figuresByDayType(employeeSums.sums, splits[employeeSums.name], rates,
                                                            rules.multipliers, rounding)
                                         : figuresOf(employeeSums.sums, rates, rounding);
        table.rows.push_back(figuresRow(numbers::formatInteger(static_cast<qint64>(table.rows.size()) + 1), line.name,
                                        shown, line.figures, rounding, rules.byDayType(), false));
        table.lines.push_back(std::move(line));
    }
    if (auto problem = notFiniteProblem(table)) {
        // Rates far beyond any wage, or a record that holds such a number, give no table at all.
        table.outcome = WageOutcome::NotFinite;
        table.problem = std::move(*problem);
        table.rows.clear();
        table.lines.clear();
    }
    return table;
}

void showWageTable(GridModel &grid, MainShell &shell, const WageTable &table)
{
    grid.resetGrid();
    recordview::setRecordColumns(grid, shell, true);
    const QStringList extra = extraColumnTitles(table);
    if (!extra.isEmpty()) {
        grid.setColumnCount(wageColumnCount + static_cast<int>(extra.size()));
        for (int i = 0; i < extra.size(); ++i)
            grid.setCell(0, wageColumnCount + i, extra.at(i));
    }
    if (!table.rows.empty())
        grid.setRows(1, table.rows);
    widenColumnsToFit(grid, static_cast<int>(table.rows.size()));
    // Whose figures a row holds stays in view beside them, on screen and on every printed page.
    grid.setFrozenColumnCount(1);
    grid.setFooter(totalsRow(table));
}

WageTotals totalsOf(const WageTable &table)
{
    WageTotals totals;
    totals.employees = static_cast<int>(table.lines.size());
    WageFigures &s = totals.sums;
    for (const WageLine &line : table.lines) {
        const WageFigures &f = line.figures;
        s.regular += f.regular;
        s.overtime += f.overtime;
        s.pieces += f.pieces;
        s.absence += f.absence;
        s.late += f.late;
        s.leave += f.leave;
        s.regularPay += f.regularPay;
        s.overtimePay += f.overtimePay;
        s.piecePay += f.piecePay;
        s.deductions += f.deductions;
        s.total += f.total;
        s.kinds.workdayHours += f.kinds.workdayHours;
        s.kinds.restDayHours += f.kinds.restDayHours;
        s.kinds.holidayHours += f.kinds.holidayHours;
        s.kinds.workdayPay += f.kinds.workdayPay;
        s.kinds.restDayPay += f.kinds.restDayPay;
        s.kinds.holidayPay += f.kinds.holidayPay;
        s.base += f.base;
        s.allowance += f.allowance;
        s.otherDeduction += f.otherDeduction;
        s.payable += f.payable;
    }
    for (double *money :
         {&s.regularPay, &s.overtimePay, &s.piecePay, &s.deductions, &s.total, &s.kinds.workdayPay, &s.kinds.restDayPay,
          &s.kinds.holidayPay, &s.base, &s.allowance, &s.otherDeduction, &s.payable})
        *money = roundMoney(*money, table.rounding);
    return totals;
}

QStringList totalsRow(const WageTable &table)
{
    if (table.lines.empty())
        return {};
    const WageTotals totals = totalsOf(table);
    return figuresRow(QString::fromUtf16(totalsText), QString::number(totals.employees) + QString::fromUtf16(u"人"),
                      table.lines.front().period, totals.sums, table.rounding, table.rules.byDayType(),
                      table.monthlyItems);
}

QStringList extraColumnTitles(const WageTable &table)
{
    QStringList titles;
    if (table.rules.byDayType()) {
        for (const char16_t *title : dayTypeColumnTitles)
            titles << QString::fromUtf16(title);
    }
    if (table.monthlyItems) {
        for (const char16_t *title : monthlyColumnTitles)
            titles << QString::fromUtf16(title);
    }
    return titles;
}

bool usesFallbackRates(const WageLine &line)
{
    if (!line.onRoster)
        return true;
    return std::any_of(line.ratePeriods.begin(), line.ratePeriods.end(),
                       [](const RatePeriod &period) { return period.fallback; });
}

namespace {

// Every employee over a whole year or more: long enough to be computed off the window's thread,
// on a connection of its own. Nothing when the user stopped it.
std::optional<WageTable> computeInBackground(AppContext &ctx, const RecordCondition &period, const QString &employee,
                                             const WageRates &rates, MoneyRounding rounding, const PayRules &rules)
{
    WageTable table;
    const QString path = ctx.db.path();
    const QString sheetName = ctx.state.sheetName;
    const Secret key = ctx.db.connectionKey();
    const LongWork work{QStringLiteral("正在计算工资…"), {}, true};
    const bool finished = ctx.shell.runLongWork(work, [&](WorkProgress &progress) {
        Database reader;
        if (!reader.openDatabase(path, key, Database::OpenMode::ReadOnly)) {
            table.outcome = WageOutcome::ReadFailed;
            table.sheetUnreadable = true;
            return;
        }
        reader.watchStopFlag(&progress.stopFlag());
        table = computeWages(reader, sheetName, period, employee, rates, rounding, rules);
    });
    if (!finished)
        return std::nullopt;
    return table;
}

bool isLarge(const RecordCondition &period, const QString &employee)
{
    return employee == QString::fromUtf16(allEmployees) && !period.month && !period.day && !period.dateText;
}

} // namespace

std::optional<WageTable> computeForWindow(AppContext &ctx, const RecordCondition &period, const QString &employee,
                                          const WageRates &rates, MoneyRounding rounding, const PayRules &rules)
{
    std::optional<WageTable> computed;
    if (isLarge(period, employee) && ctx.db.isOpen())
        computed = computeInBackground(ctx, period, employee, rates, rounding, rules);
    else
        computed = computeWages(ctx.db, ctx.state.sheetName, period, employee, rates, rounding, rules);
    if (!computed)
        return std::nullopt;
    switch (computed->outcome) {
    case WageOutcome::ZeroPiecesPerUnit:
        ctx.prompter.inform(QString::fromUtf16(zeroPiecesPerUnitText), MessageIcon::Warning);
        return std::nullopt;
    case WageOutcome::NotFinite:
        ctx.prompter.inform(computed->problem, MessageIcon::Warning);
        return std::nullopt;
    case WageOutcome::NothingToCompute:
        ctx.prompter.inform(QString::fromUtf16(nothingToComputeText), MessageIcon::None);
        return std::nullopt;
    case WageOutcome::ReadFailed:
        // A sheet that cannot be queried has nothing to compute, in the window's own words; the
        // engine's are in the log.
        if (computed->sheetUnreadable)
            ctx.prompter.inform(QString::fromUtf16(nothingToComputeText), MessageIcon::None);
        else
            ctx.prompter.inform(recordview::readFailedMessage(), MessageIcon::Warning);
        return std::nullopt;
    case WageOutcome::Computed:
        break;
    }
    return computed;
}

std::optional<PayRules> keepPayRules(AppContext &ctx, settings::OvertimeRule rule, const QString &multipliers)
{
    QString problem;
    const auto parsed = settings::parseMultipliers(multipliers, &problem);
    if (!parsed) {
        ctx.prompter.inform(problem, MessageIcon::Warning);
        return std::nullopt;
    }
    auto book = settings::readBookSettings(ctx.db);
    if (!book) {
        qCWarning(lcWages) << "the book's settings cannot be read:" << ctx.db.lastError();
        ctx.prompter.inform(recordview::readFailedMessage(), MessageIcon::Warning);
        return std::nullopt;
    }
    if (book->overtimeRule != rule || book->multipliers != *parsed) {
        book->overtimeRule = rule;
        book->multipliers = *parsed;
        // The figures of a closed month are final.
        if (const auto refusal = calendar::settingsChangeRefusal(ctx.db, *book)) {
            ctx.prompter.inform(*refusal, MessageIcon::Warning);
            return std::nullopt;
        }
        if (!settings::writeBookSettings(ctx.db, *book)) {
            qCWarning(lcWages) << "the book's overtime rule could not be kept:" << ctx.db.lastError();
            ctx.prompter.inform(QStringLiteral("保存失败：考勤数据库不能写入，加班规则没有改变"), MessageIcon::Warning);
            return std::nullopt;
        }
    }
    return payRulesOf(*book);
}

QString periodNote(Database &db, const RecordCondition &period, const PayRules &rules)
{
    QStringList lines;
    if (const auto dates = payMonthDates(period, rules.payPeriodStart))
        lines << QStringLiteral("工资周期%1：%2")
                     .arg(payperiod::startText(rules.payPeriodStart), payperiod::periodText(*dates));
    lines << calendarNotes(db, period, rules);
    const auto dates = payMonthDates(period, rules.payPeriodStart);
    if (ratedPeriodOf(period, dates).months.empty()) {
        const std::optional<roster::Roster> roster = roster::readRoster(db);
        if (roster && std::any_of(roster->rates.begin(), roster->rates.end(),
                                  [](const roster::RateSet &set) { return set.hasMonthlyItems(); }))
            lines << QString::fromUtf16(noMonthlyItemsNote);
    }
    return lines.join(QLatin1Char('\n'));
}

bool computeIntoGrid(AppContext &ctx, const RecordCondition &period, const QString &employee, const WageRates &rates,
                     MoneyRounding rounding, const PayRules &rules)
{
    const std::optional<WageTable> table = computeForWindow(ctx, period, employee, rates, rounding, rules);
    if (!table)
        return false;
    showWageTable(ctx.grid, ctx.shell, *table);
    ctx.state.dbClosed = true;
    ctx.grid.markUnchanged(); // computed again at will: no change of the user's
    // As wide as a landscape page: it is printed across one, shrunk where it must be.
    ctx.state.printHints = {printTitle(ctx.state.sheetName, QStringLiteral("工资表"), table->period), true};
    return true;
}

} // namespace quorvel::wages
