// Spoken search over a realistic 135,000-item library (bench/realistic_inputs.py: 20,000
// channels, 100,000 films, 15,000 series in twelve languages, read by the app's player API
// parser): for grammars of growing size, 100 names the grammar holds, drawn evenly from it, are
// said by two espeak-ng voices and heard by SpeechVoiceInput from their WAVs; the words it hands
// over go through the search index as the search screen does. Counted: the name heard exactly,
// the intended title among the first three results, and the time from the end of speech (both
// hearings have decoded all the audio) to the results. One more row says names the grammar does
// not hold, which only the generic model's second hearing can find. The grammar's cap in
// services/voice/speech_grammar.h is chosen from these figures (bench/README.md).
//
//   voice_grammar_bench [--lists DIR] [benchmark flags]
//
// VOICE_BENCH_MISSES=1 prints each name whose title was not among the first three, with what was heard.
//
// DIR holds the six list bodies (realistic_inputs.py xtream DIR 20000 100000 15000); without it
// the bench makes them in a temporary folder.
#include "services/catalog/search.h"
#include "services/provider/xtream_parse.h"
#include "services/voice/voice_input.h"

#include "support/spoken_wav.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace brintle;

namespace {

QString g_lists;

const char *const kVoices[] = {"en-us", "en-gb"};

struct Library {
    CatalogPtr catalog;
    SearchIndex index;
    // The names in a fixed shuffled order: what a grammar of N holds is a draw from the whole
    // library, as the likely order (screen, favourites, recently watched) would make it.
    QStringList order;
    QHash<QString, MediaItemPtr> byName;
    QHash<QString, int> copies;
};

const Library &library()
{
    static const Library lib = [] {
        Library out;
        QTemporaryDir made;
        QString folder = g_lists;
        if (folder.isEmpty()) {
            folder = made.path();
            const int code =
                QProcess::execute(QStringLiteral("python3"),
                                  {QString::fromUtf8(BRINTLE_BENCH_DIR) + QStringLiteral("/realistic_inputs.py"),
                                   QStringLiteral("xtream"), folder, QStringLiteral("20000"), QStringLiteral("100000"),
                                   QStringLiteral("15000")});
            if (code != 0)
                std::fprintf(stderr, "realistic_inputs.py failed\n");
        }
        XtreamBodies bodies;
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            QFile file(QDir(folder).filePath(QString::fromLatin1(xtreamListAction(XtreamList(i))) + ".json"));
            if (file.open(QIODevice::ReadOnly))
                bodies[i] = file.readAll();
        }
        out.catalog = parseCatalog(QStringLiteral("http://127.0.0.1:8080"), QStringLiteral("demo"),
                                   QStringLiteral("demo-pass"), bodies);
        out.index = SearchIndex::of(*out.catalog);
        MediaList all = out.catalog->all();
        QRandomGenerator rng(20261218);
        std::shuffle(all.begin(), all.end(), rng);
        for (const MediaItemPtr &item : all) {
            out.order.append(item->name);
            out.byName.insert(item->name.trimmed(), item);
            ++out.copies[item->name.trimmed()];
        }
        std::fprintf(stderr, "library: %zu items\n", out.catalog->size());
        return out;
    }();
    return lib;
}

struct Heard {
    QString words;
    SpeechVoiceInput::Timing timing;
};

Heard recognise(const QString &wav, const QStringList &names, int cap, QStringList *kept = nullptr)
{
    SpeechVoiceInput::Options options;
    options.grammarCap = cap;
    options.feed = [wav] { return std::unique_ptr<AudioFeed>(std::make_unique<WavFeed>(wav)); };
    SpeechVoiceInput input(options);
    input.setPhrases(names);
    QString final;
    QEventLoop loop;
    bool over = false;
    auto starting = input.start(
        [&](const QString &) {
            over = true;
            loop.quit();
        },
        [&](const QString &words, bool isFinal) {
            if (isFinal) {
                final = words;
                over = true;
                loop.quit();
            }
        });
    Q_UNUSED(starting);
    if (!over)
        loop.exec();
    if (kept)
        *kept = input.grammarNames();
    return {final, input.timing()};
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(p * double(values.size())))];
}

// The words of the recogniser's dictionary.
const QSet<QString> &dictionary()
{
    static const QSet<QString> words = [] {
        QSet<QString> out;
        QFile file(QStringLiteral("/usr/share/pocketsphinx/model/en-us/cmudict-en-us.dict"));
        if (file.open(QIODevice::ReadOnly))
            for (const QByteArray &line : file.readAll().split('\n'))
                out.insert(QString::fromUtf8(line.left(line.indexOf(' '))));
        return out;
    }();
    return words;
}

// Names of the shuffled order: those the grammar holds (`inside`), or the names a grammar twice
// as large would have held past it.
QStringList drawn(const QStringList &kept, const QStringList &order, int cap, bool inside)
{
    QStringList pool;
    if (inside) {
        pool = kept;
    } else {
        const qsizetype after = kept.isEmpty() ? -1 : order.indexOf(kept.last());
        const QStringList rest = order.mid(after + 1);
        const QSet<QString> held(kept.begin(), kept.end());
        for (const QString &name :
             speechGrammar(rest, [](const QString &word) { return dictionary().contains(word); }, cap).kept)
            if (!held.contains(name))
                pool.append(name);
    }
    QStringList out;
    const qsizetype step = std::max<qsizetype>(1, pool.size() / 100);
    for (qsizetype i = 0; i < 100 && i * step < pool.size(); ++i)
        out.append(pool.at(i * step));
    return out;
}

void run(benchmark::State &state, bool inside)
{
    const int cap = int(state.range(0));
    const QString voice = QString::fromLatin1(kVoices[state.range(1)]);
    const Library &lib = library();
    QTemporaryDir dir;
    QStringList kept;
    // The first utterance also builds the grammar; it is not counted.
    recognise(test::speakWav(dir.filePath(QStringLiteral("warm.wav")), QStringLiteral("news")), lib.order, cap, &kept);
    const QStringList names = drawn(kept, lib.order, cap, inside);
    std::vector<QString> files;
    files.reserve(std::size_t(names.size()));
    for (int i = 0; i < names.size(); ++i)
        files.push_back(test::speakWav(dir.filePath(QStringLiteral("say%1.wav").arg(i)),
                                       spokenWords(names.at(i)).join(u' '), 0.5, voice));
    int exact = 0;
    int top3 = 0;
    int itemTop3 = 0;
    int freeWords = 0;
    // Names every word of which the dictionary knows (mostly the English titles).
    int known = 0;
    int knownTop3 = 0;
    int shared = 0;
    std::vector<double> tails;
    double audioMs = 0;
    for (auto _ : state) {
        for (int i = 0; i < names.size(); ++i) {
            const QString &name = names.at(i);
            const Heard heard = recognise(files[std::size_t(i)], lib.order, cap);
            QElapsedTimer searching;
            searching.start();
            const MediaList found = heard.words.isEmpty() ? MediaList() : lib.index.search(heard.words, {}, {}, {});
            const double searchMs = double(searching.nsecsElapsed()) / 1e6;
            tails.push_back(double(heard.timing.tail.count()) / 1000.0 + searchMs);
            audioMs += double(heard.timing.audio.count());
            exact += heard.words == name ? 1 : 0;
            freeWords += heard.timing.freeWords ? 1 : 0;
            shared += lib.copies.value(name) > 1 ? 1 : 0;
            const MediaItemPtr intended = lib.byName.value(name);
            bool title = false;
            bool item = false;
            for (std::size_t r = 0; r < std::min<std::size_t>(3, found.size()); ++r) {
                title = title || found[r]->name.trimmed() == name;
                item = item || found[r] == intended;
            }
            top3 += title ? 1 : 0;
            const QStringList words = spokenWords(name);
            if (std::all_of(words.begin(), words.end(), [](const QString &w) { return dictionary().contains(w); })) {
                ++known;
                knownTop3 += title ? 1 : 0;
            }
            if (!title && qEnvironmentVariableIsSet("VOICE_BENCH_MISSES"))
                std::fprintf(stderr, "miss: %s -> %s\n", qPrintable(name), qPrintable(heard.words));
            itemTop3 += item ? 1 : 0;
        }
    }
    state.counters["grammar"] = double(kept.size());
    state.counters["said"] = double(names.size());
    state.counters["exact"] = exact;
    state.counters["title_top3"] = top3;
    state.counters["item_top3"] = itemTop3;
    state.counters["shared_names"] = shared;
    state.counters["known_words"] = known;
    state.counters["known_top3"] = knownTop3;
    state.counters["free_words"] = freeWords;
    state.counters["tail_median_ms"] = percentile(tails, 0.5);
    state.counters["tail_p90_ms"] = percentile(tails, 0.9);
    state.counters["tail_max_ms"] = percentile(tails, 1.0);
    state.counters["audio_s"] = audioMs / 1000.0;
}

void BM_InGrammar(benchmark::State &state)
{
    run(state, true);
}
void BM_PastGrammar(benchmark::State &state)
{
    run(state, false);
}

BENCHMARK(BM_InGrammar)->ArgsProduct({{500, 2000, 5000}, {0, 1}})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PastGrammar)->ArgsProduct({{kGrammarCap}, {0, 1}})->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--lists") == 0)
            g_lists = QString::fromLocal8Bit(argv[i + 1]);
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--lists") == 0) {
            ++i;
            continue;
        }
        rest.push_back(argv[i]);
    }
    int count = int(rest.size());
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
