#pragma once

#include <map>
#include <optional>
#include <vector>

#include <QDate>
#include <QString>

// The kind of every date of a book: 工作日, 休息日, 法定节假日 or 调休上班, from the book's working
// week, the statutory days the law gives each year, the shifted rest days and make-up workdays
// of that year's notice, and the clerk's own choices for single days. Pure functions: the book's
// tables are read in BookCalendar.
namespace quorvel::calendar {

enum class DayType {
    Workday,       // 工作日: extended hours are overtime on a workday
    RestDay,       // 休息日: the week's rest days and the shifted rest days of a holiday block
    Statutory,     // 法定节假日: the days the law names
    MakeUpWorkday, // 调休上班: a weekend day the notice makes a workday; paid as a workday
};

// "工作日", "休息日", "法定节假日", "调休上班"
QString dayTypeText(DayType type);
// The stable word a book and a command line keep: workday, rest, statutory, makeup.
QString dayTypeKey(DayType type);
std::optional<DayType> dayTypeFromKey(const QString &key);
// A day type pays as a workday (工作日 and 调休上班).
bool isWorkingDay(DayType type);

// The days of the week a book works, Monday = 1 … Sunday = 7.
class WorkingWeek
{
public:
    // Monday to Friday, the default.
    WorkingWeek() = default;
    static WorkingWeek fromDays(const std::vector<int> &days);
    // "1-5", "1-6", "1,2,3,5", "1-3,6": days and ranges of days 1..7, at least one; nothing for
    // anything else.
    static std::optional<WorkingWeek> parse(const QString &text);

    bool works(int dayOfWeek) const { return dayOfWeek >= 1 && dayOfWeek <= 7 && (m_days >> dayOfWeek) & 1U; }
    // The compact form parse reads: "1-5", "1-3,6".
    QString text() const;
    // "周一至周五", "周一至周六", "周一、周三、周五"
    QString description() const;
    bool operator==(const WorkingWeek &) const = default;

private:
    unsigned m_days = 0b0111110; // bit n for day n
};

// A date with the name of its holiday ("国庆节").
struct NamedDay
{
    QDate date;
    QString name;
};

// Statutory days are computed from 2008, the first year of the rules in force (earlier years
// have none: their days are weekdays and weekends only).
inline constexpr int firstStatutoryYear = 2008;
inline constexpr int lastStatutoryYear = 2200;
bool statutoryDaysKnown(int year);

// The year's statutory days by the rules in force that year (全国年节及纪念日放假办法): from
// 2025 元旦, 除夕 and 正月初一至初三, 清明, 5月1日–2日, 端午, 中秋, 10月1日–3日 (13 days); 2014–2024
// 春节 正月初一至初三 and 劳动节 5月1日 only (11); 2008–2013 春节 除夕至正月初二 (11). In date order;
// a date that two holidays share (中秋 on 10月1日) is one day with both names. Empty for a year
// without rules, or when the lunar dates cannot be computed.
std::vector<NamedDay> statutoryDays(int year);

// One day of a year's notice (国务院办公厅关于…部分节假日安排的通知): a day off or a working day.
struct NoticeDay
{
    QDate date;
    QString name;
    bool off = true;
    bool operator==(const NoticeDay &) const = default;
};

// A year's notice: the days off of each holiday block and the make-up workdays. It may hold
// dates of the December before and the January after its year.
struct YearNotice
{
    int year = 0;
    std::vector<NoticeDay> days;
};

// The notices shipped with the program (2025 and 2026, as published).
const std::vector<YearNotice> &shippedNotices();

// A year's file in the common public shape: {"year": 2027, "days": [{"name": "春节", "date":
// "2027-02-06", "isOffDay": true}, …]}. Refused whole, with the reason in Chinese, when it is no
// such file, a date lies outside its year (other than the adjacent December and January), or a
// date is both off and on. A date given twice the same way counts once.
std::optional<YearNotice> parseNoticeFile(const QByteArray &bytes, QString *error);
// The file's form of a notice (what the program could export).
QByteArray noticeFileBytes(const YearNotice &notice);

// What a day is, and why.
struct DayInfo
{
    DayType type = DayType::Workday;
    QString name;        // the holiday's name, or empty
    bool chosen = false; // the clerk set this day's type
};

// Everything the days of a period are decided by.
struct CalendarSources
{
    WorkingWeek week;
    // The book's notices (imported years replace the shipped ones of the same year).
    std::vector<YearNotice> notices;
    // The clerk's own choices, by date.
    std::map<QDate, DayType> chosen;
};

// The day types of a span of dates.
class DayCalendar
{
public:
    DayCalendar() = default;
    DayCalendar(QDate first, QDate last, const CalendarSources &sources);

    QDate first() const { return m_first; }
    QDate last() const { return m_last; }
    // A date inside the span; outside it, a day of the working week only.
    DayInfo day(QDate date) const;
    // The year's notice is in the book or shipped; without one only statutory days and the
    // working week count.
    bool hasNotice(int year) const;
    // The year has statutory days (2008 on).
    bool hasStatutoryDays(int year) const { return statutoryDaysKnown(year); }
    // The years of the span without a notice, in order.
    std::vector<int> yearsWithoutNotice() const;

private:
    QDate m_first;
    QDate m_last;
    WorkingWeek m_week;
    std::vector<DayInfo> m_days;
    std::vector<int> m_noticeYears;
};

// The rule that decides a day, in order: the clerk's choice; a statutory day; a day off or a
// working day of a notice (the notice of the date's own year first); the working week.
DayInfo decideDay(QDate date, const WorkingWeek &week, const std::optional<DayType> &chosen,
                  const QString &statutoryName, const std::optional<NoticeDay> &notice);

// "2027年没有调休安排：只按法定节假日和周末计算，可在“工作日历”导入该年的安排。"
QString noNoticeMessage(int year);
// "2007年以前不计算法定节假日" style message for years without rules.
QString noStatutoryDaysMessage(int year);

} // namespace quorvel::calendar
