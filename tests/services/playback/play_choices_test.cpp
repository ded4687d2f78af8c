// The position text of the play options, the watch page and the details screen.
#include "services/playback/play_choices.h"

#include <gtest/gtest.h>

using namespace brintle;
using namespace std::chrono_literals;

TEST(PlayChoicesTest, ClockWritesHoursOnlyWhenNeeded)
{
    const struct {
        std::chrono::milliseconds in;
        const char *out;
    } cases[] = {{0s, "0:00"},          {65s, "1:05"},   {59min + 59s, "59:59"}, {1h + 2min + 5s, "1:02:05"},
                 {3600s, "1:00:00"},    {600s, "10:00"}, {999ms, "0:00"},        {-3s, "0:00"},
                 {25h + 1s, "25:00:01"}};
    for (const auto &c : cases)
        EXPECT_EQ(clock(c.in), c.out) << c.in.count();
}
