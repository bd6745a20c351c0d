#include <gtest/gtest.h>

#include <QDate>

#include "calendar/Astronomy.h"
#include "calendar/DayTypes.h"
#include "calendar/LunarCalendar.h"
#include "common/QStringPrinting.h"

using namespace quorvel;
using namespace quorvel::calendar;

namespace {

QDate d(int year, int month, int day)
{
    return QDate(year, month, day);
}

// The statutory days of a year as "MM-DD name" texts, for comparing whole years at a glance.
QStringList statutoryTexts(int year)
{
    QStringList texts;
    for (const NamedDay &day : statutoryDays(year))
        texts << day.date.toString(QStringLiteral("MM-dd ")) + day.name;
    return texts;
}

} // namespace

// 清明 is the day the sun's apparent longitude reaches 15°, in Beijing time. The dates are the
// published ones (紫金山天文台's almanac, as the Hong Kong Observatory's tables repeat them); the
// moments nearest midnight are 2009 (23:34 on 4 April) and 2034 (01:06 on 5 April).
TEST(SolarTerms, QingmingMatchesThePublishedDates2008To2035)
{
    const int aprilDay[] = {4, 4, 5, 5, 4, 4, 5, 5, 4, 4, 5, 5, 4, 4, 5, 5, 4, 4, 5, 5, 4, 4, 5, 5, 4, 4, 5, 5};
    for (int year = 2008; year <= 2035; ++year)
        EXPECT_EQ(astronomy::solarTermDate(year, 15), d(year, 4, aprilDay[year - 2008])) << year;
}

TEST(SolarTerms, TheEquinoxAndMomentsAreWithinMinutes)
{
    // 2024 March equinox 03:06 UT (11:06 Beijing); 2025 清明 20:48 Beijing.
    const double equinox = astronomy::solarTermMoment(2024, 0);
    EXPECT_NEAR(equinox, astronomy::julianDayUt(d(2024, 3, 20), 11.1), 2.0 / 1440);
    const double qingming = astronomy::solarTermMoment(2025, 15);
    EXPECT_NEAR(qingming, astronomy::julianDayUt(d(2025, 4, 4), 20.8), 2.0 / 1440);
    EXPECT_FALSE(astronomy::solarTermDate(1900, 15).isValid());
}

// 正月初一 falls on the Beijing date of the new moon. ICU's Chinese calendar puts it a day off in
// 2027 (new moon 23:56 on 6 February) and 2030 (00:07 on 3 February); the published dates are
// 6 February 2027 and 3 February 2030.
TEST(LunarCalendar, NewYearFollowsTheNewMoonWhereIcuIsADayOff)
{
    const struct
    {
        int year;
        QDate newYear;
    } cases[] = {
        {2008, d(2008, 2, 7)},  {2013, d(2013, 2, 10)}, {2014, d(2014, 1, 31)}, {2024, d(2024, 2, 10)},
        {2025, d(2025, 1, 29)}, {2026, d(2026, 2, 17)}, {2027, d(2027, 2, 6)},  {2028, d(2028, 1, 26)},
        {2029, d(2029, 2, 13)}, {2030, d(2030, 2, 3)},  {2031, d(2031, 1, 23)}, {2032, d(2032, 2, 11)},
        {2033, d(2033, 1, 31)}, {2034, d(2034, 2, 19)}, {2035, d(2035, 2, 8)},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(lunar::lunarDate(c.year, 1, 1), c.newYear) << c.year;
        EXPECT_EQ(lunar::newYearsEve(c.year), c.newYear.addDays(-1)) << c.year;
    }
    EXPECT_EQ(astronomy::newMoonNear(d(2027, 2, 7)), d(2027, 2, 6));
    EXPECT_EQ(astronomy::newMoonNear(d(2030, 2, 2)), d(2030, 2, 3));
}

// The lunar holidays of 2025–2035. 2025 and 2026 are the notices' own dates; the other years
// are published almanac dates, each also what the rules give (除夕 the day before 正月初一,
// 端午 五月初五, 中秋 八月十五), with 2033's leap 十一月 moving 2034's 春节 to 19 February.
TEST(StatutoryDays, LunarHolidaysOf2025To2035)
{
    const struct
    {
        int year;
        QDate eve;
        QDate qingming;
        QDate dragonBoat;
        QDate midAutumn;
    } cases[] = {
        {2025, d(2025, 1, 28), d(2025, 4, 4), d(2025, 5, 31), d(2025, 10, 6)},
        {2026, d(2026, 2, 16), d(2026, 4, 5), d(2026, 6, 19), d(2026, 9, 25)},
        {2027, d(2027, 2, 5), d(2027, 4, 5), d(2027, 6, 9), d(2027, 9, 15)},
        {2028, d(2028, 1, 25), d(2028, 4, 4), d(2028, 5, 28), d(2028, 10, 3)},
        {2029, d(2029, 2, 12), d(2029, 4, 4), d(2029, 6, 16), d(2029, 9, 22)},
        {2030, d(2030, 2, 2), d(2030, 4, 5), d(2030, 6, 5), d(2030, 9, 12)},
        {2031, d(2031, 1, 22), d(2031, 4, 5), d(2031, 6, 24), d(2031, 10, 1)},
        {2032, d(2032, 2, 10), d(2032, 4, 4), d(2032, 6, 12), d(2032, 9, 19)},
        {2033, d(2033, 1, 30), d(2033, 4, 4), d(2033, 6, 1), d(2033, 9, 8)},
        {2034, d(2034, 2, 18), d(2034, 4, 5), d(2034, 6, 20), d(2034, 9, 27)},
        {2035, d(2035, 2, 7), d(2035, 4, 5), d(2035, 6, 10), d(2035, 9, 16)},
    };
    for (const auto &c : cases) {
        const std::vector<NamedDay> days = statutoryDays(c.year);
        const auto named = [&](QDate date) {
            for (const NamedDay &day : days) {
                if (day.date == date)
                    return day.name;
            }
            return QString();
        };
        EXPECT_EQ(named(c.eve), QStringLiteral("春节")) << c.year;
        EXPECT_EQ(named(c.eve.addDays(3)), QStringLiteral("春节")) << c.year;
        EXPECT_EQ(named(c.eve.addDays(4)), QString()) << c.year;
        EXPECT_TRUE(named(c.qingming).contains(QStringLiteral("清明节"))) << c.year;
        EXPECT_EQ(named(c.dragonBoat), QStringLiteral("端午节")) << c.year;
        EXPECT_TRUE(named(c.midAutumn).contains(QStringLiteral("中秋节"))) << c.year;
        // 13 days a year, one fewer when 中秋 falls on 10月1日–3日 (2028, 2031): one day, both names.
        const bool shared = c.midAutumn >= d(c.year, 10, 1) && c.midAutumn <= d(c.year, 10, 3);
        EXPECT_EQ(days.size(), shared ? 12u : 13u) << c.year;
    }
    EXPECT_EQ(statutoryTexts(2031).filter(QStringLiteral("10-01")),
              QStringList{QStringLiteral("10-01 中秋节、国庆节")});
}

// Each era's rules: the 2026 notice's statutory days exactly, and 2024, 2013 and 2007.
TEST(StatutoryDays, EachYearByTheRulesInForce)
{
    EXPECT_EQ(
        statutoryTexts(2026),
        (QStringList{QStringLiteral("01-01 元旦"), QStringLiteral("02-16 春节"), QStringLiteral("02-17 春节"),
                     QStringLiteral("02-18 春节"), QStringLiteral("02-19 春节"), QStringLiteral("04-05 清明节"),
                     QStringLiteral("05-01 劳动节"), QStringLiteral("05-02 劳动节"), QStringLiteral("06-19 端午节"),
                     QStringLiteral("09-25 中秋节"), QStringLiteral("10-01 国庆节"), QStringLiteral("10-02 国庆节"),
                     QStringLiteral("10-03 国庆节")}));
    // 2014–2024: 正月初一至初三 (2024: 2月10日–12日) and 5月1日 only.
    const QStringList y2024 = statutoryTexts(2024);
    EXPECT_EQ(y2024.size(), 11);
    EXPECT_EQ(y2024.filter(QStringLiteral("春节")),
              (QStringList{QStringLiteral("02-10 春节"), QStringLiteral("02-11 春节"), QStringLiteral("02-12 春节")}));
    EXPECT_EQ(y2024.filter(QStringLiteral("劳动节")), QStringList{QStringLiteral("05-01 劳动节")});
    // 2008–2013: 除夕、正月初一、初二 (2013: 2月9日–11日).
    const QStringList y2013 = statutoryTexts(2013);
    EXPECT_EQ(y2013.size(), 11);
    EXPECT_EQ(y2013.filter(QStringLiteral("春节")),
              (QStringList{QStringLiteral("02-09 春节"), QStringLiteral("02-10 春节"), QStringLiteral("02-11 春节")}));
    EXPECT_EQ(statutoryTexts(2008).size(), 11);
    EXPECT_TRUE(statutoryDays(2007).empty());
    EXPECT_FALSE(statutoryDaysKnown(2007));
}
