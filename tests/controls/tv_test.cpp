/*
 * Covers the parts of TV mode from the arithmetic up to the items. canvasGeometry turns a space
 * into a layout size and a scale, TvCanvas applies such a layout to its content item, and TvSafe
 * insets its content while the shared TvScope says TV mode is on. The canvas follows its own
 * active flag here, not the scope. As the scope is one object for the whole process, the tests
 * that touch it use a fixture that resets it.
 */
#include "controls/tv.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <limits>

using namespace brintle;

namespace {

struct GeometryCase {
    const char *name;
    bool enabled;
    int width;
    QSizeF available;
    CanvasGeometry expected;
};

class CanvasGeometryTest : public ::testing::TestWithParam<GeometryCase>
{};

TEST_P(CanvasGeometryTest, LaysOutOnTheCanvasOrDirectly)
{
    const GeometryCase &c = GetParam();
    // The scale is the available width over the canvas width, and the height follows from it: 1920
    // / 1280 = 1.5, then 1080 / 1.5 = 720.
    const CanvasGeometry g = canvasGeometry(c.enabled, c.width, c.available);
    EXPECT_EQ(g.direct, c.expected.direct);
    EXPECT_DOUBLE_EQ(g.scale, c.expected.scale);
    // A direct layout passes the space on as given, whatever it is.
    if (std::isfinite(c.expected.size.width()) && std::isfinite(c.expected.size.height())) {
        // NaN equals nothing, not even itself, so the NotANumber case could never pass these
        // checks. One side that is not finite skips both; such cases rest on direct and scale.
        EXPECT_DOUBLE_EQ(g.size.width(), c.expected.size.width());
        EXPECT_DOUBLE_EQ(g.size.height(), c.expected.size.height());
    }
}

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The first five cases are scaled. In each of the others one thing rules the canvas out (disabled,
// no canvas width, or a side that is zero, negative, infinite or NaN), and the space comes back
// with scale 1. The case names become test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, CanvasGeometryTest,
    ::testing::Values(GeometryCase{"FullHdWindow", true, 1280, {1920, 1080}, {{1280, 720}, 1.5, false}},
                      GeometryCase{"SmallWindow", true, 1280, {960, 540}, {{1280, 720}, 0.75, false}},
                      GeometryCase{"WindowAsWideAsTheCanvas", true, 1280, {1280, 800}, {{1280, 800}, 1.0, false}},
                      GeometryCase{"OtherAspectKeepsTheWindows", true, 1280, {1600, 1000}, {{1280, 800}, 1.25, false}},
                      GeometryCase{"OtherCanvasWidth", true, 960, {1920, 1080}, {{960, 540}, 2.0, false}},
                      GeometryCase{"Disabled", false, 1280, {1920, 1080}, {{1920, 1080}, 1.0, true}},
                      GeometryCase{"ZeroWidth", true, 1280, {0, 1080}, {{0, 1080}, 1.0, true}},
                      GeometryCase{"ZeroHeight", true, 1280, {1920, 0}, {{1920, 0}, 1.0, true}},
                      GeometryCase{"NegativeSize", true, 1280, {-5, 720}, {{-5, 720}, 1.0, true}},
                      GeometryCase{"UnboundedHeight", true, 1280, {1920, kInf}, {{1920, kInf}, 1.0, true}},
                      GeometryCase{"UnboundedWidth", true, 1280, {kInf, 1080}, {{kInf, 1080}, 1.0, true}},
                      GeometryCase{"NotANumber", true, 1280, {kNaN, 1080}, {{kNaN, 1080}, 1.0, true}},
                      GeometryCase{"NoCanvasWidth", true, 0, {1920, 1080}, {{1920, 1080}, 1.0, true}}),
    [](const auto &info) { return std::string(info.param.name); });

// TV mode is process-wide: each test leaves it off.
class TvTest : public ::testing::Test
{
protected:
    // Runs after a failed assertion too, so one failing test does not leave TV mode on for the
    // next.
    void TearDown() override { TvScope::instance()->setTv(false); }
};

TEST_F(TvTest, ScopeTellsOnlyOfChanges)
{
    TvScope *scope = TvScope::instance();
    EXPECT_FALSE(scope->tv()) << "off until the root sets it";
    QSignalSpy changed(scope, &TvScope::tvChanged);
    // Setting the value it already has sends no signal; below, two calls with true count as one
    // change for the same reason.
    scope->setTv(false);
    EXPECT_EQ(changed.count(), 0);
    scope->setTv(true);
    scope->setTv(true);
    EXPECT_EQ(changed.count(), 1);
    scope->setTv(false);
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(TvTest, CanvasScalesItsContentToFillItsSpace)
{
    TvCanvas canvas;
    canvas.setSize({1920, 1080});
    QQuickItem *content = canvas.contentItem();
    EXPECT_EQ(content->size(), QSizeF(1920, 1080)) << "inactive: laid out directly";
    EXPECT_EQ(content->scale(), 1.0);

    QSignalSpy scaled(&canvas, &TvCanvas::contentScaleChanged);
    canvas.setActive(true);
    EXPECT_EQ(content->size(), QSizeF(1280, 720));
    EXPECT_EQ(content->scale(), 1.5);
    // Scaling about the centre, the default of an item, would put the corner of a 1280×720 content
    // at (-320, -180) at scale 1.5 instead of at the canvas's own corner.
    EXPECT_EQ(content->transformOrigin(), QQuickItem::TopLeft);
    EXPECT_EQ(scaled.count(), 1);

    canvas.setSize({960, 540});
    // Half the window halves only the scale: 960 / 1280 = 0.75 and 540 / 0.75 = 720, so the
    // content keeps its layout.
    EXPECT_EQ(content->size(), QSizeF(1280, 720));
    EXPECT_EQ(canvas.contentScale(), 0.75);

    // Declared after the canvas so that it is destroyed first; the content item is its parent and
    // would otherwise delete an object on the stack.
    QQuickItem child(content);
    EXPECT_EQ(TvCanvas::scaleAt(&child), 0.75);
    EXPECT_EQ(TvCanvas::around(&child), &canvas);
    EXPECT_EQ(TvCanvas::scaleAt(&canvas), 1.0) << "the canvas itself is not drawn scaled";

    canvas.setCanvasWidth(960);
    EXPECT_EQ(content->size(), QSizeF(960, 540));
    EXPECT_EQ(canvas.contentScale(), 1.0);
}

TEST_F(TvTest, SafeAreaAddsMarginsInTvModeOnly)
{
    TvSafe safe;
    safe.setSize({1280, 720});
    QQuickItem *content = safe.contentItem();
    EXPECT_EQ(QRectF(content->position(), content->size()), QRectF(0, 0, 1280, 720));

    TvScope::instance()->setTv(true);
    // 44 off the left and right and 28 off the top and bottom: 1280 - 88 = 1192 and 720 - 56 =
    // 664. The item follows the scope by itself, with no call on it.
    EXPECT_EQ(QRectF(content->position(), content->size()), QRectF(44, 28, 1192, 664));

    safe.setSize({1000, 600});
    // The margins are fixed, not a share of the size: 1000 - 88 = 912 and 600 - 56 = 544.
    EXPECT_EQ(QRectF(content->position(), content->size()), QRectF(44, 28, 912, 544));

    TvScope::instance()->setTv(false);
    EXPECT_EQ(QRectF(content->position(), content->size()), QRectF(0, 0, 1000, 600));
}

} // namespace
