// The shown catalog and its derived views on a generated provider-sized catalog (200,000 items):
// the first read after the loaded catalog changed, every read after it, and what letting go of a
// replaced library costs the thread that replaces it.
#include "state/shown_views.h"
#include "support/provider_catalog.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace {

using namespace brintle;

struct Library {
    CatalogPtr catalog;
    ChannelEdits edits;
    QSet<QString> dead;
    QStringList favorites;
    QHash<QString, qint64> positions;
    MediaList recents;
};

const Library &library()
{
    static const Library built = [] {
        Library lib;
        lib.catalog = fixtures::providerCatalog({.live = 40'000, .movies = 120'000, .series = 40'000});
        const MediaList &live = *lib.catalog->live;
        const MediaList &films = *lib.catalog->movies;
        for (int i = 0; i < 50; ++i) {
            const MediaItemPtr &channel = live[static_cast<std::size_t>(i) * 797 % live.size()];
            if (i % 2 == 0)
                lib.edits.put(channel->key(),
                              {.name = QStringLiteral("Mine %1").arg(i), .providerName = channel->name});
            else
                lib.edits.pins().append(channel->key());
        }
        for (std::size_t i = 0; i < live.size(); i += 97)
            lib.dead.insert(live[i]->key());
        for (std::size_t i = 0; i < 200; ++i)
            lib.favorites.append(films[i * 577 % films.size()]->key());
        for (std::size_t i = 0; i < 500; ++i)
            lib.positions.insert(films[i * 211 % films.size()]->key(), 60'000);
        for (std::size_t i = 0; i < 20; ++i)
            lib.recents.push_back(films[i * 1'013 % films.size()]);
        return lib;
    }();
    return built;
}

// The views as AppState drives them: merging, A-Z, the user's edits and dead channels hidden.
struct Views {
    explicit Views(CatalogPtr catalog, BackgroundRelease *release = nullptr)
        : inputs{std::move(catalog), QStringLiteral("TV"), false, true, true, false, true, 0},
          views(ShownViews::Context{
                    [this] { return inputs; },
                    []() -> const ChannelEdits & { return library().edits; },
                    [](const MediaItemPtr &) { return false; },
                    [](const MediaItemPtr &) { return false; },
                    [](const MediaItemPtr &) { return false; },
                },
                release)
    {
        views.setDeadStreams({{inputs.activeSource, library().dead}});
    }
    ShownInputs inputs;
    ShownViews views;
};

// A loaded catalog object that no view has seen, over the same item objects: what a refresh of
// the library or a new start brings.
CatalogPtr freshCatalog()
{
    const Catalog &c = *library().catalog;
    return makeCatalog(*c.liveCategories, *c.movieCategories, *c.seriesCategories, *c.live, *c.movies, *c.series,
                       c.guideUrl);
}

using Read = std::function<void(ShownViews &)>;

// The first read of a view over a new shown catalog; building the shown catalog itself is not
// counted unless the read is of the shown catalog.
void firstRead(benchmark::State &state, const Read &read, bool countShown)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto views = std::make_unique<Views>(freshCatalog());
        if (!countShown)
            benchmark::DoNotOptimize(views->views.shown());
        state.ResumeTiming();
        read(views->views);
        state.PauseTiming();
        views.reset();
        state.ResumeTiming();
    }
    state.counters["items"] = static_cast<double>(library().catalog->size());
}

void secondRead(benchmark::State &state, const Read &read)
{
    Views views(freshCatalog());
    read(views.views);
    for (auto _ : state)
        read(views.views);
}

const Read kShown = [](ShownViews &views) { benchmark::DoNotOptimize(views.shown()); };
const Read kByKey = [](ShownViews &views) { benchmark::DoNotOptimize(views.byKey(library().favorites.front())); };
const Read kSearchIndex = [](ShownViews &views) { benchmark::DoNotOptimize(&views.searchIndex()); };
const Read kLanguagesLive = [](ShownViews &views) { benchmark::DoNotOptimize(&views.languagesFor("live")); };
const Read kAnime = [](ShownViews &views) { benchmark::DoNotOptimize(&views.animeFor(MediaKind::movie)); };
const Read kRecommendation = [](ShownViews &views) {
    const Library &lib = library();
    benchmark::DoNotOptimize(&views.recommendation(lib.favorites, lib.positions, lib.recents));
};

void BM_ShownFirst(benchmark::State &state)
{
    firstRead(state, kShown, true);
}
void BM_ShownSecond(benchmark::State &state)
{
    secondRead(state, kShown);
}
void BM_ByKeyFirst(benchmark::State &state)
{
    firstRead(state, kByKey, false);
}
void BM_ByKeySecond(benchmark::State &state)
{
    secondRead(state, kByKey);
}
void BM_SearchIndexFirst(benchmark::State &state)
{
    firstRead(state, kSearchIndex, false);
}
void BM_SearchIndexSecond(benchmark::State &state)
{
    secondRead(state, kSearchIndex);
}
void BM_LanguagesLiveFirst(benchmark::State &state)
{
    firstRead(state, kLanguagesLive, false);
}
void BM_LanguagesLiveSecond(benchmark::State &state)
{
    secondRead(state, kLanguagesLive);
}
void BM_AnimeFirst(benchmark::State &state)
{
    firstRead(state, kAnime, false);
}
void BM_AnimeSecond(benchmark::State &state)
{
    secondRead(state, kAnime);
}
void BM_RecommendationFirst(benchmark::State &state)
{
    firstRead(state, kRecommendation, false);
}
void BM_RecommendationSecond(benchmark::State &state)
{
    secondRead(state, kRecommendation);
}

// A copy of the library whose items and texts are its own, as a new load brings: freeing it frees
// every item and string, where freshCatalog's would only drop references.
QString own(const QString &text)
{
    return text.isNull() ? QString() : QString(text.constData(), text.size());
}

std::optional<QString> own(const std::optional<QString> &text)
{
    return text ? std::optional<QString>(own(*text)) : std::nullopt;
}

MediaListPtr ownList(const MediaList &items)
{
    MediaList copies;
    copies.reserve(items.size());
    for (const MediaItemPtr &item : items) {
        MediaItem copy = *item;
        copy.id = own(item->id);
        copy.name = own(item->name);
        copy.url = own(item->url);
        copy.poster = own(item->poster);
        copy.cat = own(item->cat);
        copy.rating = own(item->rating);
        copy.plot = own(item->plot);
        copy.epg = own(item->epg);
        copies.push_back(makeItem(std::move(copy)));
    }
    return makeList(std::move(copies));
}

CatalogPtr ownCatalog()
{
    const Catalog &c = *library().catalog;
    return std::make_shared<const Catalog>(Catalog{c.liveCategories, c.movieCategories, c.seriesCategories,
                                                   ownList(*c.live), ownList(*c.movies), ownList(*c.series),
                                                   c.guideUrl});
}

// What replacing the loaded library costs its thread once the screens were told: the views over
// the old one let go, then the replacing step's own reference goes. Through a release thread that
// is a hand-over; in place it frees the library and every view of it. With `thenRead`, the shown
// catalog and the search index of the new library are built next, as the screens ask for them,
// while the release thread may still be freeing the old one.
void replaceLibrary(benchmark::State &state, bool throughRelease, bool thenRead = false)
{
    BackgroundRelease release;
    for (auto _ : state) {
        state.PauseTiming();
        auto views = std::make_unique<Views>(ownCatalog(), throughRelease ? &release : nullptr);
        kShown(views->views);
        kByKey(views->views);
        kSearchIndex(views->views);
        kLanguagesLive(views->views);
        kAnime(views->views);
        kRecommendation(views->views);
        CatalogPtr next = freshCatalog();
        state.ResumeTiming();
        CatalogPtr old = std::exchange(views->inputs.catalog, std::move(next));
        views->views.releaseOutdated();
        if (throughRelease)
            release.release(std::move(old));
        else
            old.reset();
        if (thenRead) {
            kShown(views->views);
            kSearchIndex(views->views);
        }
        state.PauseTiming();
        release.flush();
        views.reset();
        state.ResumeTiming();
    }
    state.counters["items"] = static_cast<double>(library().catalog->size());
}

void BM_ReplaceFreeingInPlace(benchmark::State &state)
{
    replaceLibrary(state, false);
}
void BM_ReplaceThroughRelease(benchmark::State &state)
{
    replaceLibrary(state, true);
}
void BM_ReplaceAndReadFreeingInPlace(benchmark::State &state)
{
    replaceLibrary(state, false, true);
}
void BM_ReplaceAndReadThroughRelease(benchmark::State &state)
{
    replaceLibrary(state, true, true);
}

BENCHMARK(BM_ShownFirst)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShownSecond)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ByKeyFirst)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ByKeySecond)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchIndexFirst)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchIndexSecond)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LanguagesLiveFirst)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LanguagesLiveSecond)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnimeFirst)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnimeSecond)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecommendationFirst)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecommendationSecond)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReplaceFreeingInPlace)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReplaceThroughRelease)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReplaceAndReadFreeingInPlace)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReplaceAndReadThroughRelease)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
