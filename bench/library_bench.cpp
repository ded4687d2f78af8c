// The library view and search on a generated provider-sized catalog (200,000 items).
#include "services/catalog/library_view.h"
#include "services/catalog/search.h"
#include "support/provider_catalog.h"

#include <benchmark/benchmark.h>

namespace {

using namespace brintle;

struct Library {
    CatalogPtr catalog;
    ChannelEdits edits;
    QSet<QString> deadKeys;
    CatalogPtr shown;
    SearchIndex index;
    QSet<QString> favourites;
    QSet<QString> recents;
    QString fullTitle;
    QString misspeltTitle;
};

// 50 edits as a user makes them: renames, hides and pins spread over the channel list.
ChannelEdits userEdits(const MediaList &live)
{
    ChannelEdits edits;
    for (int i = 0; i < 50; ++i) {
        const MediaItemPtr &channel = live[static_cast<std::size_t>(i) * 797 % live.size()];
        switch (i % 3) {
        case 0:
            edits.put(channel->key(), {.name = QStringLiteral("My channel %1").arg(i), .providerName = channel->name});
            break;
        case 1:
            edits.put(channel->key(), {.providerName = channel->name, .hidden = true});
            break;
        default:
            edits.pins().append(channel->key());
        }
    }
    return edits;
}

// One typing error: the longest word of the title loses its third letter.
QString misspelt(const QString &title)
{
    QStringList words = title.split(QLatin1Char(' '));
    auto longest = std::max_element(words.begin(), words.end(),
                                    [](const QString &a, const QString &b) { return a.size() < b.size(); });
    longest->remove(2, 1);
    return words.join(QLatin1Char(' '));
}

const Library &library()
{
    static const Library built = [] {
        Library lib;
        lib.catalog = fixtures::providerCatalog({.live = 40'000, .movies = 120'000, .series = 40'000});
        lib.edits = userEdits(*lib.catalog->live);
        for (std::size_t i = 0; i < lib.catalog->live->size(); i += 97)
            lib.deadKeys.insert((*lib.catalog->live)[i]->key());
        Alternates alternates;
        lib.shown = buildView(lib.catalog, alternates, lib.edits, lib.deadKeys, false, {}, false, true, true);
        lib.index = SearchIndex::of(*lib.shown);
        const MediaList all = lib.shown->all();
        for (std::size_t i = 0; i < all.size(); i += all.size() / 60)
            lib.favourites.insert(all[i]->key());
        for (std::size_t i = 7; i < all.size(); i += all.size() / 25)
            lib.recents.insert(all[i]->key());
        lib.fullTitle = (*lib.catalog->movies)[4242]->name;
        lib.misspeltTitle = misspelt(lib.fullTitle);
        return lib;
    }();
    return built;
}

// A view over lists it has seen before: what every edit, pin or settings change costs.
void BM_BuildView(benchmark::State &state)
{
    const Library &lib = library();
    for (auto _ : state) {
        Alternates alternates;
        CatalogPtr shown = buildView(lib.catalog, alternates, lib.edits, lib.deadKeys, false, {}, false, true, true);
        benchmark::DoNotOptimize(shown);
    }
    state.counters["items"] = static_cast<double>(lib.catalog->size());
}
BENCHMARK(BM_BuildView)->Unit(benchmark::kMillisecond);

// The first view of a freshly loaded catalog: new list objects, so the A-Z order and the
// duplicate groups are worked out from the names.
void BM_BuildViewFirst(benchmark::State &state)
{
    const Library &lib = library();
    for (auto _ : state) {
        state.PauseTiming();
        const CatalogPtr loaded =
            makeCatalog(*lib.catalog->liveCategories, *lib.catalog->movieCategories, *lib.catalog->seriesCategories,
                        *lib.catalog->live, *lib.catalog->movies, *lib.catalog->series, lib.catalog->guideUrl);
        state.ResumeTiming();
        Alternates alternates;
        CatalogPtr shown = buildView(loaded, alternates, lib.edits, lib.deadKeys, false, {}, false, true, true);
        benchmark::DoNotOptimize(shown);
        state.PauseTiming();
        shown.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildViewFirst)->Unit(benchmark::kMillisecond);

void BM_BuildSearchIndex(benchmark::State &state)
{
    const Library &lib = library();
    for (auto _ : state) {
        SearchIndex index = SearchIndex::of(*lib.shown);
        benchmark::DoNotOptimize(index);
    }
}
BENCHMARK(BM_BuildSearchIndex)->Unit(benchmark::kMillisecond);

void runQuery(benchmark::State &state, const QString &query)
{
    const Library &lib = library();
    std::size_t found = 0;
    for (auto _ : state) {
        MediaList items = lib.index.search(query, lib.favourites, {}, lib.recents);
        found = items.size();
        benchmark::DoNotOptimize(items);
    }
    state.counters["results"] = static_cast<double>(found);
}

void BM_SearchOneLetter(benchmark::State &state)
{
    runQuery(state, QStringLiteral("s"));
}
void BM_SearchTwoLetters(benchmark::State &state)
{
    runQuery(state, QStringLiteral("st"));
}
void BM_SearchFullTitle(benchmark::State &state)
{
    runQuery(state, library().fullTitle);
}
void BM_SearchMisspeltTitle(benchmark::State &state)
{
    runQuery(state, library().misspeltTitle);
}
void BM_SearchNoMatch(benchmark::State &state)
{
    runQuery(state, QStringLiteral("qzxv wjkp"));
}
BENCHMARK(BM_SearchOneLetter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchTwoLetters)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchFullTitle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchMisspeltTitle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchNoMatch)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
