/*
 * Converts catalog items and sources to and from JSON records and builds the shared, read-only
 * lists and catalogs. Enums are stored by name through two tables, and reading goes through the
 * json readers, so a bad record throws before a half-filled item can reach the caller. Items are
 * wrapped once in shared pointers, and lists and catalogs then pass those pointers around rather
 * than copying items. The empty list and empty catalog are each a single lasting object.
 */
#include "models/media.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace brintle {

namespace {

// Indexed by the enumerator's value, so each table must keep the order of its enum. The names are
// also written into records and item keys: changing one makes records already stored under the old
// name fail to load.
const char *const kKindNames[] = {"live", "movie", "series"};
const char *const kTypeNames[] = {"xtream", "m3u", "demo"};

} // namespace

using json::looseText;
using json::member;
using json::optionalText;
using json::requiredText;
using json::requireObject;
using json::textOrNull;

QString mediaKindName(MediaKind kind)
{
    return QString::fromLatin1(kKindNames[static_cast<int>(kind)]);
}

std::optional<MediaKind> mediaKindFromName(const QString &name)
{
    // The bound is the length of the table; a fourth kind has to raise it, or its name would be
    // written but never read back. The match is exact, so "Live" gives none.
    for (int i = 0; i < 3; ++i) {
        if (name == QLatin1String(kKindNames[i]))
            return static_cast<MediaKind>(i);
    }
    return std::nullopt;
}

QString toString(MediaKind kind)
{
    return QStringLiteral("MediaKind.") + mediaKindName(kind);
}

QString sourceTypeName(SourceType type)
{
    return QString::fromLatin1(kTypeNames[static_cast<int>(type)]);
}

std::optional<SourceType> sourceTypeFromName(const QString &name)
{
    for (int i = 0; i < 3; ++i) {
        if (name == QLatin1String(kTypeNames[i]))
            return static_cast<SourceType>(i);
    }
    return std::nullopt;
}

QString toString(SourceType type)
{
    return QStringLiteral("SourceType.") + sourceTypeName(type);
}

QString MediaItem::key() const
{
    // Tests for presence, not for text: a movie with id 42 gives "movie:42", with the source "b"
    // it gives "movie:b:42", and with a present but empty source "movie::42".
    if (src)
        return mediaKindName(kind) + QLatin1Char(':') + *src + QLatin1Char(':') + id;
    return mediaKindName(kind) + QLatin1Char(':') + id;
}

Json MediaItem::toJson() const
{
    Json json = Json::object();
    json["id"] = utf8(id);
    json["name"] = utf8(name);
    json["kind"] = utf8(mediaKindName(kind));
    // An absent optional text is written as an explicit null, which the reader takes the same way
    // as a missing member.
    json["url"] = textOrNull(url);
    json["poster"] = textOrNull(poster);
    json["cat"] = utf8(cat);
    json["rating"] = textOrNull(rating);
    json["plot"] = textOrNull(plot);
    json["epg"] = textOrNull(epg);
    // An empty header list is left out just like none. The reader also turns an empty map into
    // none, so the two cases are the same after a reload.
    if (hdr && !hdr->isEmpty()) {
        Json headers = Json::object();
        // The ordered JSON type keeps the headers in list order. A repeated name would overwrite
        // the earlier value, which is why names have to be unique.
        for (const auto &[name, value] : *hdr)
            headers[utf8(name)] = utf8(value);
        json["hdr"] = std::move(headers);
    }
    // Zero is the default the reader starts from, so leaving it out loses nothing.
    if (arch > 0)
        json["arch"] = arch;
    if (src)
        json["src"] = utf8(*src);
    return json;
}

MediaItem MediaItem::fromJson(const Json &json)
{
    requireObject(json, "a record");
    MediaItem item;
    item.id = requiredText(json, "id");
    item.name = requiredText(json, "name");
    const auto kind = mediaKindFromName(requiredText(json, "kind"));
    if (!kind)
        throw RecordError("\"kind\" names no kind of item");
    item.kind = *kind;
    item.url = optionalText(json, "url");
    item.poster = optionalText(json, "poster");
    item.cat = optionalText(json, "cat").value_or(QString());
    item.rating = optionalText(json, "rating");
    item.plot = optionalText(json, "plot");
    item.epg = optionalText(json, "epg");
    if (const Json *headers = member(json, "hdr"); headers && !headers->is_null()) {
        if (!headers->is_object())
            throw RecordError("\"hdr\" must be a map");
        HeaderList list;
        for (auto it = headers->begin(); it != headers->end(); ++it)
            list.append({qstr(it.key()), looseText(it.value())});
        if (!list.isEmpty())
            item.hdr = std::move(list);
    }
    if (const Json *archive = member(json, "arch"); archive && !archive->is_null()) {
        if (!archive->is_number())
            throw RecordError("\"arch\" must be a number");
        // Days are never negative; a corrupt value means no catch-up rather than a lost item.
        const double days = std::trunc(archive->get<double>());
        // The fraction is already cut off, so 0.9 counts as 0 and 2.7 as 2. NaN needs its own test
        // because it compares false with everything. The upper limit is applied before the cast,
        // since casting a double beyond int's range is undefined.
        if (std::isnan(days) || days <= 0)
            item.arch = 0;
        else
            item.arch =
                days >= std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(days);
    }
    item.src = optionalText(json, "src");
    return item;
}

MediaItemPtr makeItem(MediaItem item)
{
    return std::make_shared<const MediaItem>(std::move(item));
}

MediaListPtr makeList(MediaList items)
{
    return std::make_shared<const MediaList>(std::move(items));
}

const MediaListPtr &emptyList()
{
    static const MediaListPtr empty = makeList({});
    return empty;
}

Json Source::toJson() const
{
    Json json = Json::object();
    json["name"] = utf8(name);
    json["type"] = utf8(sourceTypeName(type));
    json["url"] = utf8(url);
    json["user"] = utf8(user);
    json["pass"] = utf8(pass);
    return json;
}

Source Source::fromJson(const Json &json)
{
    requireObject(json, "a record");
    Source source;
    source.name = requiredText(json, "name");
    const auto type = sourceTypeFromName(requiredText(json, "type"));
    if (!type)
        throw RecordError("\"type\" names no kind of source");
    source.type = *type;
    // Only the name and type are required; a missing or null address, user or password becomes an
    // empty text.
    source.url = optionalText(json, "url").value_or(QString());
    source.user = optionalText(json, "user").value_or(QString());
    source.pass = optionalText(json, "pass").value_or(QString());
    return source;
}

MediaList Catalog::all() const
{
    MediaList items;
    // size() follows all three list pointers, which are null in a default-made Catalog, so this
    // needs one built by makeCatalog. The copies below are of shared pointers, so the items keep
    // their identity.
    items.reserve(size());
    items.insert(items.end(), live->begin(), live->end());
    items.insert(items.end(), movies->begin(), movies->end());
    items.insert(items.end(), series->begin(), series->end());
    return items;
}

const CatalogPtr &emptyCatalog()
{
    // Its lists are empty but never null, so callers can walk them without a check. Being static,
    // the returned reference stays valid and its pointer can be compared.
    static const CatalogPtr empty = makeCatalog({}, {}, {}, {}, {}, {});
    return empty;
}

CatalogPtr makeCatalog(CategoryList liveCategories, CategoryList movieCategories, CategoryList seriesCategories,
                       MediaList live, MediaList movies, MediaList series, std::optional<QString> guideUrl)
{
    // Filled while still mutable; the return converts it to a pointer to const, after which
    // holders can no longer change it.
    auto catalog = std::make_shared<Catalog>();
    catalog->liveCategories = std::make_shared<const CategoryList>(std::move(liveCategories));
    catalog->movieCategories = std::make_shared<const CategoryList>(std::move(movieCategories));
    catalog->seriesCategories = std::make_shared<const CategoryList>(std::move(seriesCategories));
    catalog->live = makeList(std::move(live));
    catalog->movies = makeList(std::move(movies));
    catalog->series = makeList(std::move(series));
    catalog->guideUrl = std::move(guideUrl);
    return catalog;
}

} // namespace brintle
