// Speed of the test provider's generators, which other benchmarks use to make their input.
#include "catalog_generator.h"
#include "guide_generator.h"

#include <benchmark/benchmark.h>

using namespace brintle::testprovider;

namespace {

void BM_LargeCatalogLists(benchmark::State &state)
{
    // Declared outside the loop so that the counter can read the last iteration's size afterwards.
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto lists = playerApiLists(CatalogSpec{20000, 80000, 15000, 1});
        // Reset in each iteration; otherwise the counter would grow with the number of iterations
        // instead of giving the size of one set of lists.
        bytes = 0;
        for (const auto &l : lists)
            bytes += l.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_LargeCatalogLists)->Unit(benchmark::kMillisecond);

void BM_Playlist200k(benchmark::State &state)
{
    // Made before the loop, so the time covers only writing the playlist text, unlike the lists
    // above, whose call takes the spec itself.
    const GeneratedCatalog cat = generateCatalog(CatalogSpec{20000, 180000, 0, 1});
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string m3u = m3uPlaylist(cat);
        bytes = m3u.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_Playlist200k)->Unit(benchmark::kMillisecond);

void BM_Guide2000Channels7Days(benchmark::State &state)
{
    std::size_t bytes = 0;
    for (auto _ : state) {
        // Building the string and freeing it at the end of the iteration are both timed.
        const std::string xml = xmltvGuide(2000, 7, 1709769600);
        bytes = xml.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_Guide2000Channels7Days)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
