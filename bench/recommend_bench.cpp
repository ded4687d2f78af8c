// Recommendations and library matching over a generated provider-sized library (120,000 films,
// 40,000 series).
#include "services/metadata/library_matcher.h"
#include "services/metadata/recommend.h"
#include "services/metadata/tmdb.h"
#include "support/provider_catalog.h"

#include <benchmark/benchmark.h>

namespace {

using namespace brintle;

struct Inputs {
    CatalogPtr catalog;
    QSet<QString> myList;
    QHash<QString, qint64> progress;
    MediaList history;
};

const Inputs &inputs()
{
    static const Inputs built = [] {
        Inputs in;
        in.catalog = fixtures::providerCatalog({.live = 1'000, .movies = 120'000, .series = 40'000});
        const MediaList &films = *in.catalog->movies;
        const MediaList &series = *in.catalog->series;
        // A user with a long history, a full list and many started titles.
        for (std::size_t i = 0; i < 40; ++i)
            in.history.push_back(i % 4 == 0 ? series[i * 97 % series.size()] : films[i * 1'013 % films.size()]);
        for (std::size_t i = 0; i < 200; ++i)
            in.myList.insert(films[i * 577 % films.size()]->key());
        for (std::size_t i = 0; i < 500; ++i)
            in.progress.insert(films[i * 211 % films.size()]->key(), 60'000);
        return in;
    }();
    return built;
}

void BM_Recommend(benchmark::State &state)
{
    const Inputs &in = inputs();
    std::optional<Recommendation> r;
    for (auto _ : state) {
        r = recommend(*in.catalog, in.myList, in.progress, in.history);
        benchmark::DoNotOptimize(r);
    }
    state.counters["library"] = static_cast<double>(in.catalog->movies->size() + in.catalog->series->size());
    state.counters["picked"] = r ? static_cast<double>(r->items->size()) : 0;
}
BENCHMARK(BM_Recommend)->Unit(benchmark::kMillisecond);

// What the discover screen does once per build: index the library, then match a list of titles.
void BM_LibraryMatcher(benchmark::State &state)
{
    const Inputs &in = inputs();
    std::vector<DiscoverTitle> titles;
    for (std::size_t i = 0; i < 20; ++i) {
        const MediaItemPtr &film = (*in.catalog->movies)[i * 4'999 % in.catalog->movies->size()];
        titles.push_back(DiscoverTitle{.title = cleanTitle(film->name),
                                       .year = 2010,
                                       .poster = {},
                                       .voteAverage = {},
                                       .overview = {},
                                       .isTv = false});
    }
    int found = 0;
    for (auto _ : state) {
        const LibraryMatcher matcher(*in.catalog->movies, *in.catalog->series);
        found = 0;
        for (const DiscoverTitle &title : titles)
            found += matcher.find(title) ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = found;
}
BENCHMARK(BM_LibraryMatcher)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
