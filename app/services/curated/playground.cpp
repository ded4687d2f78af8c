/*
 * Picks the children's titles for each tile of a home screen and works out how far away bedtime
 * is. For the tiles, kidsItems first narrows the catalog to children's categories, and
 * playgroundItems then filters that list by kind, by words or by favourites, following a table
 * indexed by the tile's value. For bedtime, pastBedtime and untilBedtime both rest on one parsed
 * moment, and bedtimeLabel words the time left. Apart from the patterns compiled on first use,
 * nothing is kept between calls.
 */
#include "services/curated/playground.h"

#include "services/catalog/library_view.h"

#include <QHash>
#include <QRegularExpression>

namespace brintle {

namespace {

struct TileRow {
    const char *label;
    const char *icon;
    // Alpha, red, green, blue from the highest byte down; FF on top is opaque.
    QRgb color;
    bool darkText;
    const char *pattern; // what a category name or title says; none where the tile asks no words
};

// Row i describes the tile with value i.
constexpr TileRow kTiles[PlayTile::count] = {
    {.label = "Cartoons",
     .icon = "animation",
     .color = 0xFFFF5A5F,
     .darkText = false,
     .pattern = "cartoon|animat|anime|toon"},
    {.label = "Movies", .icon = "movie_outlined", .color = 0xFF7C5CFF, .darkText = false, .pattern = nullptr},
    {.label = "Songs",
     .icon = "music_note",
     .color = 0xFF2FB8CC,
     .darkText = false,
     .pattern = "music|song|nursery|rhyme|karaoke|sing"},
    {.label = "Learn",
     .icon = "auto_awesome",
     .color = 0xFF3FC46A,
     .darkText = false,
     .pattern = "educat|learn|science|nature|animal|school|abc|number|documentar"},
    {.label = "Favorites", .icon = "favorite", .color = 0xFFFFD23F, .darkText = true, .pattern = nullptr},
    {.label = "Sleepy time",
     .icon = "bedtime",
     .color = 0xFFFF9F45,
     .darkText = false,
     .pattern = "sleep|lullab|calm|bedtime|relax|stor(y|ies)"},
};

// Null for a tile whose row has no pattern, so callers must not use the result for movies or
// favorites.
const QRegularExpression *tilePattern(PlayTile tile)
{
    static const std::array<QRegularExpression, PlayTile::count> all = [] {
        std::array<QRegularExpression, PlayTile::count> regexes;
        for (int i = 0; i < PlayTile::count; ++i) {
            if (kTiles[i].pattern) {
                regexes[std::size_t(i)] =
                    QRegularExpression(QLatin1String(kTiles[i].pattern), QRegularExpression::CaseInsensitiveOption);
                // Compiles the pattern now, within the one-time initialisation, instead of at its
                // first match.
                regexes[std::size_t(i)].optimize();
            }
        }
        return regexes;
    }();
    return kTiles[tile].pattern ? &all[std::size_t(tile)] : nullptr;
}

// One or two hour digits, a colon, two minute digits, and nothing else.
const QRegularExpression &clockTime()
{
    static const QRegularExpression regex(QRegularExpression::anchoredPattern(QStringLiteral(R"((\d{1,2}):(\d{2}))")));
    return regex;
}

// An hour, exclusive: 04:59 still belongs to the night, 05:00 does not.
constexpr int kSmallHoursEnd = 5;

// Today's bedtime in the zone's clock; none when the setting is not a clock time.
std::optional<QDateTime> bedtimeMoment(const QDateTime &now, const QString &bedtime, const QTimeZone &zone)
{
    const QRegularExpressionMatch match = clockTime().match(bedtime);
    if (!match.hasMatch())
        return std::nullopt;
    // The match allows only one or two digits on each side, so neither conversion can fail or
    // overflow.
    const int minutes = match.capturedView(1).toInt() * 60 + match.capturedView(2).toInt();
    // The date is the zone's, which can differ from the date `now` carries in its own zone.
    const QDate today = now.toTimeZone(zone).date();
    // QTime rejects an hour of 24 or a minute of 60, so the total is split again: "19:75" is 1215
    // minutes and gives 20:15, "24:30" is 1470 and gives 00:30 tomorrow.
    return QDateTime(today.addDays(minutes / (24 * 60)), QTime(minutes % (24 * 60) / 60, minutes % 60), zone);
}

} // namespace

const std::array<PlayTile, PlayTile::count> &PlayTile::values()
{
    static constexpr std::array<PlayTile, count> all{cartoons, movies, songs, learn, favorites, sleepy};
    return all;
}

QString PlayTile::label() const
{
    return QString::fromLatin1(kTiles[m_value].label);
}

QString PlayTile::icon() const
{
    return QString::fromLatin1(kTiles[m_value].icon);
}

QColor PlayTile::color() const
{
    return QColor::fromRgba(kTiles[m_value].color);
}

bool PlayTile::darkText() const
{
    return kTiles[m_value].darkText;
}

MediaList kidsItems(const Catalog &catalog)
{
    QSet<QString> kidsIds;
    for (const CategoryListPtr &categories :
         {catalog.liveCategories, catalog.movieCategories, catalog.seriesCategories}) {
        if (!categories)
            continue;
        for (const Category &category : *categories) {
            if (isKidsCategory(category.name))
                kidsIds.insert(category.id);
        }
    }
    MediaList kids;
    if (kidsIds.isEmpty())
        return kids;
    // The order of these lists sets the order of every shelf.
    for (const MediaListPtr &list : {catalog.movies, catalog.series, catalog.live}) {
        if (!list)
            continue;
        for (const MediaItemPtr &item : *list) {
            if (kidsIds.contains(item->cat))
                kids.push_back(item);
        }
    }
    return kids;
}

MediaList playgroundItems(PlayTile tile, const Catalog &catalog, const QSet<QString> &favorites)
{
    QHash<QString, QString> categoryNames;
    for (const CategoryListPtr &categories :
         {catalog.liveCategories, catalog.movieCategories, catalog.seriesCategories}) {
        if (!categories)
            continue;
        // Inserting replaces, so an id found in several lists keeps the name from the last: live,
        // then films, then series.
        for (const Category &category : *categories)
            categoryNames.insert(category.id, category.name);
    }
    const QRegularExpression *pattern = tilePattern(tile);
    // Uses `pattern` unchecked, so only tiles whose row has one may call it below.
    const auto says = [&](const MediaItemPtr &item) {
        return pattern->match(categoryNames.value(item->cat)).hasMatch() || pattern->match(item->name).hasMatch();
    };

    MediaList shelf;
    for (const MediaItemPtr &item : kidsItems(catalog)) {
        bool fits = false;
        switch (PlayTile::Value(tile)) {
        case PlayTile::cartoons:
            // A series belongs here whatever its words; films and channels must say so in their
            // category or name.
            fits = item->kind == MediaKind::series || says(item);
            break;
        case PlayTile::movies:
            fits = item->kind == MediaKind::movie;
            break;
        case PlayTile::songs:
        case PlayTile::learn:
        case PlayTile::sleepy:
            fits = says(item);
            break;
        case PlayTile::favorites:
            fits = favorites.contains(item->key());
            break;
        }
        if (fits)
            shelf.push_back(item);
    }
    return shelf;
}

bool pastBedtime(const QDateTime &now, const QString &bedtime, const QTimeZone &zone)
{
    const std::optional<QDateTime> moment = bedtimeMoment(now, bedtime, zone);
    if (!moment)
        return false;
    // The moment is always reckoned from today, so after midnight a 19:30 bedtime lies ahead
    // again. The hour test keeps 00:10 past bedtime until 05:00.
    return now >= *moment || now.toTimeZone(zone).time().hour() < kSmallHoursEnd;
}

std::optional<std::chrono::milliseconds> untilBedtime(const QDateTime &now, const QString &bedtime,
                                                      const QTimeZone &zone)
{
    const std::optional<QDateTime> moment = bedtimeMoment(now, bedtime, zone);
    // Ruling out pastBedtime keeps the result above zero, and gives none at 03:00 rather than the
    // 16 and a half hours to 19:30.
    if (!moment || pastBedtime(now, bedtime, zone))
        return std::nullopt;
    return std::chrono::milliseconds(now.msecsTo(*moment));
}

QString bedtimeLabel(std::chrono::milliseconds duration)
{
    // The cast drops part minutes: 59 seconds is "Bedtime now", 119 seconds is 1 min, and 125
    // minutes is "2 h 5 min". A negative duration also reads as now.
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(duration).count();
    if (minutes < 1)
        return QStringLiteral("Bedtime now");
    if (minutes < 60)
        return QStringLiteral("Bedtime in %1 min").arg(minutes);
    return QStringLiteral("Bedtime in %1 h %2 min").arg(minutes / 60).arg(minutes % 60);
}

} // namespace brintle
