// The watch page's arrangement by window size, the bar pieces by width and item, the seek
// buttons' labels and the clock and seek bar while a drag is in progress.
#include "screens/watch/watch_layout.h"

#include <gtest/gtest.h>

using namespace brintle;

// The rows stand on both sides of each limit. At 899 the page has no side column and at 900 it is
// wide with 380; at 1299 the column is still 380 and at 1300 it is 440. Height matters only below
// 900: 800x1000 is portrait and 899x899 is single, while 900x1600 stays wide although it is taller
// than it is broad.
TEST(WatchLayout, ArrangementSideColumnAndRadiusFollowTheWindow)
{
    const struct {
        double width, height;
        WatchArrangement arrangement;
        int side, radius;
    } cases[] = {
        {899, 600, WatchArrangement::single, 0, 0},    {900, 600, WatchArrangement::wide, 380, 14},
        {1299, 800, WatchArrangement::wide, 380, 14},  {1300, 800, WatchArrangement::wide, 440, 14},
        {800, 1000, WatchArrangement::portrait, 0, 0}, {899, 899, WatchArrangement::single, 0, 0},
        {900, 1600, WatchArrangement::wide, 380, 14},  {360, 640, WatchArrangement::portrait, 0, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(watchArrangement(c.width, c.height), c.arrangement) << c.width << "x" << c.height;
        EXPECT_EQ(watchSideWidth(c.width), c.side) << c.width;
        EXPECT_EQ(watchStageRadius(c.width), c.radius) << c.width;
    }
}

// Pieces a row does not name are false, so the comparison also proves that nothing else is shown.
// Channel steps come with 2 or 5 channels but not with 1, and the quality piece with 3 qualities
// but not with 0.
TEST(WatchLayout, BarPiecesDependOnWhatPlaysAndTheWidth)
{
    const struct {
        double width;
        bool live;
        int channels, qualities;
        WatchBarPieces pieces;
    } cases[] = {
        {1300, true, 5, 0, {.channelSteps = true, .liveBadge = true}},
        {1300, true, 1, 3, {.liveBadge = true, .quality = true}},
        {519, false, 0, 0, {.clock = true, .seekBar = true}},
        {520, false, 0, 0, {.seekButtons = true, .clock = true, .seekBar = true}},
        {520, false, 0, 3, {.seekButtons = true, .clock = true, .seekBar = true, .quality = true}},
        {400, true, 2, 0, {.channelSteps = true, .liveBadge = true}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(watchBarPieces(c.width, c.live, c.channels, c.qualities), c.pieces)
            << c.width << (c.live ? " live " : " film ") << c.channels << " channels " << c.qualities << " qualities";
}

TEST(WatchLayout, SeekLabelsCarryTheSeekSetting)
{
    EXPECT_EQ(watchSeekLabel(10, false), "-10s");
    EXPECT_EQ(watchSeekLabel(10, true), "+10s");
    EXPECT_EQ(watchSeekLabel(15, false), "-15s");
    EXPECT_EQ(watchSeekLabel(15, true), "+15s");

    WatchLayout layout;
    // Set by property name, the way QML binds it; both labels have to follow the one value.
    layout.setProperty("seekSecs", 30);
    EXPECT_EQ(layout.seekBackLabel(), "-30s");
    EXPECT_EQ(layout.seekForwardLabel(), "+30s");
}

// A drag is a fraction of the duration and wins over the position: 0.5 of 600000 ms is 300000 ms,
// shown as 5:00. Hours appear once they are needed, as 3725000 ms is 1:02:05.
TEST(WatchLayout, ClockAndSeekBarFollowTheDragElseThePosition)
{
    const struct {
        double position, duration;
        std::optional<double> drag;
        const char *clock;
        double value;
    } cases[] = {
        {65000, 600000, std::nullopt, "1:05 / 10:00", 65000.0 / 600000.0},
        {65000, 600000, 0.5, "5:00 / 10:00", 0.5},
        {0, 0, std::nullopt, "0:00 / 0:00", 0},             // no duration: nothing to show
        {5000, 0, std::nullopt, "0:05 / 0:00", 0},          // a position alone moves no bar
        {700000, 600000, std::nullopt, "11:40 / 10:00", 1}, // past the reported end
        {0, 3725000, 1.0, "1:02:05 / 1:02:05", 1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(watchClockText(c.position, c.duration, c.drag), c.clock) << c.position << " " << c.duration;
        // The bar is held within its range while the clock is not: 700000 of 600000 ms gives 1
        // here but still reads 11:40. A zero duration has to give 0 and not a division by zero.
        EXPECT_DOUBLE_EQ(watchSeekValue(c.position, c.duration, c.drag), c.value) << c.position << " " << c.duration;
    }
}
