/*
 * Builds the app's catalog from the data of the test provider's generator. Channels, films and
 * shows become items in the generator's order, with numeric ids turned into text and links made by
 * the provider's own helpers. The item lists and category lists then go to makeCatalog() together
 * with the guide's address. Some optional fields tell a missing value from an empty one, a
 * difference to keep when a mapping changes.
 */
#include "provider_catalog.h"

namespace brintle::fixtures {

namespace {

QString text(const std::string &value)
{
    return QString::fromStdString(value);
}

QString number(int value)
{
    return QString::number(value);
}

CategoryList categoriesOf(const std::vector<testprovider::CategoryEntry> &entries)
{
    CategoryList categories;
    categories.reserve(entries.size());
    for (const testprovider::CategoryEntry &entry : entries)
        categories.push_back({number(entry.id), text(entry.name)});
    return categories;
}

// Folds an empty text into a missing one, while "7.5" stays a value. Guide ids do not go through
// here, because for them empty and missing are separate cases.
std::optional<QString> present(const std::string &value)
{
    return value.empty() ? std::nullopt : std::optional<QString>(text(value));
}

} // namespace

CatalogPtr providerCatalog(const testprovider::CatalogSpec &spec)
{
    const testprovider::GeneratedCatalog generated = testprovider::generateCatalog(spec);
    // One default set of links serves every address below, so items and guide share the same base.
    const testprovider::Links links;

    MediaList live;
    live.reserve(generated.channels.size());
    for (const testprovider::Channel &channel : generated.channels) {
        // A duplicate carries the logo of the channel it copies. duplicateOf counts from zero,
        // hence the + 1: 4 asks for image 5. A negative value marks a channel that copies none and
        // uses its own id.
        const int logoOf = channel.duplicateOf >= 0 ? channel.duplicateOf + 1 : channel.id;
        // Three outcomes: logo 0 gives an image address, 1 a poster that is present but empty, and
        // any other value leaves it missing.
        std::optional<QString> poster;
        if (channel.logo == 0)
            poster = text(testprovider::imageUrl(links, "live", logoOf));
        else if (channel.logo == 1)
            poster = QString();
        live.push_back(makeItem({.id = number(channel.id),
                                 .name = text(channel.name),
                                 .kind = MediaKind::live,
                                 .url = text(testprovider::liveUrl(links, channel.id)),
                                 .poster = poster,
                                 .cat = number(channel.categoryId),
                                 .epg = channel.epgNull ? std::nullopt : std::optional<QString>(text(channel.epgId)),
                                 .arch = channel.archiveDays}));
    }

    MediaList movies;
    movies.reserve(generated.films.size());
    for (const testprovider::Film &film : generated.films) {
        // Unlike a channel's logo, a film's poster has two states only: an address or missing.
        movies.push_back(makeItem({.id = number(film.id),
                                   .name = text(film.name),
                                   .kind = MediaKind::movie,
                                   .url = text(testprovider::movieUrl(links, film)),
                                   .poster = film.poster
                                       ? std::optional<QString>(text(testprovider::imageUrl(links, "movie", film.id)))
                                       : std::nullopt,
                                   .cat = number(film.categoryId),
                                   .rating = present(film.rating),
                                   .plot = present(film.plot)}));
    }

    MediaList series;
    series.reserve(generated.shows.size());
    for (const testprovider::Show &show : generated.shows) {
        // A show gets no url here, so that field keeps its default.
        series.push_back(makeItem({.id = number(show.id),
                                   .name = text(show.name),
                                   .kind = MediaKind::series,
                                   .poster = show.cover
                                       ? std::optional<QString>(text(testprovider::imageUrl(links, "series", show.id)))
                                       : std::nullopt,
                                   .cat = number(show.categoryId),
                                   .rating = present(show.rating),
                                   .plot = present(show.plot)}));
    }

    // Categories and items both go in the order live, films, series. The lists share their types,
    // so swapped arguments would still compile.
    return makeCatalog(categoriesOf(generated.liveCategories), categoriesOf(generated.filmCategories),
                       categoriesOf(generated.seriesCategories), std::move(live), std::move(movies), std::move(series),
                       text(links.base + "/xmltv.php"));
}

} // namespace brintle::fixtures
