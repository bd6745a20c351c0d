#include <gtest/gtest.h>

#include <algorithm>

#include <QDate>

#include "calendar/DayTypes.h"
#include "calendar/PayPeriod.h"
#include "common/QStringPrinting.h"

using namespace quorvel;
using namespace quorvel::calendar;

namespace {

QDate d(int year, int month, int day)
{
    return QDate(year, month, day);
}

DayCalendar shippedCalendar(QDate first, QDate last, WorkingWeek week = {}, std::map<QDate, DayType> chosen = {})
{
    return DayCalendar(first, last, CalendarSources{week, shippedNotices(), std::move(chosen)});
}

} // namespace

// The 2026 国庆 week: 10月1日–3日 statutory, 4日–7日 shifted rest days, 9月20日 (Sunday) and 10月10日
// (Saturday) make-up workdays; 中秋 on 9月25日 is statutory and its weekend rest days.
TEST(DayCalendar, TheNationalDayBlockOf2026)
{
    const DayCalendar calendar = shippedCalendar(d(2026, 9, 1), d(2026, 10, 31));
    const struct
    {
        QDate date;
        DayType type;
        const char16_t *name;
    } cases[] = {
        {d(2026, 9, 18), DayType::Workday, u""},
        {d(2026, 9, 19), DayType::RestDay, u""},
        {d(2026, 9, 20), DayType::MakeUpWorkday, u"国庆节"},
        {d(2026, 9, 25), DayType::Statutory, u"中秋节"},
        {d(2026, 9, 26), DayType::RestDay, u"中秋节"},
        {d(2026, 9, 30), DayType::Workday, u""},
        {d(2026, 10, 1), DayType::Statutory, u"国庆节"},
        {d(2026, 10, 2), DayType::Statutory, u"国庆节"},
        {d(2026, 10, 3), DayType::Statutory, u"国庆节"},
        {d(2026, 10, 4), DayType::RestDay, u"国庆节"},
        {d(2026, 10, 5), DayType::RestDay, u"国庆节"},
        {d(2026, 10, 6), DayType::RestDay, u"国庆节"},
        {d(2026, 10, 7), DayType::RestDay, u"国庆节"},
        {d(2026, 10, 8), DayType::Workday, u""},
        {d(2026, 10, 10), DayType::MakeUpWorkday, u"国庆节"},
        {d(2026, 10, 11), DayType::RestDay, u""},
    };
    for (const auto &c : cases) {
        const DayInfo day = calendar.day(c.date);
        EXPECT_EQ(dayTypeText(day.type), dayTypeText(c.type)) << c.date.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(day.name, QString::fromUtf16(c.name)) << c.date.toString(Qt::ISODate).toStdString();
    }
    EXPECT_TRUE(calendar.hasNotice(2026));
    EXPECT_TRUE(calendar.yearsWithoutNotice().empty());
}

// The shipped notices agree with the law: make-up days are weekend days; every weekday off that
// is no statutory day is either moved from a make-up day or given for a statutory day that falls
// on a weekend (2025's 端午 on a Saturday gives 6月2日); every statutory day is a day off.
TEST(DayCalendar, ShippedNoticesAgreeWithTheLaw)
{
    for (const YearNotice &notice : shippedNotices()) {
        int offWeekdays = 0;
        int makeUpDays = 0;
        const std::vector<NamedDay> statutory = statutoryDays(notice.year);
        const auto statutoryOnWeekends = std::count_if(statutory.begin(), statutory.end(),
                                                       [](const NamedDay &s) { return s.date.dayOfWeek() >= 6; });
        for (const NoticeDay &day : notice.days) {
            const bool weekend = day.date.dayOfWeek() >= 6;
            const bool isStatutory =
                std::any_of(statutory.begin(), statutory.end(), [&](const NamedDay &s) { return s.date == day.date; });
            if (!day.off) {
                EXPECT_TRUE(weekend) << day.date.toString(Qt::ISODate).toStdString();
                ++makeUpDays;
            } else if (!weekend && !isStatutory) {
                ++offWeekdays;
            }
        }
        EXPECT_EQ(offWeekdays, makeUpDays + statutoryOnWeekends) << notice.year;
        for (const NamedDay &s : statutory) {
            EXPECT_TRUE(std::any_of(notice.days.begin(), notice.days.end(), [&](const NoticeDay &day) {
                return day.off && day.date == s.date;
            })) << s.date.toString(Qt::ISODate).toStdString();
        }
    }
}

// A year without a notice: statutory days and the working week only, and the calendar says so.
// Before 2008 there are no statutory days.
TEST(DayCalendar, YearsWithoutNoticeOrRules)
{
    const DayCalendar calendar = shippedCalendar(d(2026, 12, 26), d(2027, 1, 25));
    EXPECT_EQ(calendar.day(d(2027, 1, 1)).type, DayType::Statutory);
    EXPECT_EQ(calendar.day(d(2027, 1, 2)).type, DayType::RestDay); // a Saturday
    EXPECT_EQ(calendar.day(d(2027, 1, 4)).type, DayType::Workday);
    EXPECT_EQ(calendar.yearsWithoutNotice(), std::vector<int>{2027});
    EXPECT_TRUE(calendar.day(d(2027, 1, 1)).name == QStringLiteral("元旦"));

    const DayCalendar old = shippedCalendar(d(2007, 10, 1), d(2007, 10, 7));
    EXPECT_EQ(old.day(d(2007, 10, 1)).type, DayType::Workday); // a Monday
    EXPECT_FALSE(old.hasStatutoryDays(2007));
    EXPECT_TRUE(noStatutoryDaysMessage(2007).contains(QStringLiteral("2007年")));
}

// The working week decides ordinary days; the clerk's choice wins over everything; the notice's
// make-up Saturday is still 调休上班 for a workshop that works Saturdays anyway.
TEST(DayCalendar, WorkingWeekAndTheClerksChoices)
{
    const WorkingWeek sixDays = *WorkingWeek::parse(QStringLiteral("1-6"));
    const DayCalendar calendar = shippedCalendar(
        d(2026, 5, 1), d(2026, 5, 31), sixDays, {{d(2026, 5, 3), DayType::Workday}, {d(2026, 5, 1), DayType::RestDay}});
    EXPECT_EQ(calendar.day(d(2026, 5, 16)).type, DayType::Workday); // a Saturday
    EXPECT_EQ(calendar.day(d(2026, 5, 17)).type, DayType::RestDay); // a Sunday
    EXPECT_EQ(calendar.day(d(2026, 5, 9)).type, DayType::MakeUpWorkday);
    const DayInfo third = calendar.day(d(2026, 5, 3));
    EXPECT_EQ(third.type, DayType::Workday);
    EXPECT_TRUE(third.chosen);
    EXPECT_EQ(third.name, QStringLiteral("劳动节"));
    EXPECT_EQ(calendar.day(d(2026, 5, 1)).type, DayType::RestDay);
    EXPECT_EQ(calendar.day(d(2026, 5, 2)).type, DayType::Statutory);
}

TEST(WorkingWeek, ParsesDaysAndRanges)
{
    const struct
    {
        const char *text;
        const char *canonical; // "" when refused
        const char16_t *description;
    } cases[] = {
        {"1-5", "1-5", u"周一至周五"},
        {"1-6", "1-6", u"周一至周六"},
        {"1,2,3,4,5", "1-5", u"周一至周五"},
        {"1-3,6", "1-3,6", u"周一至周三、周六"},
        {"6,7", "6-7", u"周六、周日"},
        {" 2 , 4 ", "2,4", u"周二、周四"},
        {"", "", u""},
        {"0-5", "", u""},
        {"1-8", "", u""},
        {"5-1", "", u""},
        {"1;2", "", u""},
        {"一至五", "", u""},
    };
    for (const auto &c : cases) {
        const auto week = WorkingWeek::parse(QString::fromUtf8(c.text));
        if (!*c.canonical) {
            EXPECT_FALSE(week.has_value()) << c.text;
            continue;
        }
        ASSERT_TRUE(week.has_value()) << c.text;
        EXPECT_EQ(week->text(), QString::fromUtf8(c.canonical));
        EXPECT_EQ(week->description(), QString::fromUtf16(c.description));
    }
    EXPECT_EQ(WorkingWeek().text(), QStringLiteral("1-5"));
}

// A year's file: accepted with its adjacent December and January, refused whole otherwise.
TEST(NoticeFile, RefusesTheWholeFileForAnyFault)
{
    const struct
    {
        const char *name;
        const char *json;
        const char16_t *reason; // empty: accepted
    } cases[] = {
        {"accepted",
         R"({"year": 2027, "days": [{"name": "元旦", "date": "2026-12-31", "isOffDay": true},
            {"name": "春节", "date": "2027-02-06", "isOffDay": true},
            {"name": "春节", "date": "2027-02-06", "isOffDay": true},
            {"name": "春节", "date": "2027-02-20", "isOffDay": false},
            {"name": "元旦", "date": "2028-01-01", "isOffDay": true}]})",
         u""},
        {"date outside its year", R"({"year": 2027, "days": [{"name": "春节", "date": "2027-02-06", "isOffDay": true},
            {"name": "国庆节", "date": "2028-10-01", "isOffDay": true}]})",
         u"日期2028-10-01不在2027年内"},
        {"November before", R"({"year": 2027, "days": [{"name": "x", "date": "2026-11-30", "isOffDay": true}]})",
         u"日期2026-11-30不在2027年内"},
        {"off and on", R"({"year": 2027, "days": [{"name": "春节", "date": "2027-02-06", "isOffDay": true},
            {"name": "春节", "date": "2027-02-06", "isOffDay": false}]})",
         u"日期2027-02-06既是休息日又是上班日"},
        {"impossible date", R"({"year": 2027, "days": [{"name": "春节", "date": "2027-02-30", "isOffDay": true}]})",
         u"第1项的日期“2027-02-30”不是有效日期"},
        {"short date", R"({"year": 2027, "days": [{"name": "春节", "date": "2027-2-6", "isOffDay": true}]})",
         u"不是有效日期"},
        {"flag as text", R"({"year": 2027, "days": [{"name": "春节", "date": "2027-02-06", "isOffDay": "true"}]})",
         u"第1项不完整"},
        {"no year", R"({"days": []})", u"没有有效的年份"},
        {"fractional year", R"({"year": 2027.5, "days": []})", u"没有有效的年份"},
        {"no days", R"({"year": 2027})", u"没有日期列表"},
        {"not json", "year: 2027", u"JSON格式不对"},
        {"array", "[]", u"JSON格式不对"},
    };
    for (const auto &c : cases) {
        QString error;
        const auto notice = parseNoticeFile(QByteArray(c.json), &error);
        if (!*c.reason) {
            ASSERT_TRUE(notice.has_value()) << c.name << ": " << error.toStdString();
            EXPECT_EQ(notice->year, 2027);
            ASSERT_EQ(notice->days.size(), 4u);
            EXPECT_EQ(notice->days.front().date, d(2026, 12, 31));
            EXPECT_FALSE(notice->days[2].off);
            // The program writes what it reads.
            EXPECT_EQ(parseNoticeFile(noticeFileBytes(*notice), nullptr)->days, notice->days);
            continue;
        }
        EXPECT_FALSE(notice.has_value()) << c.name;
        EXPECT_TRUE(error.contains(QString::fromUtf16(c.reason))) << c.name << ": " << error.toStdString();
    }
}

// Pay months: calendar months, or from the 26th to the 25th named after the month they end in.
TEST(PayPeriod, MonthsFromTheNthAcrossAYearEnd)
{
    using namespace quorvel::payperiod;
    const struct
    {
        int start;
        PayMonth month;
        QDate first;
        QDate last;
    } cases[] = {
        {26, {2026, 11}, d(2026, 10, 26), d(2026, 11, 25)}, {26, {2027, 1}, d(2026, 12, 26), d(2027, 1, 25)},
        {26, {2026, 3}, d(2026, 2, 26), d(2026, 3, 25)},    {28, {2024, 3}, d(2024, 2, 28), d(2024, 3, 27)},
        {2, {2026, 1}, d(2025, 12, 2), d(2026, 1, 1)},      {1, {2026, 2}, d(2026, 2, 1), d(2026, 2, 28)},
        {1, {2024, 2}, d(2024, 2, 1), d(2024, 2, 29)},
    };
    for (const auto &c : cases) {
        const Period period = periodOf(c.month, c.start);
        EXPECT_EQ(period.first, c.first) << c.start << " " << c.month.year << "-" << c.month.month;
        EXPECT_EQ(period.last, c.last) << c.start << " " << c.month.year << "-" << c.month.month;
        // Every date of the period is paid in that month, and the days next to it are not.
        EXPECT_EQ(payMonthOf(c.first, c.start), c.month);
        EXPECT_EQ(payMonthOf(c.last, c.start), c.month);
        EXPECT_FALSE(payMonthOf(c.first.addDays(-1), c.start) == c.month);
        EXPECT_FALSE(payMonthOf(c.last.addDays(1), c.start) == c.month);
    }
    EXPECT_EQ(payMonthText({2027, 1}), QStringLiteral("2027年1月"));
    EXPECT_EQ(periodText(periodOf({2027, 1}, 26)), QStringLiteral("2026年12月26日至2027年1月25日"));
    EXPECT_EQ(startText(26), QStringLiteral("上月26日至本月25日"));
    EXPECT_EQ(startText(1), QStringLiteral("自然月"));
    for (int start : {0, 29, 31, -1})
        EXPECT_FALSE(periodOf({2026, 11}, start).first.isValid()) << start;
    EXPECT_FALSE(periodOf({2026, 13}, 26).first.isValid());
}
