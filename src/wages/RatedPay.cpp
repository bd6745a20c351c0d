/*
 * Turns a sheet's day records into wage lines, pricing each worker's days at the roster rate set
 * in force on that day. rateRows groups day records into rows, roster workers by id and other
 * names by name, and within a row into segments by rate set; figuresOf prices each segment at its
 * own rates and rounds only the summed amounts. Roster workers then get rate periods for their
 * slips and prorated monthly items for each month ratedPeriodOf gives, while other names follow,
 * ordered by their first record. RosterLookup caches names and each worker's change dates so the
 * roster is not walked for every day.
 */
#include "wages/RatedPay.h"

#include <algorithm>
#include <limits>
#include <set>

#include <QHash>
#include <QSet>

#include "common/Numbers.h"
#include "roster/Roster.h"

namespace quorvel::wages {

// Workdays and make-up workdays keep regular hours and overtime apart; on rest days and statutory
// holidays all hours count together, since addSegment pays them all at that day's multiplier.
void DaySplit::add(calendar::DayType type, double regular, double overtime, double pieces)
{
    switch (type) {
    case calendar::DayType::Workday:
    case calendar::DayType::MakeUpWorkday:
        workdayRegular += regular;
        workdayOvertime += overtime;
        workdayPieces += pieces;
        break;
    case calendar::DayType::RestDay:
        restDayHours += regular + overtime;
        restDayPieces += pieces;
        break;
    case calendar::DayType::Statutory:
        holidayHours += regular + overtime;
        holidayPieces += pieces;
        break;
    }
}

namespace {

void addSums(WageFigures &to, const WageFigures &from)
{
    to.regular += from.regular;
    to.overtime += from.overtime;
    to.pieces += from.pieces;
    to.absence += from.absence;
    to.late += from.late;
    to.leave += from.leave;
}

void addDay(DaySplit &split, const DayRecords &day)
{
    split.add(day.type, day.sums.regular, day.sums.overtime, day.sums.pieces);
}

// The days of one row paid at one set (nullptr: the fallback rates).
struct Segment
{
    const roster::RateSet *set = nullptr;
    WageFigures sums;
    DaySplit split;
};

struct Row
{
    const roster::Worker *worker = nullptr;
    QString name;
    WageFigures sums;
    std::vector<Segment> segments;
    std::set<QDate> dates; // the valid dates of its records
    bool undated = false;  // some record has no valid date

    // A reference into segments, which a later push_back may invalidate; rateRows uses it before
    // asking for another.
    Segment &segment(const roster::RateSet *set)
    {
        for (Segment &s : segments) {
            if (s.set == set)
                return s;
        }
        segments.push_back({set, {}, {}});
        return segments.back();
    }
};

// The amounts of a row, before rounding: each a sum over its rate segments.
struct Unrounded
{
    double regularPay = 0.0;
    double overtimePay = 0.0;
    double piecePay = 0.0;
    double deductions = 0.0;
    double workdayPay = 0.0;
    double restDayPay = 0.0;
    double holidayPay = 0.0;
};

// Deductions are priced the same in both modes. Without day types, hours and pieces are priced at
// their own rates; e.g. 10 pieces at 5 per 2 pieces is (10 / 2) × 5 = 25.
void addSegment(Unrounded &u, const Segment &segment, const WageRates &r, const PayRules &rules)
{
    const WageFigures &s = segment.sums;
    u.deductions += s.absence * r.absenceDeduction + s.late * r.lateDeduction;
    if (!rules.byDayType()) {
        u.regularPay += s.regular * r.regularRate;
        u.overtimePay += s.overtime * r.overtimeRate;
        u.piecePay += (s.pieces / r.piecesPerUnit) * r.pieceRate;
        return;
    }
    const DaySplit &d = segment.split;
    const settings::Multipliers &m = rules.multipliers;
    // By day type, overtime is the regular rate times the day's multiplier, and rest-day and
    // holiday pieces are weighted by the same multipliers; e.g. with a rest-day multiplier of 2,
    // 10 rest-day pieces count as 20.
    u.regularPay += d.workdayRegular * r.regularRate;
    u.workdayPay += d.workdayOvertime * m.workday * r.regularRate;
    u.restDayPay += d.restDayHours * m.restDay * r.regularRate;
    u.holidayPay += d.holidayHours * m.holiday * r.regularRate;
    const double pieces = d.workdayPieces + d.restDayPieces * m.restDay + d.holidayPieces * m.holiday;
    u.piecePay += (pieces / r.piecesPerUnit) * r.pieceRate;
}

WageFigures figuresOf(const Row &row, const WageRates &fallback, const PayRules &rules, MoneyRounding rounding,
                      bool &zeroPiecesPerUnit)
{
    WageFigures f = row.sums;
    Unrounded u;
    DaySplit hours;
    for (const Segment &segment : row.segments) {
        // A segment without a set holds undated records or a name off the roster, and is priced at
        // the fallback rates.
        const WageRates rates = segment.set ? ratesOf(*segment.set) : fallback;
        // A zero piecesPerUnit is reported to the caller through the flag.
        if (rates.piecesPerUnit == 0.0)
            zeroPiecesPerUnit = true;
        addSegment(u, segment, rates, rules);
        hours.workdayOvertime += segment.split.workdayOvertime;
        hours.restDayHours += segment.split.restDayHours;
        hours.holidayHours += segment.split.holidayHours;
    }
    // Each amount is rounded once, after all segments are summed, and total is rebuilt from the
    // rounded parts so the slip's figures add up.
    f.regularPay = roundMoney(u.regularPay, rounding);
    f.piecePay = roundMoney(u.piecePay, rounding);
    f.deductions = roundMoney(u.deductions, rounding);
    if (rules.byDayType()) {
        OvertimeKinds &k = f.kinds;
        k.workdayHours = hours.workdayOvertime;
        k.restDayHours = hours.restDayHours;
        k.holidayHours = hours.holidayHours;
        k.workdayPay = roundMoney(u.workdayPay, rounding);
        k.restDayPay = roundMoney(u.restDayPay, rounding);
        k.holidayPay = roundMoney(u.holidayPay, rounding);
        // Adding rounded amounts again only drops the noise of binary sums.
        f.overtimePay = roundMoney(k.workdayPay + k.restDayPay + k.holidayPay, rounding);
    } else {
        f.overtimePay = roundMoney(u.overtimePay, rounding);
    }
    f.total = roundMoney(f.regularPay + f.overtimePay + f.piecePay - f.deductions, rounding);
    return f;
}

// The dates on which the set in force for the worker may change: the 起始日期 of the worker's
// own sets and of every team's, and the worker's team changes.
std::vector<QDate> changeDates(const roster::Roster &roster, const roster::Worker &worker)
{
    // Team-wide sets (workerId 0) count too, as the worker may fall under them.
    std::vector<QDate> dates;
    for (const roster::RateSet &set : roster.rates) {
        if (set.workerId == worker.id || set.workerId == 0)
            dates.push_back(set.from);
    }
    for (const roster::TeamFrom &team : worker.teams)
        dates.push_back(team.from);
    std::sort(dates.begin(), dates.end());
    // Sorted and without duplicates, as RosterLookup::rateOn's upper_bound and ratePeriodsOf's
    // walk require.
    dates.erase(std::unique(dates.begin(), dates.end()), dates.end());
    return dates;
}

// The worker of a record and the set in force on a day, as Roster::workerOf and rateOn say, looked
// up without walking the roster for every day of a large sheet.
class RosterLookup
{
public:
    explicit RosterLookup(const roster::Roster &roster) : m_roster(roster)
    {
        for (const roster::Worker &worker : roster.workers) {
            m_current.insert(worker.name, &worker);
            for (const roster::FormerName &former : worker.formerNames)
                m_former.insert(former.name);
        }
    }

    const roster::Worker *workerOf(const QString &name, const QDate &date) const
    {
        // A current name resolves at once; a former name goes to Roster::workerOf with the date;
        // any other name has no worker.
        if (const auto found = m_current.constFind(name); found != m_current.constEnd())
            return found.value();
        return m_former.contains(name) ? m_roster.workerOf(name, date) : nullptr;
    }

    // The set only changes on the dates changeDates gives: it is looked up once for each.
    const roster::RateSet *rateOn(const roster::Worker &worker, const QDate &day)
    {
        // Built on the first lookup for a worker and kept for the rest of the sheet.
        auto found = m_changes.find(worker.id);
        if (found == m_changes.end()) {
            Changes changes;
            changes.dates = changeDates(m_roster, worker);
            for (const QDate &date : changes.dates)
                changes.sets.push_back(m_roster.rateOn(worker, date));
            found = m_changes.emplace(worker.id, std::move(changes)).first;
        }
        const Changes &changes = found->second;
        // The last change date on or before the day gives the set; e.g. with changes on the 1st
        // and 16th, day 10 uses the 1st's set and day 16 the 16th's.
        const auto after = std::upper_bound(changes.dates.begin(), changes.dates.end(), day);
        if (after == changes.dates.begin())
            return nullptr; // before any set or team
        return changes.sets[static_cast<size_t>(after - changes.dates.begin() - 1)];
    }

private:
    struct Changes
    {
        std::vector<QDate> dates;
        std::vector<const roster::RateSet *> sets;
    };
    const roster::Roster &m_roster;
    QHash<QString, const roster::Worker *> m_current;
    QSet<QString> m_former;
    std::map<qint64, Changes> m_changes;
};

// The stretches of [first, last] with one set in force, that hold some of the row's records.
std::vector<RatePeriod> ratePeriodsOf(const roster::Roster &roster, const Row &row, QDate first, QDate last,
                                      const WageRates &fallback)
{
    std::vector<RatePeriod> periods;
    // A stretch is kept only if some record date falls inside it.
    const auto holdsRecords = [&row](QDate from, QDate to) {
        const auto found = row.dates.lower_bound(from);
        return found != row.dates.end() && *found <= to;
    };
    const auto close = [&](const roster::RateSet *set, QDate from, QDate to) {
        if (holdsRecords(from, to))
            periods.push_back({from, to, set ? ratesOf(*set) : fallback, set == nullptr});
    };
    // Walks the change dates inside (first, last], closing a stretch where the set actually
    // differs; a change back to the same set only lengthens the stretch.
    const roster::RateSet *current = roster.rateOn(*row.worker, first);
    QDate start = first;
    for (const QDate &change : changeDates(roster, *row.worker)) {
        if (change <= first || change > last)
            continue;
        const roster::RateSet *next = roster.rateOn(*row.worker, change);
        if (next == current)
            continue;
        close(current, start, change.addDays(-1));
        current = next;
        start = change;
    }
    close(current, start, last);
    return periods;
}

// The worker's days of the month from 入职日期 to 离职日期.
int employedDays(const roster::Worker &worker, const payperiod::Period &month)
{
    // The month clipped to the hire and leave dates; e.g. hired on the 20th of a 30-day month
    // gives 11 days, and leaving before the month starts gives 0.
    QDate from = month.first;
    if (worker.hired.isValid() && worker.hired > from)
        from = worker.hired;
    QDate to = month.last;
    if (worker.left && worker.left->isValid() && *worker.left < to)
        to = *worker.left;
    return from > to ? 0 : static_cast<int>(from.daysTo(to)) + 1;
}

std::vector<MonthlyShare> monthlySharesOf(const roster::Roster &roster, const roster::Worker &worker,
                                          const std::vector<payperiod::Period> &months)
{
    std::vector<MonthlyShare> shares;
    constexpr roster::RateItem items[3] = {roster::RateItem::Base, roster::RateItem::Allowance,
                                           roster::RateItem::OtherDeduction};
    for (const payperiod::Period &month : months) {
        const int employed = employedDays(worker, month);
        if (employed <= 0)
            continue;
        // The set in force on the month's last day decides the monthly items for the whole month.
        const roster::RateSet *set = roster.rateOn(worker, month.last);
        if (!set || !set->hasMonthlyItems())
            continue;
        MonthlyShare share;
        share.first = month.first;
        share.last = month.last;
        share.days = static_cast<int>(month.first.daysTo(month.last)) + 1;
        share.employed = employed;
        bool any = false;
        for (int i = 0; i < 3; ++i) {
            share.values[static_cast<size_t>(i)] = set->value(items[i]);
            // Prorated by calendar days and rounded to the fen; e.g. 3000 × 11 / 30 = 1100.00.
            share.amounts[static_cast<size_t>(i)] =
                roundMoney(set->value(items[i]) * employed / share.days, MoneyRounding::Fen);
            any = any || share.amounts[static_cast<size_t>(i)] != 0.0;
        }
        // A month whose three amounts are all zero is dropped.
        if (any)
            shares.push_back(share);
    }
    return shares;
}

void addMonthly(WageFigures &f, const std::vector<MonthlyShare> &shares, MoneyRounding rounding)
{
    double sums[3] = {0.0, 0.0, 0.0};
    for (const MonthlyShare &share : shares) {
        for (size_t i = 0; i < 3; ++i)
            sums[i] += share.amounts[i];
    }
    // The shares are whole fen: adding them again to the fen only drops the noise of binary sums.
    const auto rounded = [rounding](double sum) { return roundMoney(roundMoney(sum, MoneyRounding::Fen), rounding); };
    f.base = rounded(sums[0]);
    f.allowance = rounded(sums[1]);
    f.otherDeduction = rounded(sums[2]);
}

} // namespace

RatedPeriod ratedPeriodOf(const RecordCondition &period, const std::optional<payperiod::Period> &payMonth)
{
    RatedPeriod rated;
    // A given pay month wins; otherwise only a condition naming a year, and maybe a month, with no
    // day or date text, yields months.
    if (payMonth) {
        rated.span = payMonth;
        rated.months = {*payMonth};
        return rated;
    }
    if (period.day || period.dateText || !period.year)
        return rated;
    const auto year = numbers::typedWholeNumber(*period.year);
    // An unreadable year, or one outside 1..9999, gives no span and no months, so no monthly
    // items.
    if (!year || *year < 1 || *year > 9999)
        return rated;
    const int y = static_cast<int>(*year);
    if (period.month) {
        const auto month = numbers::typedWholeNumber(*period.month);
        if (!month || *month < 1 || *month > 12)
            return rated;
        const payperiod::Period whole = payperiod::periodOf({y, static_cast<int>(*month)}, payperiod::calendarMonth);
        rated.span = whole;
        rated.months = {whole};
        return rated;
    }
    // A year alone covers its twelve calendar months and spans the whole year.
    for (int month = 1; month <= 12; ++month)
        rated.months.push_back(payperiod::periodOf({y, month}, payperiod::calendarMonth));
    rated.span = payperiod::Period{QDate(y, 1, 1), QDate(y, 12, 31)};
    return rated;
}

WageRates ratesOf(const roster::RateSet &set)
{
    WageRates rates;
    rates.regularRate = set.value(roster::RateItem::Regular);
    rates.overtimeRate = set.value(roster::RateItem::Overtime);
    rates.pieceRate = set.value(roster::RateItem::Piece);
    rates.piecesPerUnit = set.value(roster::RateItem::PiecesPerUnit);
    rates.lateDeduction = set.value(roster::RateItem::Late);
    rates.absenceDeduction = set.value(roster::RateItem::Absence);
    return rates;
}

RatedRows rateRows(const roster::Roster &roster, const std::vector<DayRecords> &days, const RatedPeriod &period,
                   const std::map<QString, qint64> &firstRecord, const WageRates &fallback, const PayRules &rules,
                   MoneyRounding rounding)
{
    std::map<qint64, Row> workers;
    std::map<QString, Row> others;
    RosterLookup lookup(roster);
    for (const DayRecords &day : days) {
        const roster::Worker *worker = lookup.workerOf(day.name, day.date);
        // Roster workers are keyed by id, so records under a former and a current name share one
        // row; other names are keyed by the name.
        Row &row = worker ? workers[worker->id] : others[day.name];
        row.worker = worker;
        row.name = worker ? worker->name : day.name;
        const roster::RateSet *set = worker && day.date.isValid() ? lookup.rateOn(*worker, day.date) : nullptr;
        Segment &segment = row.segment(set);
        addSums(segment.sums, day.sums);
        addSums(row.sums, day.sums);
        if (rules.byDayType())
            addDay(segment.split, day);
        if (day.date.isValid())
            row.dates.insert(day.date);
        else
            row.undated = true;
    }

    RatedRows rated;
    const auto finish = [&](const Row &row, WageLine &line) {
        line.figures = figuresOf(row, fallback, rules, rounding, rated.zeroPiecesPerUnit);
        if (row.undated)
            line.ratePeriods.push_back({QDate(), QDate(), fallback, true});
    };
    // Roster lines come in roster order, including workers with no records who still have monthly
    // items.
    for (const roster::Worker &worker : roster.workers) {
        const auto found = workers.find(worker.id);
        std::vector<MonthlyShare> shares = monthlySharesOf(roster, worker, period.months);
        if (found == workers.end() && shares.empty())
            continue;
        WageLine line;
        line.name = worker.name;
        line.onRoster = true;
        line.number = worker.number;
        // With a known period, the team is the one on its last day.
        line.team = period.span ? worker.teamOn(period.span->last) : worker.team;
        if (found != workers.end()) {
            const Row &row = found->second;
            if (!row.dates.empty()) {
                // The stretch covers the whole period, widened to take in any records outside it.
                const QDate first = period.span ? std::min(period.span->first, *row.dates.begin()) : *row.dates.begin();
                const QDate last = period.span ? std::max(period.span->last, *row.dates.rbegin()) : *row.dates.rbegin();
                line.ratePeriods = ratePeriodsOf(roster, row, first, last, fallback);
            }
            finish(row, line);
        }
        addMonthly(line.figures, shares, rounding);
        line.monthly = std::move(shares);
        rated.lines.push_back(std::move(line));
    }

    std::vector<const Row *> order;
    for (const auto &[name, row] : others)
        order.push_back(&row);
    // Names without a first-record entry sort last; stable_sort keeps the map's name order among
    // equal keys.
    const auto first = [&firstRecord](const Row *row) {
        const auto found = firstRecord.find(row->name);
        return found == firstRecord.end() ? std::numeric_limits<qint64>::max() : found->second;
    };
    std::stable_sort(order.begin(), order.end(), [&](const Row *a, const Row *b) { return first(a) < first(b); });
    for (const Row *row : order) {
        WageLine line;
        line.name = row->name;
        if (!row->dates.empty())
            line.ratePeriods.push_back({*row->dates.begin(), *row->dates.rbegin(), fallback, true});
        finish(*row, line);
        rated.lines.push_back(std::move(line));
    }

    for (WageLine &line : rated.lines) {
        WageFigures &f = line.figures;
        // Computed last, once every line has its figures and monthly items: total plus base and
        // allowance, less other deductions.
        f.payable = roundMoney(f.total + f.base + f.allowance - f.otherDeduction, rounding);
    }
    return rated;
}

} // namespace quorvel::wages
