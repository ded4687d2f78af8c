// The picture cache's hot paths: a full-HD JPEG decoded straight to a poster tile's width, and
// a screen of 200 tiles loaded warm from the disk (files and index there, nothing decoded yet).
#include "services/net/http_client.h"
#include "services/net/image_cache.h"

#include "media_library.h"
#include "provider_server.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace brintle;
using namespace std::chrono_literals;

namespace {

void decodeFullHdTo340(benchmark::State &state)
{
    const std::string jpeg = testprovider::jpegImage(1920, 1080, 7);
    const QByteArray bytes = QByteArray::fromStdString(jpeg);
    for (auto _ : state) {
        QString error;
        QImage image = decodeImage(bytes, 340, 8192, &error);
        if (image.width() != 340)
            state.SkipWithError("not decoded at 340");
        benchmark::DoNotOptimize(image);
    }
    state.counters["jpeg_kib"] = double(bytes.size()) / 1024;
}

int loadAll(NetImageCache &cache, const QStringList &urls)
{
    int left = int(urls.size());
    int pictures = 0;
    for (const QString &url : urls)
        cache.load(url, 340, [&](const QImage &image, const QString &) {
            pictures += image.isNull() ? 0 : 1;
            --left;
        });
    const QDeadlineTimer limit(120s);
    while (left > 0 && !limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return pictures;
}

void warmTilesFromDisk(benchmark::State &state)
{
    testprovider::ProviderServer server;
    if (!server.start()) {
        state.SkipWithError("test provider did not start");
        return;
    }
    QTemporaryDir dir;
    const HttpClient client(HttpClientOptions{.ipv4First = false});
    QStringList urls;
    for (int i = 1; i <= 200; ++i)
        urls << QStringLiteral("%1/images/%2/%3.jpg")
                    .arg(QString::fromStdString(server.baseUrl()),
                         i % 2 ? QStringLiteral("movie") : QStringLiteral("series"))
                    .arg(i);
    {
        NetImageCache filling(dir.path(), {}, &client);
        if (loadAll(filling, urls) != 200) {
            state.SkipWithError("pictures did not download");
            return;
        }
    }
    for (auto _ : state) {
        // A new cache: the files and index are there, nothing is decoded.
        NetImageCache cache(dir.path(), {}, &client);
        if (loadAll(cache, urls) != 200)
            state.SkipWithError("pictures did not load");
    }
    state.counters["tiles"] = 200;
}

} // namespace

BENCHMARK(decodeFullHdTo340)->Unit(benchmark::kMillisecond);
BENCHMARK(warmTilesFromDisk)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
