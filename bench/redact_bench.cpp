// Redaction runs on every engine log line a playback writes to its breadcrumbs and on
// every error text shown, so it must stay cheap per line.
#include "services/net/redact.h"
#include "services/provider/provider_url.h"

#include <benchmark/benchmark.h>

using namespace brintle;

namespace {

const QString kEngineLine =
    QStringLiteral("[ffmpeg] http: Opening "
                   "'http://alice:S3cr3t@tv.example.com:8080/live/alice/S3cr3t/123456.ts?token=abc' for reading");
const QString kPlainLine = QStringLiteral("[vd] Using video decoder h264 (native), 1920x1080 yuv420p, 25.000 fps");

void BM_RedactSecretsEngineLine(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(redactSecrets(kEngineLine));
}
BENCHMARK(BM_RedactSecretsEngineLine);

void BM_RedactBothEngineLine(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(redactUrls(redactSecrets(kEngineLine)));
}
BENCHMARK(BM_RedactBothEngineLine);

void BM_RedactBothPlainLine(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(redactUrls(redactSecrets(kPlainLine)));
}
BENCHMARK(BM_RedactBothPlainLine);

void BM_FriendlyErrorUnrecognised(benchmark::State &state)
{
    const QString error = QStringLiteral("Exception: Playlist returned 404 for get.php?username=a&password=b");
    for (auto _ : state)
        benchmark::DoNotOptimize(friendlyError(error));
}
BENCHMARK(BM_FriendlyErrorUnrecognised);

} // namespace

BENCHMARK_MAIN();
