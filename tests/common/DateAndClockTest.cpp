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
