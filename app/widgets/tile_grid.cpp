/*
 * Sizes browse grids and picks the items they show. Column count and tile size follow from the
 * available width and a largest tile, which depends on the media kind, and CategoryCut remembers
 * its last filtered list so that repeated lookups do not filter again.
 */
#include "widgets/tile_grid.h"

#include <algorithm>
#include <cmath>

namespace brintle {

namespace {

// The widest tiles of the browse grids and their width-to-height ratios.
constexpr double kLiveTile = 220;
constexpr double kPosterTile = 160;
constexpr double kLiveAspect = 1.6;
constexpr double kPosterAspect = 2.0 / 3.0;

} // namespace

GridGeometry gridGeometry(double width, double maxTile, double aspect, double gap)
{
    GridGeometry out;
    if (width <= 0 || maxTile <= 0 || aspect <= 0)
        return out;
    // The fewest columns with no tile wider than the most allowed.
    out.columns = std::max(1, static_cast<int>(std::ceil((width + gap) / (maxTile + gap))));
    // A row has one gap fewer than tiles, hence the extra gap in the count above. Width 1000,
    // tiles up to 160 and gap 12 give 1012 / 172, so 6 columns of about 156.7. The floor at 0
    // matters when the gaps alone exceed the width.
    out.tileWidth = std::max(0.0, (width - gap * (out.columns - 1)) / out.columns);
    out.tileHeight = out.tileWidth / aspect;
    return out;
}

QVariantMap gridGeometryMap(double width, double maxTile, double aspect)
{
    const GridGeometry grid = gridGeometry(width, maxTile, aspect, 12);
    return {{QStringLiteral("columns"), grid.columns},
            {QStringLiteral("tileWidth"), grid.tileWidth},
            {QStringLiteral("tileHeight"), grid.tileHeight}};
}

MediaItemPtr gridItemAt(const MediaListPtr &list, int index)
{
    if (!list || index < 0 || index >= static_cast<int>(list->size()))
        return {};
    return list->at(static_cast<std::size_t>(index));
}

const MediaListPtr &CategoryCut::of(const MediaListPtr &items, const QString &category)
{
    // Lists are compared by pointer, so items changed inside the same list do not cause a new cut.
    // A rebuild dereferences the list, which must not be null.
    if (m_from != items || m_category != category || !m_cut) {
        m_from = items;
        m_category = category;
        MediaList out;
        for (const auto &item : *items)
            if (item->cat == category)
                out.push_back(item);
        m_cut = makeList(std::move(out));
    }
    // The reference is to the member, so the next call with other arguments changes what it shows;
    // copy the pointer to keep a cut.
    return m_cut;
}

void CategoryCut::clear()
{
    // The category may stay, since an empty cut forces a rebuild anyway.
    m_from.reset();
    m_cut.reset();
}

double gridMaxTile(MediaKind kind, double posterScale)
{
    return (kind == MediaKind::live ? kLiveTile : kPosterTile) * posterScale;
}

double gridAspect(MediaKind kind)
{
    return kind == MediaKind::live ? kLiveAspect : kPosterAspect;
}

QString filterListOf(MediaKind kind)
{
    return mediaKindName(kind);
}

QString filterNounOf(MediaKind kind)
{
    switch (kind) {
    case MediaKind::movie:
        return QStringLiteral("movies");
    case MediaKind::series:
        return QStringLiteral("series");
    case MediaKind::live:
        break;
    }
    return QStringLiteral("channels");
}

} // namespace brintle
