/*
 * Carries out requests on the calling worker thread, hop by hop. performRequest() and
 * performPeek() both enter follow(), which turns each hop into a TransferSpec, has exchange()
 * connect and transfer it, and then returns the response or rewrites the hop for the next
 * redirect. exchange() leaves the address to libcurl or goes through ipv4FirstConnect(), which
 * calls back with the addresses to try. Failed attempts come up as AttemptOutcome values, and
 * follow() throws their errors. systemLookup() and probeTcp() stand apart from that path and block
 * as well.
 */
#include "services/net/http_client_io.h"

#include "services/net/http_transfer.h"
#include "services/net/redact.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QUrl>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace brintle {

Q_LOGGING_CATEGORY(lcHttp, "brintle.http", QtInfoMsg)

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

bool isLiteral(const QString &host, int family)
{
    // Sized for IPv6, whose 16 bytes also hold the 4 of an IPv4 address.
    unsigned char buffer[sizeof(in6_addr)];
    return inet_pton(family, host.toLatin1().constData(), buffer) == 1;
}

HttpError lookupFailure(const QString &host, const QString &why)
{
    QString text = QStringLiteral("The address could not be found (failed host lookup: '%1')").arg(host);
    if (!why.isEmpty())
        text += QStringLiteral(": ") + why;
    return {HttpErrorKind::lookup, redactSecrets(text) + QLatin1Char('.'), why};
}

// The proxy the environment names for `url`, read as libcurl reads it: "http_proxy" (lower
// case only) or "HTTPS_PROXY"/"https_proxy", else "all_proxy", unless "no_proxy" covers the host.
std::optional<QUrl> proxyFor(const QUrl &url)
{
    const auto env = [](const char *name) { return qEnvironmentVariable(name).trimmed(); };
    // The lower-case name wins; the capitals are read only when it is unset or blank.
    QString noProxy = env("no_proxy");
    if (noProxy.isEmpty())
        noProxy = env("NO_PROXY");
    const QString host = url.host(QUrl::FullyEncoded).toLower();
    for (QString entry : noProxy.split(QRegularExpression(QStringLiteral("[,\\s]+")), Qt::SkipEmptyParts)) {
        entry = entry.toLower();
        if (entry == QLatin1String("*"))
            return std::nullopt;
        // A leading dot makes no difference: "example.org" and ".example.org" both cover
        // example.org and tv.example.org, but not myexample.org, because the suffix test puts the
        // dot back.
        if (entry.startsWith(QLatin1Char('.')))
            entry.remove(0, 1);
        if (host == entry || host.endsWith(QLatin1Char('.') + entry))
            return std::nullopt;
    }
    QString proxy = url.scheme() == QLatin1String("https") ? env("https_proxy") : env("http_proxy");
    if (proxy.isEmpty() && url.scheme() == QLatin1String("https"))
        proxy = env("HTTPS_PROXY");
    if (proxy.isEmpty())
        proxy = env("all_proxy");
    if (proxy.isEmpty())
        proxy = env("ALL_PROXY");
    if (proxy.isEmpty())
        return std::nullopt;
    if (!proxy.contains(QStringLiteral("://")))
        proxy.prepend(QStringLiteral("http://"));
    QUrl parsed(proxy);
    // An unusable value counts as no proxy, and specFor() then names the server itself.
    if (!parsed.isValid() || parsed.host().isEmpty())
        return std::nullopt;
    return parsed;
}

// The request as the next exchange sends it. follow() rewrites it after a redirect, while the
// caller's HttpRequest stays as it was.
struct Hop {
    QUrl url;
    QByteArray method;
    QByteArray body;
    HttpHeaders headers;
};

TransferSpec specFor(const Hop &hop, const HttpRequest &request, const HttpClientOptions &options,
                     std::optional<Clock::time_point> deadline)
{
    TransferSpec spec;
    spec.url = hop.url.toEncoded();
    if (const std::optional<QUrl> proxy = proxyFor(hop.url)) {
        // Through a proxy the connection step connects to the proxy; libcurl builds the
        // tunnel and any TLS with the server itself.
        spec.proxy = proxy->toEncoded();
        spec.host = proxy->host(QUrl::FullyEncoded);
        // libcurl assumes 1080 for an HTTP or SOCKS proxy named without a port, and the spec has
        // to mean the same one.
        spec.port = proxy->port(1080);
    } else {
        spec.host = hop.url.host(QUrl::FullyEncoded);
        spec.port = hop.url.port(hop.url.scheme() == QLatin1String("https") ? 443 : 80);
    }
    spec.method = hop.method;
    spec.body = hop.body;
    spec.headers = hop.headers;
    spec.maxBodyBytes = request.maxBodyBytes;
    // An absolute moment shared by all hops, so a redirect does not restart the time allowed. The
    // stall and first-byte limits are durations and are handed to each hop anew.
    spec.deadline = deadline;
    spec.timeout = request.timeout;
    spec.caBundle = options.caBundle;
    if (request.httpsOnly)
        spec.protocols = "https";
    spec.stallLimit = request.stallLimit;
    spec.firstByteLimit = request.firstByteLimit;
    spec.bodyWriter = request.bodyWriter;
    spec.bodyProgress = request.bodyProgress;
    spec.bodyBudget = request.bodyBudget;
    return spec;
}

bool isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}

bool isHttps(const QUrl &url)
{
    return url.scheme() == QLatin1String("https");
}

// One hop through the connection step chosen by the client's options.
AttemptOutcome exchange(const TransferSpec &spec, const HttpClientOptions &options,
                        const std::shared_ptr<HttpCancel::State> &cancel, const CancelCheck &cancelled,
                        std::optional<milliseconds> systemConnectLimit)
{
    const ConnectAttempt attempt = [&](const QStringList &addresses, std::optional<milliseconds> limit) {
        // Trims the connect limit to what is left of the deadline: 12 s with 5 s left becomes 5 s.
        // Rounding up and the floor of 1 ms keep it from reaching zero or below, even when the
        // deadline has passed.
        if (limit && spec.deadline) {
            const auto left = std::chrono::ceil<milliseconds>(*spec.deadline - Clock::now());
            limit = std::max(milliseconds(1), std::min(*limit, left));
        }
        return runTransfer(spec, addresses, limit, cancel, cancelled);
    };
    if (!options.ipv4First)
        return attempt({}, systemConnectLimit);
    return ipv4FirstConnect(spec.host, options, cancelled, attempt, systemConnectLimit);
}

// Loops until an answer is not a redirect to follow, and throws HttpError on any failed hop.
// `peekLimit` also serves as the connect limit wherever libcurl picks among addresses.
HttpResponse follow(const HttpRequest &request, const HttpClientOptions &options, std::optional<milliseconds> peekLimit,
                    const std::shared_ptr<HttpCancel::State> &cancel, const CancelCheck &cancelled,
                    Clock::time_point queuedAt)
{
    Hop hop{QUrl(request.url), request.method, request.body, request.headers};
    if (!isWebAddress(hop.url)) {
        const QString scheme = hop.url.scheme();
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
            throw HttpError(HttpErrorKind::invalidAddress, QStringLiteral("The address is not valid."));
        throw HttpError(HttpErrorKind::invalidAddress, QStringLiteral("Only http and https addresses can be fetched."));
    }
    if (request.httpsOnly && !isHttps(hop.url))
        throw HttpError(HttpErrorKind::invalidAddress, QStringLiteral("Only https addresses can be fetched here."));
    std::optional<Clock::time_point> deadline;
    // A zero timeout leaves the deadline empty, and `queuedAt` then has no effect.
    if (request.timeout.count() > 0)
        deadline = queuedAt + request.timeout;

    for (int redirects = 0;; ++redirects) {
        TransferSpec spec = specFor(hop, request, options, deadline);
        spec.peekLimit = peekLimit;
        AttemptOutcome outcome = exchange(spec, options, cancel, cancelled, peekLimit);
        if (outcome.error)
            throw *outcome.error;
        // An outcome has to hold an error or a response; with neither, this dereference would be
        // undefined.
        HttpResponse response = std::move(*outcome.response);
        const QByteArray location = response.header("location");
        // A redirect status without a Location goes back to the caller as an ordinary response.
        if (!request.followRedirects || !isRedirectStatus(response.status) || location.isEmpty())
            return response;
        // `redirects` counts those already followed: with a maximum of 10, ten are followed and a
        // redirect in the eleventh answer throws.
        if (redirects >= options.maxRedirects)
            throw HttpError(HttpErrorKind::transfer,
                            QStringLiteral("The server redirected more than %1 times.").arg(options.maxRedirects));
        const QUrl next = hop.url.resolved(QUrl::fromEncoded(location));
        if (!isWebAddress(next))
            throw HttpError(HttpErrorKind::invalidAddress,
                            QStringLiteral("The server redirected to an address that is not http or https."));
        if (request.httpsOnly && !isHttps(next))
            throw HttpError(HttpErrorKind::invalidAddress,
                            QStringLiteral("The server redirected to an address that is not https."));
        qCDebug(lcHttp) << "Redirect" << response.status << "to" << redactUrls(next.toString());
        const bool sameOrigin =
            next.scheme() == hop.url.scheme() && next.host() == hop.url.host() && next.port() == hop.url.port();
        if (!sameOrigin) {
            // Credentials meant for one origin must not reach another. Once erased they stay out
            // for all later hops, even if a redirect leads back to the first origin.
            for (const char *secret : {"Authorization", "Cookie", "Proxy-Authorization"}) {
                for (auto it = hop.headers.begin(); it != hop.headers.end();)
                    it = it.key().compare(QLatin1String(secret), Qt::CaseInsensitive) == 0 ? hop.headers.erase(it)
                                                                                           : ++it;
            }
        }
        // A 303 turns every method but HEAD into GET, while 301 and 302 do so only for POST; the
        // body goes as well. Any other case, such as a 302 answering a PUT, repeats the method and
        // body unchanged.
        if (response.status == 303 || ((response.status == 301 || response.status == 302) && hop.method == "POST")) {
            if (hop.method != "HEAD")
                hop.method = "GET";
            hop.body.clear();
        }
        hop.url = next;
    }
}

} // namespace

HostLookup systemLookup(const QString &host, int family)
{
    addrinfo hints{};
    hints.ai_family = family;
    // Without a socket type, getaddrinfo() would list each address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    // Hosts arrive in QUrl's fully encoded form, which is ASCII, so Latin-1 loses nothing.
    const int rc = getaddrinfo(host.toLatin1().constData(), nullptr, &hints, &found);
    HostLookup lookup;
    if (rc != 0) {
        // For EAI_SYSTEM the reason is in errno; for other codes gai_strerror() has the text.
        lookup.error = QString::fromLocal8Bit(rc == EAI_SYSTEM ? std::strerror(errno) : gai_strerror(rc));
        return lookup;
    }
    for (addrinfo *ai = found; ai; ai = ai->ai_next) {
        char text[INET6_ADDRSTRLEN] = {};
        // Another family would get the IPv6 cast here, but the test below drops it before the
        // pointer is read.
        const void *raw = ai->ai_family == AF_INET
            ? static_cast<const void *>(&reinterpret_cast<sockaddr_in *>(ai->ai_addr)->sin_addr)
            : static_cast<const void *>(&reinterpret_cast<sockaddr_in6 *>(ai->ai_addr)->sin6_addr);
        if ((ai->ai_family == AF_INET || ai->ai_family == AF_INET6)
            && inet_ntop(ai->ai_family, raw, text, sizeof text)) {
            const QString address = QString::fromLatin1(text);
            if (!lookup.addresses.contains(address))
                lookup.addresses << address;
        }
    }
    freeaddrinfo(found);
    return lookup;
}

// Tries the IPv4 addresses in lookup order, and only a failure to connect leads on to the next.
// Each has connectTimeout to itself, so three dead addresses take up to 36 s at the default 12 s,
// unless the request's deadline shortens that inside `attempt`.
AttemptOutcome ipv4FirstConnect(const QString &host, const HttpClientOptions &options, const CancelCheck &cancelled,
                                const ConnectAttempt &attempt, std::optional<milliseconds> systemConnectLimit)
{
    // A bracketed IPv6 literal needs no lookup: libcurl connects to it as it stands.
    if (isLiteral(host, AF_INET6))
        return attempt({}, systemConnectLimit);
    const HostResolver resolve = options.resolver ? options.resolver : HostResolver(&systemLookup);

    // A failed IPv4 lookup counts as no IPv4 address.
    const QStringList ipv4 = isLiteral(host, AF_INET) ? QStringList{host} : resolve(host, AF_INET).addresses;
    if (ipv4.isEmpty()) {
        // The error of the IPv4 lookup was dropped; if this wider lookup fails too, its reason is
        // the one reported.
        const HostLookup any = resolve(host, AF_UNSPEC);
        if (any.addresses.isEmpty())
            return {.final = true, .error = lookupFailure(host, any.error)};
        // The system's own choice: libcurl races every address it is given.
        return attempt(any.addresses, systemConnectLimit);
    }

    std::optional<HttpError> firstFailure;
    for (int i = 0; i < ipv4.size(); ++i) {
        if (cancelled && cancelled())
            break;
        qCDebug(lcHttp).noquote() << "Connecting to" << ipv4.at(i)
                                  << QStringLiteral("(address %1 of %2)").arg(i + 1).arg(ipv4.size());
        AttemptOutcome outcome = attempt({ipv4.at(i)}, options.connectTimeout);
        // A failure after connecting is returned and not tried elsewhere: the server may already
        // have the request, and a POST could be sent twice.
        if (outcome.connected || outcome.final || outcome.response)
            return outcome;
        qCDebug(lcHttp).noquote() << "Address" << ipv4.at(i) << "failed:" << outcome.error->what();
        // The caller gets the first address's failure; those of later addresses go only to the
        // debug log.
        if (!firstFailure)
            firstFailure = outcome.error;
    }
    // The list is not empty here, so this means a cancel came before the first attempt. A cancel
    // after a failed address returns that address's failure.
    if (!firstFailure)
        return {.final = true, .error = HttpError(HttpErrorKind::cancelled, QStringLiteral("Connection cancelled."))};
    return {.error = firstFailure};
}

HttpResponse performRequest(const HttpRequest &request, const HttpClientOptions &options,
                            const std::shared_ptr<HttpCancel::State> &cancel, const CancelCheck &cancelled,
                            Clock::time_point queuedAt)
{
    return follow(request, options, std::nullopt, cancel, cancelled, queuedAt);
}

UrlPeek performPeek(const QString &url, const HttpHeaders &headers, milliseconds timeout,
                    const HttpClientOptions &options, const std::shared_ptr<HttpCancel::State> &cancel,
                    const CancelCheck &cancelled)
{
    // A copy, so that the peek's limit replaces the connect limit per IPv4 address without
    // touching the caller's options.
    HttpClientOptions own = options;
    own.connectTimeout = timeout;
    HttpRequest request;
    request.url = url;
    request.headers = headers;
    // request.timeout is still zero, so there is no overall deadline: every hop gets the peek
    // limit afresh, and redirects can make the whole take longer than `timeout`.
    const HttpResponse response = follow(request, own, timeout, cancel, cancelled, Clock::now());
    return {response.status, response.mimeType(), response.body};
}

TcpProbe probeTcp(const QString &address, int port, milliseconds limit)
{
    TcpProbe probe;
    const auto started = Clock::now();
    // An empty error means success, and the time is measured when this is called.
    const auto finish = [&](const QString &error) {
        probe.elapsedMs = std::chrono::duration_cast<milliseconds>(Clock::now() - started).count();
        probe.ok = error.isEmpty();
        probe.error = error;
        return probe;
    };
    const auto socketError = [](int err) {
        return QStringLiteral("Connection failed (%1)").arg(QString::fromLocal8Bit(std::strerror(err)));
    };

    // Large and aligned enough for either family; the text itself decides which layout is filled
    // in.
    sockaddr_storage storage{};
    socklen_t length = 0;
    const QByteArray text = address.toLatin1();
    if (auto *v4 = reinterpret_cast<sockaddr_in *>(&storage);
        inet_pton(AF_INET, text.constData(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(quint16(port));
        length = sizeof(sockaddr_in);
    } else if (auto *v6 = reinterpret_cast<sockaddr_in6 *>(&storage);
               inet_pton(AF_INET6, text.constData(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(quint16(port));
        length = sizeof(sockaddr_in6);
    } else {
        // A host name ends here, as no lookup is done.
        return finish(QStringLiteral("Not a numeric address"));
    }

    // Non-blocking, so connect() returns at once and poll() can keep to the limit; a blocking
    // connect would wait as long as the kernel likes.
    const int fd = ::socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return finish(socketError(errno));
    int err = 0;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&storage), length) != 0) {
        // Any error but EINPROGRESS, such as an unreachable network, is final and skips the wait.
        err = errno;
        if (err == EINPROGRESS) {
            pollfd pfd{fd, POLLOUT, 0};
            // `limit` must not be negative, which poll() takes as waiting without end.
            const int ready = ::poll(&pfd, 1, int(limit.count()));
            if (ready == 0) {
                ::close(fd);
                return finish(QStringLiteral("Connection timed out after %1").arg(secondsText(limit)));
            }
            socklen_t size = sizeof err;
            // Replaces EINPROGRESS, which would otherwise make a good connection look failed.
            // Writable means only that the attempt is over; SO_ERROR tells how, with 0 for
            // success.
            err = ready < 0 ? errno : 0;
            if (ready > 0)
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &size);
        }
    }
    ::close(fd);
    // Uses the saved code, because close() may change errno.
    return finish(err == 0 ? QString() : socketError(err));
}

} // namespace brintle
