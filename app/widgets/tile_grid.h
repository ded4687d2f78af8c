#pragma once

#include "models/media.h"

#include <QString>
#include <QVariantMap>

namespace brintle {

// A grid whose tiles are at most `maxTile` wide, as many to a row as fit in `width`, with
// `gap` between them; each tile `aspect` times as wide as high.
struct GridGeometry {
    int columns = 1;
    double tileWidth = 0;
    double tileHeight = 0;
};
[[nodiscard]] GridGeometry gridGeometry(double width, double maxTile, double aspect, double gap);
// The same as QML reads it: { columns, tileWidth, tileHeight }, 12 pixels apart.
[[nodiscard]] QVariantMap gridGeometryMap(double width, double maxTile, double aspect);
// The grid's item at `index`; none outside the list.
[[nodiscard]] MediaItemPtr gridItemAt(const MediaListPtr &list, int index);

// A grid's titles of one category, cut again only when the list or the category changes, so that
// a filter's memo over the cut holds.
class CategoryCut
{
public:
    [[nodiscard]] const MediaListPtr &of(const MediaListPtr &items, const QString &category);
    void clear();

private:
    MediaListPtr m_from;
    QString m_category;
    MediaListPtr m_cut;
};

// The widest tile of a grid and its width-to-height ratio: logos for channels, posters otherwise.
[[nodiscard]] double gridMaxTile(MediaKind kind, double posterScale);
[[nodiscard]] double gridAspect(MediaKind kind);

// The list key of a kind's filter ("movie", "series"; "live" for channels) and the noun the
// film and series filter bar shows.
[[nodiscard]] QString filterListOf(MediaKind kind);
[[nodiscard]] QString filterNounOf(MediaKind kind);

} // namespace brintle
