/*
 * Gives the film filter's choices their chip texts and opens the filter sheet by handing its
 * arguments on to the shared one.
 */
#include "widgets/vod_filter_bar.h"

#include "l10n/l10n.h"
#include "widgets/filter_sheet_model.h"

namespace brintle {

QString ratingLabel(double minRating)
{
    if (minRating <= 0)
        return tr(QStringLiteral("Any rating"));
    return QString::number(minRating) + QLatin1Char('+');
}

// The return after the switch is reached only by a value outside the enumeration, which gets an
// empty label.
QString eraLabel(Era era)
{
    switch (era) {
    case Era::any:
        return QStringLiteral("Any year");
    case Era::y2020:
        return QStringLiteral("2020s");
    case Era::y2010:
        return QStringLiteral("2010s");
    case Era::y2000:
        return QStringLiteral("2000s");
    case Era::older:
        return QStringLiteral("1990s and older");
    }
    return {};
}

QString vodSortLabel(VodSort sort)
{
    switch (sort) {
    case VodSort::provider:
        return QStringLiteral("Provider order");
    case VodSort::name:
        return QStringLiteral("A to Z");
    case VodSort::rating:
        return QStringLiteral("Best rated first");
    case VodSort::newest:
        return QStringLiteral("Newest first");
    }
    return {};
}

QCoro::Task<> showVodFilterSheet(QQuickItem *context, AppState *state, QString list, QString noun)
{
    return showFilterSheet(context, state, std::move(list), std::move(noun));
}

} // namespace brintle
