// A channel's programmes in the loaded guide: the channel filter asks it for every channel of
// the library on each change, so it must stay a couple of hash lookups. The guide is the test
// provider's 2,000 channels x 7 days, parsed for the application's window.
#include "services/catalog/channel_edits.h"
#include "services/guide/xmltv.h"
#include "state/guide_book.h"

#include "guide_generator.h"

#include <QTimeZone>

#include <benchmark/benchmark.h>

using namespace brintle;

namespace {

constexpr std::int64_t kGuideStart = 1767225600; // 2026-01-01

const XmltvData &guide()
{
    static const XmltvDataPtr parsed = [] {
        const std::string text = testprovider::xmltvGuide(2000, 7, kGuideStart, 1);
        const QDateTime now = QDateTime::fromSecsSinceEpoch(
            kGuideStart + std::int64_t{2} * 86400 + std::int64_t{12} * 3600, QTimeZone::utc());
        const XmltvWindow window = guideWindowAround(now, QTimeZone::utc());
        return parseXmltvBytesJob({QByteArray(text.data(), qsizetype(text.size())), window.fromMs, window.toMs, {}});
    }();
    return *parsed;
}

// 20,000 channels: a tenth found by guide id, a tenth only by name, the rest in no guide,
// as in a large library whose guide covers part of it.
std::vector<MediaItem> channels()
{
    std::vector<MediaItem> items;
    const XmltvData &g = guide();
    auto name = g.names.constBegin();
    int i = 0;
    for (; i < 20000; ++i) {
        MediaItem item;
        item.id = QString::number(i);
        item.name = QStringLiteral("Channel %1").arg(i);
        if (i % 10 == 0 && name != g.names.constEnd()) {
            item.epg = name.value().toUpper();
        } else if (i % 10 == 1 && name != g.names.constEnd()) {
            item.epg = QStringLiteral("unknown.%1").arg(i);
            item.name = QStringLiteral(" ") + name.key().toUpper();
            ++name;
        } else {
            item.epg = QStringLiteral("other.%1").arg(i);
        }
        items.push_back(std::move(item));
    }
    return items;
}

void BM_ProgrammesFor20000Channels(benchmark::State &state)
{
    const XmltvData &g = guide();
    const std::vector<MediaItem> items = channels();
    ChannelEdits edits;
    // A few renamed channels, as a user keeps them.
    for (int i = 0; i < 50; ++i)
        edits.put(items[std::size_t(i) * 7].key(), ChannelEdit{QStringLiteral("Mine"), items[std::size_t(i) * 7].name});
    std::size_t found = 0;
    for (auto _ : state) {
        found = 0;
        for (const MediaItem &item : items)
            found += programmesOf(g, item, edits)->empty() ? 0 : 1;
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = double(found);
    state.counters["perChannel"] = benchmark::Counter(
        double(items.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_ProgrammesFor20000Channels)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
