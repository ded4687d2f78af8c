// tr runs in every bound label and again for each of them on a language change.
#include "l10n/l10n.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

using namespace brintle;

namespace {

void trKnownKey(benchmark::State &state)
{
    (void)L10n::use(QStringLiteral("es"));
    const QString key = QStringLiteral("Checking… {done} of {total}");
    for (auto _ : state)
        benchmark::DoNotOptimize(tr(key));
}
BENCHMARK(trKnownKey);

void trUnknownText(benchmark::State &state)
{
    (void)L10n::use(QStringLiteral("it"));
    const QString text = QStringLiteral("A channel name that is not a key");
    for (auto _ : state)
        benchmark::DoNotOptimize(tr(text));
}
BENCHMARK(trUnknownText);

void trfTwoValues(benchmark::State &state)
{
    (void)L10n::use(QStringLiteral("pt"));
    const QString key = QStringLiteral("Checking… {done} of {total}");
    for (auto _ : state)
        benchmark::DoNotOptimize(trf(key, {{QStringLiteral("done"), 3}, {QStringLiteral("total"), 10}}));
}
BENCHMARK(trfTwoValues);

// Every row of one language, as a screen full of labels re-translated after a switch.
void retranslateWholeTable(benchmark::State &state)
{
    (void)L10n::use(QStringLiteral("es"));
    const auto &rows = translationRows(QStringLiteral("es"));
    for (auto _ : state) {
        for (const auto &row : rows)
            benchmark::DoNotOptimize(tr(row.key));
    }
    state.SetItemsProcessed(state.iterations() * rows.size());
}
BENCHMARK(retranslateWholeTable);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
