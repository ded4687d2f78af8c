#pragma once

#include "services/net/net_config.h"
#include "services/net/url_peek.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>

namespace brintle {

// Largest body a call site accepts; a longer one fails instead of filling memory.
inline constexpr qint64 kBodyCapDefault = qint64(16) << 20;
inline constexpr qint64 kBodyCapList = qint64(256) << 20;  // player API lists and playlists
inline constexpr qint64 kBodyCapGuide = qint64(512) << 20; // programme guides

enum class HttpErrorKind { cancelled, invalidAddress, lookup, connect, tls, timeout, tooLarge, transfer };

// A failed request. what() is a finished English sentence with credentials and addresses
// already removed; osError() is the operating system's text when a socket call failed.
class HttpError : public std::runtime_error
{
public:
    HttpError(HttpErrorKind kind, const QString &message, QString osError = {});

    [[nodiscard]] HttpErrorKind kind() const { return m_kind; }
    [[nodiscard]] QString message() const;
    [[nodiscard]] const QString &osError() const { return m_osError; }
    // The message followed by " (" and the system's text ")" when there is one.
    [[nodiscard]] QString report() const;

private:
    HttpErrorKind m_kind;
    QString m_osError;
};

// Takes the body of a 2xx answer chunk by chunk, on the transfer's worker thread, in place of
// HttpResponse::body; answering false stops the transfer. Other answers keep their body.
using HttpBodyWriter = std::function<bool(const char *data, qint64 size)>;
// The bytes of a written body so far and its announced length (-1 when unknown), on the
// worker thread after each chunk.
using HttpBodyProgress = std::function<void(qint64 received, qint64 expected)>;

// Bytes of answer bodies that several requests hold between them, for one load that fetches
// several large lists at once. Shared by those requests; a body that would pass it fails as
// too large, with the budget's figure. A failed request gives its share back.
class HttpBodyBudget
{
public:
    explicit HttpBodyBudget(qint64 limit) : m_limit(limit) {}

    [[nodiscard]] qint64 limit() const { return m_limit; }
    [[nodiscard]] qint64 used() const { return m_used; }
    // Takes `bytes` when they fit within the limit; takes nothing and answers false otherwise.
    [[nodiscard]] bool take(qint64 bytes);
    void give(qint64 bytes) { m_used -= bytes; }

private:
    const qint64 m_limit;
    std::atomic<qint64> m_used{0};
};

struct HttpRequest {
    QString url;
    QByteArray method = "GET";
    HttpHeaders headers;
    QByteArray body;
    // The whole exchange, redirects included; zero means no limit of the request's own.
    std::chrono::milliseconds timeout{0};
    qint64 maxBodyBytes = kBodyCapDefault;
    // Refuses http, for the address and every redirect.
    bool httpsOnly = false;
    // Fails with the time-out sentence once this long passes without a byte from the server;
    // zero means no such limit.
    std::chrono::milliseconds stallLimit{0};
    // Fails with the time-out sentence when no byte of the response arrived this long after
    // the exchange with the server began (connecting and sending included); zero means no
    // such limit.
    std::chrono::milliseconds firstByteLimit{0};
    // false: a redirect comes back as the response, its status and Location intact.
    bool followRedirects = true;
    HttpBodyWriter bodyWriter;
    HttpBodyProgress bodyProgress;
    // The body held in memory counts against this budget too; none: only maxBodyBytes.
    std::shared_ptr<HttpBodyBudget> bodyBudget;
};

// The slowest steady download a large body is allowed: its whole transfer may take as long as
// the body cap takes at this rate.
inline constexpr qint64 kSlowestSteadyBytesPerSecond = 256'000;

// Sets the limits of a download that may be large and slow but moving: `limit` for the wait
// until the answer begins and for any stretch without a byte, and, for the whole exchange, a
// ceiling that a steady kSlowestSteadyBytesPerSecond transfer of `request.maxBodyBytes` passes.
void setProgressLimits(HttpRequest &request, std::chrono::milliseconds limit);

struct HttpResponse {
    int status = 0;
    QString url;                                  // after redirects
    QList<QPair<QByteArray, QByteArray>> headers; // names in lower case, in arrival order
    QByteArray body;

    [[nodiscard]] QByteArray header(const QByteArray &lowerName) const;
    // The MIME type of Content-Type without parameters, lower case; empty when absent.
    [[nodiscard]] QString mimeType() const;
};

// Numeric addresses of a host name for one address family, in the order to try them.
struct HostLookup {
    QStringList addresses;
    QString error; // set when the lookup failed; the list is then empty
};
// family is AF_INET, AF_INET6 or AF_UNSPEC.
using HostResolver = std::function<HostLookup(const QString &host, int family)>;

struct HttpClientOptions {
    // Connect to the IPv4 addresses one at a time before anything else (provider traffic).
    bool ipv4First = true;
    HostResolver resolver;                           // empty: the system's resolver
    std::chrono::milliseconds connectTimeout{12000}; // per IPv4 address
    // Certificate authorities to trust instead of the system's; empty: the system's.
    QString caBundle;
    int maxRedirects = 10;
};

// Stops a request at any point; shared between the caller and the worker.
class HttpCancel
{
public:
    HttpCancel();
    void cancel() const;
    [[nodiscard]] bool isCancelled() const;

    struct State;
    [[nodiscard]] const std::shared_ptr<State> &state() const { return m_state; }

private:
    std::shared_ptr<State> m_state;
};

// Runs each request as a blocking transfer on a thread pool of its own and hands the
// result back as a future (hand it to deliver()) or as an awaitable task.
class HttpClient
{
public:
    explicit HttpClient(HttpClientOptions options = {});

    [[nodiscard]] const HttpClientOptions &options() const { return m_options; }

    [[nodiscard]] QFuture<HttpResponse> start(HttpRequest request, HttpCancel cancel = {}) const;
    [[nodiscard]] QCoro::Task<HttpResponse> send(HttpRequest request, HttpCancel cancel = {}) const;
    [[nodiscard]] QCoro::Task<HttpResponse> get(const QString &url, std::chrono::milliseconds timeout,
                                                HttpHeaders headers = {}) const;

private:
    HttpClientOptions m_options;
};

// Calls `onDone` with the finished future on `receiver`'s thread, or never when the
// receiver is destroyed first. (Qt 6.4's QFuture::then(context, ...) asserts when the
// context dies before the future finishes.) Call it on the receiver's thread.
template<typename T, typename OnDone>
void deliver(const QFuture<T> &future, QObject *receiver, OnDone onDone)
{
    auto *watcher = new QFutureWatcher<T>(receiver);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, onDone = std::move(onDone)]() mutable {
        watcher->deleteLater();
        onDone(watcher->future());
    });
    watcher->setFuture(future);
}

// A client with the IPv4-first connection step, as `appHttp` is.
[[nodiscard]] std::shared_ptr<HttpClient> makeHttpClient(HttpClientOptions options = {});
// The process-wide client for provider traffic, made on first use and never closed.
[[nodiscard]] HttpClient &appHttp();
// The client of the metadata, subtitle, sync and update services: the system's own
// connection choice, otherwise the same rules.
[[nodiscard]] HttpClient &plainHttp();

// Status, MIME type and first body bytes of `url`. Connecting, the response head and the
// first body bytes each wait at most `timeout`; a body slower than that gives empty bytes,
// while a failure before the head arrived is raised. Follows `options` but its own limit.
// `cancel` ends it at once with a cancelled error.
[[nodiscard]] QCoro::Task<UrlPeek> peekUrl(QString url, HttpHeaders headers, std::chrono::milliseconds timeout,
                                           HttpClientOptions options = {}, HttpCancel cancel = {});

struct DiagnoseLimits {
    std::chrono::milliseconds connect{6000}; // each plain TCP connection
    std::chrono::milliseconds get{15000};    // the HTTP GET of "/"
};

// The connection test's report: host and port, DNS answers per family, plain connections
// to the first two addresses of each family and a GET of "/". Never fails. `client` must
// outlive the task.
[[nodiscard]] QCoro::Task<QString> diagnoseConnection(QString url, const HttpClient &client,
                                                      DiagnoseLimits limits = {});

} // namespace brintle
