#include "calendar/DayTypes.h"

#include <algorithm>
#include <set>
#include <tuple>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QStringList>

#include "calendar/Astronomy.h"
#include "calendar/LunarCalendar.h"

namespace quorvel::calendar {

namespace {

constexpr struct
{
    DayType type;
    const char16_t *text;
    const char16_t *key;
} dayTypeNames[] = {
    {DayType::Workday, u"工作日", u"workday"},
    {DayType::RestDay, u"休息日", u"rest"},
    {DayType::Statutory, u"法定节假日", u"statutory"},
    {DayType::MakeUpWorkday, u"调休上班", u"makeup"},
};

constexpr const char16_t *weekdayNames[] = {u"", u"周一", u"周二", u"周三", u"周四", u"周五", u"周六", u"周日"};

// The earliest and latest years a notice file may be for.
constexpr int firstNoticeYear = 2000;
constexpr int lastNoticeYear = 2200;

void addDays(std::vector<NamedDay> &days, QDate first, int count, const QString &name)
{
    for (int i = 0; i < count; ++i)
        days.push_back({first.addDays(i), name});
}

} // namespace

QString dayTypeText(DayType type)
{
    for (const auto &entry : dayTypeNames) {
        if (entry.type == type)
            return QString::fromUtf16(entry.text);
    }
    return {};
}

QString dayTypeKey(DayType type)
{
    for (const auto &entry : dayTypeNames) {
        if (entry.type == type)
            return QString::fromUtf16(entry.key);
    }
    return {};
}

std::optional<DayType> dayTypeFromKey(const QString &key)
{
    for (const auto &entry : dayTypeNames) {
        if (key == QString::fromUtf16(entry.key))
            return entry.type;
    }
    return std::nullopt;
}

bool isWorkingDay(DayType type)
{
    return type == DayType::Workday || type == DayType::MakeUpWorkday;
}

WorkingWeek WorkingWeek::fromDays(const std::vector<int> &days)
{
    WorkingWeek week;
    week.m_days = 0;
    for (int day : days) {
        if (day >= 1 && day <= 7)
            week.m_days |= 1U << day;
    }
    return week;
}

std::optional<WorkingWeek> WorkingWeek::parse(const QString &text)
{
    static const QRegularExpression part(QStringLiteral("^\\s*([1-7])\\s*(?:-\\s*([1-7])\\s*)?$"));
    std::vector<int> days;
    for (const QString &piece : text.split(QLatin1Char(','))) {
        const QRegularExpressionMatch match = part.match(piece);
        if (!match.hasMatch())
            return std::nullopt;
        const int from = match.captured(1).toInt();
        const int to = match.captured(2).isEmpty() ? from : match.captured(2).toInt();
        if (to < from)
            return std::nullopt;
        for (int day = from; day <= to; ++day)
            days.push_back(day);
    }
    if (days.empty())
        return std::nullopt;
    return fromDays(days);
}

QString WorkingWeek::text() const
{
    QStringList parts;
    for (int day = 1; day <= 7; ++day) {
        if (!works(day))
            continue;
        int end = day;
        while (end < 7 && works(end + 1))
            ++end;
        parts << (end > day ? QStringLiteral("%1-%2").arg(day).arg(end) : QString::number(day));
        day = end;
    }
    return parts.join(QLatin1Char(','));
}

QString WorkingWeek::description() const
{
    QStringList parts;
    for (int day = 1; day <= 7; ++day) {
        if (!works(day))
            continue;
        int end = day;
        while (end < 7 && works(end + 1))
            ++end;
        if (end - day >= 2)
            parts << QString::fromUtf16(weekdayNames[day]) + QStringLiteral("至") +
                         QString::fromUtf16(weekdayNames[end]);
        else
            for (int d = day; d <= end; ++d)
                parts << QString::fromUtf16(weekdayNames[d]);
        day = end;
    }
    return parts.join(QStringLiteral("、"));
}

bool statutoryDaysKnown(int year)
{
    return year >= firstStatutoryYear && year <= lastStatutoryYear;
}

std::vector<NamedDay> statutoryDays(int year)
{
    if (!statutoryDaysKnown(year))
        return {};
    const QDate newYear = lunar::lunarDate(year, 1, 1);
    const QDate dragonBoat = lunar::lunarDate(year, 5, 5);
    const QDate midAutumn = lunar::lunarDate(year, 8, 15);
    const QDate qingming = astronomy::solarTermDate(year, 15.0);
    if (!newYear.isValid() || !dragonBoat.isValid() || !midAutumn.isValid() || !qingming.isValid())
        return {};

    std::vector<NamedDay> days;
    addDays(days, QDate(year, 1, 1), 1, QStringLiteral("元旦"));
    const QString springFestival = QStringLiteral("春节");
    if (year >= 2025)
        addDays(days, newYear.addDays(-1), 4, springFestival); // 除夕 and 正月初一至初三
    else if (year >= 2014)
        addDays(days, newYear, 3, springFestival); // 正月初一至初三
    else
        addDays(days, newYear.addDays(-1), 3, springFestival); // 除夕、正月初一、初二
    addDays(days, qingming, 1, QStringLiteral("清明节"));
    addDays(days, QDate(year, 5, 1), year >= 2025 ? 2 : 1, QStringLiteral("劳动节"));
    addDays(days, dragonBoat, 1, QStringLiteral("端午节"));
    addDays(days, midAutumn, 1, QStringLiteral("中秋节"));
    addDays(days, QDate(year, 10, 1), 3, QStringLiteral("国庆节"));

    // 除夕 always lies in the same Gregorian year: 正月初一 is 21 January at the earliest.
    std::stable_sort(days.begin(), days.end(), [](const NamedDay &a, const NamedDay &b) { return a.date < b.date; });
    std::vector<NamedDay> merged;
    for (const NamedDay &day : days) {
        if (!merged.empty() && merged.back().date == day.date)
            merged.back().name += QStringLiteral("、") + day.name;
        else
            merged.push_back(day);
    }
    return merged;
}

namespace {

YearNotice notice(int year, std::initializer_list<std::tuple<const char16_t *, int, int, int, int, bool>> blocks)
{
    // Each block: name, first month and day, last month and day (of the notice's year), off.
    YearNotice result{year, {}};
    for (const auto &[name, firstMonth, firstDay, lastMonth, lastDay, off] : blocks) {
        for (QDate d(year, firstMonth, firstDay); d <= QDate(year, lastMonth, lastDay); d = d.addDays(1))
            result.days.push_back({d, QString::fromUtf16(name), off});
    }
    std::sort(result.days.begin(), result.days.end(),
              [](const NoticeDay &a, const NoticeDay &b) { return a.date < b.date; });
    return result;
}

} // namespace

const std::vector<YearNotice> &shippedNotices()
{
    // 国务院办公厅关于2025年部分节假日安排的通知 (2024-11-12) and 关于2026年部分节假日安排的通知
    // (2025-11-04): every day off of each block, and the weekend days that are working days.
    static const std::vector<YearNotice> notices{
        notice(2025, {{u"元旦", 1, 1, 1, 1, true},
                      {u"春节", 1, 28, 2, 4, true},
                      {u"春节", 1, 26, 1, 26, false},
                      {u"春节", 2, 8, 2, 8, false},
                      {u"清明节", 4, 4, 4, 6, true},
                      {u"劳动节", 5, 1, 5, 5, true},
                      {u"劳动节", 4, 27, 4, 27, false},
                      {u"端午节", 5, 31, 6, 2, true},
                      {u"国庆节、中秋节", 10, 1, 10, 8, true},
                      {u"国庆节、中秋节", 9, 28, 9, 28, false},
                      {u"国庆节、中秋节", 10, 11, 10, 11, false}}),
        notice(2026, {{u"元旦", 1, 1, 1, 3, true},
                      {u"元旦", 1, 4, 1, 4, false},
                      {u"春节", 2, 15, 2, 23, true},
                      {u"春节", 2, 14, 2, 14, false},
                      {u"春节", 2, 28, 2, 28, false},
                      {u"清明节", 4, 4, 4, 6, true},
                      {u"劳动节", 5, 1, 5, 5, true},
                      {u"劳动节", 5, 9, 5, 9, false},
                      {u"端午节", 6, 19, 6, 21, true},
                      {u"中秋节", 9, 25, 9, 27, true},
                      {u"国庆节", 10, 1, 10, 7, true},
                      {u"国庆节", 9, 20, 9, 20, false},
                      {u"国庆节", 10, 10, 10, 10, false}}),
    };
    return notices;
}

std::optional<YearNotice> parseNoticeFile(const QByteArray &bytes, QString *error)
{
    const auto refuse = [error](const QString &reason) -> std::optional<YearNotice> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return refuse(QStringLiteral("不是节假日安排文件（JSON格式不对）"));
    const QJsonObject root = document.object();
    const QJsonValue yearValue = root.value(QStringLiteral("year"));
    const double yearNumber = yearValue.toDouble(-1);
    if (!yearValue.isDouble() || yearNumber != static_cast<int>(yearNumber) || yearNumber < firstNoticeYear ||
        yearNumber > lastNoticeYear)
        return refuse(QStringLiteral("文件中没有有效的年份（year，%1至%2）").arg(firstNoticeYear).arg(lastNoticeYear));
    if (!root.value(QStringLiteral("days")).isArray())
        return refuse(QStringLiteral("文件中没有日期列表（days）"));

    YearNotice notice{static_cast<int>(yearNumber), {}};
    const QDate firstAllowed(notice.year - 1, 12, 1);
    const QDate lastAllowed(notice.year + 1, 1, 31);
    static const QRegularExpression isoDate(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    std::map<QDate, NoticeDay> byDate;
    const QJsonArray days = root.value(QStringLiteral("days")).toArray();
    for (qsizetype i = 0; i < days.size(); ++i) {
        const QJsonObject entry = days.at(i).toObject();
        const QString number = QString::number(i + 1);
        const QJsonValue name = entry.value(QStringLiteral("name"));
        const QJsonValue date = entry.value(QStringLiteral("date"));
        const QJsonValue off = entry.value(QStringLiteral("isOffDay"));
        if (!days.at(i).isObject() || !name.isString() || !date.isString() || !off.isBool())
            return refuse(QStringLiteral("第%1项不完整（须有 name、date、isOffDay）").arg(number));
        const QString dateText = date.toString();
        const QDate day = QDate::fromString(dateText, Qt::ISODate);
        if (!isoDate.match(dateText).hasMatch() || !day.isValid())
            return refuse(QStringLiteral("第%1项的日期“%2”不是有效日期（应为 YYYY-MM-DD）").arg(number, dateText));
        if (day < firstAllowed || day > lastAllowed)
            return refuse(QStringLiteral("日期%1不在%2年内（文件只可另含前一年12月和后一年1月的日期）")
                              .arg(dateText)
                              .arg(notice.year));
        const NoticeDay parsed{day, name.toString().trimmed(), off.toBool()};
        const auto [it, inserted] = byDate.emplace(day, parsed);
        if (!inserted && it->second.off != parsed.off)
            return refuse(QStringLiteral("日期%1既是休息日又是上班日").arg(dateText));
    }
    for (const auto &[date, day] : byDate)
        notice.days.push_back(day);
    return notice;
}

QByteArray noticeFileBytes(const YearNotice &notice)
{
    QJsonArray days;
    for (const NoticeDay &day : notice.days) {
        days.append(QJsonObject{{QStringLiteral("name"), day.name},
                                {QStringLiteral("date"), day.date.toString(Qt::ISODate)},
                                {QStringLiteral("isOffDay"), day.off}});
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("year"), notice.year}, {QStringLiteral("days"), days}}).toJson();
}

DayInfo decideDay(QDate date, const WorkingWeek &week, const std::optional<DayType> &chosen,
                  const QString &statutoryName, const std::optional<NoticeDay> &notice)
{
    DayInfo info;
    if (!statutoryName.isEmpty()) {
        info = {DayType::Statutory, statutoryName, false};
    } else if (notice) {
        info = {notice->off ? DayType::RestDay : DayType::MakeUpWorkday, notice->name, false};
    } else {
        info.type = week.works(date.dayOfWeek()) ? DayType::Workday : DayType::RestDay;
    }
    if (chosen) {
        info.type = *chosen;
        info.chosen = true;
    }
    return info;
}

DayCalendar::DayCalendar(QDate first, QDate last, const CalendarSources &sources)
    : m_first(first), m_last(last), m_week(sources.week)
{
    if (!first.isValid() || !last.isValid() || last < first)
        return;
    std::set<int> noticeYears;
    for (const YearNotice &notice : sources.notices)
        noticeYears.insert(notice.year);
    m_noticeYears.assign(noticeYears.begin(), noticeYears.end());

    std::map<QDate, QString> statutory;
    for (int year = first.year(); year <= last.year(); ++year) {
        for (const NamedDay &day : statutoryDays(year))
            statutory.emplace(day.date, day.name);
    }
    // A date's own year's notice first, then any other that names it (a January block that the
    // notice of the year before decided).
    std::map<QDate, NoticeDay> notices;
    for (int pass = 0; pass < 2; ++pass) {
        for (const YearNotice &notice : sources.notices) {
            for (const NoticeDay &day : notice.days) {
                if (day.date < first || day.date > last || (pass == 0) != (day.date.year() == notice.year))
                    continue;
                notices.emplace(day.date, day);
            }
        }
    }
    m_days.reserve(static_cast<size_t>(first.daysTo(last) + 1));
    for (QDate date = first; date <= last; date = date.addDays(1)) {
        const auto chosen = sources.chosen.find(date);
        const auto holiday = statutory.find(date);
        const auto noticed = notices.find(date);
        m_days.push_back(decideDay(
            date, m_week, chosen == sources.chosen.end() ? std::nullopt : std::optional<DayType>(chosen->second),
            holiday == statutory.end() ? QString() : holiday->second,
            noticed == notices.end() ? std::nullopt : std::optional<NoticeDay>(noticed->second)));
    }
}

DayInfo DayCalendar::day(QDate date) const
{
    if (date.isValid() && date >= m_first && date <= m_last && !m_days.empty())
        return m_days[static_cast<size_t>(m_first.daysTo(date))];
    return decideDay(date, m_week, std::nullopt, QString(), std::nullopt);
}

bool DayCalendar::hasNotice(int year) const
{
    return std::binary_search(m_noticeYears.begin(), m_noticeYears.end(), year);
}

std::vector<int> DayCalendar::yearsWithoutNotice() const
{
    std::vector<int> years;
    if (!m_first.isValid() || !m_last.isValid())
        return years;
    for (int year = m_first.year(); year <= m_last.year(); ++year) {
        if (!hasNotice(year))
            years.push_back(year);
    }
    return years;
}

QString noNoticeMessage(int year)
{
    return QStringLiteral("%1年没有调休安排：只按法定节假日和工作周计算；可在“工作日历”导入该年的安排").arg(year);
}

QString noStatutoryDaysMessage(int year)
{
    return QStringLiteral("%1年不计算法定节假日（本程序从%2年起按法定节假日计算），只按工作周计算")
        .arg(year)
        .arg(firstStatutoryYear);
}

} // namespace quorvel::calendar
