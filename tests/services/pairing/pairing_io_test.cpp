// The pairing session as a phone meets it: a real server on 127.0.0.1, spoken to with an HTTP
// client, and the sources it hands over. Also which address the session offers.
#include "services/pairing/pairing_io.h"

#include "support/await_task.h"

#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

using namespace brintle;
using namespace std::chrono_literals;

namespace {

using Fields = std::vector<std::pair<QString, QString>>;

// Encodes names and values separately, so a link with its own "&" and "=" stays one field. For
// example, {"user", " bob "} becomes "user=%20bob%20". A separator is written only once the body
// holds something, so an empty list gives an empty body.
std::string formOf(const Fields &fields)
{
    QByteArray body;
    for (const auto &[name, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return body.toStdString();
}

// Naming the host fixes the address, so these sessions do not depend on the networks of the
// machine. The result can be null when nothing was started, and callers assert on it before use.
std::unique_ptr<PairingSession> startOnLoopback(std::chrono::milliseconds lifetime = kPairingLifetime)
{
    PairingOptions options;
    options.host = QStringLiteral("127.0.0.1");
    options.lifetime = lifetime;
    return test::awaitTask(startPairing(options));
}

// True only when no connection could be made. Any HTTP answer, even a 404, means that the port is
// open and gives false.
bool refuses(const std::string &host, int port)
{
    httplib::Client client(host, port);
    client.set_connection_timeout(2s);
    const httplib::Result answer = client.Get("/");
    return !answer && answer.error() == httplib::Error::Connection;
}

// Gives each test its own session, so the count of wrong PINs starts afresh. The client's calls
// block the test's thread, so pages are answered without its event loop. A source, in contrast,
// reaches the test only once that loop runs, which is why tests wait before they count
// sourceReceived.
class PairingSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_session = startOnLoopback();
        ASSERT_TRUE(m_session);
        // Built after the session, because the port is known only once the session listens.
        m_client = std::make_unique<httplib::Client>("127.0.0.1", m_session->port());
        m_client->set_read_timeout(10s);
    }

    // Sends the body exactly as given, so tests can also post padded or incomplete forms that
    // formOf alone would not produce.
    httplib::Result post(const std::string &body, const std::string &path = "/add")
    {
        return m_client->Post(path, body, "application/x-www-form-urlencoded");
    }
    httplib::Result send(const Fields &fields) { return post(formOf(fields)); }
    // Works on its own copy of the fields and puts the session's current PIN in front. With an
    // empty list the form holds the PIN and nothing else.
    [[nodiscard]] Fields withPin(Fields fields) const
    {
        fields.insert(fields.begin(), {QStringLiteral("pin"), m_session->pin()});
        return fields;
    }
    // The PIN differs between sessions, so a fixed guess could happen to be right. When the PIN is
    // 1234 this returns 4321, otherwise 1234.
    [[nodiscard]] QString wrongPin() const
    {
        return m_session->pin() == "1234" ? QStringLiteral("4321") : QStringLiteral("1234");
    }

    // Declared before the client, so the client is destroyed first and the session outlives it.
    std::unique_ptr<PairingSession> m_session;
    std::unique_ptr<httplib::Client> m_client;
};

TEST(PairingAddressTest, TheFirstHomeNetworkAddressWins)
{
    struct Case {
        const char *name;
        QStringList addresses;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"172.32 is outside the private range", {"172.32.0.5", "10.1.2.3"}, "10.1.2.3"},
        {"a public address before 172.16/12", {"8.8.4.4", "172.16.9.1"}, "172.16.9.1"},
        {"the top of 172.16/12", {"172.15.0.1", "172.31.255.1"}, "172.31.255.1"},
        {"192.168 after a public one", {"203.0.113.7", "192.168.1.20"}, "192.168.1.20"},
        {"the first of two private ones", {"10.0.0.2", "192.168.1.20"}, "10.0.0.2"},
        {"only a public address", {"203.0.113.7"}, "203.0.113.7"},
        {"loopback and link-local are skipped", {"127.0.0.1", "169.254.10.1", "198.51.100.4"}, "198.51.100.4"},
        {"IPv6 is skipped", {"fe80::1", "fd00::5", "::1"}, std::nullopt},
        {"nothing left", {"127.0.0.1", "169.254.3.3"}, std::nullopt},
        {"none at all", {}, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pairingAddress(c.addresses), c.expected) << c.name;
}

TEST(PairingStartTest, NoAddressToOfferStartsNothing)
{
    PairingOptions options;
    // Replaces the lookup of the machine's own addresses. All three entries are of kinds that
    // pairingAddress skips, so no host is left to listen on and the start yields null.
    options.addresses = [] { return QStringList{"127.0.0.1", "169.254.0.9", "::1"}; };
    EXPECT_EQ(test::awaitTask(startPairing(options)), nullptr);
}

TEST(PairingStartTest, TheSessionListensOnlyOnTheAddressItOffers)
{
    std::unique_ptr<PairingSession> session = startOnLoopback();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->url(), QStringLiteral("http://127.0.0.1:%1").arg(session->port()));
    bool digits = false;
    const int pin = session->pin().toInt(&digits);
    // The flag from toInt rules out text that is not a number. The range together with the length
    // of four means that a PIN has no leading zero.
    EXPECT_TRUE(digits && session->pin().size() == 4 && pin >= 1000 && pin <= 9999) << session->pin().toStdString();

    EXPECT_FALSE(refuses("127.0.0.1", session->port()));
    EXPECT_TRUE(refuses("127.0.0.2", session->port())) << "another address of the device sees no form";

    // A spy counts only what is emitted after it was made, so it has to exist before the first
    // close. The count is read without running the event loop, so the signal must be emitted
    // within close itself.
    QSignalSpy closed(session.get(), &PairingSession::closed);
    session->close();
    session->close();
    EXPECT_EQ(closed.count(), 1) << "closing twice is harmless";
    EXPECT_TRUE(refuses("127.0.0.1", session->port())) << "closed: the port no longer answers";
}

TEST(PairingStartTest, TheLifetimeClosesTheSession)
{
    std::unique_ptr<PairingSession> session = startOnLoopback(200ms);
    ASSERT_TRUE(session);
    QSignalSpy closed(session.get(), &PairingSession::closed);
    // Runs the event loop and returns as soon as the signal arrives. The 5 s are only an upper
    // bound for a session that lives 200 ms.
    ASSERT_TRUE(closed.wait(5000));
    EXPECT_TRUE(session->isClosed());
    EXPECT_TRUE(refuses("127.0.0.1", session->port()));
}

TEST_F(PairingSessionTest, ThePageAndWhatIsNotThere)
{
    const httplib::Result page = m_client->Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(page->get_header_value("Cache-Control"), "no-store");
    EXPECT_EQ(page->get_header_value("X-Content-Type-Options"), "nosniff");
    // These checks match the page's exact markup, so changing the order of the attributes or the
    // wording on the page means changing them too.
    EXPECT_NE(page->body.find("<title>Brintle: Add your provider</title>"), std::string::npos);
    EXPECT_NE(page->body.find("<form method=\"post\" action=\"/add\" autocomplete=\"off\">"), std::string::npos);
    EXPECT_NE(page->body.find("Send to TV"), std::string::npos);

    struct Case {
        const char *name;
        std::function<httplib::Result()> request;
    };
    // Just two routes exist for a phone, GET / and POST /add. A known path with the wrong method
    // gets the same 404 page as an unknown path, with the same two protective headers. Each
    // request is wrapped in a function so that it is sent inside the loop and not while the table
    // is built.
    const Case cases[] = {
        {"GET /add", [&] { return m_client->Get("/add"); }},
        {"POST /", [&] { return post(formOf(withPin({})), "/"); }},
        {"GET elsewhere", [&] { return m_client->Get("/favicon.ico"); }},
        {"PUT /add", [&] { return m_client->Put("/add", "pin=1", "application/x-www-form-urlencoded"); }},
    };
    for (const Case &c : cases) {
        const httplib::Result answer = c.request();
        ASSERT_TRUE(answer) << c.name;
        EXPECT_EQ(answer->status, 404) << c.name;
        EXPECT_NE(answer->body.find("<p>Nothing here.</p>"), std::string::npos) << c.name;
        EXPECT_EQ(answer->get_header_value("Cache-Control"), "no-store") << c.name;
        EXPECT_EQ(answer->get_header_value("X-Content-Type-Options"), "nosniff") << c.name;
    }
}

TEST_F(PairingSessionTest, FiveWrongPinsLockTheSession)
{
    QSignalSpy sources(m_session.get(), &PairingSession::sourceReceived);
    // Complete apart from the PIN, so a refusal below can only be about the PIN.
    const Fields login{{"url", "http://prov.example:8080"}, {"user", "u"}, {"pass", "p"}};
    // The fifth wrong PIN still gets a 403, with a text that announces the lock. The 429 starts
    // with the next request.
    const std::string expected[] = {"Wrong PIN. 4 tries left.", "Wrong PIN. 3 tries left.", "Wrong PIN. 2 tries left.",
                                    "Wrong PIN. 1 try left.", "Too many wrong PINs."};
    for (const std::string &error : expected) {
        Fields fields = login;
        fields.emplace_back("pin", wrongPin());
        const httplib::Result answer = send(fields);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 403) << error;
        EXPECT_NE(answer->body.find("<p class=\"bad\">" + error + "</p>"), std::string::npos) << answer->body;
        EXPECT_NE(answer->body.find("name=\"pin\""), std::string::npos) << "a fresh form";
    }
    // Sent with the right PIN to show that the lock is checked before the PIN: a correct guess
    // after five wrong ones gains nothing.
    const httplib::Result right = send(withPin(login));
    ASSERT_TRUE(right);
    EXPECT_EQ(right->status, 429) << "locked, whatever PIN is sent";
    EXPECT_NE(right->body.find("Too many wrong PINs. Close the pairing screen on the TV and start again."),
              std::string::npos);
    const httplib::Result page = m_client->Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200) << "the form page itself still loads";
    // Lets the event loop run, so that a source passed on by mistake would arrive before the count
    // is read.
    QTest::qWait(50);
    EXPECT_EQ(sources.count(), 0);
}

TEST_F(PairingSessionTest, ParallelWrongPinsTryNoMoreThanFive)
{
    // The body and the port are read here and copied into the tasks, so the worker threads touch
    // neither the fixture nor the session.
    const std::string body = formOf({{"pin", wrongPin()}, {"url", "http://prov.example"}, {"type", "m3u"}});
    const int port = m_session->port();
    std::vector<std::future<int>> answers;
    answers.reserve(20);
    for (int i = 0; i < 20; ++i) {
        // The async policy gives each request a thread of its own, and each builds its own client,
        // so the posts can overlap at the server.
        answers.push_back(std::async(std::launch::async, [port, body] {
            httplib::Client client("127.0.0.1", port);
            client.set_read_timeout(20s);
            const httplib::Result answer = client.Post("/add", body, "application/x-www-form-urlencoded");
            // No answer counts as -1 and lands in neither total, so the sums of 5 and 15 also
            // prove that all 20 requests were answered.
            return answer ? answer->status : -1;
        }));
    }
    int wrong = 0;
    int lockedOut = 0;
    for (auto &answer : answers) {
        const int status = answer.get();
        wrong += status == 403 ? 1 : 0;
        lockedOut += status == 429 ? 1 : 0;
    }
    // Exactly five holds only if checking the limit and counting a try happen as one step. If they
    // were separate, several requests could pass the check on the same count and get more than
    // five guesses.
    EXPECT_EQ(wrong, 5);
    EXPECT_EQ(lockedOut, 15);
    const httplib::Result right = send(withPin({{"url", "http://prov.example"}, {"type", "m3u"}}));
    ASSERT_TRUE(right);
    EXPECT_EQ(right->status, 429);
}

TEST_F(PairingSessionTest, BodiesOverTheLimitAreRefusedUnread)
{
    QSignalSpy sources(m_session.get(), &PairingSession::sourceReceived);
    // A form whose name fills it to the byte.
    auto prefix = [](const QString &pin) {
        return formOf({{"pin", pin}, {"type", "m3u"}, {"url", "http://prov.example/a.m3u"}}) + "&name=";
    };
    // Pads the last field, the name, with "n", which needs no escaping and so adds one byte each.
    // The size must be at least that of the prefix, because the unsigned subtraction would wrap
    // otherwise.
    auto formOfSize = [&](const QString &pin, std::size_t size) {
        std::string body = prefix(pin);
        body.append(size - body.size(), 'n');
        return body;
    };
    // A body from a provider without a stated size goes out in chunks with no Content-Length. The
    // server cannot refuse it from the headers and has to count the bytes as they come.
    auto chunked = [&](const std::string &body) {
        return m_client->Post(
            "/add",
            [body](std::size_t offset, httplib::DataSink &sink) {
                // The offset is the number of bytes sent so far. A body of 2500 bytes goes out as
                // 1000, 1000 and 500, and the call at offset 2500 ends the stream.
                if (offset < body.size())
                    sink.write(body.data() + offset, std::min<std::size_t>(1000, body.size() - offset));
                else
                    sink.done();
                // Returning false would cancel the request, so the end of the body is signalled by
                // done instead.
                return true;
            },
            "application/x-www-form-urlencoded");
    };
    struct Case {
        const char *name;
        std::function<httplib::Result(const std::string &)> send;
    };
    const Case cases[] = {
        {"with a length", [&](const std::string &body) { return post(body); }},
        {"in chunks", chunked},
    };
    for (const Case &c : cases) {
        // One byte over, with a wrong PIN: refused before it is parsed, so no try is counted.
        const httplib::Result over = c.send(formOfSize(wrongPin(), kPairingBodyBytes + 1));
        ASSERT_TRUE(over) << c.name;
        EXPECT_EQ(over->status, 413) << c.name;
        EXPECT_NE(over->body.find("<p class=\"bad\">That request is too large.</p>"), std::string::npos) << c.name;

        // Exactly at the limit a form is still accepted, which together with the refusal one byte
        // above it pins the boundary from both sides.
        const httplib::Result whole = c.send(formOfSize(m_session->pin(), kPairingBodyBytes));
        ASSERT_TRUE(whole) << c.name;
        EXPECT_EQ(whole->status, 200) << c.name;
        EXPECT_NE(whole->body.find("Sent to your TV. You can close this page."), std::string::npos) << c.name;
    }
    // One accepted form per case makes two. The wait also runs the event loop, without which the
    // sources would not be delivered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sources.count() == 2; }, 5000));
    for (const QList<QVariant> &received : sources)
        EXPECT_EQ(received.at(0).value<Source>().name.size(),
                  qsizetype(kPairingBodyBytes - prefix(m_session->pin()).size()))
            << "the whole body was read";

    // The form holds only a wrong PIN, so the PIN is judged before the missing address. "4 tries
    // left" means that this is the first try counted, although two oversized bodies carried the
    // same wrong PIN.
    const httplib::Result stillFive = send({{"pin", wrongPin()}});
    ASSERT_TRUE(stillFive);
    EXPECT_NE(stillFive->body.find("Wrong PIN. 4 tries left."), std::string::npos)
        << "the refused bodies counted no try";
}

TEST_F(PairingSessionTest, FormsBecomeSourcesOrSayWhatIsWrong)
{
    // Carries a user name and password in its query, so one link can serve both as an account and
    // as a playlist address.
    const QString link =
        QStringLiteral("http://prov.example:8080/get.php?username=alice&password=s3cret&type=m3u_plus");
    struct Case {
        const char *name;
        Fields fields;
        // Without a value the form must be refused with a 400 and the error text below. With a
        // value, the error stays empty and is not looked at.
        std::optional<Source> expected;
        std::string error;
    };
    const Case cases[] = {
        {"a player API link with empty fields",
         {{"type", "xtream"}, {"name", "Living room"}, {"url", link}, {"user", ""}, {"pass", ""}},
         Source{"Living room", SourceType::xtream, "http://prov.example:8080", "alice", "s3cret"},
         {}},
        {"typed values win over the link's",
         {{"type", "xtream"}, {"name", "Mine"}, {"url", link}, {"user", " bob "}, {"pass", " pw "}},
         Source{"Mine", SourceType::xtream, "http://prov.example:8080", "bob", " pw "},
         {}},
        {"a playlist drops user and password",
         {{"type", "m3u"}, {"name", "List"}, {"url", link}, {"user", "u"}, {"pass", "p"}},
         Source{"List", SourceType::m3u, link, "", ""},
         {}},
        {"a host and port get http",
         {{"type", "xtream"}, {"name", "Box"}, {"url", " host:8080 "}, {"user", "u"}, {"pass", "p"}},
         Source{"Box", SourceType::xtream, "http://host:8080", "u", "p"},
         {}},
        {"an empty name",
         {{"type", "m3u"}, {"name", "  "}, {"url", "https://lists.example/tv.m3u"}},
         Source{"My Provider", SourceType::m3u, "https://lists.example/tv.m3u", "", ""},
         {}},
        {"any other type is an account",
         {{"type", "other"}, {"name", "Ümlaut & co"}, {"url", "http://h.example"}, {"user", "u"}, {"pass", "p"}},
         Source{"Ümlaut & co", SourceType::xtream, "http://h.example", "u", "p"},
         {}},
        {"ftp",
         {{"type", "m3u"}, {"url", "ftp://x"}},
         std::nullopt,
         "That address does not look right. Start with http:// or https://"},
        {"no address",
         {{"type", "m3u"}, {"url", "  "}},
         std::nullopt,
         "That address does not look right. Start with http:// or https://"},
        {"an account without a password",
         {{"type", "xtream"}, {"url", "http://h.example:80"}, {"user", "u"}},
         std::nullopt,
         "Xtream needs a username and password (or paste the full get.php link)."},
    };
    QSignalSpy sources(m_session.get(), &PairingSession::sourceReceived);
    for (const Case &c : cases) {
        // The rows share one session and one spy, so the list is emptied to make the counts below
        // refer to the current row. Sharing the session also shows that neither a refused nor an
        // accepted form ends it.
        sources.clear();
        const httplib::Result answer = send(withPin(c.fields));
        ASSERT_TRUE(answer) << c.name;
        if (!c.expected) {
            EXPECT_EQ(answer->status, 400) << c.name;
            EXPECT_NE(answer->body.find("<p class=\"bad\">" + c.error + "</p>"), std::string::npos)
                << c.name << answer->body;
            // Gives the event loop time to deliver a source that should not exist, so that the
            // zero below means something.
            QTest::qWait(20);
            EXPECT_EQ(sources.count(), 0) << c.name;
            continue;
        }
        EXPECT_EQ(answer->status, 200) << c.name;
        EXPECT_NE(answer->body.find("<title>Brintle: Sent</title>"), std::string::npos) << c.name;
        ASSERT_TRUE(QTest::qWaitFor([&] { return sources.count() == 1; }, 5000)) << c.name;
        // The first index picks the emission and the second its argument, the source.
        const auto source = sources.at(0).at(0).value<Source>();
        // Compared field by field, so a failure shows which part of the source differs.
        EXPECT_EQ(source.name, c.expected->name) << c.name;
        EXPECT_EQ(source.type, c.expected->type) << c.name;
        EXPECT_EQ(source.url, c.expected->url) << c.name;
        EXPECT_EQ(source.user, c.expected->user) << c.name;
        EXPECT_EQ(source.pass, c.expected->pass) << c.name;
    }
}

TEST_F(PairingSessionTest, NoSourceAfterTheSessionClosed)
{
    QSignalSpy sources(m_session.get(), &PairingSession::sourceReceived);
    // The call blocks the test's thread, so the event loop does not run between the 200 and the
    // close below. The accepted source is still waiting to be delivered at that point.
    const httplib::Result sent = send(withPin({{"type", "m3u"}, {"url", "http://h.example/a.m3u"}}));
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->status, 200);
    // Closed before the source reached the session's thread: the stream has ended.
    m_session->close();
    // Runs the event loop after the close. A source still on its way would show up here, and
    // without the wait the zero would prove nothing.
    QTest::qWait(50);
    EXPECT_EQ(sources.count(), 0);
}

} // namespace
