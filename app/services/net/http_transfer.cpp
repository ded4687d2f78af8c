/*
 * Runs one HTTP exchange through libcurl's multi interface on the calling thread and turns the
 * result into a response or a worded error. runTransfer sets up the handles and drives the loop;
 * libcurl calls the prereq, header and body callbacks from inside it, and they record progress in
 * a shared Exchange. The loop reads that Exchange between polls to apply the deadline, first-byte,
 * stall and peek limits, while the connect limit is left to libcurl. Body bytes go to memory,
 * charged against an optional budget, or to the caller's writer.
 */
#include "services/net/http_transfer.h"

#include "app_info.h"
#include "l10n/added_texts.h"
#include "services/net/redact.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace brintle {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A cancelled or timed-out transfer is noticed within this time even without a wake-up.
constexpr milliseconds kPollStep{100};

// Transfers may begin on several worker threads at once; call_once lets one of them run the global
// setup while the others wait until it is done.
void initCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// libcurl's texts can quote addresses and request details, so both redactors run before such a
// text enters an error message.
QString clean(const QString &text)
{
    return redactUrls(redactSecrets(text));
}

// Uses the largest unit that divides evenly, so the text is exact: 2097152 gives "2 MiB", while
// 1536 is no whole number of KiB and gives "1536 bytes".
QString sizeText(qint64 bytes)
{
    if (bytes >= (qint64(1) << 20) && bytes % (qint64(1) << 20) == 0)
        return QStringLiteral("%1 MiB").arg(bytes >> 20);
    if (bytes >= 1024 && bytes % 1024 == 0)
        return QStringLiteral("%1 KiB").arg(bytes >> 10);
    return QStringLiteral("%1 bytes").arg(bytes);
}

// Everything the callbacks see and change while libcurl runs.
struct Exchange {
    // Borrowed, so the spec has to outlive the transfer: the callbacks read the limits, the writer
    // and the budget through it.
    const TransferSpec *spec = nullptr;
    bool connected = false;
    Clock::time_point connectedAt;
    // Zero until a status line has been read.
    int status = 0;
    // Set by the blank line that ends a final head; an interim 1xx head leaves it false.
    bool headDone = false;
    Clock::time_point headAt;
    // Names are kept in lower case, which lets announcedLength compare them directly; repeated
    // headers stay separate entries in order of arrival.
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool tooLarge = false;
    bool peekDone = false;
    Clock::time_point startedAt = Clock::now();
    // Starts at startedAt, so the stall limit also covers the time before the first byte. The
    // initialiser reads the member above, so their order matters.
    Clock::time_point lastByteAt = startedAt;
    bool answered = false; // a byte of the response arrived
    // The body goes to the request's writer instead of `body`.
    bool streaming = false;
    qint64 written = 0;
    // -1 when the length is unknown; bodyProgress receives it as it is.
    qint64 expected = -1;
    bool writerStopped = false;
    qint64 charged = 0; // taken from the request's body budget
    // Tells an exhausted budget apart from the request's own cap, so that failureOf names the
    // limit that was hit.
    bool overBudget = false;
};

// Takes from the body budget what holding `bytes` of body needs beyond what is taken already.
bool chargeBody(Exchange &ex, qint64 bytes)
{
    // The charge is a high-water mark and only the difference is taken. With 1000 bytes charged
    // from the announced length, growing the body to 400 takes nothing, and growing it to 1500
    // takes 500 more.
    const auto &budget = ex.spec->bodyBudget;
    if (!budget || bytes <= ex.charged)
        return true;
    if (!budget->take(bytes - ex.charged)) {
        ex.tooLarge = true;
        ex.overBudget = true;
        return false;
    }
    // Raised only after take() agreed, so BudgetShare gives back exactly what was taken.
    ex.charged = bytes;
    return true;
}

// A failed exchange holds no body, so its share of the budget goes back.
struct BudgetShare {
    Exchange &ex;
    bool kept = false;
    // Runs on each way out of runTransfer. Once `kept` is set the charge stays taken, because the
    // body leaves with the response.
    ~BudgetShare()
    {
        if (!kept && ex.charged > 0)
            ex.spec->bodyBudget->give(ex.charged);
    }
};

// The body's length as announced, when the bytes that arrive are the bytes it counts.
qint64 announcedLength(const Exchange &ex)
{
    // A compressed body unpacks to another number of bytes than content-length counts: 500 with
    // gzip gives -1, 500 with identity or no encoding gives 500. A missing or unreadable length
    // gives -1 too, and of repeated headers the last one counts.
    QByteArray length, encoding;
    for (const auto &[name, value] : std::as_const(ex.headers)) {
        if (name == "content-length")
            length = value;
        else if (name == "content-encoding")
            encoding = value;
    }
    bool ok = false;
    const qint64 bytes = length.toLongLong(&ok);
    if (!ok || bytes < 0 || !(encoding.isEmpty() || encoding == "identity"))
        return -1;
    return bytes;
}

// One allocation for a body of known length instead of repeated growth of big downloads.
void reserveBody(Exchange &ex)
{
    // chargeBody stands last in the condition because it changes the budget; it must run only when
    // the body will really be held in memory.
    const qint64 bytes = announcedLength(ex);
    // With a budget, the announced length is taken at once: a load past it stops before the body.
    if (bytes > 0 && bytes <= ex.spec->maxBodyBytes && !ex.spec->peekLimit && !ex.streaming && chargeBody(ex, bytes))
        ex.body.reserve(qsizetype(bytes));
}

// libcurl calls this when the connection, TLS included, is ready and the request has not been sent
// yet. The guard keeps the first such moment, from which a peek's wait for the head is counted.
int onPrereq(void *user, char *, char *, int, int)
{
    auto *ex = static_cast<Exchange *>(user);
    if (!ex->connected) {
        ex->connected = true;
        ex->connectedAt = Clock::now();
    }
    return CURL_PREREQFUNC_OK;
}

// Receives one whole header line per call, the status line and the closing blank line included.
// Returning anything but size * count makes libcurl end the transfer with a write error, which is
// how a spent budget stops the load before its body.
size_t onHeader(char *data, size_t size, size_t count, void *user)
{
    auto *ex = static_cast<Exchange *>(user);
    ex->lastByteAt = Clock::now();
    ex->answered = true;
    const QByteArray line = QByteArray(data, qsizetype(size * count)).trimmed();
    if (line.startsWith("HTTP/")) {
        // A new response: an interim 1xx one or the final one.
        const QList<QByteArray> parts = line.split(' ');
        // "HTTP/1.1 200 OK" gives 200. A status that is missing or no number gives 0, and since
        // that is below 200 the blank line after it does not complete the head.
        ex->status = parts.size() > 1 ? parts.at(1).toInt() : 0;
        // Headers of an interim response must not mix with those of the final one.
        ex->headers.clear();
        ex->headDone = false;
    } else if (line.isEmpty()) {
        if (ex->status >= 200) {
            ex->headDone = true;
            ex->headAt = Clock::now();
            // Only a 2xx body goes to the writer; a 404 page or a redirect's body stays in memory,
            // so it is not saved as the download. This has to be settled before reserveBody, which
            // reserves nothing for a streamed body.
            ex->streaming = ex->spec->bodyWriter && ex->status < 300 && !ex->spec->peekLimit;
            ex->expected = ex->streaming ? announcedLength(*ex) : -1;
            reserveBody(*ex);
            if (ex->overBudget)
                return 0;
        }
    } else if (const qsizetype colon = line.indexOf(':'); colon > 0) {
        // Splits at the first colon, so a value may contain further ones, as a location header
        // does.
        ex->headers.append({line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed()});
    }
    return size * count;
}

// Called once per piece of body. The error return ends the transfer with CURLE_WRITE_ERROR
// whatever the reason, so a flag set just before it tells runTransfer which case it was: too
// large, stopped by the writer, or a finished peek.
size_t onBody(char *data, size_t size, size_t count, void *user)
{
    auto *ex = static_cast<Exchange *>(user);
    const auto n = static_cast<qsizetype>(size) * static_cast<qsizetype>(count);
    ex->lastByteAt = Clock::now();
    if (ex->streaming) {
        // Tested before the writer is called: with a cap of 1000 and 900 written, a piece of 200
        // is refused whole and the writer sees none of it.
        if (ex->written + n > ex->spec->maxBodyBytes) {
            ex->tooLarge = true;
            return CURL_WRITEFUNC_ERROR;
        }
        if (!ex->spec->bodyWriter(data, n)) {
            ex->writerStopped = true;
            return CURL_WRITEFUNC_ERROR;
        }
        ex->written += n;
        if (ex->spec->bodyProgress)
            ex->spec->bodyProgress(ex->written, ex->expected);
        return size * count;
    }
    if (ex->spec->peekLimit) {
        // The first piece is enough for a peek. The error return only keeps the rest from loading,
        // and peekDone makes runTransfer treat it as success.
        ex->body = QByteArray(data, n);
        ex->peekDone = true;
        return CURL_WRITEFUNC_ERROR;
    }
    // Beside a writer, only answers such as error pages stay in memory, at the usual size.
    const qint64 cap =
        ex->spec->bodyWriter ? std::min(ex->spec->maxBodyBytes, kBodyCapDefault) : ex->spec->maxBodyBytes;
    // The cap is compared first, so a piece that is refused for its size takes nothing from the
    // budget.
    if (ex->body.size() + n > cap || !chargeBody(*ex, ex->body.size() + n)) {
        ex->tooLarge = true;
        return CURL_WRITEFUNC_ERROR;
    }
    ex->body.append(data, n);
    return size * count;
}

// Header lines that cannot smuggle a second header or break the request line.
curl_slist *headerList(const HttpHeaders &headers, bool &hasAgent)
{
    // The caller owns the returned list and must keep it until the easy handle no longer uses it.
    // A header that fails the test below is left out without an error and the others are still
    // sent.
    curl_slist *list = nullptr;
    for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
        const QByteArray name = it.key().toLatin1().trimmed();
        const QByteArray value = it.value().toUtf8();
        const auto unsafe = [](char c) { return c == '\r' || c == '\n' || c == '\0'; };
        if (name.isEmpty() || name.contains(':') || name.contains(' ') || std::any_of(name.begin(), name.end(), unsafe)
            || std::any_of(value.begin(), value.end(), unsafe))
            continue;
        // Set only for a header that is really sent; runTransfer then leaves out its default
        // agent.
        if (name.compare("user-agent", Qt::CaseInsensitive) == 0)
            hasAgent = true;
        // "Name;" is libcurl's way to send a header with an empty value.
        const QByteArray line = value.isEmpty() ? name + ';' : name + ": " + value;
        // libcurl copies the line into the list, so the local byte array may go out of scope.
        list = curl_slist_append(list, line.constData());
    }
    return list;
}

QByteArray resolveEntry(const TransferSpec &spec, const QStringList &addresses)
{
    QStringList bracketed;
    for (const QString &address : addresses)
        bracketed << (address.contains(QLatin1Char(':')) ? QLatin1Char('[') + address + QLatin1Char(']') : address);
    return (spec.host + QLatin1Char(':') + QString::number(spec.port) + QLatin1Char(':')
            + bracketed.join(QLatin1Char(',')))
        .toLatin1();
}

// libcurl copies the string options, so temporaries will do for them. It keeps bare pointers to
// `ex` and `errorBuffer`, which must stay valid while the transfer runs.
void setOptions(CURL *curl, const TransferSpec &spec, Exchange &ex, char *errorBuffer)
{
    curl_easy_setopt(curl, CURLOPT_URL, spec.url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, spec.protocols.constData());
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, spec.protocols.constData());
    // Redirects are followed one hop at a time by the caller so that every new
    // connection goes through the connection step and every address is checked.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps libcurl from using signals for its timeouts, which do not suit a transfer on a worker
    // thread.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROXY, spec.proxy.constData());
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    // Keeps a proxy's answer to CONNECT away from onHeader, which would take its status line for
    // the server's.
    curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, &onPrereq);
    curl_easy_setopt(curl, CURLOPT_PREREQDATA, &ex);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &ex);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &ex);
    // Lets libcurl refuse an announced length above the cap before the body loads; onBody still
    // counts, as a length may be missing. A peek takes only the first piece, so the full size does
    // not matter there.
    if (!spec.peekLimit)
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(spec.maxBodyBytes));
    if (!spec.caBundle.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, spec.caBundle.toLocal8Bit().constData());
    if (spec.method == "GET") {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else if (spec.method == "HEAD") {
        // A HEAD answer may announce a length without sending a body; this keeps libcurl from
        // waiting for one.
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else {
        if (spec.method == "POST" || !spec.body.isEmpty()) {
            // The size has to come before COPYPOSTFIELDS, which copies that many bytes at once;
            // otherwise the body would be measured up to its first zero byte.
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(spec.body.size()));
            curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, spec.body.constData());
        }
        // The post fields turn the request into a POST, so the method is put in afterwards: a PUT
        // with a body goes out as PUT.
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, spec.method.constData());
    }
}

struct CurlHandles {
    CURL *easy = curl_easy_init();
    CURLM *multi = curl_multi_init();
    curl_slist *headers = nullptr;
    curl_slist *resolve = nullptr;
    ~CurlHandles()
    {
        // The easy handle leaves the multi handle before either is freed, and the lists go last
        // because the easy handle points to them without a copy.
        curl_multi_remove_handle(multi, easy);
        curl_multi_cleanup(multi);
        curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
        curl_slist_free_all(resolve);
    }
};

// Registers the transfer with the cancel token so that cancel() wakes its wait at once.
class WakeRegistration
{
public:
    // A null state means the transfer has no cancel token; both constructor and destructor then do
    // nothing.
    WakeRegistration(std::shared_ptr<HttpCancel::State> state, CURLM *multi) : m_state(std::move(state)), m_multi(multi)
    {
        if (!m_state)
            return;
        std::lock_guard lock(m_state->mutex);
        m_state->waiting.push_back(m_multi);
    }
    // Has to run before the multi handle is cleaned up, or a cancel could wake a freed handle.
    // runTransfer declares the registration after CurlHandles, so it is destroyed first.
    ~WakeRegistration()
    {
        if (!m_state)
            return;
        std::lock_guard lock(m_state->mutex);
        std::erase(m_state->waiting, static_cast<void *>(m_multi));
    }
    // A copy's destructor would take the handle off the list while the other registration still
    // relied on it.
    WakeRegistration(const WakeRegistration &) = delete;
    WakeRegistration &operator=(const WakeRegistration &) = delete;

private:
    std::shared_ptr<HttpCancel::State> m_state;
    CURLM *m_multi;
};

// `none` covers both a running transfer and one that ended by itself. `peekHeadOnly` is the one
// stop that yields a response instead of an error.
enum class Stop { none, cancelled, timedOut, stalled, noAnswer, peekHeadOnly };

// When the transfer has to stop by our own limits, and how long to wait otherwise.
Stop checkLimits(const TransferSpec &spec, const Exchange &ex, Clock::time_point now, milliseconds &wait)
{
    // Each limit not yet reached can only shorten the wait: with 40 ms left to the deadline the
    // next poll waits 40 ms instead of 100.
    wait = kPollStep;
    const auto limitAt = [&](Clock::time_point at) {
        if (now >= at)
            return true;
        // Rounded up, because a remainder of 0.3 ms cut to 0 would make the loop spin until the
        // limit passed.
        wait = std::min(wait, std::chrono::ceil<milliseconds>(at - now));
        return false;
    };
    if (spec.peekLimit && ex.headDone && isRedirectStatus(ex.status))
        return Stop::peekHeadOnly;
    if (spec.peekLimit && ex.connected) {
        // The peek limit is spent twice, first from the connection to the end of the head, then
        // from there to the first body bytes. Running out in the first phase is a timeout; in the
        // second the head alone still answers the peek.
        const Clock::time_point phaseStart = ex.headDone ? ex.headAt : ex.connectedAt;
        if (limitAt(phaseStart + *spec.peekLimit))
            return ex.headDone ? Stop::peekHeadOnly : Stop::timedOut;
    }
    if (spec.deadline && limitAt(*spec.deadline))
        return Stop::timedOut;
    // Any header line ends this wait, an interim 1xx one included; after that the stall limit
    // watches for silence.
    if (spec.firstByteLimit.count() > 0 && !ex.answered && limitAt(ex.startedAt + spec.firstByteLimit))
        return Stop::noAnswer;
    if (spec.stallLimit.count() > 0 && limitAt(ex.lastByteAt + spec.stallLimit))
        return Stop::stalled;
    return Stop::none;
}

// Moves headers and body out of the exchange, so it can be called only once, as the last use of
// `ex`. The url is the one asked for, since redirects are not followed here.
HttpResponse responseOf(const TransferSpec &spec, Exchange &ex)
{
    HttpResponse response;
    response.status = ex.status;
    response.url = QString::fromUtf8(spec.url);
    response.headers = std::move(ex.headers);
    response.body = std::move(ex.body);
    return response;
}

QString addressPart(CURL *curl, const TransferSpec &spec, const QStringList &addresses)
{
    char *ip = nullptr;
    // A single pinned address is the one that was tried. With several or none, libcurl is asked
    // which it used, and if it knows none the text gives only the port.
    QString address = addresses.size() == 1 ? addresses.first() : QString();
    if (address.isEmpty() && curl_easy_getinfo(curl, CURLINFO_PRIMARY_IP, &ip) == CURLE_OK && ip && *ip)
        address = QString::fromLatin1(ip);
    if (address.isEmpty())
        return QStringLiteral("port = %1").arg(spec.port);
    return QStringLiteral("address = %1, port = %2").arg(address).arg(spec.port);
}

// Sorts libcurl's result codes into error kinds. `ex` shows how far the exchange got, because some
// codes mean something else before the connection than after it.
HttpError failureOf(CURLcode code, CURL *curl, const TransferSpec &spec, const Exchange &ex,
                    const QStringList &addresses, std::optional<milliseconds> connectLimit, const char *errorBuffer)
{
    // The buffer holds the more exact text but can be empty; then libcurl's general text for the
    // code is used.
    const QString detail = clean(QString::fromUtf8(*errorBuffer ? errorBuffer : curl_easy_strerror(code)));
    long osErrno = 0;
    curl_easy_getinfo(curl, CURLINFO_OS_ERRNO, &osErrno);
    switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
        // Once connected, this is libcurl's word for a status line it cannot read.
        if (ex.connected)
            return {HttpErrorKind::transfer, QString::fromUtf8(kAnswerNotHttp)};
        return {HttpErrorKind::invalidAddress, QStringLiteral("Only http and https addresses can be fetched.")};
    case CURLE_WEIRD_SERVER_REPLY:
        return {HttpErrorKind::transfer, QString::fromUtf8(kAnswerNotHttp)};
    case CURLE_PARTIAL_FILE:
    case CURLE_BAD_CONTENT_ENCODING:
        return {HttpErrorKind::transfer, QString::fromUtf8(kAnswerBrokeOff)};
    case CURLE_RECV_ERROR:
        // Broken chunking, or the connection lost within the body.
        if (ex.headDone)
            return {HttpErrorKind::transfer, QString::fromUtf8(kAnswerBrokeOff)};
        return {HttpErrorKind::transfer, QStringLiteral("The connection to the server broke off: %1.").arg(detail)};
    case CURLE_URL_MALFORMAT:
        return {HttpErrorKind::invalidAddress, QStringLiteral("The address is not valid.")};
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return {HttpErrorKind::lookup,
                clean(QStringLiteral("The address could not be found (failed host lookup: '%1').").arg(spec.host))};
    case CURLE_COULDNT_CONNECT:
        // With a system error number the text names the system's reason and the address; at 0
        // there is none, and libcurl's own text has to do.
        if (osErrno != 0) {
            const QString os = QString::fromLocal8Bit(std::strerror(int(osErrno)));
            return {HttpErrorKind::connect,
                    QStringLiteral("Could not connect to the server: %1 (errno = %2, %3).")
                        .arg(os)
                        .arg(osErrno)
                        .arg(addressPart(curl, spec, addresses)),
                    os};
        }
        return {HttpErrorKind::connect, QStringLiteral("Could not connect to the server: %1.").arg(detail)};
    case CURLE_OPERATION_TIMEDOUT:
        // Before the connection is made, the limit handed to libcurl for connecting is the one
        // named, along with the address that was tried.
        if (!ex.connected && connectLimit)
            return {HttpErrorKind::timeout,
                    QStringLiteral("Connection timed out after %1 (%2).")
                        .arg(secondsText(*connectLimit), addressPart(curl, spec, addresses))};
        return {HttpErrorKind::timeout, QStringLiteral("Operation timed out; the server did not answer in time.")};
    // Leaves the switch for the size text below it, where `overBudget` picks the limit to name; it
    // is set only when there is a budget, so the pointer is not null then.
    case CURLE_FILESIZE_EXCEEDED:
        break;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_ENGINE_INITFAILED:
        return {HttpErrorKind::tls, QStringLiteral("The secure connection could not be made: %1.").arg(detail)};
    default:
        if (!ex.connected)
            return {HttpErrorKind::connect, QStringLiteral("Could not connect to the server: %1.").arg(detail)};
        return {HttpErrorKind::transfer, QStringLiteral("The connection to the server broke off: %1.").arg(detail)};
    }
    return {HttpErrorKind::tooLarge,
            QStringLiteral("The response is larger than the %1 allowed here; the download was "
                           "stopped.")
                .arg(sizeText(ex.overBudget ? spec.bodyBudget->limit() : spec.maxBodyBytes))};
}

} // namespace

// Statuses 300 and 304 are left out, so such answers are treated like any other response.
bool isRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

QString secondsText(milliseconds limit)
{
    if (limit.count() % 1000 == 0)
        return QStringLiteral("%1 s").arg(limit.count() / 1000);
    // Three significant digits: 1500 ms gives "1.5 s" and 12345 ms gives "12.3 s".
    return QStringLiteral("%1 s").arg(double(limit.count()) / 1000.0, 0, 'g', 3);
}

// Reports failures in the outcome. Cancelling and our own time limits set `final`, which ends the
// connection step; most libcurl failures leave it false, so that another address can be tried.
AttemptOutcome runTransfer(const TransferSpec &spec, const QStringList &addresses,
                           std::optional<milliseconds> connectLimit, const std::shared_ptr<HttpCancel::State> &cancel,
                           const CancelCheck &cancelled)
{
    initCurl();
    CurlHandles handles;
    if (!handles.easy || !handles.multi)
        return {.final = true,
                .error = HttpError(HttpErrorKind::transfer, QStringLiteral("The request could not be started."))};

    Exchange ex;
    ex.spec = &spec;
    BudgetShare share{ex};
    char errorBuffer[CURL_ERROR_SIZE] = {};
    setOptions(handles.easy, spec, ex, errorBuffer);
    bool hasAgent = false;
    handles.headers = headerList(spec.headers, hasAgent);
    if (handles.headers)
        curl_easy_setopt(handles.easy, CURLOPT_HTTPHEADER, handles.headers);
    if (!hasAgent)
        curl_easy_setopt(handles.easy, CURLOPT_USERAGENT,
                         QByteArray(kAppName + QByteArray("/") + kAppVersion).constData());
    // Pinning the addresses this way leaves the URL as it is, so the Host header and the TLS name
    // check still use the host's name.
    if (!addresses.isEmpty()) {
        handles.resolve = curl_slist_append(nullptr, resolveEntry(spec, addresses).constData());
        curl_easy_setopt(handles.easy, CURLOPT_RESOLVE, handles.resolve);
    }
    if (connectLimit)
        curl_easy_setopt(handles.easy, CURLOPT_CONNECTTIMEOUT_MS, long(connectLimit->count()));

    curl_multi_add_handle(handles.multi, handles.easy);
    // A cancel that came before this line finds no handle to wake, but the loop asks cancelled()
    // before its first wait and so still notices it.
    WakeRegistration registration(cancel, handles.multi);

    Stop stop = Stop::none;
    int running = 1;
    while (true) {
        curl_multi_perform(handles.multi, &running);
        // Tested before the cancel and limit checks, so a response that has just been completed is
        // not dropped for a deadline that passed in the same round.
        if (running == 0)
            break;
        if (cancelled && cancelled()) {
            stop = Stop::cancelled;
            break;
        }
        milliseconds wait{};
        stop = checkLimits(spec, ex, Clock::now(), wait);
        if (stop != Stop::none)
            break;
        // Returns early on socket activity or when another thread wakes the handle, otherwise
        // after `wait`.
        curl_multi_poll(handles.multi, nullptr, 0, int(wait.count()), nullptr);
    }

    AttemptOutcome outcome;
    outcome.connected = ex.connected;
    switch (stop) {
    case Stop::cancelled:
        outcome.final = true;
        outcome.error = HttpError(HttpErrorKind::cancelled, QStringLiteral("The request was cancelled."));
        return outcome;
    case Stop::timedOut:
        outcome.final = true;
        outcome.error = HttpError(HttpErrorKind::timeout,
                                  QStringLiteral("Operation timed out after %1; the server did not answer in time.")
                                      .arg(secondsText(spec.peekLimit ? *spec.peekLimit : spec.timeout)));
        return outcome;
    case Stop::stalled:
        outcome.final = true;
        // Silence after the answer began is not a server that never answered.
        outcome.error = ex.headDone ? HttpError(HttpErrorKind::timeout, QString::fromUtf8(kAnswerStalled))
                                    : HttpError(HttpErrorKind::timeout,
                                                QStringLiteral("Operation timed out after %1; the server did not "
                                                               "answer in time.")
                                                    .arg(secondsText(spec.stallLimit)));
        return outcome;
    case Stop::noAnswer:
        outcome.final = true;
        outcome.error = HttpError(HttpErrorKind::timeout,
                                  QStringLiteral("Operation timed out after %1; the server did not answer in time.")
                                      .arg(secondsText(spec.firstByteLimit)));
        return outcome;
    case Stop::peekHeadOnly:
        ex.body.clear();
        outcome.response = responseOf(spec, ex);
        return outcome;
    case Stop::none:
        break;
    }

    // Reached only when libcurl ended the transfer itself; its result comes through the message
    // queue, not from curl_multi_perform.
    CURLcode code = CURLE_OK;
    int left = 0;
    while (CURLMsg *msg = curl_multi_info_read(handles.multi, &left)) {
        if (msg->msg == CURLMSG_DONE)
            code = msg->data.result;
    }
    if (code == CURLE_OK || (code == CURLE_WRITE_ERROR && ex.peekDone)) {
        // A whole response takes its budget charge along. A peek's piece was not charged, so there
        // is nothing to keep.
        share.kept = !ex.peekDone;
        outcome.response = responseOf(spec, ex);
        return outcome;
    }
    if (code == CURLE_WRITE_ERROR && ex.writerStopped) {
        outcome.error = HttpError(HttpErrorKind::transfer, QStringLiteral("The download could not be saved."));
        return outcome;
    }
    // Our own size stops take on the code libcurl uses when the announced length is too big, so
    // both lead to the same error text.
    if (code == CURLE_WRITE_ERROR && ex.tooLarge)
        code = CURLE_FILESIZE_EXCEEDED;
    outcome.error = failureOf(code, handles.easy, spec, ex, addresses, connectLimit, errorBuffer);
    // Another address of the same host would not make a bad URL valid, so the connection step must
    // not go on.
    if (outcome.error->kind() == HttpErrorKind::invalidAddress)
        outcome.final = true;
    return outcome;
}

} // namespace brintle
