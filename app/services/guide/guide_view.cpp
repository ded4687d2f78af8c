/*
 * Converts the video box setting to and from text and works out the box's size from the room the
 * guide has. Compact is a fixed size, large follows the width within limits, theater takes the
 * full width, and off gives 0 by 0.
 */
#include "services/guide/guide_view.h"

#include <algorithm>
#include <array>

namespace brintle {

namespace {

// Indexed by the enum's value in both directions, so the order must match GuideView.
constexpr std::array<const char *, 4> names = {"compact", "large", "theater", "off"};
// A screen at least this wide (margins included) shows the larger boxes.
constexpr double wideScreen = 700;
constexpr double margins = 40;

} // namespace

QString guideViewName(GuideView view)
{
    return QLatin1String(names[static_cast<std::size_t>(view)]);
}

QString toString(GuideView view)
{
    return QStringLiteral("GuideView.") + guideViewName(view);
}

GuideView parseGuideView(QStringView text)
{
    for (std::size_t i = 0; i < names.size(); ++i)
        if (text == QLatin1String(names[i]))
            return static_cast<GuideView>(i);
    return GuideView::compact;
}

GuideVideoSize guideVideoSize(GuideView view, double width, double height)
{
    const bool wide = width + margins >= wideScreen;
    switch (view) {
    case GuideView::compact: {
        const double boxWidth = wide ? 220 : 128;
        return {boxWidth * 9 / 16, boxWidth};
    }
    case GuideView::large: {
        double boxWidth = std::clamp(width * (wide ? 0.5 : 0.55), 128.0, 560.0);
        // For 1000 by 600, half the width would be 281.25 high; the cap is 228, so the width
        // shrinks to about 405.
        if (boxWidth * 9 / 16 > height * 0.38)
            boxWidth = height * 0.38 * 16 / 9;
        return {boxWidth * 9 / 16, boxWidth};
    }
    case GuideView::theater:
        return {std::clamp(width * 9 / 16, 0.0, std::max(0.0, height * 0.42)), width};
    case GuideView::off:
        break;
    }
    return {0, 0};
}

} // namespace brintle
