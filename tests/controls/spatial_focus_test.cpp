#include "controls/spatial_focus.h"

#include <gtest/gtest.h>

using namespace brintle;

namespace {

struct PickCase {
    const char *name;
    QRectF from;
    QList<QRectF> candidates;
    FocusDirection direction;
    qsizetype expected;
};

class NearestInDirection : public ::testing::TestWithParam<PickCase>
{};

TEST_P(NearestInDirection, PicksTheControlThatWay)
{
    const PickCase &c = GetParam();
    EXPECT_EQ(nearestInDirection(c.from, c.candidates, c.direction), c.expected);
}

// A 3×3 grid of 100×60 tiles, 12 apart; the middle tile is index 4.
QList<QRectF> grid()
{
    QList<QRectF> tiles;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            tiles.append(QRectF(col * 112, row * 72, 100, 60));
    return tiles;
}

const QRectF kMiddle(112, 72, 100, 60);

INSTANTIATE_TEST_SUITE_P(
    Cases, NearestInDirection,
    ::testing::Values(
        PickCase{"GridRight", kMiddle, grid(), FocusDirection::right, 5},
        PickCase{"GridLeft", kMiddle, grid(), FocusDirection::left, 3},
        PickCase{"GridUp", kMiddle, grid(), FocusDirection::up, 1},
        PickCase{"GridDown", kMiddle, grid(), FocusDirection::down, 7},
        PickCase{"NothingThatWay", QRectF(224, 0, 100, 60), grid(), FocusDirection::right, -1},
        PickCase{"SameRowIsNotBelow", QRectF(0, 0, 100, 60), {QRectF(112, 0, 100, 60)}, FocusDirection::down, -1},
        // Below a wide control, a narrow one under its left end comes before a list far off
        // to the side: overlapping across counts as in line.
        PickCase{"InLineBeatsOffset",
                 QRectF(0, 0, 320, 40),
                 {QRectF(0, 60, 130, 40), QRectF(400, 50, 280, 48)},
                 FocusDirection::down,
                 0},
        // Three tiles under one wide control are all in line: the first in tree order wins.
        PickCase{"TiesGoToTreeOrder",
                 QRectF(0, 0, 400, 40),
                 {QRectF(0, 60, 100, 40), QRectF(150, 60, 100, 40), QRectF(300, 60, 100, 40)},
                 FocusDirection::down,
                 0},
        // A near control slightly to the side beats an aligned one much further on.
        PickCase{"NearDiagonalBeatsFarAligned",
                 QRectF(0, 0, 100, 60),
                 {QRectF(0, 600, 100, 60), QRectF(120, 80, 100, 60)},
                 FocusDirection::down,
                 1},
        // Overlapping rows of a list: the next row starts inside the current one.
        PickCase{"OverlappingNextRow",
                 QRectF(0, 0, 200, 50),
                 {QRectF(0, -40, 200, 50), QRectF(0, 40, 200, 50)},
                 FocusDirection::down,
                 1},
        PickCase{"ContainerIsNotBeyond", QRectF(10, 10, 50, 50), {QRectF(0, 0, 500, 500)}, FocusDirection::down, -1},
        // Down from a chip beside a navigation rail: the rail's next entry starts a little lower but
        // beside the chip; the row under the chip is the one below.
        PickCase{"BesideComesAfterBelow",
                 QRectF(95, 213, 53, 40),
                 {QRectF(4, 230, 72, 60), QRectF(52, 310, 140, 60)},
                 FocusDirection::down,
                 1},
        PickCase{"BesideWhenNothingElse", QRectF(95, 213, 53, 40), {QRectF(4, 230, 72, 60)}, FocusDirection::down, 0},
        // Right from the last chip of a row: the button at the row's far end, not the nearer tab
        // of the bar above it.
        PickCase{"SidewaysStaysInTheRow",
                 QRectF(316, 122, 86, 44),
                 {QRectF(420, 48, 84, 44), QRectF(1470, 120, 52, 52)},
                 FocusDirection::right,
                 1},
        PickCase{"SidewaysLeavesTheRowWhenItEnds",
                 QRectF(316, 122, 86, 44),
                 {QRectF(420, 48, 84, 44), QRectF(100, 122, 86, 44)},
                 FocusDirection::right,
                 0}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
