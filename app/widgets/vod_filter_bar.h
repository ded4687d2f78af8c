#pragma once

#include "services/catalog/vod_filter.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <array>

class QQuickItem;

namespace brintle {

class AppState;

// The minimum ratings the sheet offers; 0 is any.
inline constexpr std::array<double, 4> kRatingSteps = {0, 6, 7, 8};

// Chip labels of the film filter's choices. Only "Any rating" is translated; the others are
// numbers and names that stay English in every interface language.
[[nodiscard]] QString ratingLabel(double minRating);
[[nodiscard]] QString eraLabel(Era era);
[[nodiscard]] QString vodSortLabel(VodSort sort);

// Opens the sheet of the filter of one list ("movie", "series" or "anime") over the window of
// `context`; `noun` names the list in English ("movies"). Ends when the sheet closes.
QCoro::Task<> showVodFilterSheet(QQuickItem *context, AppState *state, QString list, QString noun);

} // namespace brintle
