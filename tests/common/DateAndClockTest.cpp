#include <gtest/gtest.h>

#include "common/Clock.h"
#include "common/DateText.h"
#include "common/QStringPrinting.h"

using namespace quorvel;

namespace {

TEST(DateText, NumbersWithoutLeadingZeros)
{
    EXPECT_EQ(dateText(2012, 11, 9), u"2012年11月9日");
    EXPECT_EQ(dateText(2024, 1, 31), u"2024年1月31日");
}

// What a clerk may type as a record's date; the parts a form leaves out are the record's (5 Sep 2012).
TEST(DateText, TypedDatesInTheirAcceptedFormsAndNothingElse)
{
    const QDate record(2012, 9, 5);
    const struct
    {
        const char16_t *typed;
        QDate read; // invalid: refused
    } cases[] = {
        {u"2026年3月5日", QDate(2026, 3, 5)},
        {u"2026年03月05日", QDate(2026, 3, 5)},
        {u" 2026年12月24日 ", QDate(2026, 12, 24)},
        {u"２０２６年３月５日", QDate(2026, 3, 5)},
        {u"2026-12-24", QDate(2026, 12, 24)},
        {u"2026/1/2", QDate(2026, 1, 2)},
        {u"2026.01.02", QDate(2026, 1, 2)},
        {u"9月15日", QDate(2012, 9, 15)},
        {u"10月1号", QDate(2012, 10, 1)},
        {u"15号", QDate(2012, 9, 15)},
        {u"30日", QDate(2012, 9, 30)},
        {u"2016年2月29日", QDate(2016, 2, 29)},
        {u"hello", {}},
        {u"", {}},
        {u"2026", {}},
        {u"12月", {}},
        {u"2013年13月40日", {}},
        {u"2013年2月29日", {}},
        {u"2026-02-30", {}},
        {u"31日", {}},    // September has 30 days
        {u"2月29日", {}}, // 2012 is a leap year, but the record's year counts: see below
        {u"26年3月5日", {}},
        {u"99999999999年1月1日", {}},
        {u"2026年3月5日 8:00", {}},
        {u"2026年3月5日2026年3月6日", {}},
        {u"2026年0010月2日", {}},
        {u"0999年1月1日", {}}, // a year of four digits, not a year below 1000 written with a zero
    };
    for (const auto &c : cases) {
        const QString typed = QString::fromUtf16(c.typed);
        SCOPED_TRACE(typed.toStdString());
        const auto read = readDateText(typed, typed == u"2月29日" ? QDate(2013, 1, 1) : record);
        EXPECT_EQ(read.value_or(QDate()), c.read);
    }
    // Without a date of its own a record takes only whole dates.
    EXPECT_FALSE(readDateText(QStringLiteral("9月15日"), QDate()));
    EXPECT_EQ(readDateText(QStringLiteral("2026-1-2"), QDate()), QDate(2026, 1, 2));
}

TEST(Clock, CanBeFixedAndReleased)
{
    const QDateTime fixed(QDate(2012, 11, 9), QTime(8, 30));
    clock::setNow(fixed);
    EXPECT_EQ(clock::now(), fixed);
    EXPECT_EQ(clock::today(), QDate(2012, 11, 9));

    clock::setNow(QDateTime());
    EXPECT_GT(clock::today().year(), 2012);
}

} // namespace
