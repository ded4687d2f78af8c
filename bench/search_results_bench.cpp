// One keystroke on the search tab over a generated provider-sized catalog (200,000 items): the
// result list as the screen asks for it (search, then the language filter over the results).
#include "services/catalog/search_results.h"
#include "support/provider_catalog.h"

#include <benchmark/benchmark.h>

#include <QHash>

namespace {

using namespace brintle;

struct Library {
    CatalogPtr catalog;
    SearchIndex index;
    QHash<QString, QString> liveNames;
    QHash<QString, QString> vodNames;
    QStringList favourites;
    QSet<QString> recents;
};

const Library &library()
{
    static const Library built = [] {
        Library lib;
        lib.catalog = fixtures::providerCatalog({.live = 40'000, .movies = 120'000, .series = 40'000});
        lib.index = SearchIndex::of(*lib.catalog);
        for (const Category &c : *lib.catalog->liveCategories)
            lib.liveNames.insert(c.id, c.name);
        for (const CategoryListPtr &list : {lib.catalog->movieCategories, lib.catalog->seriesCategories})
            for (const Category &c : *list)
                lib.vodNames.insert(c.id, c.name);
        const MediaList all = lib.catalog->all();
        for (std::size_t i = 0; i < all.size(); i += all.size() / 60)
            lib.favourites << all[i]->key();
        for (std::size_t i = 7; i < all.size(); i += all.size() / 25)
            lib.recents.insert(all[i]->key());
        return lib;
    }();
    return built;
}

// Each round types the next letter, then takes it back, so that every call searches.
void keystrokes(benchmark::State &state, const QSet<QString> &languages)
{
    const Library &lib = library();
    SearchResults results;
    SearchResults::Inputs inputs{
        .indexedFrom = lib.catalog,
        .index = &lib.index,
        .favourites = lib.favourites,
        .recentKeys = [&lib] { return lib.recents; },
        .categoryName =
            [&lib](const MediaItemPtr &item) {
                return (item->kind == MediaKind::live ? lib.liveNames : lib.vodNames).value(item->cat);
            },
    };
    SearchChoice choice;
    choice.languages = languages;
    const QString queries[] = {QStringLiteral("st"), QStringLiteral("sta")};
    std::size_t found = 0;
    int round = 0;
    for (auto _ : state) {
        choice.query = queries[round++ % 2];
        found = results.results(choice, inputs).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["results"] = static_cast<double>(found);
    state.counters["searches"] = results.searches();
}

void BM_KeystrokeResults(benchmark::State &state)
{
    keystrokes(state, {});
}
void BM_KeystrokeResultsWithLanguage(benchmark::State &state)
{
    keystrokes(state, {QStringLiteral("en")});
}
BENCHMARK(BM_KeystrokeResults)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeystrokeResultsWithLanguage)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
