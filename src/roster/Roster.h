#pragma once

#include <array>
#include <optional>
#include <vector>

#include <QDate>
#include <QString>
#include <QStringList>

namespace quorvel {
class Database;
}

// The book's workers (员工名册) and their pay rates with the dates they take effect from, kept in
// the book itself. A book without a roster has no worker: names are free text and the wage
// window's rates pay everyone. The tables are the program's own (their names begin with
// history::ownTablePrefix, so no sheet list shows them) and are made inside the transaction that
// first writes one of them.
//
// What a closed month paid never changes: no rate set, team change, rename or leaving date may
// take effect inside a closed month of any sheet of the book.
namespace quorvel::roster {

inline constexpr char16_t workersTable[] = u"_quorvel_workers";
// Former names: each belongs to its worker for records dated up to the day of the rename.
inline constexpr char16_t formerNamesTable[] = u"_quorvel_worker_names";
// A worker's 班组 from a date on.
inline constexpr char16_t teamsTable[] = u"_quorvel_worker_teams";
// Rate sets of a worker or of a team, each from its 起始日期.
inline constexpr char16_t ratesTable[] = u"_quorvel_rates";

struct FormerName
{
    QString name;
    QDate until; // the last day whose records under this name are the worker's

    bool operator==(const FormerName &) const = default;
};

struct TeamFrom
{
    QString team; // empty: no team from that day
    QDate from;

    bool operator==(const TeamFrom &) const = default;
};

struct Worker
{
    qint64 id = 0;                       // never changes, never reused
    QString name;                        // 姓名, unique among the workers of the roster
    QString number;                      // 工号, empty or unique
    QString team;                        // 班组 in force today (the last of teams)
    QDate hired;                         // 入职日期
    std::optional<QDate> left;           // 离职日期: the last day employed
    QString card;                        // 考勤卡号, empty or unique
    QString note;                        // 备注
    std::vector<FormerName> formerNames; // oldest first
    std::vector<TeamFrom> teams;         // oldest first

    bool employedOn(const QDate &day) const { return hired <= day && (!left || day <= *left); }
    // The 班组 on a day (the last team change not after it); empty before the first.
    QString teamOn(const QDate &day) const;
};

// The six rates of the wage window and the three monthly items, in this order.
enum class RateItem {
    Regular,       // 正班单价 zhenban
    Overtime,      // 加班单价 jiaban
    Piece,         // 计件费 jijianfei
    PiecesPerUnit, // 计件单位 jijiandanwei
    Late,          // 迟到扣款 chidaoKC
    Absence,       // 旷工扣款 kuanggongKC
    Base,          // 底薪 dixin (per month)
    Allowance,     // 补贴 butie (per month)
    OtherDeduction // 其他扣款 qitakoukuan (per month)
};
inline constexpr int rateItemCount = 9;
// The key on the command line ("zhenban") and the title in the window and in roster files ("正班单价").
const char16_t *rateKey(RateItem item);
const char16_t *rateTitle(RateItem item);

// One rate set: every item has a value (an item not given when the set was entered took the
// value of the owner's previous set, else the wage window's rates of that moment).
struct RateSet
{
    qint64 id = 0;
    qint64 workerId = 0; // the worker it belongs to, or 0 for a team's
    QString team;        // the team it belongs to when workerId is 0
    QDate from;          // 起始日期
    std::array<double, rateItemCount> values{};

    double value(RateItem item) const { return values[static_cast<int>(item)]; }
    bool hasMonthlyItems() const;
};

// Everything the wage computation, the checks and the windows need, read at once.
struct Roster
{
    std::vector<Worker> workers; // in roster order: 工号 (workers without one last), then 姓名
    std::vector<RateSet> rates;  // by owner, then 起始日期

    bool empty() const { return workers.empty(); }
    // The worker whose records these are: the current name, or a former name whose day of rename
    // is not before the date. Nothing for a name that is no worker's on that day.
    const Worker *workerOf(const QString &recordName, const QDate &date) const;
    const Worker *workerById(qint64 id) const;
    const Worker *workerByName(const QString &currentName) const;
    // The set in force on a day: the worker's own with the latest 起始日期 not after it, else
    // that of the worker's team on that day; nothing means the wage window's rates.
    const RateSet *rateOn(const Worker &worker, const QDate &day) const;
    // The current workers employed on a day, in roster order.
    std::vector<const Worker *> employedOn(const QDate &day) const;
};

// The roster of the book; an empty one for a book that has none; nothing when it cannot be read.
std::optional<Roster> readRoster(Database &db);
// True when the book has a roster with at least one worker; nothing when it cannot be read.
std::optional<bool> hasRoster(Database &db);

} // namespace quorvel::roster
