/*
 * Checks that a typed channel number, counted from 1, becomes a position counted from 0, so "10"
 * of 10 gives 9. Leading zeros are accepted; zero, empty, signed, mixed, overflowing or too large
 * input gives no position.
 */
#include "services/catalog/channel_number.h"

#include <gtest/gtest.h>

using namespace brintle;

TEST(ChannelIndexForDigitsTest, TurnsATypedNumberIntoAPosition)
{
    const struct {
        const char *typed;
        int count;
        std::optional<int> index;
    } cases[] = {
        {"1", 10, 0},
        {"10", 10, 9},
        {"11", 10, std::nullopt},
        {"0", 10, std::nullopt},
        {"", 10, std::nullopt},
        {"007", 10, 6},
        {"1", 0, std::nullopt},
        {"-1", 10, std::nullopt},
        {"1a", 10, std::nullopt},
        {"99999999999999999999", 10, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(channelIndexForDigits(QString::fromUtf8(c.typed), c.count), c.index) << c.typed << " of " << c.count;
}
