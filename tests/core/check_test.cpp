// ENGINE_CHECK stays in optimised builds (this suite is built RelWithDebInfo, with NDEBUG) and
// stops the program with the condition and the place in the log.
#include <gtest/gtest.h>

#include "engine/core/check.h"

namespace {
int Checked(int v) {
    ENGINE_CHECK(v >= 0, "a count went negative");
    return v * 2;
}
} // namespace

TEST(CheckTest, AHoldingConditionCostsNothingVisible) { EXPECT_EQ(Checked(21), 42); }

TEST(CheckDeathTest, ABrokenConditionAbortsWithConditionPlaceAndText) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(Checked(-1), "check failed: v >= 0 at .*check_test\\.cpp:[0-9]+: a count went negative");
}
