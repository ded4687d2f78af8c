// The channel filter sheet over the test provider's 20,000-channel catalog, loaded into a real
// AppState: building the sheet (its first rebuild counts the countries of the shown list) and
// choosing a country (the state announces, the open sheet rebuilds from its counted countries).
#include "widgets/filter_sheet_model.h"

#include "support/await_task.h"
#include "support/ui_app_state.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <exception>
#include <memory>

namespace {

using namespace brintle;

struct Loaded {
    test::InProcessProvider provider{[] {
        testprovider::ServerOptions options;
        options.catalog = {.live = 20'000, .movies = 100, .series = 10};
        return options;
    }()};
    test::UiAppState ui;
};

Loaded &loaded()
{
    static Loaded *built = [] {
        auto *lib = new Loaded;
        test::awaitTask(lib->ui.load(lib->provider), std::chrono::minutes(5));
        return lib;
    }();
    return *built;
}

void BM_BuildChannelSheet(benchmark::State &state)
{
    AppState &app = loaded().ui.state();
    for (auto _ : state) {
        FilterSheetModel sheet;
        sheet.setAppState(&app);
        benchmark::DoNotOptimize(sheet.rowCount());
    }
    FilterSheetModel sheet;
    sheet.setAppState(&app);
    state.counters["countries"] = static_cast<double>(sheet.countries().size());
    state.counters["channels"] = static_cast<double>(app.views().shown()->live->size());
}
BENCHMARK(BM_BuildChannelSheet)->Unit(benchmark::kMillisecond);

void BM_ToggleCountry(benchmark::State &state)
{
    AppState &app = loaded().ui.state();
    FilterSheetModel sheet;
    sheet.setAppState(&app);
    for (auto _ : state)
        sheet.choose(static_cast<int>(FilterSection::country), 1);
    state.counters["counted"] = sheet.countryCounts();
    app.setChannelFilter(ChannelFilter::empty());
}
BENCHMARK(BM_ToggleCountry)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    try {
        (void)loaded();
    } catch (const std::exception &failure) {
        std::fprintf(stderr, "the library did not load: %s\n", failure.what());
        return 1;
    }
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
