// The channel and film filters on a generated provider-sized catalog (200,000 items).
#include "services/catalog/channel_filter.h"
#include "services/catalog/vod_filter.h"
#include "support/provider_catalog.h"

#include <benchmark/benchmark.h>

#include <QHash>

namespace {

using namespace brintle;

// What the filter callbacks look things up in: category names by id, and sets of item keys.
struct Shelves {
    CatalogPtr catalog;
    QHash<QString, QString> liveCategories;
    QHash<QString, QString> movieCategories;
    QSet<QString> favourites;
    QSet<QString> started;
};

// Built on the first call and constant afterwards. The benches call it before their timed loops,
// so generating the catalog is not measured, and references into it stay valid while they run.
const Shelves &shelves()
{
    static const Shelves built = [] {
        Shelves s;
        s.catalog = fixtures::providerCatalog({.live = 40'000, .movies = 120'000, .series = 40'000});
        for (const Category &category : *s.catalog->liveCategories)
            s.liveCategories.insert(category.id, category.name);
        for (const Category &category : *s.catalog->movieCategories)
            s.movieCategories.insert(category.id, category.name);
        // Marks every 50th film as started, at indices 0, 50, 100 and so on; 120,000 films would
        // give at most 2,400 keys.
        for (std::size_t i = 0; i < s.catalog->movies->size(); i += 50)
            s.started.insert((*s.catalog->movies)[i]->key());
        return s;
    }();
    return built;
}

// Runs one filter repeatedly and reports how many items went in and how many were kept. The type
// of apply is deduced, so it is called without a std::function in between. It must return a list
// that is not null, since both sizes are read through pointers.
template<typename Apply>
void runFilter(benchmark::State &state, const MediaListPtr &input, Apply apply)
{
    MediaListPtr kept = apply(); // warm: per-item facts and category caches are filled
    for (auto _ : state) {
        // Assigning over the last result lets go of it inside the loop, so that cost belongs to
        // the measured time.
        kept = apply();
        benchmark::DoNotOptimize(kept);
    }
    state.counters["input"] = static_cast<double>(input->size());
    state.counters["kept"] = static_cast<double>(kept->size());
}

// The costliest kind: every channel is read for country, language and quality.
void BM_ChannelFilterCountryLanguageQuality(benchmark::State &state)
{
    const Shelves &s = shelves();
    // The filter is made once, outside the timed loop; the lambda below only refers to it, which
    // is fine because runFilter returns before the filter goes out of scope.
    const ChannelFilter filter = ChannelFilter::empty().copyWith(
        {.quality = QualityFilter::hd, .countries = QSet<QString>{"GB", "US", "DE"}, .languages = QSet<QString>{"en"}});
    runFilter(state, s.catalog->live, [&] {
        // A category id missing from the map yields an empty name, as QHash::value returns a
        // default. The second callback answers true for every channel.
        return applyChannelFilter(
            s.catalog->live, filter, [&](const MediaItemPtr &c) { return s.liveCategories.value(c->cat); },
            [](const MediaItemPtr &) { return true; },
            [&](const MediaItemPtr &c) { return s.favourites.contains(c->key()); });
    });
}
BENCHMARK(BM_ChannelFilterCountryLanguageQuality)->Unit(benchmark::kMillisecond);

void BM_FilmFilterRatingEra(benchmark::State &state)
{
    const Shelves &s = shelves();
    // Names two criteria only, which makes this the lighter of the two film benches to compare
    // with the one below.
    const VodFilter filter = VodFilter::empty().copyWith({.minRating = 6.5, .era = Era::y2000});
    runFilter(state, s.catalog->movies, [&] {
        // The callbacks are hash look-ups by category id or item key, so their cost hardly depends
        // on how many entries the tables hold.
        return applyVodFilter(
            s.catalog->movies, filter, [&](const MediaItemPtr &m) { return s.movieCategories.value(m->cat); },
            [&](const MediaItemPtr &m) { return s.favourites.contains(m->key()); },
            [&](const MediaItemPtr &m) { return s.started.contains(m->key()); });
    });
}
BENCHMARK(BM_FilmFilterRatingEra)->Unit(benchmark::kMillisecond);

// Rating and era with a text, languages and the newest-first sort on top.
void BM_FilmFilterEverything(benchmark::State &state)
{
    const Shelves &s = shelves();
    // Besides the rating and era, this sets unwatchedOnly, for which the started keys in the
    // shelves give some films a different answer from the rest.
    const VodFilter filter = VodFilter::empty().copyWith({.text = QStringLiteral("the"),
                                                          .minRating = 5,
                                                          .era = Era::y2010,
                                                          .languages = QSet<QString>{"en", "es"},
                                                          .unwatchedOnly = true,
                                                          .sort = VodSort::newest});
    runFilter(state, s.catalog->movies, [&] {
        return applyVodFilter(
            s.catalog->movies, filter, [&](const MediaItemPtr &m) { return s.movieCategories.value(m->cat); },
            [&](const MediaItemPtr &m) { return s.favourites.contains(m->key()); },
            [&](const MediaItemPtr &m) { return s.started.contains(m->key()); });
    });
}
BENCHMARK(BM_FilmFilterEverything)->Unit(benchmark::kMillisecond);

} // namespace

// No Qt application object is created: the filters run on plain data, without a window or an event
// loop.
BENCHMARK_MAIN();
