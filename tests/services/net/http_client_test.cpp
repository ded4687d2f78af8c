/*
 * Exercises the HTTP client against servers on the loopback interface that run inside the test
 * process. Tests that need ordinary routes register handlers on an HttpTestServer, while tests
 * that need odd timing write raw bytes to a socket through SocketServer. A request that should
 * succeed is awaited with awaitTask and its response compared; one that should fail goes through
 * failureOf, which hands back the error whose kind and message are then checked. Handlers answer
 * outside the test's own thread and record what they saw in locals of the test, which are read
 * once the answer is in.
 */
#include "l10n/added_texts.h"
#include "services/net/http_client.h"

#include "support/await_task.h"
#include "support/http_failure.h"
#include "support/http_test_server.h"
#include "support/socket_server.h"
#include "text_util.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace brintle;
using namespace std::chrono_literals;
using brintle::test::awaitTask;
using brintle::test::failureOf;
using brintle::test::HttpTestServer;
using brintle::test::SocketServer;

namespace {

// The 10 s connect limit lies far above the 300 ms limits that some tests set, so a failure after
// 300 ms there comes from the request's own limit and not from connecting.
HttpClient loopbackClient()
{
    return HttpClient(HttpClientOptions{.connectTimeout = 10s});
}

// A head that promises more, then silence until the server is torn down.
void headThenStall(int fd, SocketServer &server)
{
    SocketServer::readRequestHead(fd);
    // Content-Length promises 100 bytes and three follow, so the client has to keep waiting for
    // the other 97 and the body can't count as complete.
    SocketServer::sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 100\r\n\r\nabc");
    server.waitForStop();
}

TEST(HttpClientTest, GetReturnsStatusHeadersAndBodyWithSafeHeaders)
{
    HttpTestServer server;
    // The handler fills these before its answer goes out, so once awaitTask has returned they hold
    // what that request carried.
    std::string seenAgent, seenInjected, seenCustom;
    server.routes().Get("/list", [&](const httplib::Request &req, httplib::Response &res) {
        seenAgent = req.get_header_value("User-Agent");
        seenInjected = req.get_header_value("X-Injected");
        seenCustom = req.get_header_value("X-Custom");
        res.set_content(R"([{"id":1}])", "application/json; charset=utf-8");
    });
    server.routes().Get("/missing", [](const httplib::Request &, httplib::Response &res) {
        res.status = 404;
        res.set_content("nope", "text/plain");
    });
    server.listen();
    const HttpClient client = loopbackClient();

    HttpRequest request;
    request.url = server.url(QStringLiteral("/list"));
    // Sent as it stands, the second value would end its own line at the CR LF and the server would
    // parse "X-Injected: yes" as a header of its own. The check below holds whether the client
    // drops such a header or only strips the break.
    request.headers = {{QStringLiteral("X-Custom"), QStringLiteral("kept")},
                       {QStringLiteral("X-Evil"), QStringLiteral("a\r\nX-Injected: yes")}};
    const HttpResponse ok = awaitTask(client.send(request));
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.body, R"([{"id":1}])");
    // The server sent "application/json; charset=utf-8"; mimeType() gives the part before the
    // parameter.
    EXPECT_EQ(ok.mimeType(), QStringLiteral("application/json"));
    EXPECT_EQ(seenCustom, "kept");
    EXPECT_TRUE(seenInjected.empty()) << "a header value with a line break must not add a header";
    EXPECT_TRUE(QString::fromStdString(seenAgent).startsWith(QStringLiteral("Brintle/")))
        << "without a user agent of the caller the client's own is sent: " << seenAgent;

    // Replaces the whole header list, so the second request carries neither X-Custom nor X-Evil,
    // and the handler overwrites seenAgent.
    request.headers = {{QStringLiteral("User-Agent"), QStringLiteral("VLC/3.0.20 LibVLC/3.0.20")}};
    EXPECT_EQ(awaitTask(client.send(request)).status, 200);
    // Compared in full, so the client must neither replace the caller's agent nor append its own
    // to it.
    EXPECT_EQ(seenAgent, "VLC/3.0.20 LibVLC/3.0.20");

    // A status other than 200 is an answer for the caller to judge, not a failure.
    const HttpResponse missing = awaitTask(client.get(server.url(QStringLiteral("/missing")), 5s));
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.body, "nope");
}

TEST(HttpClientTest, SixParallelRequestsRunTogetherOffTheUiThread)
{
    constexpr int kRequests = 6;
    std::mutex mutex;
    std::condition_variable changed;
    int arrived = 0;
    int mostAtOnce = 0;
    int answered = 0;
    // Set by a call that the server queues on the UI thread once all six are in, and that runs
    // only while none is answered: the answers wait for it, so it runs only if the UI thread's
    // event loop is free while the requests are open.
    bool uiRanWhileOpen = false;
    QObject uiThread;
    HttpTestServer server;
    // Each handler blocks its worker until all six requests are in, so the pool needs at least six
    // threads; with fewer, the sixth request would wait for a worker that never gets free before
    // the timeout. The queue is made when the server starts to listen, so this has to be set
    // before listen(). The server takes ownership of the pool.
    server.routes().new_task_queue = [] { return new httplib::ThreadPool(kRequests + 2); };
    // The captured number is echoed in the body, which lets the end of the test match each answer
    // to its request.
    server.routes().Get(R"(/list/(\d+))", [&](const httplib::Request &req, httplib::Response &res) {
        // The lock guards the counters shared by the workers and the UI thread. wait_for releases
        // it while waiting, which is what lets the other handlers get in.
        std::unique_lock lock(mutex);
        mostAtOnce = std::max(mostAtOnce, ++arrived);
        if (arrived == kRequests) {
            // Only the handler that counts the sixth arrival posts the call. The context object
            // was created on the test's thread, so a queued call runs in that thread's event loop.
            QMetaObject::invokeMethod(
                &uiThread,
                [&] {
                    std::lock_guard uiLock(mutex);
                    // answered rises only after a handler's wait has ended, so zero here means
                    // that all six requests are still held. Had a handler given up after its 5 s,
                    // the flag would stay false and the test would fail.
                    uiRanWhileOpen = answered == 0;
                    changed.notify_all();
                },
                Qt::QueuedConnection);
        }
        changed.notify_all();
        // Each answer waits until all six are in (one after the other they would never be) and
        // the UI thread has run the call.
        changed.wait_for(lock, 5s, [&] { return arrived == kRequests && uiRanWhileOpen; });
        // wait_for holds the lock again when it returns, on a timeout as well, so the increment is
        // guarded. After a timeout the handler still answers, so a broken client shows up as
        // failed checks and not as a hang.
        ++answered;
        res.set_content("list " + req.matches[1].str(), "text/plain");
    });
    server.listen();
    const HttpClient client = loopbackClient();

    QList<QByteArray> bodies;
    bool allOnUiThread = true;
    // The captures live in the lambda object and not in the coroutine's frame, so the lambda has
    // to outlive the task. Naming it keeps it alive until awaitTask has finished; a temporary
    // lambda stored as a task would leave dangling references.
    auto all = [&]() -> QCoro::Task<int> {
        QList<QFuture<HttpResponse>> futures;
        for (int i = 0; i < kRequests; ++i) {
            HttpRequest request;
            request.url = server.url(QStringLiteral("/list/%1").arg(i));
            request.timeout = 10s;
            // All six are started before the first is awaited. Awaiting inside this loop would
            // send them one by one, and the handlers would never see six together.
            futures << client.start(request);
        }
        // Awaited in the order of starting, whatever order they finish in, so bodies[i] belongs to
        // request i.
        for (QFuture<HttpResponse> &future : futures) {
            const HttpResponse response = co_await future;
            // Looked at after every co_await, because each resumption could land on another
            // thread; one wrong resumption keeps the flag false.
            allOnUiThread = allOnUiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
            bodies << response.body;
        }
        co_return int(bodies.size());
    };
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(awaitTask(all()), kRequests);
    EXPECT_EQ(mostAtOnce, kRequests) << "the server must have held all six requests at the same time";
    // Run one after the other, each request would sit out the handler's 5 s wait, about 30 s for
    // six, so 8 s separates the two cases with room for a slow machine.
    EXPECT_LT(clock.elapsed(), 8000);
    EXPECT_TRUE(allOnUiThread) << "results are handed back on the thread that awaits them";
    EXPECT_TRUE(uiRanWhileOpen) << "the UI event loop kept running while the requests were open";
    for (int i = 0; i < kRequests; ++i)
        EXPECT_EQ(bodies.at(i), QByteArray("list ") + QByteArray::number(i));
}

TEST(HttpClientTest, DeliveryReachesALiveReceiverAndSkipsADeadOne)
{
    SocketServer server(QStringLiteral("127.0.0.1"), 0, [](int fd, SocketServer &) {
        SocketServer::readRequestHead(fd);
        // Keeps the requests open long enough for the receiver below to be destroyed before there
        // is a result to deliver.
        QThread::msleep(100);
        SocketServer::sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
    });
    const HttpClient client = loopbackClient();
    HttpRequest request;
    request.url = QStringLiteral("http://127.0.0.1:%1/").arg(server.port());

    QObject alive;
    QByteArray body;
    bool onUiThread = false;
    deliver(client.start(request), &alive, [&](const QFuture<HttpResponse> &done) {
        body = done.result().body;
        // alive was created on the test's thread, so this compares the thread of the callback with
        // the one its receiver belongs to.
        onUiThread = QThread::currentThread() == alive.thread();
    });

    bool deadCalled = false;
    auto dead = std::make_unique<QObject>();
    // Kept in a variable because two receivers are attached to this one future, and its end is
    // checked later.
    QFuture<HttpResponse> orphan = client.start(request);
    deliver(orphan, dead.get(), [&](const QFuture<HttpResponse> &) { deadCalled = true; });
    // The same future handed on after the dead receiver: by the time this one is called, a call
    // to the dead one would have come first.
    QObject witness;
    bool witnessCalled = false;
    deliver(orphan, &witness, [&](const QFuture<HttpResponse> &) { witnessCalled = true; });
    // Destroyed after it was registered and before the event loop runs again, so the delivery is
    // already set up when its receiver goes away.
    dead.reset();

    // Spins the event loop, without which callbacks for receivers on this thread could not run.
    // Both conditions are needed: the first request and the shared one finish independently.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !body.isEmpty() && witnessCalled; }, 5000));
    EXPECT_EQ(body, "ok");
    EXPECT_TRUE(onUiThread);
    EXPECT_TRUE(orphan.isFinished());
    EXPECT_FALSE(deadCalled) << "a receiver that died must not be called";
}

TEST(HttpClientTest, HangingServerFailsAtTheCallersLimit)
{
    SocketServer server(QStringLiteral("127.0.0.1"), 0, headThenStall);
    HttpRequest request;
    request.url = QStringLiteral("http://127.0.0.1:%1/live").arg(server.port());
    // Covers the whole request: the head and three bytes arrive at once, and the request must
    // still fail after 300 ms.
    request.timeout = 300ms;

    QElapsedTimer clock;
    clock.start();
    const HttpError error = failureOf(loopbackClient(), request);
    EXPECT_EQ(error.kind(), HttpErrorKind::timeout);
    // The lower bound shows that the failure came from the limit and not from something earlier;
    // the 10 ms below 300 allow for timer rounding. The upper bound stays loose for a busy
    // machine, yet under the 10 s connect limit.
    EXPECT_GE(clock.elapsed(), 290);
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_TRUE(error.message().contains(QStringLiteral("timed out"))) << error.what();
}

TEST(HttpClientTest, CancelStopsARequestAtOnce)
{
    SocketServer server(QStringLiteral("127.0.0.1"), 0, headThenStall);
    HttpRequest request;
    request.url = QStringLiteral("http://127.0.0.1:%1/guide.xml").arg(server.port());
    // Ten times the 2000 ms allowed below, so an end within that bound can't be the timeout.
    request.timeout = 20s;

    HttpCancel cancel;
    // The lambda holds a copy of the handle, and cancelling the copy ends the request that was
    // given the original, so copies share one state. The timer can fire only because the event
    // loop runs while failureOf waits.
    QTimer::singleShot(200ms, [cancel] { cancel.cancel(); });
    QElapsedTimer clock;
    clock.start();
    const HttpError error = failureOf(loopbackClient(), request, cancel);
    EXPECT_EQ(error.kind(), HttpErrorKind::cancelled);
    EXPECT_EQ(error.message(), QStringLiteral("The request was cancelled."));
    EXPECT_LT(clock.elapsed(), 2000) << "cancel wakes the transfer instead of waiting for its limit";

    // A request cancelled before it started never connects.
    const int before = server.accepted();
    // The handle stays cancelled after its first use, so giving it to a new request cancels that
    // one from the outset; a fresh request needs a fresh HttpCancel.
    EXPECT_EQ(failureOf(loopbackClient(), request, cancel).kind(), HttpErrorKind::cancelled);
    EXPECT_EQ(server.accepted(), before);
}

TEST(HttpClientTest, BodiesOverTheCapFailWithASentence)
{
    HttpTestServer server;
    server.routes().Get("/sized", [](const httplib::Request &, httplib::Response &res) {
        res.set_content(std::string(4096, 'x'), "text/plain");
    });
    server.routes().Get("/exact", [](const httplib::Request &, httplib::Response &res) {
        res.set_content(std::string(1024, 'x'), "text/plain");
    });
    server.routes().Get("/chunked", [](const httplib::Request &req, httplib::Response &res) {
        const qint64 total = std::stoll(req.get_param_value("bytes"));
        // The provider runs after the route handler has returned, so total is captured by value.
        // It is called again and again with the number of bytes produced so far, until done() ends
        // the body.
        res.set_chunked_content_provider("text/plain", [total](size_t offset, httplib::DataSink &sink) {
            if (qint64(offset) >= total) {
                sink.done();
                return true;
            }
            // The last piece is cut to the remainder: 300000 bytes go out as four pieces of 65536
            // and one of 37856. A cap of 102400 is therefore passed within the second piece.
            const std::string piece(size_t(std::min<qint64>(qint64(64) * 1024, total - qint64(offset))), 'x');
            return sink.write(piece.data(), piece.size());
        });
    });
    // Eight MiB of one repeated letter pack into a few kilobytes, far below the 1 MiB cap of its
    // case, so that case fails as it should only if the client counts the unpacked bytes.
    const QByteArray bomb = QByteArray::fromStdString(brintle::testprovider::gzipBytes(std::string(8 << 20, 'x'), 9));
    server.routes().Get("/bomb", [&](const httplib::Request &, httplib::Response &res) {
        res.set_header("Content-Encoding", "gzip");
        res.set_content(bomb.toStdString(), "application/xml");
    });
    server.listen();
    const HttpClient client = loopbackClient();

    // One download with its cap. capText is the size as the error sentence words it, so 1024 has
    // to come out as "1 KiB" and 1 << 20 as "1 MiB".
    struct Case {
        const char *label;
        QString path;
        qint64 cap;
        QString capText; // empty: the body fits
    };
    // The caps are counted in binary units: 16 MiB is 16777216 bytes, which the 17000000 of the
    // last case pass by 222784.
    const QList<Case> cases = {
        {"declared length over the cap", QStringLiteral("/sized"), 1024, QStringLiteral("1 KiB")},
        {"body exactly at the cap", QStringLiteral("/exact"), 1024, {}},
        {"chunked body without a length", QStringLiteral("/chunked?bytes=300000"), qint64(100) * 1024,
         QStringLiteral("100 KiB")},
        {"small compressed body that unpacks past the cap", QStringLiteral("/bomb"), 1 << 20, QStringLiteral("1 MiB")},
        {"the default cap of 16 MiB", QStringLiteral("/chunked?bytes=17000000"), kBodyCapDefault,
         QStringLiteral("16 MiB")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        HttpRequest request;
        request.url = server.url(c.path);
        request.maxBodyBytes = c.cap;
        request.timeout = 20s;
        if (c.capText.isEmpty()) {
            // The cap is inclusive: 1024 bytes under a cap of 1024 arrive whole.
            EXPECT_EQ(awaitTask(client.send(request)).body.size(), c.cap);
            continue;
        }
        const HttpError error = failureOf(client, request);
        // Kind and sentence are the same whether the excess shows in the declared length, while
        // counting chunks or while unpacking.
        EXPECT_EQ(error.kind(), HttpErrorKind::tooLarge);
        EXPECT_EQ(error.message(),
                  QStringLiteral("The response is larger than the %1 allowed here; the download was stopped.")
                      .arg(c.capText));
    }
}

TEST(HttpClientTest, AWriterTakesSuccessfulBodiesAsTheyArrive)
{
    HttpTestServer server;
    server.routes().Get("/sized", [](const httplib::Request &, httplib::Response &res) {
        res.set_content(std::string(300000, 's'), "application/octet-stream");
    });
    server.routes().Get("/chunked", [](const httplib::Request &, httplib::Response &res) {
        res.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink &sink) {
            if (offset >= 300000) {
                sink.done();
                return true;
            }
            // 300000 bytes make 18 pieces of 16384 and a last one of 5088.
            const std::string piece(size_t(std::min<size_t>(16384, 300000 - offset)), 'c');
            return sink.write(piece.data(), piece.size());
        });
    });
    const std::string packed = brintle::testprovider::gzipBytes(std::string(100000, 'z'), 9);
    server.routes().Get("/packed", [&](const httplib::Request &, httplib::Response &res) {
        res.set_header("Content-Encoding", "gzip");
        res.set_content(packed, "application/octet-stream");
    });
    server.routes().Get("/missing", [](const httplib::Request &, httplib::Response &res) {
        res.status = 404;
        res.set_content("nope", "text/plain");
    });
    server.listen();
    const HttpClient client = loopbackClient();

    // expected is -1 where the final size is unknown. That includes the packed body: its
    // Content-Length counts packed bytes, while progress counts unpacked ones.
    struct Case {
        const char *label;
        QString path;
        qint64 written;
        qint64 expected; // as the last progress report gives it
        QByteArray body; // what stays in the response
    };
    const QList<Case> cases = {
        {"a body with a length", QStringLiteral("/sized"), 300000, 300000, {}},
        {"a body without a length", QStringLiteral("/chunked"), 300000, -1, {}},
        {"a packed body counts unpacked bytes", QStringLiteral("/packed"), 100000, -1, {}},
        {"an error page stays in the response", QStringLiteral("/missing"), 0, -1, "nope"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        qint64 written = 0;
        QPair<qint64, qint64> last{0, -1};
        // Starts true and is narrowed with &= by each report, so a single report on the caller's
        // thread is enough to fail the case.
        bool onWorker = true;
        QThread *caller = QThread::currentThread();
        HttpRequest request;
        request.url = server.url(c.path);
        request.timeout = 20s;
        // Runs on another thread than the test's, yet written needs no lock: the test reads it
        // only after awaitTask has returned. Returning true lets the transfer go on.
        request.bodyWriter = [&](const char *, qint64 size) {
            written += size;
            return true;
        };
        request.bodyProgress = [&](qint64 received, qint64 expected) {
            last = {received, expected};
            onWorker &= QThread::currentThread() != caller;
        };
        const HttpResponse response = awaitTask(client.send(request));
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(response.body, c.body);
        // The 404 case hands nothing to the writer, so only its zero count and its kept body are
        // compared, not its progress.
        if (c.written > 0) {
            // The last report has to carry the full count, 300000 or 100000, and not stop at the
            // piece before it.
            EXPECT_EQ(last, qMakePair(c.written, c.expected));
            EXPECT_TRUE(onWorker);
        }
    }

    // The writer may stop the transfer, and the cap holds for written bodies too.
    HttpRequest request;
    request.url = server.url(QStringLiteral("/chunked"));
    request.timeout = 20s;
    request.bodyWriter = [](const char *, qint64) { return false; };
    HttpError error = failureOf(client, request);
    EXPECT_EQ(error.kind(), HttpErrorKind::transfer);
    EXPECT_EQ(error.message(), QStringLiteral("The download could not be saved."));
    // The same request goes out again with a writer that accepts everything, so the 102400 byte
    // cap is now the one thing that can stop the 300000 byte body.
    request.bodyWriter = [](const char *, qint64) { return true; };
    request.maxBodyBytes = qint64(100) * 1024;
    error = failureOf(client, request);
    EXPECT_EQ(error.kind(), HttpErrorKind::tooLarge);
}

TEST(HttpClientTest, AStallLimitEndsASilentTransferButNotASlowOne)
{
    SocketServer silent(QStringLiteral("127.0.0.1"), 0, headThenStall);
    SocketServer trickle(QStringLiteral("127.0.0.1"), 0, [](int fd, SocketServer &) {
        SocketServer::readRequestHead(fd);
        SocketServer::sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 8\r\n\r\n");
        // Each gap is 100 ms, a third of the stall limit, while the whole body takes about 800 ms.
        // A limit that measured total time would fail this transfer; one that restarts with each
        // byte does not.
        for (int i = 0; i < 8; ++i) {
            std::this_thread::sleep_for(100ms);
            SocketServer::sendAll(fd, "t");
        }
    });
    HttpRequest request;
    // Only the stall limit is set, so the timeouts below are measured against 300 ms of silence
    // and not against a limit for the whole request.
    request.stallLimit = 300ms;

    request.url = QStringLiteral("http://127.0.0.1:%1/file").arg(silent.port());
    QElapsedTimer clock;
    clock.start();
    const HttpError error = failureOf(loopbackClient(), request);
    EXPECT_EQ(error.kind(), HttpErrorKind::timeout);
    // The wording depends on how far the answer got: here the head and three bytes had arrived,
    // while the mute server below sent nothing and gets the other sentence.
    EXPECT_EQ(error.message(), QString::fromUtf8(kAnswerStalled)) << "the answer began, then stopped";
    EXPECT_GE(clock.elapsed(), 290);
    EXPECT_LT(clock.elapsed(), 5000);

    // Silent from the start: no answer at all.
    SocketServer mute(QStringLiteral("127.0.0.1"), 0, [](int fd, SocketServer &server) {
        SocketServer::readRequestHead(fd);
        server.waitForStop();
    });
    request.url = QStringLiteral("http://127.0.0.1:%1/file").arg(mute.port());
    EXPECT_EQ(failureOf(loopbackClient(), request).message(),
              QStringLiteral("Operation timed out after 0.3 s; the server did not answer in time."));

    // Eight bytes over 800 ms: never 300 ms without one.
    request.url = QStringLiteral("http://127.0.0.1:%1/file").arg(trickle.port());
    EXPECT_EQ(awaitTask(loopbackClient().send(request)).body, "tttttttt");
}

TEST(HttpClientTest, AFirstByteLimitEndsAWaitForTheAnswerButNotASlowBody)
{
    // Accepts, reads the request and says nothing until torn down.
    SocketServer mute(QStringLiteral("127.0.0.1"), 0, [](int fd, SocketServer &server) {
        SocketServer::readRequestHead(fd);
        server.waitForStop();
    });
    SocketServer slowBody(QStringLiteral("127.0.0.1"), 0, [](int fd, SocketServer &) {
        SocketServer::readRequestHead(fd);
        SocketServer::sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\na");
        // The pause is twice the first-byte limit and falls after the head and one byte, so the
        // request fails if the limit still counts once the answer has begun.
        std::this_thread::sleep_for(600ms);
        SocketServer::sendAll(fd, "b");
    });
    HttpRequest request;
    request.firstByteLimit = 300ms;

    request.url = QStringLiteral("http://127.0.0.1:%1/api").arg(mute.port());
    QElapsedTimer clock;
    clock.start();
    const HttpError error = failureOf(loopbackClient(), request);
    EXPECT_EQ(error.kind(), HttpErrorKind::timeout);
    // The limit of 300 ms appears in seconds, and the sentence is the same one that a stall limit
    // gives for a server that never answers.
    EXPECT_EQ(error.message(), QStringLiteral("Operation timed out after 0.3 s; the server did not answer in time."));
    EXPECT_GE(clock.elapsed(), 290);
    EXPECT_LT(clock.elapsed(), 5000);

    // Once the answer began, the limit no longer counts.
    request.url = QStringLiteral("http://127.0.0.1:%1/api").arg(slowBody.port());
    EXPECT_EQ(awaitTask(loopbackClient().send(request)).body, "ab");
}

TEST(HttpClientTest, ARedirectCanComeBackAsTheAnswer)
{
    HttpTestServer server;
    // Atomic because the route handler raises it on a server thread while the test reads it on its
    // own.
    std::atomic<int> finalHits = 0;
    server.routes().Post("/moved", [](const httplib::Request &, httplib::Response &res) {
        res.status = 307;
        res.set_header("Location", "/final");
        res.set_content("moved", "text/plain");
    });
    // Registered for POST alone: a 307 keeps the method and the body, so a client that switched to
    // GET would find no route and the last check would fail.
    server.routes().Post("/final", [&](const httplib::Request &, httplib::Response &res) {
        ++finalHits;
        res.set_content("final", "text/plain");
    });
    server.listen();
    HttpRequest request;
    request.url = server.url(QStringLiteral("/moved"));
    request.method = "POST";
    request.body = "{}";
    request.followRedirects = false;
    // Even a client that follows no redirect at all answers with the 3xx instead of failing.
    const HttpResponse response = awaitTask(HttpClient(HttpClientOptions{.maxRedirects = 0}).send(request));
    EXPECT_EQ(response.status, 307);
    // Looked up in lower case although the server sent "Location", so the lookup ignores case. The
    // value comes back as sent, still relative.
    EXPECT_EQ(response.header("location"), "/final");
    EXPECT_EQ(response.body, "moved");
    EXPECT_EQ(finalHits, 0);

    request.followRedirects = true;
    EXPECT_EQ(awaitTask(loopbackClient().send(request)).body, "final");
    EXPECT_EQ(finalHits, 1);
}

TEST(HttpClientTest, AnHttpsOnlyRequestNeverGoesOutPlain)
{
    SocketServer plain(QStringLiteral("127.0.0.1"), 0, headThenStall);
    HttpRequest request;
    request.url = QStringLiteral("http://127.0.0.1:%1/list").arg(plain.port());
    request.httpsOnly = true;
    const HttpError error = failureOf(loopbackClient(), request);
    EXPECT_EQ(error.kind(), HttpErrorKind::invalidAddress);
    EXPECT_EQ(error.message(), QStringLiteral("Only https addresses can be fetched here."));
    // No connection was accepted, so the address is refused before connecting and not after a
    // plain request has gone out.
    EXPECT_EQ(plain.accepted(), 0);
}

TEST(HttpClientTest, RedirectsStayOnHttpAndHttps)
{
    HttpTestServer server;
    std::string finalMethod, finalAuth;
    // Builds a route handler that answers with the given status and Location. Both are captured by
    // value because the handler runs long after this call has returned.
    const auto redirectTo = [](int status, const std::string &location) {
        return [status, location](const httplib::Request &, httplib::Response &res) {
            res.status = status;
            res.set_header("Location", location);
        };
    };
    server.routes().Get("/to-file", redirectTo(302, "file:///etc/passwd"));
    server.routes().Get("/to-ftp", redirectTo(301, "ftp://127.0.0.1/list.m3u"));
    server.routes().Get("/relative", redirectTo(302, "/final"));
    server.routes().Post("/posted", redirectTo(303, "/final"));
    server.routes().Get("/loop", redirectTo(302, "/loop"));
    // Serves GET and POST alike, so finalMethod tells what the client really sent after the
    // redirect and a wrong method isn't hidden behind a 404.
    const auto final = [&](const httplib::Request &req, httplib::Response &res) {
        finalMethod = req.method;
        finalAuth = req.get_header_value("Authorization");
        res.set_content("final", "text/plain");
    };
    server.routes().Get("/final", final);
    server.routes().Post("/final", final);
    const int port = server.listen();
    // The port is known only once listen() has returned, so this route is added afterwards.
    // "localhost" reaches the same server under another host name, which is enough to make it
    // another host for the credentials.
    server.routes().Get("/other-host", redirectTo(302, "http://localhost:" + std::to_string(port) + "/final"));
    const HttpClient client = loopbackClient();

    const QString notWeb = QStringLiteral("The server redirected to an address that is not http or https.");
    // method2 and auth are what /final should have seen. Their defaults fit a redirect that ends
    // as a GET on the same server, so only the last case spells them out.
    struct Case {
        const char *label;
        QString url;
        QByteArray method;
        QString failure; // empty: reaches /final
        std::string method2 = "GET";
        std::string auth = "Bearer secret";
    };
    const QList<Case> cases = {
        {"redirect to a local file", server.url(QStringLiteral("/to-file")), "GET", notWeb},
        {"redirect to ftp", server.url(QStringLiteral("/to-ftp")), "GET", notWeb},
        {"a local file asked for directly", QStringLiteral("file:///etc/passwd"), "GET",
         QStringLiteral("Only http and https addresses can be fetched.")},
        {"a web address without a host", QStringLiteral("http:///list.m3u"), "GET",
         QStringLiteral("The address is not valid.")},
        {"endless redirects", server.url(QStringLiteral("/loop")), "GET",
         QStringLiteral("The server redirected more than 10 times.")},
        {"relative redirect keeps the credentials on the same server",
         server.url(QStringLiteral("/relative")),
         "GET",
         {}},
        {"303 after a POST turns into a GET", server.url(QStringLiteral("/posted")), "POST", {}},
        {"another host gets no credentials", server.url(QStringLiteral("/other-host")), "GET", {}, "GET", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The cases share these two strings, so they are emptied first; otherwise a request that
        // never reached /final could pass on the values of the case before.
        finalMethod.clear();
        finalAuth.clear();
        HttpRequest request;
        request.url = c.url;
        request.method = c.method;
        request.body = c.method == "POST" ? QByteArray("a=1") : QByteArray();
        request.headers = {{QStringLiteral("Authorization"), QStringLiteral("Bearer secret")}};
        request.timeout = 5s;
        if (!c.failure.isEmpty()) {
            const HttpError error = failureOf(client, request);
            // Only the sentence for endless redirects contains "times"; that one is a failed
            // transfer, the other failures are refused addresses.
            EXPECT_EQ(error.kind(),
                      c.failure.contains(QStringLiteral("times")) ? HttpErrorKind::transfer
                                                                  : HttpErrorKind::invalidAddress);
            EXPECT_EQ(error.message(), c.failure);
            continue;
        }
        const HttpResponse response = awaitTask(client.send(request));
        EXPECT_EQ(response.status, 200);
        EXPECT_EQ(response.body, "final");
        // The response carries the address it finally came from, not the one that was asked for.
        EXPECT_TRUE(response.url.endsWith(QStringLiteral("/final"))) << response.url.toStdString();
        EXPECT_EQ(finalMethod, c.method2);
        EXPECT_EQ(finalAuth, c.auth);
    }
}

} // namespace
