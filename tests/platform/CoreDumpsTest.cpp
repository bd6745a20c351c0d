#include <sys/prctl.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include "platform/CoreDumps.h"

using namespace quorvel;

// After the call no core file can be written and the process is not dumpable.
TEST(CoreDumps, AreSwitchedOff)
{
    ASSERT_TRUE(platform::forbidCoreDumps());
    rlimit core{};
    ASSERT_EQ(getrlimit(RLIMIT_CORE, &core), 0);
    EXPECT_EQ(core.rlim_cur, 0U);
    EXPECT_EQ(core.rlim_max, 0U);
    EXPECT_EQ(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
}
