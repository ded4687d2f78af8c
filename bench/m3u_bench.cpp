// Playlist parsing: a generated 200,000-entry playlist (60,000 channels, some with player
// options, then 140,000 films; fixed seed), from bytes to a catalog.
// `m3u_bench --write-playlist FILE` writes that playlist for bench/m3u_vs_node.sh instead.
#include "services/provider/m3u_parser.h"

#include "catalog_generator.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

using namespace brintle;

namespace {

const std::string &generatedPlaylist()
{
    static const std::string playlist = testprovider::m3uPlaylist(testprovider::CatalogSpec{60'000, 140'000, 0, 17});
    return playlist;
}

void BM_M3uBytesToCatalog(benchmark::State &state)
{
    const std::string &text = generatedPlaylist();
    const QByteArrayView bytes(text.data(), qsizetype(text.size()));
    std::size_t items = 0;
    for (auto _ : state) {
        const CatalogPtr catalog = parseM3uUtf8(bytes);
        items = catalog->size();
        benchmark::DoNotOptimize(catalog);
    }
    state.counters["items"] = double(items);
    state.counters["MB"] = double(text.size()) / 1e6;
}

} // namespace

BENCHMARK(BM_M3uBytesToCatalog)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--write-playlist") == 0) {
        const std::string &playlist = generatedPlaylist();
        FILE *out = std::fopen(argv[2], "wb");
        const bool written = out && std::fwrite(playlist.data(), 1, playlist.size(), out) == playlist.size();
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
