#pragma once

#include "models/json_fields.h"

#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace brintle {

enum class MediaKind { live, movie, series };
enum class SourceType { xtream, m3u, demo };

[[nodiscard]] QString mediaKindName(MediaKind kind);
[[nodiscard]] std::optional<MediaKind> mediaKindFromName(const QString &name);
[[nodiscard]] QString toString(MediaKind kind); // "MediaKind.live"
[[nodiscard]] QString sourceTypeName(SourceType type);
[[nodiscard]] std::optional<SourceType> sourceTypeFromName(const QString &name);
[[nodiscard]] QString toString(SourceType type); // "SourceType.xtream"

// Extra request headers in the order the source gave them; names are unique.
using HeaderList = QList<QPair<QString, QString>>;

// One catalog entry. Built once and shared as `MediaItemPtr`: two items are the same
// only when they are the same object, and per-item caches key on that pointer.
struct MediaItem {
    QString id;
    QString name;
    MediaKind kind = MediaKind::live;
    std::optional<QString> url;
    std::optional<QString> poster;
    QString cat; // category id
    std::optional<QString> rating;
    std::optional<QString> plot;
    std::optional<QString> epg;    // the channel's id in the programme guide
    std::optional<HeaderList> hdr; // request headers the stream needs
    int arch = 0;                  // days of catch-up the provider keeps; 0 = none
    std::optional<QString> src;    // the additional source it came from; none for the active one

    // "kind:id", or "kind:src:id" for an item of an additional source.
    [[nodiscard]] QString key() const;

    [[nodiscard]] Json toJson() const;
    // Throws RecordError when the map does not describe an item.
    [[nodiscard]] static MediaItem fromJson(const Json &json);
};

using MediaItemPtr = std::shared_ptr<const MediaItem>;
using MediaList = std::vector<MediaItemPtr>;
using MediaListPtr = std::shared_ptr<const MediaList>;

[[nodiscard]] MediaItemPtr makeItem(MediaItem item);
[[nodiscard]] MediaListPtr makeList(MediaList items);
[[nodiscard]] const MediaListPtr &emptyList();

struct Source {
    QString name;
    SourceType type = SourceType::xtream;
    QString url;
    QString user;
    QString pass;

    [[nodiscard]] Json toJson() const;
    [[nodiscard]] static Source fromJson(const Json &json);
};

struct Category {
    QString id;
    QString name;
};

using CategoryList = std::vector<Category>;
using CategoryListPtr = std::shared_ptr<const CategoryList>;

struct Catalog {
    CategoryListPtr liveCategories;
    CategoryListPtr movieCategories;
    CategoryListPtr seriesCategories;
    MediaListPtr live;
    MediaListPtr movies;
    MediaListPtr series;
    std::optional<QString> guideUrl;

    // A new list each call: live, then films, then series.
    [[nodiscard]] MediaList all() const;
    [[nodiscard]] std::size_t size() const { return live->size() + movies->size() + series->size(); }
};

using CatalogPtr = std::shared_ptr<const Catalog>;

// The one shared empty catalog: nothing loaded.
[[nodiscard]] const CatalogPtr &emptyCatalog();
[[nodiscard]] CatalogPtr makeCatalog(CategoryList liveCategories, CategoryList movieCategories,
                                     CategoryList seriesCategories, MediaList live, MediaList movies, MediaList series,
                                     std::optional<QString> guideUrl = std::nullopt);

struct Episode {
    QString id;
    int season = 0;
    int episodeNum = 0;
    QString title;
    QString url;
    std::optional<int> minutes;
    std::optional<QString> plot;
    std::optional<QString> image;
    std::optional<QString> airDate;
};

} // namespace brintle
