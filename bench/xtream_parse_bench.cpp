// parseCatalog on a generated catalog of 20,000 channels, 100,000 films and 15,000 series.
//   xtream_parse_bench [benchmark flags]   run the benchmark
//   xtream_parse_bench --write-lists DIR    save the six list bodies as DIR/<action>.json
#include "services/provider/xtream_parse.h"

#include "catalog_generator.h"

#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

using namespace brintle;
namespace tp = brintle::testprovider;

namespace {

// One spec for both modes, so the saved lists match what the benchmark parses.
const tp::CatalogSpec kSpec{20000, 100000, 15000, 1};

const std::array<std::string, 6> &lists()
{
    // Generated on the first call and kept to the end of the program, so the repeated calls below
    // cost nothing more.
    static const auto generated = tp::playerApiLists(kSpec);
    return generated;
}

XtreamBodies bodies()
{
    XtreamBodies out;
    // With room past the end, as the HTTP client and the cache hand bodies over.
    for (std::size_t i = 0; i < out.size(); ++i) {
        // Reserved first, so that append fills this buffer and the 64 spare bytes remain behind
        // the text.
        out[i].reserve(qsizetype(lists()[i].size()) + 64);
        out[i].append(lists()[i].data(), qsizetype(lists()[i].size()));
    }
    return out;
}

void BM_ParseCatalog(benchmark::State &state)
{
    // Built before the timed loop; every iteration parses the same bodies.
    const XtreamBodies input = bodies();
    qint64 bytes = 0;
    for (const auto &body : input)
        bytes += body.size();
    std::size_t items = 0;
    for (auto _ : state) {
        const CatalogPtr catalog = parseCatalog(QStringLiteral("http://127.0.0.1:8080"), QStringLiteral("demo"),
                                                QStringLiteral("demo-pass"), input);
        items = catalog->size();
        benchmark::DoNotOptimize(catalog);
    }
    // Both totals cover all iterations and become rates per second, while the counters below
    // describe one catalog. MB means a million bytes.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * items));
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["items"] = static_cast<double>(items);
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
// The library picks the number of iterations needed to fill at least three seconds.
BENCHMARK(BM_ParseCatalog)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Returns the exit code of the program: 0 when all lists are saved, 1 at the first failure, with
// the files already written left in place.
int writeLists(const char *folder)
{
    // Creates missing parent folders too, and succeeds when the folder already exists.
    if (!QDir().mkpath(QString::fromLocal8Bit(folder)))
        return 1;
    for (std::size_t i = 0; i < lists().size(); ++i) {
        // The position in lists() is also the XtreamList value, which names the file.
        QFile file(QDir(QString::fromLocal8Bit(folder))
                       .filePath(QString::fromLatin1(xtreamListAction(static_cast<XtreamList>(i))) + ".json"));
        // A short write counts as a failure, just like a file that cannot be opened.
        if (!file.open(QIODevice::WriteOnly)
            || file.write(lists()[i].data(), qint64(lists()[i].size())) != qint64(lists()[i].size())) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
            return 1;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--write-lists") == 0)
        return writeLists(argv[2]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
