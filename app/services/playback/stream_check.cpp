#include "services/playback/stream_check.h"

#include "services/net/net_config.h"
#include "services/playback/mpv_engine.h"

#include <QUrl>

#include <algorithm>
#include <exception>
#include <memory>
#include <vector>

namespace brintle {

namespace {

const QString kBadAddress = QStringLiteral("bad address");

// A later header replaces an earlier one of the same name, whatever its spelling.
void putHeader(HttpHeaders &headers, const QString &name, const QString &value)
{
    for (auto it = headers.begin(); it != headers.end();)
        it = it.key().compare(name, Qt::CaseInsensitive) == 0 ? headers.erase(it) : std::next(it);
    headers.insert(name, value);
}

HttpHeaders probeHeaders(const MediaItem &item)
{
    HttpHeaders headers;
    putHeader(headers, QStringLiteral("Range"), QStringLiteral("bytes=0-2047"));
    const HttpHeaders configured = NetConfig::headers();
    for (auto it = configured.cbegin(); it != configured.cend(); ++it)
        putHeader(headers, it.key(), it.value());
    if (item.hdr)
        for (const auto &[name, value] : *item.hdr)
            putHeader(headers, name, value);
    return headers;
}

// A web page where a stream should be: an error or sign-in page answered with status 200.
bool isWebPage(const UrlPeek &peek)
{
    if (peek.contentType.contains(QLatin1String("text/html")))
        return true;
    QString start = QString::fromLatin1(peek.head.left(16));
    qsizetype blanks = 0;
    while (blanks < start.size() && start.at(blanks).isSpace())
        ++blanks;
    start = start.mid(blanks).toLower();
    return start.startsWith(QLatin1String("<!doctype")) || start.startsWith(QLatin1String("<html"));
}

struct CheckRun {
    MediaList items;
    StreamCheckStop stop;
    StreamCheckResult onResult;
    StreamCheckOptions options;
    std::size_t next = 0;
    int finished = 0;
    // A worker failed: the others end too, so that nobody reports into a caller that is gone.
    bool halted = false;

    [[nodiscard]] bool stopped() const { return halted || stop(); }
};

QCoro::Task<> checkWorker(std::shared_ptr<CheckRun> run)
{
    for (;;) {
        if (run->stopped() || run->next >= run->items.size())
            co_return;
        const MediaItemPtr item = run->items[run->next++];
        auto probing = streamProblem(item, run->options);
        const std::optional<QString> problem = co_await std::move(probing);
        if (run->stopped())
            co_return;
        ++run->finished;
        run->onResult(item, problem, run->finished);
    }
}

} // namespace

QCoro::Task<> checkStreams(MediaList items, StreamCheckStop stop, StreamCheckResult onResult, int workers,
                           StreamCheckOptions options)
{
    auto run = std::make_shared<CheckRun>();
    run->items = std::move(items);
    run->stop = std::move(stop);
    run->onResult = std::move(onResult);
    run->options = std::move(options);

    const int count = std::clamp(workers, 1, kMaxStreamCheckWorkers);
    std::vector<QCoro::Task<>> running;
    running.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        running.push_back(checkWorker(run));

    std::exception_ptr failure;
    for (QCoro::Task<> &worker : running) {
        try {
            co_await std::move(worker);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
            run->halted = true;
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<std::optional<QString>> streamProblem(MediaItemPtr item, StreamCheckOptions options)
{
    if (!item->url || item->url->isEmpty())
        co_return std::nullopt;
    const QString &url = *item->url;
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme().isEmpty() || parsed.host().isEmpty())
        co_return kBadAddress;
    const QString scheme = parsed.scheme().toLower();
    // The player opens these itself; an HTTP request to them could only fail.
    if (scheme == QLatin1String("udp") || scheme == QLatin1String("rtp"))
        co_return std::nullopt;
    // What the player refuses can never play, whether or not something answers there.
    if (!MpvEngine::isOpenable(url))
        co_return kBadAddress;

    UrlPeek peek;
    try {
        auto peeking = peekUrl(url, probeHeaders(*item), options.probeLimit, options.http, options.cancel);
        peek = co_await std::move(peeking);
    } catch (const HttpError &error) {
        // Among them a redirect to another scheme, which the HTTP layer refuses.
        co_return error.kind() == HttpErrorKind::timeout ? QStringLiteral("timed out") : QStringLiteral("unreachable");
    }
    // Too many requests: the server is there and busy, the channel is alive.
    if (peek.status == 429)
        co_return std::nullopt;
    if (peek.status > 399)
        co_return QStringLiteral("HTTP %1").arg(peek.status);
    if (peek.head.isEmpty())
        co_return QStringLiteral("no data");
    if (isWebPage(peek))
        co_return QStringLiteral("not a stream");
    co_return std::nullopt;
}

} // namespace brintle
