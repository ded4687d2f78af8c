/*
 * Supplies the chip labels of the live channel filter, a helper that flips one code in a copied
 * set, and the entry that opens the shared filter sheet on the live list.
 */
#include "widgets/channel_filter_bar.h"

#include "widgets/filter_sheet_model.h"

namespace brintle {

QString qualityLabel(QualityFilter quality)
{
    switch (quality) {
    case QualityFilter::any:
        return QStringLiteral("Any quality");
    case QualityFilter::hd:
        return QStringLiteral("HD and up");
    case QualityFilter::fhd:
        return QStringLiteral("Full HD and up");
    case QualityFilter::uhd:
        return QStringLiteral("4K");
    }
    // Only a value outside the listed enumerators gets here. Leaving out a default case lets the
    // compiler warn when a new one has no label.
    return {};
}

QString channelSortLabel(ChannelSort sort)
{
    switch (sort) {
    case ChannelSort::provider:
        return QStringLiteral("Provider order");
    case ChannelSort::name:
        return QStringLiteral("A to Z");
    case ChannelSort::quality:
        return QStringLiteral("Best quality first");
    }
    return {};
}

QSet<QString> toggled(const QSet<QString> &set, const QString &code)
{
    QSet<QString> result = set;
    // remove() tells whether the code was there: {a, b} with b gives {a}, and {a} with b gives {a,
    // b}.
    if (!result.remove(code))
        result.insert(code);
    return result;
}

QCoro::Task<> showChannelFilterSheet(QQuickItem *context, AppState *state)
{
    return showFilterSheet(context, state, FilterSheetModel::liveList(), {});
}

} // namespace brintle
