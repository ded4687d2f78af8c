// Guide parsing: the app's reader (expat, streamed, in runs on several threads, and on one)
// against the same reading done with QXmlStreamReader, on the test provider's generated guide
// (2,000 channels x 7 days, ~100 MB).
// `xmltv_bench --write-guide FILE` writes that guide for bench/xmltv_vs_node.sh instead.
#include "services/guide/xmltv.h"
#include "services/guide/xmltv_runs.h"

#include "guide_generator.h"

#include <QTimeZone>
#include <QXmlStreamReader>

#include <benchmark/benchmark.h>
#include <expat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace brintle;

namespace {

constexpr std::int64_t kGuideStart = 1767225600; // 2026-01-01, so every run makes the same bytes

// The arguments are fixed, so the benchmarks and --write-guide work on the same bytes.
std::string generatedGuide()
{
    return testprovider::xmltvGuide(2000, 7, kGuideStart, 1);
}

const QByteArray &guideBytes()
{
    // Generated once, on first use. Each benchmark calls this before its timed loop, so generation
    // is never measured. The QByteArray makes its own copy, because the std::string dies when the
    // lambda returns.
    static const QByteArray bytes = [] {
        const std::string guide = generatedGuide();
        return QByteArray(guide.data(), static_cast<qsizetype>(guide.size()));
    }();
    return bytes;
}

// Milliseconds since 1970. A programme counts when it overlaps the window: it must stop after
// kFrom and start before kTo.
constexpr qint64 kFrom = 0;
constexpr qint64 kTo = 4102444800000; // 2100: the whole guide

// The same reading as the app's: channel names, programmes with their first title and desc.
std::size_t readWithQtStream(const QByteArray &bytes)
{
    // The reader gets the whole document at once, so atEnd() means the real end or an error, never
    // a wait for more data.
    QXmlStreamReader xml(bytes);
    // Lower-cased display name to lower-cased channel id.
    QHash<QString, QString> names;
    QHash<QString, ProgrammeList> lists;
    std::vector<std::pair<int, QString>> channels;
    // A programme element whose end tag has not come yet. depth is the element's own nesting
    // level, which ties children and the end tag to it; start and stop are milliseconds since
    // 1970.
    struct Open {
        int depth;
        bool keep;
        QString channel;
        qint64 start;
        qint64 stop;
        QString title;
        std::optional<QString> desc;
        bool sawTitle = false;
        bool sawDesc = false;
    };
    std::vector<Open> programmes;
    int depth = 0;
    // Depth of the element whose text is being collected, or -1 when there is none. target says
    // where that text goes: 1 title, 2 desc, 3 display-name.
    int captureDepth = -1;
    int target = 0;
    QString text;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            ++depth;
            const QStringView name = xml.qualifiedName();
            const QXmlStreamAttributes attrs = xml.attributes();
            if (name == u"programme") {
                const auto start = parseXmltvTime(attrs.value(QLatin1String("start")));
                const auto stop = parseXmltvTime(attrs.value(QLatin1String("stop")));
                // The order matters: start and stop are dereferenced only after both are known to
                // have parsed.
                const bool keep = attrs.hasAttribute(QLatin1String("channel")) && start && stop
                    && kFrom < stop->toMSecsSinceEpoch() && start->toMSecsSinceEpoch() < kTo;
                // A dropped programme is pushed too, with keep false and zero times, so its title
                // and desc are passed over and its end tag pops it.
                programmes.push_back({depth,
                                      keep,
                                      attrs.value(QLatin1String("channel")).toString().toLower(),
                                      keep ? start->toMSecsSinceEpoch() : 0,
                                      keep ? stop->toMSecsSinceEpoch() : 0,
                                      {},
                                      {}});
            } else if (name == u"channel" && attrs.hasAttribute(QLatin1String("id"))) {
                // A channel without an id is not pushed, so its display names are ignored.
                channels.emplace_back(depth, attrs.value(QLatin1String("id")).toString().toLower());
            } else if (captureDepth < 0 && (name == u"title" || name == u"desc") && !programmes.empty()
                       && programmes.back().depth == depth - 1 && programmes.back().keep) {
                // Only direct children get here, by the depth test above. The flag is set before
                // the text is known, so the first title wins even when it turns out empty, and a
                // second one in another language is skipped.
                bool &seen = name == u"title" ? programmes.back().sawTitle : programmes.back().sawDesc;
                if (!seen) {
                    seen = true;
                    target = name == u"title" ? 1 : 2;
                    captureDepth = depth;
                    text.clear();
                }
            } else if (captureDepth < 0 && name == u"display-name" && !channels.empty()
                       && channels.back().first == depth - 1) {
                // There is no seen flag here: a channel may have several display names, and each
                // becomes a key of its own.
                target = 3;
                captureDepth = depth;
                text.clear();
            }
            break;
        }
        case QXmlStreamReader::Characters:
            // Text can come in several pieces, and text of nested elements is added as well:
            // <title>A<b>B</b></title> gives "AB", since captureDepth stays at the title's level.
            if (captureDepth >= 0)
                text += xml.text();
            break;
        case QXmlStreamReader::EndElement:
            // depth still counts the closing element here. With tv at 1 and programme at 2, a
            // title is captured at 3 and ends at 3. This must run before the pops below, because
            // the value goes into the entry at the back.
            if (captureDepth == depth) {
                const QString value = text.trimmed();
                // An empty desc stays absent. One longer than 300 UTF-16 units is cut to 297 plus
                // three dots, so 301 units become 300, while exactly 300 stay as they are. When
                // two channels share a display name, the first keeps it.
                if (target == 1)
                    programmes.back().title = value;
                else if (target == 2 && !value.isEmpty())
                    programmes.back().desc = value.size() > 300 ? value.left(297) + QStringLiteral("...") : value;
                else if (target == 3 && !names.contains(value.toLower()))
                    names.insert(value.toLower(), channels.back().second);
                captureDepth = -1;
            }
            if (!channels.empty() && channels.back().first == depth)
                channels.pop_back();
            // The record is built at the end tag, when title and desc are both settled.
            if (!programmes.empty() && programmes.back().depth == depth) {
                Open &p = programmes.back();
                if (p.keep)
                    lists[p.channel].push_back({p.title.isEmpty() ? QStringLiteral("Untitled") : p.title,
                                                QDateTime::fromMSecsSinceEpoch(p.start, Qt::UTC),
                                                QDateTime::fromMSecsSinceEpoch(p.stop, Qt::UTC), p.desc});
                programmes.pop_back();
            }
            // Lowered last, since the comparisons above need the closing element's own depth.
            --depth;
            break;
        default:
            break;
        }
    }
    // A malformed document counts as 0 rather than as the part read before the error.
    if (xml.hasError())
        return 0;
    std::size_t count = 0;
    for (const ProgrammeList &list : lists)
        count += list.size();
    return count;
}

void BM_XmltvExpatStream(benchmark::State &state)
{
    const QByteArray &bytes = guideBytes();
    std::size_t count = 0;
    for (auto _ : state) {
        // The guide goes out of scope within the iteration, so letting go of it is timed along
        // with the parsing.
        const XmltvDataPtr guide = parseXmltvBytesJob({bytes, kFrom, kTo});
        count = 0;
        for (const ProgrammeListPtr &list : guide->programmes)
            count += list->size();
        benchmark::DoNotOptimize(count);
    }
    state.counters["programmes"] = static_cast<double>(count);
    // The total over all iterations, from which the library works out bytes per second; the
    // programmes counter is the count of a single pass.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes.size());
}

// The same reading on one thread, as before the guide was read in runs: beside expat alone,
// what building the records costs.
void BM_XmltvWholeOneThread(benchmark::State &state)
{
    const QByteArray &bytes = guideBytes();
    std::size_t count = 0;
    for (auto _ : state) {
        // The source hands the whole guide to the sink in one call.
        const XmltvDataPtr guide = xmltv_detail::readXmltvInRuns(
            [&](const xmltv_detail::XmltvSink &sink) { sink(bytes.constData(), bytes.size()); }, kFrom, kTo, {},
            {.threads = 1});
        count = 0;
        for (const ProgrammeListPtr &list : guide->programmes)
            count += list->size();
        benchmark::DoNotOptimize(count);
    }
    state.counters["programmes"] = static_cast<double>(count);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes.size());
}

// Expat on its own over the same bytes, fed in the reader's 1 MiB pieces with no handler: the
// floor for any reader built on it.
void BM_ExpatAlone(benchmark::State &state)
{
    const QByteArray &bytes = guideBytes();
    constexpr qsizetype kPiece = qsizetype(1024) * 1024;
    for (auto _ : state) {
        // A parser that has been given its final piece cannot take another document as it is, so
        // each iteration creates and frees its own.
        XML_Parser parser = XML_ParserCreate("UTF-8");
        bool ok = true;
        for (qsizetype at = 0; at < bytes.size() && ok; at += kPiece) {
            // The last piece is whatever is left: 2.5 MiB would go in as 1, 1 and 0.5 MiB.
            const auto size = static_cast<int>(std::min(kPiece, bytes.size() - at));
            ok = XML_Parse(parser, bytes.constData() + at, size, XML_FALSE) == XML_STATUS_OK;
        }
        // The empty final call tells expat that the input has ended; an element left open is
        // reported only here.
        ok = ok && XML_Parse(parser, nullptr, 0, XML_TRUE) == XML_STATUS_OK;
        XML_ParserFree(parser);
        if (!ok)
            state.SkipWithError("the guide is not well-formed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes.size());
}

// The app's reader when no programme falls in the window: what reading costs beyond expat.
void BM_XmltvNothingInWindow(benchmark::State &state)
{
    const QByteArray &bytes = guideBytes();
    for (auto _ : state) {
        // The window is the first millisecond of 1970, long before the guide starts in 2026.
        const XmltvDataPtr guide = parseXmltvBytesJob({bytes, 0, 1});
        benchmark::DoNotOptimize(guide);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes.size());
}

void BM_XmltvQtStreamReader(benchmark::State &state)
{
    const QByteArray &bytes = guideBytes();
    std::size_t count = 0;
    for (auto _ : state) {
        // The programmes counter should be read beside those of the whole-guide benchmarks: equal
        // counts show that the readers kept equally many programmes.
        count = readWithQtStream(bytes);
        benchmark::DoNotOptimize(count);
    }
    state.counters["programmes"] = static_cast<double>(count);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes.size());
}

// Bytes the kept programmes hold: records and the UTF-16 text of titles and descriptions.
double heldMiB(const XmltvData &guide)
{
    std::size_t bytes = 0;
    for (const ProgrammeListPtr &list : guide.programmes) {
        // Capacity rather than size, so room reserved but not filled counts as held. A title with
        // a capacity of 20 adds 40 bytes.
        bytes += list->capacity() * sizeof(Programme);
        for (const Programme &p : *list)
            bytes += std::size_t(p.title.capacity() + (p.desc ? p.desc->capacity() : 0)) * sizeof(QChar);
    }
    return double(bytes) / 1048576.0;
}

// The application's window around 2026-01-03 12:00 UTC, inside the 7 days of the guide:
// range(0) 0 is the former one (a day back, 8 hours ahead), 1 the current one (a day back, to
// 52 hours after the start of the local day, UTC here).
void BM_XmltvAppWindow(benchmark::State &state)
{
    const QByteArray &bytes = guideBytes();
    const QDateTime now = QDateTime::fromSecsSinceEpoch(kGuideStart + 2 * std::int64_t{86400} + 12 * std::int64_t{3600},
                                                        QTimeZone::utc());
    XmltvWindow window = guideWindowAround(now, QTimeZone::utc());
    // Only the end moves; both variants share the same start, so they differ just in how far ahead
    // they reach.
    if (state.range(0) == 0)
        window.toMs = now.addSecs(8 * qint64{3600}).toMSecsSinceEpoch();
    std::size_t count = 0;
    double held = 0;
    for (auto _ : state) {
        const XmltvDataPtr guide = parseXmltvBytesJob({bytes, window.fromMs, window.toMs});
        count = 0;
        for (const ProgrammeListPtr &list : guide->programmes)
            count += list->size();
        // Taken while the guide still exists, so this walk over the records is inside the timed
        // loop.
        held = heldMiB(*guide);
        benchmark::DoNotOptimize(count);
    }
    state.counters["programmes"] = static_cast<double>(count);
    state.counters["heldMiB"] = held;
    // 8 for range(0) 0. For 1, noon is 12 hours into the day, so an end 52 hours after its start
    // gives 40.
    state.counters["hoursAhead"] = double(window.toMs - now.toMSecsSinceEpoch()) / 3600000.0;
}

} // namespace

// Iterations are fixed because one pass over the guide is long; the repetitions let the library
// report mean, median and deviation.
BENCHMARK(BM_XmltvAppWindow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_XmltvExpatStream)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);
BENCHMARK(BM_XmltvWholeOneThread)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_ExpatAlone)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);
BENCHMARK(BM_XmltvNothingInWindow)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);
BENCHMARK(BM_XmltvQtStreamReader)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

int main(int argc, char **argv)
{
    // Handled before the benchmark library reads the arguments, as this flag is not one of its
    // own.
    if (argc == 3 && std::strcmp(argv[1], "--write-guide") == 0) {
        const std::string guide = generatedGuide();
        FILE *out = std::fopen(argv[2], "wb");
        const bool written = out && std::fwrite(guide.data(), 1, guide.size(), out) == guide.size();
        // fclose is checked because buffered bytes may fail only when flushed. It stands before
        // !written so that the file is closed after a short write too, and after !out so that it
        // never gets a null.
        if (!out || std::fclose(out) != 0 || !written) {
            std::perror(argv[2]);
            return 1;
        }
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
