// How a player's subtitle line is sized and coloured from the subtitle settings.
#include "widgets/subtitle_look.h"

#include <gtest/gtest.h>

#include <limits>

using namespace brintle;

namespace {

TEST(SubtitleLookTest, SizeFollowsTheSettingWithinItsLimits)
{
    const struct {
        double size;
        int pixels;
    } cases[] = {
        {80, 40},                                       // 48 kept at the top
        {20, 14},                                       // 12 lifted to the bottom
        {36, 22},                                       // 21.6, the default, rounded
        {50, 30},                                       // within the limits as it is
        {0, 14},                                        // nothing set still reads
        {std::numeric_limits<double>::quiet_NaN(), 14}, // a broken value too
        {std::numeric_limits<double>::infinity(), 14},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(subtitlePixels(c.size, 0.6, 14, 40), c.pixels);
    }
}

TEST(SubtitleLookTest, ColourReadsAlphaRedGreenBlueFromHighToLow)
{
    const struct {
        qint64 argb;
        QColor colour;
    } cases[] = {
        {0xFFFFFFFF, QColor(255, 255, 255, 255)},
        {0x80FF0000, QColor(255, 0, 0, 128)},
        {0xFF00FF00, QColor(0, 255, 0, 255)},
        {0x000000FF, QColor(0, 0, 255, 0)},
        {qint64(0x1FFFFEB3B), QColor(255, 235, 59, 255)}, // bits above the four bytes are ignored
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.argb);
        EXPECT_EQ(argbColor(c.argb), c.colour);
    }

    SubtitleLook look;
    look.setProperty("background", false);
    EXPECT_EQ(look.boxColor().alpha(), 0);
    look.setProperty("background", true);
    EXPECT_EQ(look.boxColor(), QColor(0, 0, 0, 0xAA));
    look.setProperty("bold", true);
    EXPECT_EQ(look.weight(), 700);
}

} // namespace
