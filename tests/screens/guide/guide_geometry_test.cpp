/*
 * Checks the arithmetic that turns programme times into pixels, on fixed dates in May 2026 and
 * without a window or a provider. Two small builders make the times and programmes, and tables of
 * cases go through the static functions and through a geometry object. That object is built either
 * from a current time, which is first rounded back to a window start, or from a window start taken
 * as it is. The expected numbers rest on four pixels a minute and an eight-hour window, so a
 * change to either moves most of them.
 */
#include "screens/guide/guide_geometry.h"

#include <gtest/gtest.h>

using namespace brintle;

namespace {

// The day comes last with a default, so a case names only its clock time; the one that crosses
// midnight passes 11.
QDateTime at(int hour, int minute, int second = 0, int day = 12)
{
    return QDateTime(QDate(2026, 5, day), QTime(hour, minute, second));
}

Programme show(const QDateTime &start, const QDateTime &stop)
{
    return Programme{QStringLiteral("Show"), start, stop, std::nullopt};
}

// Thirty minutes come off first, then the result drops to the half hour: 14:45 gives 14:15 and
// then 14:00, while 0:10 gives 23:40 the day before and then 23:30.
TEST(GuideGeometryTest, WindowStartsAtTheHalfHourBeforeNowLessThirtyMinutes)
{
    struct Case {
        QDateTime now, start;
    };
    const Case cases[] = {
        {at(14, 10), at(13, 30)},     {at(14, 45), at(14, 0)}, {at(14, 0), at(13, 30)},
        {at(14, 29, 59), at(13, 30)}, {at(14, 30), at(14, 0)}, {at(0, 10), at(23, 30, 0, 11)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GuideGeometry::floor30(c.now), c.start) << c.now.toString().toStdString();
}

TEST(GuideGeometryTest, CellsOfTheProgrammesThatTouchTheWindow)
{
    const GuideGeometry geo = GuideGeometry::at(at(14, 10)); // window 13:30 to 21:30
    using Cell = GuideGeometry::Cell;
    struct Case {
        const char *what;
        Programme programme;
        std::optional<Cell> cell;
    };
    // A width is the visible minutes times four, less 3 pixels, and at least 8: half an hour gives
    // 120 - 3 = 117, two minutes give 8 - 3 = 5 and are raised to 8. Parts outside the window are
    // cut off first, so the programme that covers it all gets 1920 - 3 = 1917. Touching an edge of
    // the window does not count as being in it.
    const Case cases[] = {
        {"stops at the window start", show(at(13, 0), at(13, 30)), std::nullopt},
        {"starts at the window end", show(at(21, 30), at(22, 0)), std::nullopt},
        {"wholly after", show(at(22, 0), at(23, 0)), std::nullopt},
        {"one second into the window", show(at(13, 0), at(13, 30, 1)), Cell{0, 8}},
        {"half an hour", show(at(14, 0), at(14, 30)), Cell{120, 117}},
        {"two minutes", show(at(15, 0), at(15, 2)), Cell{360, 8}},
        {"begun before the window", show(at(12, 0), at(14, 0)), Cell{0, 117}},
        {"ends after the window", show(at(21, 0), at(23, 0)), Cell{1800, 117}},
        {"covers the whole window", show(at(10, 0), at(23, 0)), Cell{0, 1917}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(geo.cell(c.programme), c.cell) << c.what;
    }
    ProgrammeList list;
    for (const Case &c : cases)
        list.push_back(c.programme);
    // The indexes point into the same table: the first three have no cell, so both functions must
    // agree on which programmes are in the window.
    EXPECT_EQ(geo.touching(list), (std::vector<int>{3, 4, 5, 6, 7, 8}));
}

TEST(GuideGeometryTest, PositionsAreWholeSecondsAtFourPixelsAMinute)
{
    const GuideGeometry geo(at(13, 30));
    EXPECT_DOUBLE_EQ(geo.x(at(13, 30)), 0);
    EXPECT_DOUBLE_EQ(geo.x(at(13, 30, 15)), 1);
    EXPECT_DOUBLE_EQ(geo.x(at(13, 29)), -4);
    EXPECT_DOUBLE_EQ(geo.x(at(13, 30).addMSecs(999)), 0);
    const std::vector<QDateTime> ruler = geo.rulerTimes();
    // Sixteen half hours fill the eight hours; the end of the window, 21:30, gets no mark of its
    // own.
    ASSERT_EQ(ruler.size(), 16u);
    EXPECT_EQ(ruler.front(), at(13, 30));
    EXPECT_EQ(ruler.back(), at(21, 0));
}

TEST(GuideGeometryTest, RevealBringsACellInSixteenPixelsFromTheLeft)
{
    using Cell = GuideGeometry::Cell;
    const double visible = 800;
    const double max = GuideGeometry::maxOffset(visible);
    ASSERT_DOUBLE_EQ(max, 1120);
    struct Case {
        const char *what;
        Cell cell;
        double offset;
        std::optional<double> target;
    };
    // The target is the cell's left edge less 16, held between 0 and the maximum: 700 gives 684,
    // 1500 gives 1484 and is cut to 1120, and 8 gives -8 and is raised to 0. The last cell ends at
    // 1923, past the 1920 in view, so it still gets a target although the offset cannot grow.
    const Case cases[] = {
        {"in view", {100, 200}, 0, std::nullopt},
        {"exactly fills the right edge", {600, 200}, 0, std::nullopt},
        {"partly off the right edge", {700, 200}, 0, 684},
        {"wholly off the right edge", {1500, 117}, 0, 1120},
        {"off the left edge", {400, 117}, 500, 384},
        {"near the start, off the left edge", {8, 100}, 300, 0},
        {"off the right edge with the offset at its maximum", {1915, 8}, max, max},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GuideGeometry::reveal(c.cell, c.offset, visible), c.target) << c.what;
}

} // namespace
