// The curated rows of the homes that rebuild on the interface's thread: tonight's picks and the
// day's sports events over the test provider's 2,000-channel guide, and the madlib sentence's
// counts (one call per offered word) over the generated 200,000-item catalog.
#include "services/curated/madlib.h"
#include "services/curated/matchday.h"
#include "services/curated/tonight.h"
#include "support/provider_catalog.h"

#include "guide_generator.h"

#include <QHash>
#include <QTimeZone>

#include <benchmark/benchmark.h>

using namespace brintle;

namespace {

constexpr std::int64_t kGuideStart = 1767225600;                     // 2026-01-01 00:00 UTC
constexpr std::int64_t kThirdEvening = 2 * 86400 + 19 * 3600 + 1800; // from the start: day three, 19:30
constexpr int kGuideChannels = 2000;

// The generated provider's channels and the guide written for them, parsed for the window the
// application keeps around an evening (the third day, 19:30 UTC).
struct GuideInputs {
    CatalogPtr catalog;
    QDateTime now;
    XmltvDataPtr guide;
    QHash<const MediaItem *, ProgrammeListPtr> programmes;
    QHash<QString, QString> categories; // live category id -> name
    MediaList favorites;
    MediaList recent;
};

const GuideInputs &guideInputs()
{
    static const GuideInputs built = [] {
        GuideInputs in;
        // As the guide generator sizes it: duplicates and channels without a guide id take up
        // part of the catalog.
        testprovider::CatalogSpec spec{kGuideChannels + kGuideChannels / 4 + 8, 0, 0, 1};
        while (testprovider::guideChannels(testprovider::generateCatalog(spec)).size() < kGuideChannels)
            spec.live *= 2;
        in.catalog = fixtures::providerCatalog(spec);
        const std::string text = testprovider::xmltvGuide(testprovider::generateCatalog(spec),
                                                          testprovider::GuideSpec{kGuideStart, 7, kGuideChannels, 1});
        in.now = QDateTime::fromSecsSinceEpoch(kGuideStart + kThirdEvening, QTimeZone::utc());
        const XmltvWindow window = guideWindowAround(in.now, QTimeZone::utc());
        in.guide =
            parseXmltvBytesJob({QByteArray(text.data(), qsizetype(text.size())), window.fromMs, window.toMs, {}});
        for (const MediaItemPtr &channel : *in.catalog->live) {
            if (channel->epg)
                in.programmes.insert(channel.get(), in.guide->programmes.value(channel->epg->toLower()));
        }
        for (const Category &category : *in.catalog->liveCategories)
            in.categories.insert(category.id, category.name);
        // A user with 20 favourite channels and 10 played lately.
        const MediaList &live = *in.catalog->live;
        for (std::size_t i = 0; i < 20; ++i)
            in.favorites.push_back(live[i * 97 % live.size()]);
        for (std::size_t i = 0; i < 10; ++i)
            in.recent.push_back(live[i * 211 % live.size()]);
        return in;
    }();
    return built;
}

ProgrammesFor programmesFor(const GuideInputs &in)
{
    return [&in](const MediaItemPtr &channel) { return in.programmes.value(channel.get()); };
}

void BM_BuildTonight(benchmark::State &state)
{
    const GuideInputs &in = guideInputs();
    const TonightDay day = TonightDay::values()[std::size_t(state.range(0))];
    const ArchiveTest archive = [](const MediaItemPtr &channel, const Programme &) { return channel->arch > 0; };
    const ResumeFor resume = [](const MediaItemPtr &) { return std::optional<std::chrono::milliseconds>(); };
    TonightList entries;
    for (auto _ : state) {
        entries = buildTonight(archive, *in.catalog->live, day, in.favorites, in.now, programmesFor(in), in.recent,
                               resume, QTimeZone::utc());
        benchmark::DoNotOptimize(entries);
    }
    state.SetLabel(day.label().toStdString());
    state.counters["entries"] = double(entries.size());
}
BENCHMARK(BM_BuildTonight)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_BuildMatchday(benchmark::State &state)
{
    const GuideInputs &in = guideInputs();
    QSet<QString> favoriteKeys;
    for (const MediaItemPtr &item : in.favorites)
        favoriteKeys.insert(item->key());
    const CategoryNameOf categoryNameOf = [&in](const MediaItemPtr &item) { return in.categories.value(item->cat); };
    const ItemTest isFavorite = [&favoriteKeys](const MediaItemPtr &item) {
        return favoriteKeys.contains(item->key());
    };
    const QDateTime until = nightEnd(in.now, QTimeZone::utc());
    MatchEventList events;
    for (auto _ : state) {
        events = buildMatchday(categoryNameOf, *in.catalog->live, isFavorite, in.now, programmesFor(in), until);
        benchmark::DoNotOptimize(events);
    }
    std::size_t guided = 0;
    std::size_t programmes = 0;
    for (const ProgrammeListPtr &list : in.programmes) {
        guided += list && !list->empty() ? 1 : 0;
        programmes += list ? list->size() : 0;
    }
    state.counters["channels"] = double(in.catalog->live->size());
    state.counters["guided"] = double(guided);
    state.counters["programmes"] = double(programmes);
    state.counters["events"] = double(events.size());
}
BENCHMARK(BM_BuildMatchday)->Unit(benchmark::kMillisecond);

// The library the other benches use: 40,000 channels, 120,000 films, 40,000 series.
struct LibraryInputs {
    CatalogPtr catalog;
    QHash<std::pair<int, QString>, QString> categories; // (kind, id) -> name
};

const LibraryInputs &libraryInputs()
{
    static const LibraryInputs built = [] {
        LibraryInputs in;
        in.catalog = fixtures::providerCatalog({.live = 40'000, .movies = 120'000, .series = 40'000});
        const std::pair<MediaKind, const CategoryListPtr *> lists[] = {
            {MediaKind::live, &in.catalog->liveCategories},
            {MediaKind::movie, &in.catalog->movieCategories},
            {MediaKind::series, &in.catalog->seriesCategories}};
        for (const auto &[kind, categories] : lists) {
            for (const Category &category : **categories)
                in.categories.insert({int(kind), category.id}, category.name);
        }
        return in;
    }();
    return built;
}

CategoryNameOf categoryNames(const LibraryInputs &in)
{
    return [&in](const MediaItemPtr &item) { return in.categories.value({int(item->kind), item->cat}); };
}

// The sentence the home shows with one word replaced, for each of the 20 words it offers.
std::vector<MadSentence> offeredWords(const MadSentence &shown)
{
    std::vector<MadSentence> sentences;
    for (const MadKind kind : MadKind::values())
        sentences.push_back(shown.copyWith({.kind = kind}));
    for (const MadMood mood : MadMood::values())
        sentences.push_back(shown.copyWith({.mood = mood}));
    for (const MadRating rating : MadRating::values())
        sentences.push_back(shown.copyWith({.rating = rating}));
    for (const Era era : {Era::any, Era::y2020, Era::y2010, Era::y2000, Era::older})
        sentences.push_back(shown.copyWith({.era = era}));
    return sentences;
}

// 0: nothing chosen yet, every word's count is a large list; 1: a sentence in use.
MadSentence shownSentence(std::int64_t which)
{
    return which == 0 ? MadSentence() : MadSentence(MadKind::movie, MadMood::exciting, MadRating::good, Era::y2010);
}

std::size_t countAll(const std::vector<MadSentence> &sentences,
                     const std::function<MediaList(const MadSentence &)> &run)
{
    std::size_t total = 0;
    for (const MadSentence &sentence : sentences)
        total += run(sentence).size();
    return total;
}

// A newly loaded library on the interface's thread: new item objects, so every item's facts
// are worked out by the first word's call.
void BM_MadlibCountsCold(benchmark::State &state)
{
    const LibraryInputs &in = libraryInputs();
    const std::vector<MadSentence> sentences = offeredWords(shownSentence(state.range(0)));
    const auto copies = [](const MediaListPtr &list) {
        MediaList copied;
        copied.reserve(list->size());
        for (const MediaItemPtr &item : *list)
            copied.push_back(makeItem(*item));
        return copied;
    };
    std::size_t total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CatalogPtr fresh =
            makeCatalog(*in.catalog->liveCategories, *in.catalog->movieCategories, *in.catalog->seriesCategories,
                        copies(in.catalog->live), copies(in.catalog->movies), copies(in.catalog->series));
        state.ResumeTiming();
        total = countAll(
            sentences, [&](const MadSentence &sentence) { return madlibMatches(sentence, *fresh, categoryNames(in)); });
        benchmark::DoNotOptimize(total);
        state.PauseTiming();
        fresh.reset();
        state.ResumeTiming();
    }
    state.counters["titles"] = double(total);
}
BENCHMARK(BM_MadlibCountsCold)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same library again: the home rebuilding after another word was picked.
void BM_MadlibCountsWarm(benchmark::State &state)
{
    const LibraryInputs &in = libraryInputs();
    const std::vector<MadSentence> sentences = offeredWords(shownSentence(state.range(0)));
    const auto run = [&](const MadSentence &sentence) {
        return madlibMatches(sentence, *in.catalog, categoryNames(in));
    };
    std::size_t total = countAll(sentences, run);
    for (auto _ : state) {
        total = countAll(sentences, run);
        benchmark::DoNotOptimize(total);
    }
    state.counters["titles"] = double(total);
}
BENCHMARK(BM_MadlibCountsWarm)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The list the home shows: one call for the shown sentence.
void BM_MadlibShownList(benchmark::State &state)
{
    const LibraryInputs &in = libraryInputs();
    const MadSentence shown = shownSentence(state.range(0));
    MediaList titles = madlibMatches(shown, *in.catalog, categoryNames(in));
    for (auto _ : state) {
        titles = madlibMatches(shown, *in.catalog, categoryNames(in));
        benchmark::DoNotOptimize(titles);
    }
    state.counters["titles"] = double(titles.size());
}
BENCHMARK(BM_MadlibShownList)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// What the home needs for the offered words is their counts: madlibCount, no lists.
void BM_MadlibCountOnly(benchmark::State &state)
{
    const LibraryInputs &in = libraryInputs();
    const std::vector<MadSentence> sentences = offeredWords(shownSentence(state.range(0)));
    std::size_t total = 0;
    const auto countEach = [&] {
        total = 0;
        for (const MadSentence &sentence : sentences)
            total += madlibCount(sentence, *in.catalog, categoryNames(in));
    };
    countEach();
    for (auto _ : state) {
        countEach();
        benchmark::DoNotOptimize(total);
    }
    state.counters["titles"] = double(total);
}
BENCHMARK(BM_MadlibCountOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Away from the interface's thread with a memo of its own: first with a new memo, then again.
void BM_MadlibCountsMemo(benchmark::State &state)
{
    const LibraryInputs &in = libraryInputs();
    const std::vector<MadSentence> sentences = offeredWords(shownSentence(state.range(0)));
    const bool warm = state.range(1) != 0;
    auto memo = std::make_unique<MadlibMemo>();
    const auto run = [&](const MadSentence &sentence) {
        return memo->matches(sentence, *in.catalog, categoryNames(in));
    };
    std::size_t total = warm ? countAll(sentences, run) : 0;
    for (auto _ : state) {
        if (!warm) {
            state.PauseTiming();
            memo = std::make_unique<MadlibMemo>();
            state.ResumeTiming();
        }
        total = countAll(sentences, run);
        benchmark::DoNotOptimize(total);
    }
    state.counters["titles"] = double(total);
}
BENCHMARK(BM_MadlibCountsMemo)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"sentence", "warm"})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
