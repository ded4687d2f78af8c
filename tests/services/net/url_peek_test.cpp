/*
 * Checks peekUrl, which asks for the start of a resource and reports the status, the content type
 * and the bytes that came. Once a response head has arrived, the result is a value, even for an
 * error status or a body that never comes. Before that point, failures are raised as HttpError.
 */
#include "services/net/http_client.h"

#include "support/await_task.h"
#include "support/http_test_server.h"
#include "support/socket_server.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace brintle;
using namespace std::chrono_literals;
using brintle::test::awaitTask;
using brintle::test::HttpTestServer;
using brintle::test::SocketServer;

namespace {

// Both ends of a range are included, so this asks for 2048 bytes.
const HttpHeaders kRange{{QStringLiteral("Range"), QStringLiteral("bytes=0-2047")}};

TEST(UrlPeekTest, ReturnsStatusTypeAndTheFirstBytes)
{
    HttpTestServer server;
    std::string seenRange;
    server.routes().Get("/live.m3u8", [&](const httplib::Request &req, httplib::Response &res) {
        seenRange = req.get_header_value("Range");
        res.status = 206;
        res.set_content("#EXTM3U\n#EXT-X-VERSION:3\n", "application/vnd.apple.mpegurl; charset=UTF-8");
    });
    server.routes().Get("/moved", [](const httplib::Request &, httplib::Response &res) {
        res.status = 302;
        res.set_header("Location", "/live.m3u8");
    });
    server.routes().Get("/gone", [](const httplib::Request &, httplib::Response &res) { res.status = 404; });
    server.listen();

    struct Case {
        const char *label;
        QString path;
        int status;
        QString type;
        QByteArray head;
    };
    // The type comes back without "; charset=UTF-8". A redirect is followed and reports the final
    // 206 rather than the 302, while a 404 is an ordinary result and raises nothing.
    const QList<Case> cases = {
        {"a playlist", QStringLiteral("/live.m3u8"), 206, QStringLiteral("application/vnd.apple.mpegurl"),
         "#EXTM3U\n#EXT-X-VERSION:3\n"},
        {"through a redirect", QStringLiteral("/moved"), 206, QStringLiteral("application/vnd.apple.mpegurl"),
         "#EXTM3U\n#EXT-X-VERSION:3\n"},
        {"an error status without a body or type", QStringLiteral("/gone"), 404, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const UrlPeek peek = awaitTask(peekUrl(server.url(c.path), kRange, 10s));
        EXPECT_EQ(peek.status, c.status);
        EXPECT_EQ(peek.contentType, c.type);
        EXPECT_EQ(peek.head, c.head);
    }
    // The redirect row was the last to reach this route and overwrote the value, so this also
    // proves that the Range header survives a redirect.
    EXPECT_EQ(seenRange, "bytes=0-2047");
}

TEST(UrlPeekTest, HeadThenSilenceGivesTheStatusAndNoBytesAfterTheLimit)
{
    SocketServer server(QStringLiteral("127.0.0.1"), 0, [](int fd, SocketServer &self) {
        SocketServer::readRequestHead(fd);
        // Promises a million body bytes and sends none, so the peek can only end by its limit.
        SocketServer::sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: video/mp2t\r\nContent-Length: 1000000\r\n\r\n");
        self.waitForStop();
    });
    QElapsedTimer clock;
    clock.start();
    const UrlPeek peek =
        awaitTask(peekUrl(QStringLiteral("http://127.0.0.1:%1/live/u/p/1.ts").arg(server.port()), kRange, 300ms));
    // The peek waits out its 300 ms for body bytes, less 10 ms of slack, before it settles for the
    // head alone.
    EXPECT_GE(clock.elapsed(), 290);
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(peek.status, 200);
    EXPECT_EQ(peek.contentType, QStringLiteral("video/mp2t"));
    EXPECT_TRUE(peek.head.isEmpty());
}

TEST(UrlPeekTest, FailuresBeforeTheHeadAreRaised)
{
    SocketServer silent(QStringLiteral("127.0.0.1"), 0, [](int fd, SocketServer &self) {
        SocketServer::readRequestHead(fd);
        self.waitForStop();
    });
    struct Case {
        const char *label;
        QString url;
        HttpErrorKind kind;
    };
    // The silent server reads the request but never sends a head, which makes the same 300 ms
    // limit an error here. The file address has to be turned down for its scheme.
    const QList<Case> cases = {
        {"no head in time", QStringLiteral("http://127.0.0.1:%1/1.ts").arg(silent.port()), HttpErrorKind::timeout},
        {"refused", QStringLiteral("http://127.0.0.1:%1/1.ts").arg(brintle::test::unusedPort()),
         HttpErrorKind::connect},
        {"not a web address", QStringLiteral("file:///etc/passwd"), HttpErrorKind::invalidAddress},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        QElapsedTimer clock;
        clock.start();
        try {
            const UrlPeek peek = awaitTask(peekUrl(c.url, kRange, 300ms));
            // Without this line a peek that returned normally would pass unnoticed, since the kind
            // is checked only in the catch block.
            ADD_FAILURE() << "expected a failure, got status " << peek.status;
        } catch (const HttpError &error) {
            EXPECT_EQ(error.kind(), c.kind) << error.what();
        }
        EXPECT_LT(clock.elapsed(), 5000);
    }
}

} // namespace
