/*
 * Turns blocking transfers into futures and coroutines: requests, peeks and the steps of the
 * connection report run as jobs on one private thread pool, and the caller awaits the matching
 * QFuture. What a job throws travels through that future to whoever reads it. A request or a peek
 * can be stopped in two ways, by the shared HttpCancel state or by cancelling the future, and its
 * job polls both. The pool and the two shared clients come into being on first use.
 */
#include "services/net/http_client.h"

#include "services/net/http_client_io.h"
#include "services/net/redact.h"

#include <QCoro/QCoroFuture>
#include <QPromise>
#include <QThreadPool>
#include <QUrl>

#include <curl/curl.h>
#include <sys/socket.h>

namespace brintle {

namespace {

// Transfers block their worker for their whole life, so the pool is the program's own and
// wide enough for the parallel lists, playlists and stream checks together. Never
// destroyed: a transfer may still be running when the program ends.
QThreadPool &httpPool()
{
    // The destructor of QThreadPool waits for running jobs, so a static object in place of this
    // pointer would hold up the program's exit until the last transfer ended.
    static QThreadPool *pool = [] {
        auto *created = new QThreadPool;
        created->setMaxThreadCount(64);
        return created;
    }();
    return *pool;
}

// Runs `work` on the HTTP pool; whatever it throws reaches the future's reader unchanged.
template<typename T, typename Work>
QFuture<T> runOnPool(Work work)
{
    // QPromise can only be moved; the shared pointer keeps the job copyable, as a std::function
    // needs.
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    httpPool().start([promise, work = std::move(work)]() mutable {
        try {
            promise->addResult(work(*promise));
        } catch (...) {
            promise->setException(std::current_exception());
        }
        // Runs after a result and after an exception alike; a promise destroyed unfinished would
        // show up as a cancelled future instead.
        promise->finish();
    });
    return future;
}

QString familyName(int family)
{
    return family == AF_INET ? QStringLiteral("IPv4") : QStringLiteral("IPv6");
}

} // namespace

HttpError::HttpError(HttpErrorKind kind, const QString &message, QString osError)
    : std::runtime_error(message.toStdString()), m_kind(kind), m_osError(std::move(osError))
{}

QString HttpError::message() const
{
    // The constructor stored the text as UTF-8 and this decodes it as UTF-8, so letters outside
    // ASCII survive.
    return QString::fromStdString(what());
}

QString HttpError::report() const
{
    if (m_osError.isEmpty())
        return message();
    return message() + QStringLiteral(" (") + m_osError + QLatin1Char(')');
}

bool HttpBodyBudget::take(qint64 bytes)
{
    qint64 used = m_used.load();
    do {
        // Compares by subtraction, so a huge `bytes` cannot overflow a sum. With a limit of 100
        // and 70 used, 30 fits and 31 is refused. When another thread changes m_used in between,
        // the exchange fails, reloads `used`, and the test runs again.
        if (bytes > m_limit - used)
            return false;
    } while (!m_used.compare_exchange_weak(used, used + bytes));
    return true;
}

void setProgressLimits(HttpRequest &request, std::chrono::milliseconds limit)
{
    request.firstByteLimit = limit;
    request.stallLimit = limit;
    // Whole seconds and the remainder are converted apart, so that multiplying by 1000 cannot
    // overflow for a very large cap. The default cap of 16,777,216 bytes gives 65 s plus 137,216
    // bytes, which is 536 ms: 65,536 ms in all.
    const qint64 transferMs = request.maxBodyBytes / kSlowestSteadyBytesPerSecond * 1000
        + request.maxBodyBytes % kSlowestSteadyBytesPerSecond * 1000 / kSlowestSteadyBytesPerSecond;
    request.timeout = limit + std::chrono::milliseconds(transferMs);
}

QByteArray HttpResponse::header(const QByteArray &lowerName) const
{
    // The comparison is exact, so a name with capitals finds nothing. Of repeated headers the
    // first wins.
    for (const auto &[name, value] : headers) {
        if (name == lowerName)
            return value;
    }
    return {};
}

QString HttpResponse::mimeType() const
{
    const QByteArray value = header("content-type");
    // "Text/HTML; charset=UTF-8" becomes "text/html".
    const qsizetype end = value.indexOf(';');
    return QString::fromLatin1((end < 0 ? value : value.first(end)).trimmed().toLower());
}

// Copies share this state, so cancelling through one copy stops the requests started with another.
HttpCancel::HttpCancel() : m_state(std::make_shared<State>()) {}

void HttpCancel::cancel() const
{
    // The flag goes up before the wake-ups, so a worker woken here finds it set. The lock keeps
    // the list steady while it is walked.
    m_state->cancelled = true;
    std::lock_guard lock(m_state->mutex);
    for (void *multi : m_state->waiting)
        curl_multi_wakeup(static_cast<CURLM *>(multi));
}

bool HttpCancel::isCancelled() const
{
    return m_state->cancelled;
}

HttpClient::HttpClient(HttpClientOptions options) : m_options(std::move(options)) {}

QFuture<HttpResponse> HttpClient::start(HttpRequest request, HttpCancel cancel) const
{
    // The clock starts here and not when a thread picks the job up: with a 15 s timeout, 4 s in
    // the queue leave 11 s. The options are copied, so the job does not depend on the client
    // staying alive.
    return runOnPool<HttpResponse>([request = std::move(request), options = m_options, cancel = std::move(cancel),
                                    queuedAt = std::chrono::steady_clock::now()](QPromise<HttpResponse> &promise) {
        return performRequest(
            request, options, cancel.state(), [&] { return cancel.isCancelled() || promise.isCanceled(); }, queuedAt);
    });
}

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request, HttpCancel cancel) const
{
    co_return co_await start(std::move(request), std::move(cancel));
}

QCoro::Task<HttpResponse> HttpClient::get(const QString &url, std::chrono::milliseconds timeout,
                                          HttpHeaders headers) const
{
    HttpRequest request;
    request.url = url;
    request.timeout = timeout;
    request.headers = std::move(headers);
    // Everything has been copied into the request by now, so `url` need not outlive the first
    // suspension.
    QFuture<HttpResponse> future = start(std::move(request));
    co_return co_await future;
}

std::shared_ptr<HttpClient> makeHttpClient(HttpClientOptions options)
{
    options.ipv4First = true;
    return std::make_shared<HttpClient>(std::move(options));
}

HttpClient &appHttp()
{
    static const std::shared_ptr<HttpClient> client = makeHttpClient();
    return *client;
}

HttpClient &plainHttp()
{
    // Without ipv4First, exchange() passes no address list and libcurl looks up and chooses by
    // itself.
    static HttpClient client(HttpClientOptions{.ipv4First = false});
    return client;
}

QCoro::Task<UrlPeek> peekUrl(QString url, HttpHeaders headers, std::chrono::milliseconds timeout,
                             HttpClientOptions options, HttpCancel cancel)
{
    // Captures by value, so the job does not lean on this coroutine's frame.
    QFuture<UrlPeek> future = runOnPool<UrlPeek>([=](QPromise<UrlPeek> &promise) {
        return performPeek(url, headers, timeout, options, cancel.state(),
                           [&] { return cancel.isCancelled() || promise.isCanceled(); });
    });
    co_return co_await future;
}

QCoro::Task<QString> diagnoseConnection(QString url, const HttpClient &client, DiagnoseLimits limits)
{
    const QUrl parsed(url);
    const QString host = parsed.host(QUrl::FullyEncoded);
    const int port = parsed.port(parsed.scheme() == QLatin1String("https") ? 443 : 80);
    QStringList lines{QStringLiteral("Host: %1:%2").arg(host).arg(port)};

    const HostResolver resolve = client.options().resolver ? client.options().resolver : HostResolver(&systemLookup);
    QStringList kept;
    for (const int family : {AF_INET, AF_INET6}) {
        QFuture<HostLookup> looked = runOnPool<HostLookup>([=](auto &) { return resolve(host, family); });
        const HostLookup lookup = co_await looked;
        const QString text = lookup.error.isEmpty() ? lookup.addresses.join(QStringLiteral(", "))
                                                    : QStringLiteral("Host lookup failed (%1)").arg(lookup.error);
        lines << QStringLiteral("DNS %1: %2").arg(familyName(family), redactSecrets(text));
        // At most two addresses per family, so at most four probes, run one after another: up to
        // 24 s at the default 6 s each.
        kept << lookup.addresses.mid(0, 2);
    }

    for (const QString &address : std::as_const(kept)) {
        QFuture<TcpProbe> probing =
            runOnPool<TcpProbe>([=](auto &) { return probeTcp(address, port, limits.connect); });
        const TcpProbe probe = co_await probing;
        if (probe.ok)
            lines << QStringLiteral("Connect %1: ok in %2 ms").arg(address).arg(probe.elapsedMs);
        else
            lines << QStringLiteral("Connect %1: failed after %2 ms, %3")
                         .arg(address)
                         .arg(probe.elapsedMs)
                         .arg(redactSecrets(probe.error));
    }

    // Only the root is fetched; path, query and user info, where account details may stand, are
    // dropped.
    QUrl root = parsed;
    root.setPath(QStringLiteral("/"));
    root.setQuery(QString());
    root.setFragment(QString());
    root.setUserInfo(QString());
    try {
        QCoro::Task<HttpResponse> getting = client.get(root.toString(), limits.get, NetConfig::headers());
        const HttpResponse response = co_await std::move(getting);
        // Any status counts as an answer, a 404 included.
        lines << QStringLiteral("HTTP GET /: %1").arg(response.status);
    } catch (const HttpError &error) {
        // HttpError must be caught before its base class, or the system's text in report() would
        // be lost.
        lines << QStringLiteral("HTTP GET /: failed, ") + redactSecrets(error.report());
    } catch (const std::exception &error) {
        lines << QStringLiteral("HTTP GET /: failed, ") + redactSecrets(QString::fromUtf8(error.what()));
    }
    co_return lines.join(QLatin1Char('\n')).trimmed();
}

} // namespace brintle
