/*
 * Checks how the HTTP client chooses an address to connect to: a host's IPv4 addresses are tried
 * one at a time in resolver order, and IPv6 counts only for a host without any. Tests fill a
 * FakeDns, build a client from it through clientWith, and run servers on several loopback
 * addresses that share one port. The answering body and the hit counters then tell which address
 * was used. Where the order of attempts matters, it is read back from the client's debug messages,
 * so the MessageLog has to exist before the request is made.
 */
#include "services/net/http_client.h"

#include "support/await_task.h"
#include "support/fake_dns.h"
#include "support/http_failure.h"
#include "support/http_test_server.h"
#include "support/message_log.h"
#include "support/socket_server.h"
#include "support/tls_files.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <optional>

using namespace brintle;
using namespace std::chrono_literals;
using brintle::test::awaitTask;
using brintle::test::failureOf;
using brintle::test::FakeDns;
using brintle::test::HttpTestServer;
using brintle::test::SocketServer;
using brintle::test::TlsFiles;
using brintle::test::UnansweredPort;

namespace {

// The addresses the connection step logged as it tried them, in order.
QStringList triedAddresses(const test::MessageLog &log)
{
    QStringList tried;
    for (const QString &text : log.texts(QStringLiteral("brintle.http"))) {
        if (text.startsWith(QStringLiteral("Connecting to ")))
            tried << text.section(QLatin1Char(' '), 2, 2);
    }
    return tried;
}

// The default connect limit of 10 s is far longer than a loopback address needs to answer or
// refuse, so it plays no part unless a test passes a shorter one. The CA bundle is a file path,
// and it is empty unless a test brings its own certificate.
HttpClient clientWith(const FakeDns &dns, std::chrono::milliseconds connectTimeout = 10s, const QString &caBundle = {})
{
    return *makeHttpClient({.resolver = dns.resolver(), .connectTimeout = connectTimeout, .caBundle = caBundle});
}

// Uses the same 10 s that the tests pass to client.get, so requests expected to fail run under the
// same limit as those expected to succeed.
HttpRequest requestTo(const QString &url)
{
    HttpRequest request;
    request.url = url;
    request.timeout = 10s;
    return request;
}

// A server on one address that answers with its own name and counts what it served.
struct NamedServer {
    HttpTestServer http;
    // Atomic because the handler adds to it on a server thread while the test reads it on its own.
    std::atomic<int> hits{0};
    // Set at the end of the constructor to the port really bound. With a wantedPort of 0 that is a
    // free port, which the test then reuses for its other addresses.
    int port = 0;

    // The default is a plain HTTP server. The TLS test passes an SSLServer instead, and the same
    // route is added to either.
    NamedServer(const QString &address, int wantedPort, const std::string &name,
                std::unique_ptr<httplib::Server> server = std::make_unique<httplib::Server>())
        : http(std::move(server))
    {
        // The handler keeps this, so the object must stay where it was built. The atomic member
        // already rules out copying and moving, which is why the optional in the first test is
        // filled with emplace.
        http.routes().Get("/", [this, name](const httplib::Request &, httplib::Response &res) {
            ++hits;
            res.set_content(name, "text/plain");
        });
        port = http.listen(address, wantedPort);
    }
};

TEST(Ipv4FirstConnectTest, Ipv6IsUsedOnlyWhenTheHostHasNoIpv4Address)
{
    struct Case {
        const char *label;
        bool hasA;
        bool ipv4Serves;
        QString expected; // body, or empty when the request must fail
    };
    const QList<Case> cases = {
        {"A and AAAA, both serving: only IPv4 is used", true, true, QStringLiteral("v4")},
        {"A refusing, AAAA serving: IPv6 is still never tried", true, false, {}},
        {"only AAAA: the system's own connection", false, false, QStringLiteral("v6")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Started first, in each row, because it picks the port. The URL carries only one port, so
        // the IPv4 server has to take the same one for both addresses to be real alternatives.
        NamedServer v6(QStringLiteral("::1"), 0, "v6");
        std::optional<NamedServer> v4;
        if (c.ipv4Serves)
            v4.emplace(QStringLiteral("127.0.0.1"), v6.port, "v4");
        FakeDns dns;
        dns.ipv6[QStringLiteral("provider.test")] = {QStringLiteral("::1")};
        if (c.hasA)
            dns.ipv4[QStringLiteral("provider.test")] = {QStringLiteral("127.0.0.1")};
        const HttpClient client = clientWith(dns);
        const QString url = QStringLiteral("http://provider.test:%1/").arg(v6.port);

        if (c.expected.isEmpty()) {
            const HttpError error = failureOf(client, requestTo(url));
            EXPECT_EQ(error.kind(), HttpErrorKind::connect);
            EXPECT_TRUE(error.message().contains(QStringLiteral("Connection refused"))) << error.what();
            // The text must name the IPv4 address, which shows that the refusal came from there
            // and not from an IPv6 attempt.
            EXPECT_TRUE(error.message().contains(QStringLiteral("address = 127.0.0.1"))) << error.what();
            EXPECT_EQ(error.osError(), QStringLiteral("Connection refused"));
        } else {
            EXPECT_EQ(awaitTask(client.get(url, 10s)).body, c.expected.toUtf8());
        }
        // The counter also catches an IPv6 request whose answer was thrown away, which the body
        // check alone would miss. Only the AAAA row may reach this server, and exactly once.
        EXPECT_EQ(v6.hits, c.hasA ? 0 : 1);
    }
}

TEST(Ipv4FirstConnectTest, AllAddressesRefusingRaisesTheFirstFailureAfterTryingEach)
{
    const int port = brintle::test::unusedPort();
    FakeDns dns;
    dns.ipv4[QStringLiteral("provider.test")] = {QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.1")};
    dns.ipv6[QStringLiteral("provider.test")] = {QStringLiteral("::1")};
    // Takes the port on ::1 only. Both IPv4 addresses still refuse it, while a wrong fallback to
    // IPv6 would succeed and be counted.
    NamedServer v6(QStringLiteral("::1"), port, "v6");
    const test::MessageLog log(QStringLiteral("brintle.http.debug=true"));

    const HttpError error = failureOf(clientWith(dns), requestTo(QStringLiteral("http://provider.test:%1/").arg(port)));
    EXPECT_EQ(error.kind(), HttpErrorKind::connect);
    // The whole text is compared, including errno 111, which is "Connection refused" on Linux.
    EXPECT_EQ(error.message(),
              QStringLiteral("Could not connect to the server: Connection refused (errno = 111, "
                             "address = 127.0.0.2, port = %1).")
                  .arg(port));
    EXPECT_EQ(triedAddresses(log), (QStringList{QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.1")}));
    EXPECT_EQ(v6.hits, 0);
}

TEST(Ipv4FirstConnectTest, AnAddressThatNeverAnswersGetsItsOwnLimit)
{
    NamedServer second(QStringLiteral("127.0.0.1"), 0, "second");
    // Uses the port that the second server was given, so one URL leads first to the silent address
    // and then to the one that answers.
    UnansweredPort first(QStringLiteral("127.0.0.2"), second.port);
    FakeDns dns;
    dns.ipv4[QStringLiteral("provider.test")] = {QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.1")};
    const QString url = QStringLiteral("http://provider.test:%1/").arg(second.port);

    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(awaitTask(clientWith(dns, 300ms).get(url, 10s)).body, "second");
    // The lower bound proves that the silent address was really waited for, with 10 ms of slack
    // below the 300 ms limit. The upper bound stays well under the 10 s given to the request, so
    // it was the connect limit that ended the wait.
    EXPECT_GE(clock.elapsed(), 290);
    EXPECT_LT(clock.elapsed(), 6000);

    // Alone, the silent address fails with its own limit in the text.
    dns.ipv4[QStringLiteral("provider.test")] = {QStringLiteral("127.0.0.2")};
    const HttpError error = failureOf(clientWith(dns, 300ms), requestTo(url));
    EXPECT_EQ(error.kind(), HttpErrorKind::timeout);
    EXPECT_EQ(error.message(),
              QStringLiteral("Connection timed out after 0.3 s (address = 127.0.0.2, port = %1).").arg(second.port));

    // Cancelling while an address hangs ends the step: the next address is never tried.
    dns.ipv4[QStringLiteral("provider.test")] = {QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.1")};
    HttpCancel cancel;
    // The timer needs a running event loop, so it fires while failureOf waits. 100 ms is far below
    // the 5 s connect limit, so the cancel arrives while the first address still hangs. The
    // captured copy has to share its state with the object passed to the request.
    QTimer::singleShot(100ms, [cancel] { cancel.cancel(); });
    // The first request of this test was already served here, so the check compares with the count
    // so far and not with zero.
    const int servedBefore = second.hits;
    EXPECT_EQ(failureOf(clientWith(dns, 5s), requestTo(url), cancel).kind(), HttpErrorKind::cancelled);
    EXPECT_EQ(second.hits, servedBefore);
}

TEST(Ipv4FirstConnectTest, UnknownHostFailsWithoutTheMachinesDns)
{
    FakeDns dns;
    // Another name is known, so the lookup fails because this one host has no entry and not
    // because the resolver is empty.
    dns.ipv4[QStringLiteral("other.test")] = {QStringLiteral("127.0.0.1")};
    const HttpError error = failureOf(clientWith(dns), requestTo(QStringLiteral("http://nowhere.test:8080/get.php")));
    EXPECT_EQ(error.kind(), HttpErrorKind::lookup);
    EXPECT_EQ(error.message(),
              QStringLiteral(
                  "The address could not be found (failed host lookup: 'nowhere.test'): Name or service not known."));
}

TEST(Ipv4FirstConnectTest, TlsIsStartedPerAddressWithTheStandardChecks)
{
    const TlsFiles tls(QStringLiteral("provider.test"));
    const TlsFiles otherName(QStringLiteral("other.test"));
    NamedServer secure(QStringLiteral("127.0.0.1"), 0, "secure",
                       std::make_unique<httplib::SSLServer>(tls.certificate().toLocal8Bit().constData(),
                                                            tls.key().toLocal8Bit().constData()));
    // An SSLServer that could not load its certificate or key is not valid. Stopping here keeps
    // such a setup error from looking like a failed connection below.
    ASSERT_TRUE(secure.http.routes().is_valid());
    // The first address speaks plain HTTP where a TLS handshake is expected.
    SocketServer plain(QStringLiteral("127.0.0.2"), secure.port, [](int fd, SocketServer &) {
        SocketServer::sendAll(fd, "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
    });
    FakeDns dns;
    dns.ipv4[QStringLiteral("provider.test")] = {QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.1")};
    const QString url = QStringLiteral("https://provider.test:%1/").arg(secure.port);

    EXPECT_EQ(awaitTask(clientWith(dns, 10s, tls.certificate()).get(url, 10s)).body, "secure");
    // Without this count the test could pass by going straight to the second address. One accepted
    // connection shows that a failed handshake moves the client on, just as a refused connection
    // does.
    EXPECT_EQ(plain.accepted(), 1) << "the first address was tried and its TLS start failed";

    struct Case {
        const char *label;
        QString caBundle;
    };
    const QList<Case> cases = {
        {"a certificate nobody vouches for", {}},
        {"a trusted certificate for another name", otherName.certificate()},
    };
    // Only the TLS server is left, so the error below comes from its certificate and not from the
    // plain server.
    dns.ipv4[QStringLiteral("provider.test")] = {QStringLiteral("127.0.0.1")};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const HttpError error = failureOf(clientWith(dns, 10s, c.caBundle), requestTo(url));
        EXPECT_EQ(error.kind(), HttpErrorKind::tls) << error.what();
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("The secure connection could not be made: ")))
            << error.what();
    }
}

// Sets environment variables for one test and puts the old values back.
class ScopedEnv
{
public:
    void set(const char *name, const QByteArray &value)
    {
        // Saved before the variable is overwritten. The flag is kept separately because qgetenv
        // returns an empty value both for an unset variable and for one set to nothing, and the
        // destructor must tell them apart.
        m_saved.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        for (const auto &[name, value, wasSet] : m_saved) {
            if (wasSet)
                qputenv(name, value);
            else
                qunsetenv(name);
        }
    }

private:
    struct Saved {
        // Only the pointer is kept, so the name must live as long as the object. The callers pass
        // string literals.
        const char *name;
        QByteArray value;
        bool wasSet;
    };
    QList<Saved> m_saved;
};

TEST(Ipv4FirstConnectTest, ThroughAProxyTheStepConnectsToTheProxy)
{
    std::mutex mutex;
    QByteArray requestLine;
    SocketServer proxy(QStringLiteral("127.0.0.1"), 0, [&](int fd, SocketServer &) {
        const QByteArray head = SocketServer::readRequestHead(fd);
        {
            std::lock_guard lock(mutex);
            // Keeps the first line only, since the test compares just the request line and leaves
            // the other headers free.
            requestLine = head.left(head.indexOf("\r\n"));
        }
        // The length of 9 matches "via proxy" and has to change along with that text.
        SocketServer::sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nvia proxy");
    });
    FakeDns dns; // the server's own name is unknown here: only the proxy can reach it
    dns.ipv4[QStringLiteral("proxy.test")] = {QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.1")};
    ScopedEnv env;
    env.set("http_proxy", QByteArray("http://proxy.test:") + QByteArray::number(proxy.port()));
    env.set("no_proxy", "direct.test");
    // Cleared so that a value from the machine running the test cannot change which hosts skip the
    // proxy.
    env.set("NO_PROXY", "");
    const test::MessageLog log(QStringLiteral("brintle.http.debug=true"));

    const HttpClient client = clientWith(dns);
    EXPECT_EQ(awaitTask(client.get(QStringLiteral("http://origin.test/list.m3u"), 10s)).body, "via proxy");
    // A request sent through an HTTP proxy names the full URL, where a direct one would carry only
    // "/list.m3u".
    EXPECT_EQ(requestLine, "GET http://origin.test/list.m3u HTTP/1.1");
    EXPECT_EQ(triedAddresses(log), (QStringList{QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.1")}))
        << "the proxy's IPv4 addresses are tried one at a time";

    // A host named in no_proxy is reached directly, so its own name must resolve.
    EXPECT_EQ(failureOf(client, requestTo(QStringLiteral("http://www.direct.test/list.m3u"))).kind(),
              HttpErrorKind::lookup);
}

} // namespace
