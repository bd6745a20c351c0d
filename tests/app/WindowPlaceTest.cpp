#include <gtest/gtest.h>

#include "app/WindowPlace.h"

using namespace quorvel;

namespace {

// A 1366 × 768 laptop at 150 %: 910 × 512, less a panel of 24 along the top.
const QRect laptop(0, 24, 910, 488);

TEST(WindowPlace, AFrameGoesWithinTheFreeArea)
{
    const struct
    {
        const char *name;
        QRect frame;
        QRect placed;
    } cases[] = {
        {"fits", {100, 100, 600, 300}, {100, 100, 600, 300}},
        {"title_bar_above_the_top", {150, 0, 600, 300}, {150, 24, 600, 300}},
        {"taller_than_the_area", {150, 0, 606, 615}, {150, 24, 606, 488}},
        {"wider_and_off_the_right", {500, 100, 960, 400}, {0, 100, 910, 400}},
        {"off_the_left_and_bottom", {-50, 400, 300, 300}, {0, 212, 300, 300}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(windowplace::fitFrame(c.frame, laptop), c.placed) << c.name;
    EXPECT_EQ(windowplace::fitFrame(QRect(5, -5, 10, 10), QRect()), QRect(5, -5, 10, 10));
}

// The window's own area leaves room for its title bar and borders.
TEST(WindowPlace, TheWindowLeavesRoomForItsFrame)
{
    EXPECT_EQ(windowplace::fitClient(QRect(152, 0, 606, 585), QMargins(2, 30, 2, 2), laptop), QRect(152, 54, 606, 456));
}

} // namespace
