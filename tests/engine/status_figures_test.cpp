/*
 * Pins the rounding, empty and overflow cases of the progress percentage and the digit grouping.
 */
#include "engine/status_figures.h"

#include <gtest/gtest.h>

namespace gtrx {
namespace {

TEST(ProgressPercentTest, ShareDoneRoundedDownButAtLeastOne) {
    EXPECT_EQ(ProgressPercent(1, 3, 6), 40u);
    // One of 301 is about 0.3 percent, raised to 1.
    EXPECT_EQ(ProgressPercent(1, 0, 300), 1u);
    EXPECT_EQ(ProgressPercent(0, 0, 5), 0u);
    EXPECT_EQ(ProgressPercent(0, 7, 0), 100u);
    EXPECT_EQ(ProgressPercent(0, 0, 0), std::nullopt);
    // The three counts together exceed 32 bits; two thirds must still give 66.
    EXPECT_EQ(ProgressPercent(UINT32_MAX, UINT32_MAX, UINT32_MAX), 66u);
}

TEST(GroupDigitsTest, CommasBetweenGroupsOfThree) {
    EXPECT_EQ(GroupDigits(0), "0");
    EXPECT_EQ(GroupDigits(999), "999");
    EXPECT_EQ(GroupDigits(1000), "1,000");
    EXPECT_EQ(GroupDigits(1234567), "1,234,567");
    EXPECT_EQ(GroupDigits(123456), "123,456");
}

}  // namespace
}  // namespace gtrx
