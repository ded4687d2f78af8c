#pragma once

#include <nlohmann/json.hpp>

#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace brintle {

using Json = nlohmann::ordered_json;

// A stored record that does not have the shape its reader needs.
class RecordError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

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
    QString cat;
    std::optional<QString> rating;
    std::optional<QString> plot;
    std::optional<QString> epg;
    std::optional<HeaderList> hdr;
    int arch = 0;
    std::optional<QString> src;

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
[[nodiscard]] CatalogPtr makeCatalog(CategoryList liveCategories, CategoryList movieCategories, CategoryList seriesCategories,
                                     MediaList live, MediaList movies, MediaList series,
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

// JSON text helpers shared by the record readers.
[[nodiscard]] QString qstr(const std::string &utf8);
[[nodiscard]] std::string utf8(const QString &text);

} // namespace brintle
