#pragma once

// The blocking half of the HTTP client: name lookups, the connection step and one libcurl
// transfer. Everything here runs on a worker thread.

#include "services/net/http_client.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace brintle {

struct HttpCancel::State {
    std::atomic<bool> cancelled{false};
    std::mutex mutex;
    std::vector<void *> waiting; // libcurl multi handles to wake on cancel
};

using CancelCheck = std::function<bool()>;

// getaddrinfo for one family (AF_INET, AF_INET6 or AF_UNSPEC), numeric addresses in its order.
[[nodiscard]] HostLookup systemLookup(const QString &host, int family);

// What one attempt of the connection step gave.
struct AttemptOutcome {
    bool connected = false; // the connection, TLS included, was made
    bool final = false;     // cancelled or out of time: no other address may be tried
    std::optional<HttpResponse> response;
    std::optional<HttpError> error;
};

// One exchange with the host pinned to `addresses` (empty: libcurl resolves it itself),
// connecting within `connectLimit` when one is given.
using ConnectAttempt =
    std::function<AttemptOutcome(const QStringList &addresses, std::optional<std::chrono::milliseconds> connectLimit)>;

// The connection step of provider traffic: the host's IPv4 addresses one at a time, each
// with its own connect limit and TLS start, the first failure raised once all failed; the
// system's own choice among all addresses only when the host has no IPv4 address.
[[nodiscard]] AttemptOutcome ipv4FirstConnect(const QString &host, const HttpClientOptions &options,
                                              const CancelCheck &cancelled, const ConnectAttempt &attempt,
                                              std::optional<std::chrono::milliseconds> systemConnectLimit);

// A request carried out from start to end, redirects included; throws HttpError. The
// request's time limit counts from `queuedAt`, so time spent waiting for a worker counts.
[[nodiscard]] HttpResponse performRequest(const HttpRequest &request, const HttpClientOptions &options,
                                          const std::shared_ptr<HttpCancel::State> &cancel,
                                          const CancelCheck &cancelled, std::chrono::steady_clock::time_point queuedAt);

// The blocking half of peekUrl; throws HttpError.
[[nodiscard]] UrlPeek performPeek(const QString &url, const HttpHeaders &headers, std::chrono::milliseconds timeout,
                                  const HttpClientOptions &options, const std::shared_ptr<HttpCancel::State> &cancel,
                                  const CancelCheck &cancelled);

// A plain TCP connection made and closed at once, for the connection test.
struct TcpProbe {
    bool ok = false;
    qint64 elapsedMs = 0;
    QString error; // "message (system text)" when it failed
};
[[nodiscard]] TcpProbe probeTcp(const QString &address, int port, std::chrono::milliseconds limit);

// "30 s", "0.3 s": a time limit as error texts give it.
[[nodiscard]] QString secondsText(std::chrono::milliseconds limit);

} // namespace brintle
