// The details page's library look-ups on a generated provider-sized film list (120,000 films).
#include "services/metadata/details_logic.h"
#include "services/metadata/tmdb.h"
#include "support/provider_catalog.h"

#include <benchmark/benchmark.h>

namespace {

using namespace brintle;

const CatalogPtr &catalog()
{
    static const CatalogPtr built = fixtures::providerCatalog({.live = 0, .movies = 120'000, .series = 20'000});
    return built;
}

// One title's other copies: a scan of every film, as each opening of a film page does.
void BM_VersionsOf(benchmark::State &state)
{
    const MediaListPtr &list = catalog()->movies;
    const MediaList &films = *list;
    std::size_t next = 0;
    MediaListPtr found = versionsOf(films.front(), list); // warm: the list's facts are cached
    std::size_t total = 0;
    for (auto _ : state) {
        found = versionsOf(films[next], list);
        total += found->size();
        next = (next + 7919) % films.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["films"] = static_cast<double>(films.size());
    state.counters["copies/call"] = static_cast<double>(total) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_VersionsOf)->Unit(benchmark::kMillisecond);

void BM_SimilarTo(benchmark::State &state)
{
    const MediaListPtr &list = catalog()->movies;
    const MediaList &films = *list;
    std::size_t next = 0;
    MediaListPtr found = similarTo(films.front(), list);
    for (auto _ : state) {
        found = similarTo(films[next], list);
        next = (next + 7919) % films.size();
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_SimilarTo)->Unit(benchmark::kMillisecond);

// Cleaning every film name once, as the first look-up of a fresh catalog does.
void BM_CleanTitleAllFilms(benchmark::State &state)
{
    const MediaList &films = *catalog()->movies;
    for (auto _ : state) {
        for (const MediaItemPtr &film : films)
            benchmark::DoNotOptimize(cleanTitle(film->name));
    }
    state.counters["films"] = static_cast<double>(films.size());
}
BENCHMARK(BM_CleanTitleAllFilms)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
