/*
 * Builds a catalog item from plain strings and wraps it in a QVariant; a kind other than "live" or
 * "series" gives a movie.
 */
#include "tile_fixtures.h"

#include "models/media.h"

using namespace brintle;

QVariant TileFixture::item(const QString &kind, const QString &id, const QString &name, const QString &poster)
{
    MediaItem item;
    item.id = id;
    item.name = name;
    item.kind = kind == QLatin1String("live") ? MediaKind::live
        : kind == QLatin1String("series")     ? MediaKind::series
                                              : MediaKind::movie;
    if (!poster.isEmpty())
        item.poster = poster;
    return QVariant::fromValue(makeItem(std::move(item)));
}
