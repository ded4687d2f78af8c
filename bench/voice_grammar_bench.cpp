// Offline recognition against grammars of catalog names of growing size: how many of ten
// names, spoken by espeak-ng's en-us voice and drawn evenly from the grammar, come back exactly,
// and the time one utterance takes from its WAV to the final result. The grammar's cap in
// services/voice/speech_grammar.h is chosen from these figures (bench/README.md).
#include "services/voice/voice_input.h"

#include "support/provider_catalog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <map>

using namespace brintle;

namespace {

QStringList catalogNames()
{
    static const QStringList names = [] {
        QStringList all;
        const CatalogPtr catalog = fixtures::providerCatalog({.live = 3000, .movies = 3000, .series = 1000});
        for (const auto &item : catalog->all())
            all.append(item->name);
        return all;
    }();
    return names;
}

QString speak(const QTemporaryDir &dir, const QString &text, int n)
{
    const QString raw = dir.filePath(QStringLiteral("raw%1.wav").arg(n));
    QString out = dir.filePath(QStringLiteral("say%1.wav").arg(n));
    QProcess::execute(QStringLiteral("espeak-ng"),
                      {QStringLiteral("-v"), QStringLiteral("en-us"), QStringLiteral("-w"), raw, text});
    QProcess::execute(QStringLiteral("ffmpeg"),
                      {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-i"),
                       raw, QStringLiteral("-af"), QStringLiteral("apad=pad_dur=0.5"), QStringLiteral("-ar"),
                       QStringLiteral("16000"), QStringLiteral("-ac"), QStringLiteral("1"), out});
    QFile::remove(raw);
    return out;
}

// The final words for one file, or empty.
QString recognise(const QString &wav, const QStringList &names, int cap)
{
    SpeechVoiceInput::Options options;
    options.grammarCap = cap;
    options.feed = [wav] { return std::unique_ptr<AudioFeed>(std::make_unique<WavFeed>(wav)); };
    SpeechVoiceInput input(options);
    input.setPhrases(names);
    QString final;
    bool over = false;
    QEventLoop loop;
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
    return final;
}

void BM_GrammarSize(benchmark::State &state)
{
    const int cap = int(state.range(0));
    const QStringList names = catalogNames();
    QTemporaryDir dir;
    // The grammar's own names, as the recogniser keeps them.
    QStringList kept;
    {
        SpeechVoiceInput::Options options;
        options.grammarCap = cap;
        // Only for the grammar it builds; nothing is awaited.
        const QString wav = speak(dir, QStringLiteral("news"), 0);
        options.feed = [wav] { return std::unique_ptr<AudioFeed>(std::make_unique<WavFeed>(wav)); };
        SpeechVoiceInput probe(options);
        probe.setPhrases(names);
        auto starting = probe.start([](const QString &) {}, [](const QString &, bool) {});
        Q_UNUSED(starting);
        kept = probe.grammarNames();
        auto cancelling = probe.cancel();
        Q_UNUSED(cancelling);
    }
    std::vector<std::pair<QString, QString>> files;
    const auto step = std::max<qsizetype>(1, kept.size() / 10);
    for (qsizetype i = 0; i < 10 && i * step < kept.size(); ++i)
        files.emplace_back(kept.at(i * step), speak(dir, spokenWords(kept.at(i * step)).join(u' '), int(i) + 1));
    int right = 0;
    int total = 0;
    for (auto _ : state) {
        for (const auto &[name, wav] : files) {
            right += recognise(wav, names, cap) == name ? 1 : 0;
            ++total;
        }
    }
    state.counters["grammar"] = double(kept.size());
    state.counters["right_pct"] = total ? 100.0 * right / total : 0;
    state.counters["utterances"] = benchmark::Counter(double(total), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GrammarSize)
    ->Arg(10)
    ->Arg(25)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->Arg(400)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
