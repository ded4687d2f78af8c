/*
 * Checks channel stepping: step() moves a pending index that wraps around the channel count, and
 * take() hands it over once and clears it.
 */
#include "services/playback/zap.h"

#include <gtest/gtest.h>

using namespace brintle;

TEST(ZapTest, StepsWrapAndCollectUntilTaken)
{
    Zap zap;
    EXPECT_EQ(zap.step(0, -1, 10), 9) << "back from the first channel";
    EXPECT_EQ(zap.step(0, -1, 10), 8) << "starts from the pending index";
    EXPECT_EQ(zap.take(), 8);
    EXPECT_EQ(zap.take(), std::nullopt);
    EXPECT_EQ(zap.step(9, 1, 10), 0) << "forward from the last channel";
    EXPECT_EQ(zap.take(), 0);
    EXPECT_EQ(zap.step(3, 25, 10), 8) << "deltas beyond the count wrap too";
    // Counts from the pending 8, not from 3: 8 - 27 = -19, which wraps to 1.
    EXPECT_EQ(zap.step(3, -27, 10), 1);
    EXPECT_EQ(zap.pending(), 1);
    zap.take();
    EXPECT_EQ(zap.step(0, 1, 1), 0) << "a single channel";
}
