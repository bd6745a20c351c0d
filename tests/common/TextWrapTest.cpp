#include <gtest/gtest.h>

#include "QStringPrinting.h"
#include "common/TextWrap.h"

using namespace quorvel;

namespace {

// A character is one unit wide: the lines are easy to check by eye.
double characters(const QString &line)
{
    return static_cast<double>(line.size());
}

TEST(TextWrap, BreaksOnlyBetweenItems)
{
    const QString totals = QStringLiteral("合计：3人，正班工时 47.5，加班工时 3，总工资(元) 745.50");
    const struct
    {
        const char *name;
        double room;
        QStringList lines;
    } cases[] = {
        {"fits", 100, {totals}},
        {"two_lines",
         20,
         {QStringLiteral("合计：3人，正班工时 47.5，"), QStringLiteral("加班工时 3，总工资(元) 745.50")}},
        // "总工资(元) 745.50" is wider than the room: it has a line of its own, whole.
        {"item_wider_than_room",
         10,
         {QStringLiteral("合计：3人，"), QStringLiteral("正班工时 47.5，"), QStringLiteral("加班工时 3，"),
          QStringLiteral("总工资(元) 745.50")}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(textwrap::wrapBetweenItems(totals, c.room, characters), c.lines) << c.name;

    EXPECT_EQ(textwrap::wrapBetweenItems(QString(), 10, characters), QStringList());
    // The rates line of a payslip wraps after its semicolon too.
    EXPECT_EQ(textwrap::wrapBetweenItems(QStringLiteral("迟到扣 0.5 元/分钟；金额取整到分"), 12, characters),
              (QStringList{QStringLiteral("迟到扣 0.5 元/分钟；"), QStringLiteral("金额取整到分")}));
}

} // namespace
