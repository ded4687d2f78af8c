#pragma once

#include <QString>
#include <QStringView>

namespace brintle {

// The size of the live video box above the guide's programme grid (setting "guideView").
enum class GuideView { compact, large, theater, off };

[[nodiscard]] QString guideViewName(GuideView view); // "large"
[[nodiscard]] QString toString(GuideView view);      // "GuideView.large"
// The value named exactly by the text; compact for anything else.
[[nodiscard]] GuideView parseGuideView(QStringView text);

struct GuideVideoSize {
    double height = 0;
    double width = 0;

    bool operator==(const GuideVideoSize &) const = default;
};

// The video box for a guide `width` wide (the screen less its 40 of margins) and `height` high.
[[nodiscard]] GuideVideoSize guideVideoSize(GuideView view, double width, double height);

} // namespace brintle
