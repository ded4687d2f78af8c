#include "services/update/update_check.h"

#include "support/await_task.h"
#include "support/failure_of.h"
#include "support/http_test_server.h"
#include "support/socket_server.h"
#include "support/tls_files.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

using namespace brintle;
using namespace std::chrono_literals;
using brintle::test::awaitTask;
using brintle::test::HttpTestServer;
using brintle::test::SocketServer;
using brintle::test::TlsFiles;

namespace {

// The project's web site on 127.0.0.1 over TLS, with a release list the test sets.
class ReleaseSite
{
public:
    // SSLServer takes the paths of the certificate and key files, so m_tls has to be declared
    // before m_server: members are built in the order of their declaration, and the files must
    // exist by then.
    ReleaseSite()
        : m_server(std::make_unique<httplib::SSLServer>(m_tls.certificate().toLocal8Bit().constData(),
                                                        m_tls.key().toLocal8Bit().constData()))
    {
        // The handler reads the answer at request time, so one running site can serve a whole
        // table of cases. The lock is held until the response is filled, which keeps status,
        // location and body from being a mix of two answer() calls.
        m_server.routes().Get("/releases.json", [this](const httplib::Request &req, httplib::Response &res) {
            std::lock_guard lock(m_mutex);
            m_accept = req.get_header_value("Accept");
            res.status = m_status;
            if (!m_location.empty())
                res.set_header("Location", m_location);
            res.set_content(m_body, "application/json");
        });
        m_server.listen();
    }

    // Replaces the whole answer. Leaving out the location clears an earlier one, so a 200 set
    // after a 302 no longer carries a redirect.
    void answer(int status, std::string body, std::string location = {})
    {
        std::lock_guard lock(m_mutex);
        m_status = status;
        m_body = std::move(body);
        m_location = std::move(location);
    }

    [[nodiscard]] std::string accept()
    {
        std::lock_guard lock(m_mutex);
        return m_accept;
    }

    // The address does not name the list. The site answers only at /releases.json, so UpdateCheck
    // has to add that part itself.
    [[nodiscard]] QString address() const { return m_server.url(QString()); }

    // The site's own certificate is passed as the CA bundle. Without it the connection is refused,
    // as the last part of TheListComesOverVerifiedHttpsOnly shows. Tests that are not about time
    // keep the 10 s limit.
    [[nodiscard]] UpdateCheck check(std::chrono::milliseconds timeout = 10s) const
    {
        return UpdateCheck(address(), HttpClientOptions{.ipv4First = false, .caBundle = m_tls.certificate()}, timeout);
    }

    [[nodiscard]] const TlsFiles &tls() const { return m_tls; }

private:
    TlsFiles m_tls{QStringLiteral("brintle.test")};
    HttpTestServer m_server;
    std::mutex m_mutex;
    int m_status = 200;
    std::string m_body;
    std::string m_location;
    // The Accept header of the latest request; empty until one has arrived.
    std::string m_accept;
};

// For checks that should succeed: an exception from the task is not caught here and fails the
// test.
UpdateInfo checked(const UpdateCheck &check, const QString &running)
{
    return awaitTask(check.check(running));
}

// What the check failed with, or "" when it found an update.
QString checkFailure(const UpdateCheck &check, const QString &running = QStringLiteral("1.0.0"))
{
    return QString::fromStdString(test::failureOf(check.check(running)));
}

// A plain HTTP server that counts the requests it gets.
class PlainServer
{
public:
    PlainServer()
    {
        // Matches any path and answers with a valid empty list. A check that did fetch from here
        // would therefore report that no releases are published, which differs from the https
        // refusal the test expects.
        m_server.routes().Get(".*", [this](const httplib::Request &, httplib::Response &res) {
            ++m_hits;
            res.set_content("[]", "application/json");
        });
        m_server.listen();
    }
    [[nodiscard]] QString url(const QString &path) const { return m_server.url(path); }
    [[nodiscard]] int hits() const { return m_hits; }

private:
    HttpTestServer m_server;
    // Atomic because the handler counts on a server thread while the test reads the number on its
    // own.
    std::atomic<int> m_hits{0};
};

// Separates having nothing to offer from not understanding the answer. A 404, an empty list and a
// list of ineligible releases give the first text; a wrongly typed tag, body, asset list or asset
// size makes the whole list unreadable. Other error statuses are named by number.
TEST(UpdateCheckTest, FailuresAreSentencesForTheUser)
{
    ReleaseSite site;
    struct Case {
        const char *label;
        int status;
        std::string body;
        QString running;
        QString message;
    };
    const QString none = QStringLiteral("No releases have been published yet.");
    const QString unreadable = QStringLiteral("The release list could not be read.");
    // In the pre-release case the second tag, 0.4.0-rc1, has no prerelease mark. Its suffix alone
    // must rule it out while 0.3.0 runs, otherwise it would be offered instead of the expected
    // failure.
    const Case cases[] = {
        {"no list at all", 404, "not here", QStringLiteral("1.0.0"), none},
        {"drafts only", 200, R"([{"tag_name":"v1.0.0","draft":true}])", QStringLiteral("1.0.0"), none},
        {"an empty list", 200, "[]", QStringLiteral("1.0.0"), none},
        {"pre-releases only while a release runs", 200,
         R"([{"tag_name":"v0.4.0-beta.1","prerelease":true},{"tag_name":"0.4.0-rc1"}])", QStringLiteral("0.3.0"), none},
        {"a server error", 500, "oops", QStringLiteral("1.0.0"), QStringLiteral("The update server answered 500.")},
        {"a body that is not JSON", 200, "<html>", QStringLiteral("1.0.0"), unreadable},
        {"a tag that is a number", 200, R"([{"tag_name":5}])", QStringLiteral("1.0.0"), unreadable},
        {"notes that are a list", 200, R"([{"tag_name":"1.1","body":[]}])", QStringLiteral("1.0.0"), unreadable},
        {"assets that are an object", 200, R"([{"tag_name":"1.1","assets":{}}])", QStringLiteral("1.0.0"), unreadable},
        {"a size that is a text", 200,
         R"([{"tag_name":"1.1","assets":[{"name":"a","browser_download_url":"https://x/a","size":"9"}]}])",
         QStringLiteral("1.0.0"), unreadable},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The answer has to be in place before the check starts. Each round builds a new
        // UpdateCheck, so no result can carry over from the previous case.
        site.answer(c.status, c.body);
        EXPECT_EQ(checkFailure(site.check(), c.running), c.message);
    }
}

// Drafts are dropped, pre-releases are dropped unless the running version is one itself, and the
// highest remaining version wins. isNewer then compares that winner with the running version, so a
// release can be reported without being an update.
TEST(UpdateCheckTest, OffersTheNewestEligibleRelease)
{
    ReleaseSite site;
    struct Case {
        const char *label;
        QString running;
        std::string body;
        QString version;
        bool isNewer;
        QString notes;
    };
    // Some cases traced: 0.3.0v58 counts as a pre-release, so 0.4.0-beta.1 is offered. 1.10.0
    // beats 1.9.3 because 10 is more than 9. 1.2 equals 1.2.0, hence not newer, while 1.2.0-rc2 is
    // below 1.2.0. The texts and numbers "yes" and 1 are not a JSON true, so 2.0.0 stays eligible
    // while the real draft 3.0.0 is dropped. 2.0 and 2.0.0+5 compare equal, so the first one is
    // kept with its version text as tagged, minus the v.
    const Case cases[] = {
        {"a pre-release is offered while one runs",
         QStringLiteral("0.3.0v58"),
         R"([{"tag_name":"v0.3.0"},{"tag_name":"v0.4.0-beta.1","prerelease":true}])",
         QStringLiteral("0.4.0-beta.1"),
         true,
         {}},
        {"pre-releases, marked or only tagged so, are passed over while a release runs",
         QStringLiteral("0.3.0"),
         R"([{"tag_name":"v0.4.0-beta.1","prerelease":true},{"tag_name":"0.4.0-rc1"},{"tag_name":"v0.3.1"}])",
         QStringLiteral("0.3.1"),
         true,
         {}},
        {"numbers compare as numbers",
         QStringLiteral("1.0"),
         R"([{"tag_name":"v1.9.3"},{"tag_name":"v1.10.0"},{"tag_name":"V1.2.0"}])",
         QStringLiteral("1.10.0"),
         true,
         {}},
        {"1.2 runs and 1.2.0 is the newest",
         QStringLiteral("1.2"),
         R"([{"tag_name":"1.2.0"}])",
         QStringLiteral("1.2.0"),
         false,
         {}},
        {"a release candidate runs",
         QStringLiteral("1.2.0-rc2"),
         R"([{"tag_name":"1.2.0"}])",
         QStringLiteral("1.2.0"),
         true,
         {}},
        {"a single release object", QStringLiteral("1.0"), R"({"tag_name":"v2.0.0","body":"Big"})",
         QStringLiteral("2.0.0"), true, QStringLiteral("Big")},
        {"a release without a tag", QStringLiteral("1.0"), R"([{"body":"untagged"}])", QString(), false,
         QStringLiteral("untagged")},
        {"a tag without digits loses",
         QStringLiteral("0.0.0"),
         R"([{"tag_name":"release-5"},{"tag_name":"v0.0.1"}])",
         QStringLiteral("0.0.1"),
         true,
         {}},
        {"only a true draft or pre-release mark counts",
         QStringLiteral("1.0"),
         R"([{"tag_name":"v3.0.0","draft":true},{"tag_name":"v2.0.0","prerelease":"yes","draft":1}])",
         QStringLiteral("2.0.0"),
         true,
         {}},
        {"elements that are not objects are skipped",
         QStringLiteral("1.0"),
         R"([1,"v9.0.0",null,{"tag_name":"1.1"}])",
         QStringLiteral("1.1"),
         true,
         {}},
        {"equal versions keep the list's order", QStringLiteral("1.0"),
         R"([{"tag_name":"v2.0","body":"first"},{"tag_name":"2.0.0+5","body":"second"}])", QStringLiteral("2.0"), true,
         QStringLiteral("first")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        site.answer(200, c.body);
        const UpdateInfo info = checked(site.check(), c.running);
        EXPECT_EQ(info.version, c.version);
        EXPECT_EQ(info.isNewer, c.isNewer);
        EXPECT_EQ(info.notes, c.notes);
    }
    // Looks at the last request of the loop; the header must be exactly this value.
    EXPECT_EQ(site.accept(), "application/json");
}

TEST(UpdateCheckTest, ReadsAssetsByTheirFields)
{
    ReleaseSite site;
    // The size 1234.9 is cut to 1234, and the digest loses its prefix and becomes lower case. The
    // prefix must be written sha256: in small letters, so SHA256:abc counts as no digest, as does
    // the number 5. A null or absent size becomes 0, unlike a size given as text, which makes the
    // list unreadable. An asset without an address and the bare 7 are left out.
    site.answer(200, R"([{"tag_name":"v1.1.0","body":"Notes","assets":[
        {"name":"brintle-1.1.0-linux-x64.tar.gz","browser_download_url":"https://dl.test/a","size":1234.9,
         "digest":"sha256:ABCDEF0123"},
        {"name":"no-address.zip","size":5},
        {"name":"capital-prefix.zip","browser_download_url":"https://dl.test/c","digest":"SHA256:abc"},
        {"name":"odd-digest.zip","browser_download_url":"https://dl.test/d","size":null,"digest":5},
        7,
        {"name":"brintle-1.1.0-linux-x64.tar.gz.sig","browser_download_url":"https://dl.test/a.sig","size":64}
    ]}])");
    const UpdateInfo info = checked(site.check(), QStringLiteral("1.0.0"));
    const UpdateInfo expected{
        QStringLiteral("1.1.0"),
        true,
        QStringLiteral("Notes"),
        {
            {QStringLiteral("brintle-1.1.0-linux-x64.tar.gz"), QStringLiteral("https://dl.test/a"), 1234,
             QStringLiteral("abcdef0123")},
            {QStringLiteral("capital-prefix.zip"), QStringLiteral("https://dl.test/c"), 0, std::nullopt},
            {QStringLiteral("odd-digest.zip"), QStringLiteral("https://dl.test/d"), 0, std::nullopt},
            {QStringLiteral("brintle-1.1.0-linux-x64.tar.gz.sig"), QStringLiteral("https://dl.test/a.sig"), 64,
             std::nullopt},
        },
    };
    // Comparing the whole value also catches an extra asset, a missing one or a changed order.
    EXPECT_EQ(info, expected);
}

TEST(UpdateCheckTest, TheListComesOverVerifiedHttpsOnly)
{
    ReleaseSite site;
    PlainServer plain;

    // Here the address itself is plain http, so the refusal has to come before the first request.
    const UpdateCheck plainSite(plain.url(QString()), HttpClientOptions{.ipv4First = false});
    EXPECT_EQ(checkFailure(plainSite), QStringLiteral("Only https addresses can be fetched here."));

    // The redirect leads to a server that really listens. If the client followed it, the hit count
    // below would rise; a dead address could not show that.
    site.answer(302, "", plain.url(QStringLiteral("/releases.json")).toStdString());
    EXPECT_EQ(checkFailure(site.check()), QStringLiteral("The server redirected to an address that is not https."));
    EXPECT_EQ(plain.hits(), 0) << "nothing is fetched over plain http";

    // Without the test's own authority the site's certificate is not trusted.
    site.answer(200, R"([{"tag_name":"v9.0.0"}])");
    // Same site and a valid list as its answer, with only the CA bundle left out, so the failure
    // can only come from checking the certificate.
    const UpdateCheck untrusted(site.address(), HttpClientOptions{.ipv4First = false});
    EXPECT_TRUE(checkFailure(untrusted).startsWith(QStringLiteral("The secure connection could not be made")));
}

// The silent server holds the connection open without sending a byte, so not even the TLS
// handshake can finish. The limit of 300 ms must cover that phase too, and it appears in the
// message as 0.3 s.
TEST(UpdateCheckTest, ASilentSiteFailsAtTheInjectedLimit)
{
    EXPECT_EQ(UpdateCheck::defaultTimeout, 15s);
    SocketServer silent(QStringLiteral("127.0.0.1"), 0, [](int, SocketServer &server) { server.waitForStop(); });
    const TlsFiles tls;
    const UpdateCheck check(QStringLiteral("https://127.0.0.1:%1").arg(silent.port()),
                            HttpClientOptions{.ipv4First = false, .caBundle = tls.certificate()}, 300ms);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(checkFailure(check),
              QStringLiteral("Operation timed out after 0.3 s; the server did not answer in time."));
    // Well below the default of 15 s, so a check that ignored the injected limit would fail here.
    EXPECT_LT(clock.elapsed(), 5000);
}

} // namespace
