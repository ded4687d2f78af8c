// The shared client against the test provider: the parallel catalog lists and the ways a
// provider's answer goes wrong.
#include "services/net/http_client.h"

#include "l10n/added_texts.h"
#include "services/provider/provider_url.h"

#include "support/await_task.h"
#include "support/http_failure.h"
#include "support/provider_suite.h"

#include <QCoro/QCoroFuture>
#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace brintle;
using namespace std::chrono_literals;
using brintle::test::awaitTask;
using brintle::test::failureOf;
using brintle::test::ProviderSuite;
using brintle::testprovider::CatalogSpec;
using brintle::testprovider::ServerOptions;

namespace {

// Each test sets a fault on the test provider for one action, or for "*", and then sends requests
// whose limits decide how the exchange ends. The fault has to be set before the request starts.
class HttpClientProviderTest : public ProviderSuite<HttpClientProviderTest>
{
public:
    static ServerOptions providerOptions()
    {
        ServerOptions options;
        options.catalog = CatalogSpec{40, 60, 10, 3};
        return options;
    }

protected:
    // The four values go into one arg() call, which replaces the markers in a single pass; chained
    // calls could replace a "%1" contained in a value. Nothing is percent-encoded here, so the
    // account and action must already suit a URL.
    [[nodiscard]] static QString api(const QString &action)
    {
        return QStringLiteral("%1/player_api.php?username=%2&password=%3&action=%4")
            .arg(provider().baseUrl(), provider().user(), provider().pass(), action);
    }

    // Created anew with the fixture for each test. The connect limit is well above the request
    // limits used for the timeout cases, so those are ended by the limit under test.
    HttpClient m_client{HttpClientOptions{.connectTimeout = 10s}};
};

TEST_F(HttpClientProviderTest, TheSixCatalogListsLoadTogether)
{
    // Every answer is held back; one after the other the six would take 4.8 s at least.
    fault("*", "slow:800");
    const QStringList actions{QStringLiteral("get_live_categories"),   QStringLiteral("get_vod_categories"),
                              QStringLiteral("get_series_categories"), QStringLiteral("get_live_streams"),
                              QStringLiteral("get_vod_streams"),       QStringLiteral("get_series")};
    QList<QFuture<HttpResponse>> futures;
    QElapsedTimer clock;
    clock.start();
    for (const QString &action : actions) {
        HttpRequest request;
        request.url = api(action);
        request.timeout = 30s;
        request.maxBodyBytes = kBodyCapList;
        // The request begins here, not when it is awaited, so the six overlap.
        futures << m_client.start(request);
    }
    // The coroutine reaches the futures through the lambda's captured references, so the lambda
    // must outlive it. Being a named local that is awaited to the end below, it does.
    auto all = [&]() -> QCoro::Task<QList<HttpResponse>> {
        QList<HttpResponse> responses;
        // Waiting in turn costs no extra time, as the requests already run. It keeps the responses
        // in the order of the actions, which the indexed checks below need.
        for (QFuture<HttpResponse> &future : futures) {
            HttpResponse response = co_await future;
            responses << response;
        }
        co_return responses;
    };
    const QList<HttpResponse> responses = awaitTask(all());
    // Held back for 800 ms each, the answers need 6 x 800 = 4800 ms in sequence but little more
    // than 800 ms together. The bound rules out the first and leaves a slow machine room.
    EXPECT_LT(clock.elapsed(), 4000);
    ASSERT_EQ(responses.size(), actions.size());
    for (int i = 0; i < responses.size(); ++i) {
        SCOPED_TRACE(actions.at(i).toStdString());
        EXPECT_EQ(responses.at(i).status, 200);
        EXPECT_EQ(responses.at(i).mimeType(), QStringLiteral("application/json"));
        EXPECT_TRUE(responses.at(i).body.startsWith('[')) << responses.at(i).body.left(80).toStdString();
    }
}

TEST_F(HttpClientProviderTest, BrokenAnswersFailWithTheirOwnSentence)
{
    struct Case {
        const char *label;
        const char *fault;
        HttpErrorKind kind;
        // Left null where only the kind of failure is checked.
        const char *sentence = nullptr; // the exact message, where it is ours
    };
    const QList<Case> cases = {
        {"a line that is no HTTP status line", "not-http", HttpErrorKind::transfer, kAnswerNotHttp},
        {"a body cut short of its length", "cut-body", HttpErrorKind::transfer, kAnswerBrokeOff},
        {"broken chunking", "bad-chunks", HttpErrorKind::transfer, kAnswerBrokeOff},
        {"a first byte later than the caller's limit", "slow:3000", HttpErrorKind::timeout},
        {"a head and then nothing", "head-stall", HttpErrorKind::timeout},
        {"half a body and then nothing", "stall-midway", HttpErrorKind::timeout},
        {"a reset before the answer", "reset", HttpErrorKind::transfer},
        {"a body over the cap with its length", "huge:20000000", HttpErrorKind::tooLarge},
        {"a body over the cap in chunks", "huge-chunked:20000000", HttpErrorKind::tooLarge},
        {"a small compressed body that unpacks past the cap", "gzip-bomb:100000000", HttpErrorKind::tooLarge},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        fault("get_live_streams", c.fault);
        HttpRequest request;
        request.url = api(QStringLiteral("get_live_streams"));
        // Short, so the silent cases end quickly, and well below the 3000 ms for which the slow
        // case holds its first byte.
        request.timeout = 500ms;
        // These cases must end at the size cap. Moving or unpacking that much data may take longer
        // than 500 ms, and the result would then be a timeout. No cap is set, so the request's
        // default applies.
        if (c.kind == HttpErrorKind::tooLarge)
            request.timeout = 20s;
        QElapsedTimer clock;
        clock.start();
        const HttpError error = failureOf(m_client, request);
        EXPECT_EQ(error.kind(), c.kind) << error.what();
        EXPECT_TRUE(error.message().endsWith(QLatin1Char('.'))) << error.what();
        EXPECT_FALSE(error.message().contains(provider().pass())) << error.what();
        if (c.sentence) {
            EXPECT_EQ(error.message(), QString::fromUtf8(c.sentence));
            // Said as what happened, not as a silent server or a wrong address.
            EXPECT_EQ(friendlyError(error), QString::fromUtf8(c.sentence));
        }
        if (c.kind == HttpErrorKind::timeout) {
            // 10 ms below the limit, to allow for timer granularity.
            EXPECT_GE(clock.elapsed(), 490);
            EXPECT_LT(clock.elapsed(), 5000);
        }
    }
}

TEST_F(HttpClientProviderTest, ProgressLimitsLetASlowMovingAnswerFinishButNotAStalledOne)
{
    // The answer takes several times the limit to arrive, but a byte comes well within it.
    const auto limit = 700ms;
    fault("get_live_streams", "trickle:3000");
    HttpRequest request;
    request.url = api(QStringLiteral("get_live_streams"));
    request.maxBodyBytes = kBodyCapList;
    // Must follow the line that sets the cap, because the ceiling on the whole exchange is worked
    // out from it.
    setProgressLimits(request, limit);
    QElapsedTimer clock;
    clock.start();
    const HttpResponse response = awaitTask(m_client.send(request));
    // Proves that the answer outlasted the 700 ms limit, so the success above is not just a fast
    // transfer.
    EXPECT_GE(clock.elapsed(), 2000);
    EXPECT_EQ(response.status, 200);
    EXPECT_TRUE(response.body.startsWith('[') && response.body.endsWith(']'));

    // A limit on the whole exchange, as before, cut the same answer off.
    HttpRequest whole = request;
    whole.timeout = limit;
    // Both progress limits are cleared, which leaves the 700 ms on the whole exchange as the one
    // that applies.
    whole.stallLimit = whole.firstByteLimit = 0ms;
    EXPECT_EQ(failureOf(m_client, whole).kind(), HttpErrorKind::timeout);

    // Half a body, then silence: ends at the stall limit, not at the far ceiling.
    fault("get_live_streams", "stall-midway");
    clock.restart();
    const HttpError stalled = failureOf(m_client, request);
    EXPECT_EQ(stalled.kind(), HttpErrorKind::timeout) << stalled.what();
    EXPECT_GE(clock.elapsed(), 690);
    // The ceiling for this cap is about 17 minutes, so ending within 10 s shows that the stall
    // limit did the work.
    EXPECT_LT(clock.elapsed(), 10000);
}

// The ceiling is the limit plus the time the full cap takes at 256,000 bytes a second, that is cap
// / 256 in milliseconds. For 256 MiB this is 268,435,456 / 256 = 1,048,576 ms. For a cap of 1000
// bytes it is 3.9, cut to 3.
TEST(ProgressLimitsTest, TheCeilingPassesASteadyTransferOfTheCap)
{
    const struct {
        qint64 cap;
        std::chrono::milliseconds limit;
        std::chrono::milliseconds whole;
    } cases[] = {
        {kBodyCapList, 30s, 30s + 1'048'576ms}, // 256 MiB at 256,000 bytes a second
        {kBodyCapGuide, 90s, 90s + 2'097'152ms},
        {kBodyCapDefault, 60s, 60s + 65'536ms},
        {1000, 5s, 5s + 3ms}, // rounded down to the millisecond
    };
    for (const auto &c : cases) {
        HttpRequest request;
        request.maxBodyBytes = c.cap;
        setProgressLimits(request, c.limit);
        // The caller's limit is used unchanged for the first byte and for each pause; only the
        // whole grows with the cap.
        EXPECT_EQ(request.firstByteLimit, c.limit);
        EXPECT_EQ(request.stallLimit, c.limit);
        EXPECT_EQ(request.timeout, c.whole) << c.cap;
    }
}

} // namespace
