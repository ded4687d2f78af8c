/*
 * Runs SyncApi against two kinds of server: a real server process, over http and https, and a test
 * server inside this process whose handlers give answers chosen per test. Calls are coroutine
 * tasks that awaitTask runs to their end, and failure() turns an expected SyncException into a
 * value that can be checked. Passwords and tokens are registered with a log watcher as they are
 * handed out, and its check at the end of the run covers the log of the whole suite. The fault
 * tests advance a shared step or index between calls, so a request must be finished before the
 * next answer is selected.
 */
#include "services/sync/sync_api.h"

#include "l10n/added_texts.h"
#include "server/sync_server_harness.h"
#include "support/await_task.h"
#include "support/http_test_server.h"
#include "support/tls_files.h"

#include <QLoggingCategory>
#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

using namespace brintle;
using namespace std::chrono_literals;
using brintle::test::awaitTask;
using brintle::test::HttpTestServer;
using brintle::test::SyncServerProcess;
using brintle::test::TlsFiles;

namespace {

// Everything the program logs while the suite runs, debug lines included, and the secrets the
// suite handed out; at the end the log must name none of them.
class LogWatch : public testing::Environment
{
public:
    // The filter rules come first so that debug lines are already enabled when the recording
    // handler takes over. The handler it replaces is kept, both to pass messages on and to be
    // restored in TearDown.
    void SetUp() override
    {
        QLoggingCategory::setFilterRules(QStringLiteral("brintle.*.debug=true"));
        s_previous = qInstallMessageHandler(&LogWatch::record);
    }

    void TearDown() override
    {
        // Restored before the mutex is taken: record() locks the same non-recursive mutex, so a
        // message logged from here while it is held would deadlock.
        qInstallMessageHandler(s_previous);
        std::lock_guard lock(s_mutex);
        // A log without "/api/" would make the checks below pass for the wrong reason, so it
        // counts as a failure. A filtered run that handed out no secret may have made no call, and
        // skips this.
        if (!s_secrets.isEmpty()) {
            EXPECT_TRUE(s_log.contains(QLatin1String("/api/"))) << "the calls were not logged";
        }
        for (const QString &secret : std::as_const(s_secrets))
            EXPECT_FALSE(s_log.contains(secret)) << "the log names a secret: " << secret.toStdString();
    }

    // Registers a text that must not appear in the log. The check happens at the end, so a secret
    // also covers lines logged before it was registered, such as those written during the call
    // that returned a token.
    static void secret(const QString &text)
    {
        std::lock_guard lock(s_mutex);
        // QString::contains() is true for an empty string, so an empty entry would make TearDown
        // fail whatever was logged.
        if (!text.isEmpty())
            s_secrets << text;
    }

private:
    static void record(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        {
            // Messages can come from several threads. The inner block drops the lock before the
            // previous handler runs, so that handler may take its time or log something itself
            // without blocking on s_mutex.
            std::lock_guard lock(s_mutex);
            s_log += message + QLatin1Char('\n');
        }
        if (s_previous)
            s_previous(type, context, message);
    }

    // Static because a Qt message handler is a plain function pointer with no context argument, so
    // record() has no object to reach.
    static inline std::mutex s_mutex;
    static inline QString s_log;
    static inline QStringList s_secrets;
    static inline QtMessageHandler s_previous = nullptr;
};

// Registered during static initialization, before the tests run. GoogleTest owns the environment
// and deletes it; the pointer exists so that the call has an initializer to run in.
[[maybe_unused]] testing::Environment *const kLogWatch = testing::AddGlobalTestEnvironment(new LogWatch);

// The sentence a task fails with, or the test fails.
template<typename T>
SyncException failure(QCoro::Task<T> task)
{
    // Other exception types, SyncAnswerError among them, are not caught here: they pass through
    // and fail the calling test.
    try {
        awaitTask(std::move(task));
    } catch (const SyncException &error) {
        return error;
    }
    // ADD_FAILURE marks the test as failed without leaving the function, so a value is still
    // needed. The empty message then fails the caller's comparison with the expected sentence as
    // well.
    ADD_FAILURE() << "the call did not fail with a sentence";
    return SyncException(QString());
}

// Test passwords are made here so that none is used without the log watcher knowing it.
QString password(const char *text)
{
    QString value = QString::fromUtf8(text);
    LogWatch::secret(value);
    return value;
}

const QString kNoAnswer = QStringLiteral("The sync server did not answer.");
const QString kNotASyncServer = QStringLiteral("That address did not answer like a Brintle sync server.");
// Ends with an open parenthesis because the message continues with a detail that varies by
// platform and cause. Tests compare it with startsWith, the two sentences above in full.
const QString kUnreachable =
    QStringLiteral("Could not reach the sync server. Check the address and that you are online. (");

TEST(SyncApiAddress, NormalizesWhatTheUserTyped)
{
    const struct {
        const char *typed;
        const char *address; // empty: refused with `message`
        const char *message;
    } cases[] = {
        {"  sync.example.org:8443/ ", "https://sync.example.org:8443", ""},
        {"http://h//", "http://h", ""},
        {"https://home.example.org/sync/", "https://home.example.org/sync", ""},
        {"HTTPS://Host.example", "HTTPS://Host.example", ""},
        {"ftp://h", "", "That does not look like a server address."},
        {"http://", "", "That does not look like a server address."},
        {"https://:8443", "", "That does not look like a server address."},
        {"   ", "", "Type the address of your sync server."},
        {"", "", "Type the address of your sync server."},
        // A login in the address would be stored and shown with it.
        {"https://me:pw@sync.example.org", "", kSyncAddressHasLogin},
        {"me@sync.example.org:8443", "", kSyncAddressHasLogin},
        {"http://me:@127.0.0.1:8080", "", kSyncAddressHasLogin},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // Looks at the first character: an empty address string selects the branch that expects a
        // refusal.
        if (*c.address) {
            EXPECT_EQ(SyncApi::normalizeServer(QString::fromUtf8(c.typed)), QString::fromUtf8(c.address));
        } else {
            try {
                (void)SyncApi::normalizeServer(QString::fromUtf8(c.typed));
                ADD_FAILURE() << "accepted";
            } catch (const SyncException &error) {
                EXPECT_EQ(error.message(), QString::fromUtf8(c.message));
                // A refused address says nothing about the sign-in, so it must not look like an
                // expired token to the caller.
                EXPECT_FALSE(error.unauthorized());
            }
        }
    }
}

TEST(SyncApiAddress, PlainHttpOnlyToThisComputer)
{
    for (const char *accepted : {"http://127.0.0.1:8080", "http://localhost", "http://LOCALHOST:9/x",
                                 "http://127.8.9.1", "http://[::1]:8080", "https://192.168.1.5", "example.org"}) {
        SCOPED_TRACE(accepted);
        EXPECT_NO_THROW(SyncApi{QString::fromUtf8(accepted)});
    }
    for (const char *refused : {"http://192.168.1.5", "http://example.org", "http://128.0.0.1", "http://[::2]",
                                "http://localhost.example.org"}) {
        SCOPED_TRACE(refused);
        try {
            SyncApi api{QString::fromUtf8(refused)};
            ADD_FAILURE() << "accepted";
        } catch (const SyncException &error) {
            EXPECT_EQ(error.message(), QString::fromUtf8(kSyncPlainHttp));
        }
    }
}

TEST(SyncApiAddress, KeysAreOnePathSegment)
{
    // The colon is escaped although a path may hold one; the letters, digits and marks on the
    // following line stay as they are.
    EXPECT_EQ(SyncApi::encodeKey(QStringLiteral("favorites:p1")), "favorites%3Ap1");
    EXPECT_EQ(SyncApi::encodeKey(QStringLiteral("a-_.!~*'()Z9")), "a-_.!~*'()Z9");
    // A bare slash would split the key into two segments, and a bare ? or # would end the path.
    // Text beyond ASCII is escaped per UTF-8 byte, so U+00E9 becomes the two escapes %C3%A9.
    EXPECT_EQ(SyncApi::encodeKey(QStringLiteral("a/b?c#d%e f\u00e9")), "a%2Fb%3Fc%23d%25e%20f%C3%A9");
}

// The real server, over http or https.
class SyncApiServer : public testing::TestWithParam<bool>
{
protected:
    // The test parameter selects https when true. In that case the certificate must exist before
    // the arguments and the client are built, since both refer to it.
    void SetUp() override
    {
        QStringList arguments{QStringLiteral("--registration"), QStringLiteral("first")};
        if (GetParam()) {
            m_tls.emplace(QStringLiteral("localhost"));
            arguments << QStringLiteral("--tls-cert") << m_tls->certificate() << QStringLiteral("--tls-key")
                      << m_tls->key();
            // The generated certificate serves as the client's own CA bundle. With the default
            // client the handshake is refused, as SyncApiTls shows.
            m_client.emplace(HttpClientOptions{.ipv4First = false, .caBundle = m_tls->certificate()});
        }
        start(arguments);
    }

    // May be called again within a test: the assignment replaces the process SetUp started, so
    // SyncApi objects must be made after the last call to hold the current base URL.
    void start(QStringList arguments)
    {
        m_server = std::make_unique<SyncServerProcess>(std::move(arguments));
        ASSERT_TRUE(m_server->start()) << m_server->error().toStdString();
        // rfind with position 0 can match at the start alone, which makes this a prefix check.
        EXPECT_EQ(m_server->baseUrl().rfind(GetParam() ? "https://" : "http://", 0), 0u) << m_server->baseUrl();
    }

    // Each call makes an independent client of the same server, which is how the tests play
    // several devices. The HttpClient is lent by pointer and stays owned by the fixture; over http
    // the pointer is null.
    [[nodiscard]] SyncApi api(std::optional<QString> token = std::nullopt, const QString &suffix = {}) const
    {
        return SyncApi(QString::fromStdString(m_server->baseUrl()) + suffix, std::move(token),
                       {.client = m_client ? &*m_client : nullptr});
    }

    // The address is typed with blanks around it, so callers that compare the result also check
    // the trimming. With create true this registers an account, with false it logs in to an
    // existing one.
    QString signIn(SyncApi &api, bool create, const QString &pass = password("correct horse 1"))
    {
        QString email = awaitTask(api.signIn(QStringLiteral(" Me@Example.org "), pass, create, "test box"));
        EXPECT_TRUE(api.token());
        // EXPECT_TRUE does not stop the function, so the token is tested again before it is
        // dereferenced.
        if (api.token())
            LogWatch::secret(*api.token());
        return email;
    }

    // Members are destroyed in reverse order: the server process goes first, then the client, and
    // last the TLS files that both were set up with.
    std::optional<TlsFiles> m_tls;
    std::optional<HttpClient> m_client;
    std::unique_ptr<SyncServerProcess> m_server;
};

TEST_P(SyncApiServer, SignsInAndStoresValuesAgainstTheirRevision)
{
    SyncApi api = this->api();
    EXPECT_EQ(awaitTask(api.health()), QStringLiteral("first"));
    EXPECT_EQ(signIn(api, true), QStringLiteral("Me@Example.org"));
    // The server was started with "--registration first", so creating the first account closes
    // registration. The state goes from "first" to "closed" through the sign-in between the two
    // calls.
    EXPECT_EQ(awaitTask(api.health()), QStringLiteral("closed"));

    SyncApi other = this->api();
    signIn(other, false);
    // Both sign in to the same account, yet each sign-in gets its own token, so one can be revoked
    // without the other.
    EXPECT_NE(other.token(), api.token());

    EXPECT_TRUE(awaitTask(api.fetch()).isEmpty());
    const QString envelope = QStringLiteral(R"({"v":1,"t":5,"d":["live:1"]})");
    // Base 0 stands for a key the caller has not seen on the server. A put yields either the new
    // revision or a Conflict, so the alternative is asserted before std::get, which would throw on
    // the other one.
    const auto stored = awaitTask(api.put(QStringLiteral("favorites:p1"), envelope, 0));
    ASSERT_TRUE(std::holds_alternative<qint64>(stored));
    const qint64 rev = std::get<qint64>(stored);
    EXPECT_GT(rev, 0);

    EXPECT_EQ(awaitTask(other.fetch()).value(QStringLiteral("favorites:p1")), (RemoteItem{envelope, rev}));

    // The other device still holds the old base.
    const auto stale = awaitTask(other.put(QStringLiteral("favorites:p1"), QStringLiteral("{}"), 0));
    ASSERT_TRUE(std::holds_alternative<Conflict>(stale));
    // The conflict carries the item as the server holds it now, value and revision, so no extra
    // fetch is needed to go on from it.
    EXPECT_EQ(std::get<Conflict>(stale).item, (RemoteItem{envelope, rev}));

    // No value means deletion. It is accepted because the base is now the current revision, unlike
    // the put with base 0 just before.
    const auto deleted = awaitTask(other.put(QStringLiteral("favorites:p1"), std::nullopt, rev));
    ASSERT_TRUE(std::holds_alternative<qint64>(deleted));
    (void)awaitTask(api.put(QStringLiteral("volume"), QStringLiteral("{\"v\":80}"), 0));

    const QMap<QString, RemoteItem> items = awaitTask(api.fetch());
    // A deleted key is still listed, without a value and with the revision of its deletion; that
    // is how the other device learns of it. Hence two items although one was deleted.
    ASSERT_EQ(items.size(), 2) << items.keys().join(u' ').toStdString();
    EXPECT_EQ(items.value(QStringLiteral("favorites:p1")), (RemoteItem{std::nullopt, std::get<qint64>(deleted)}));
    EXPECT_EQ(items.value(QStringLiteral("volume")).value, QStringLiteral("{\"v\":80}"));
}

TEST_P(SyncApiServer, AccountCalls)
{
    SyncApi api = this->api();
    signIn(api, true);

    SyncApi wrong = this->api();
    const SyncException refused =
        failure(wrong.signIn(QStringLiteral("me@example.org"), password("not it 12345"), false, QStringLiteral("x")));
    EXPECT_EQ(refused.message(), QStringLiteral("The e-mail address or the password is wrong."));
    EXPECT_FALSE(wrong.token());

    // A wrong old password is reported without unauthorized(), because the token is still good:
    // the same object changes the password right afterwards.
    const SyncException badOld = failure(api.changePassword(password("not the old one"), password("new secret 2")));
    EXPECT_EQ(badOld.message(), QStringLiteral("The password is wrong."));
    EXPECT_FALSE(badOld.unauthorized());
    awaitTask(api.changePassword(password("correct horse 1"), password("new secret 2")));

    // A token that another sign-out revoked ends the sign-in.
    SyncApi second = this->api();
    signIn(second, false, password("new secret 2"));
    // The token is copied before signOut() clears it in second, so this object keeps presenting a
    // token that the server has since revoked.
    SyncApi sameDevice = this->api(second.token());
    awaitTask(second.signOut());
    EXPECT_FALSE(second.token());
    const SyncException revoked = failure(sameDevice.fetch());
    EXPECT_TRUE(revoked.unauthorized());
    EXPECT_FALSE(revoked.message().isEmpty());

    // The earlier sign-in of api outlived the password change, and its token still authorizes this
    // call.
    awaitTask(api.deleteAccount(password("new secret 2")));
    EXPECT_FALSE(api.token());
    SyncApi gone = this->api();
    // A deleted account gets the same sentence as a wrong password.
    EXPECT_EQ(failure(gone.signIn(QStringLiteral("me@example.org"), password("new secret 2"), false, "x")).message(),
              QStringLiteral("The e-mail address or the password is wrong."));
}

TEST_P(SyncApiServer, KeepsThePathPrefix)
{
    QStringList arguments{QStringLiteral("--base-path"), QStringLiteral("/sync/v")};
    if (GetParam())
        arguments << QStringLiteral("--tls-cert") << m_tls->certificate() << QStringLiteral("--tls-key")
                  << m_tls->key();
    // Replaces the server from SetUp, which had no path prefix, with one that serves below
    // /sync/v.
    start(arguments);
    ASSERT_NE(m_server->baseUrl().find("/sync/v"), std::string::npos) << m_server->baseUrl();
    // The extra slashes must be stripped from the end of the base without taking the prefix along.
    SyncApi api = this->api(std::nullopt, QStringLiteral("//"));
    EXPECT_TRUE(api.base().endsWith(QLatin1String("/sync/v")));
    signIn(api, true);
    (void)awaitTask(api.put(QStringLiteral("a"), QStringLiteral("{}"), 0));
    // The stored key coming back shows that sign-in, put and fetch all went out below the prefix.
    EXPECT_EQ(awaitTask(api.fetch()).keys(), QStringList{QStringLiteral("a")});
}

TEST_P(SyncApiServer, SignOutFromAServerThatIsGone)
{
    SyncApi api = this->api();
    signIn(api, true);
    m_server->stop();
    // Must finish without an exception although nobody answers: signing out drops the local token
    // whether or not the server can be told.
    awaitTask(api.signOut());
    EXPECT_FALSE(api.token());
    // Shows that the server really was out of reach during the sign-out above.
    const SyncException unreachable = failure(api.health());
    EXPECT_TRUE(unreachable.message().startsWith(kUnreachable)) << unreachable.message().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Schemes, SyncApiServer, testing::Values(false, true),
                         [](const auto &info) { return info.param ? "https" : "http"; });

TEST(SyncApiTls, RefusesACertificateItDoesNotTrust)
{
    const TlsFiles tls(QStringLiteral("localhost"));
    SyncServerProcess server({QStringLiteral("--tls-cert"), tls.certificate(), QStringLiteral("--tls-key"), tls.key()});
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    // No client is passed, so the default one is used, which does not know the generated
    // certificate. The failed handshake is reported like an unreachable server.
    SyncApi api(QString::fromStdString(server.baseUrl()));
    const SyncException refused = failure(api.health());
    EXPECT_TRUE(refused.message().startsWith(kUnreachable)) << refused.message().toStdString();
}

// Answers the real server never gives.
class SyncApiFaults : public testing::Test
{
protected:
    // What a request carried. The target is the raw request target, still percent-encoded, so the
    // tests can check how a key was escaped.
    struct Seen {
        std::string target;
        std::string authorization;
        std::string body;
    };

    // Every method and path, bodies read.
    void serve(httplib::Server::Handler handler)
    {
        // Stored in the fixture because the routes refer to it for as long as the server runs.
        m_handler = std::move(handler);
        const auto record = [this](const httplib::Request &req, httplib::Response &res) {
            {
                // The request is noted before the handler answers, so a call that has returned to
                // the test is already in the list. The lock ends before the handler runs;
                // otherwise a sleeping handler would block seen().
                std::lock_guard lock(m_mutex);
                m_seen.push_back({req.target, req.get_header_value("Authorization"), req.body});
            }
            m_handler(req, res);
        };
        m_server.routes().Get(".*", record);
        m_server.routes().Post(".*", record);
        m_server.routes().Put(".*", record);
        m_server.routes().Delete(".*", record);
        // Listening starts once the handler and the routes are in place, so no request can meet a
        // half-configured server.
        m_server.listen();
    }

    // Starts out with a fixed token, no sign-in needed. The limit bounds how long a call waits for
    // its answer.
    [[nodiscard]] SyncApi api(std::chrono::milliseconds limit = 10s)
    {
        LogWatch::secret(QStringLiteral("tok-5ecret-abc"));
        return SyncApi(m_server.url(QString()), QStringLiteral("tok-5ecret-abc"), {.answerLimit = limit});
    }

    [[nodiscard]] std::vector<Seen> seen()
    {
        // Returns a copy made under the lock, as server threads may still append.
        std::lock_guard lock(m_mutex);
        return m_seen;
    }

    std::mutex m_mutex;
    std::vector<Seen> m_seen;
    httplib::Server::Handler m_handler;
    // Last, so that it stops serving before what its handlers use goes.
    HttpTestServer m_server;
};

TEST_F(SyncApiFaults, HealthNeedsOkTrue)
{
    // The first row shows the default: an answer without "registration" counts as "first". "ok"
    // must be the JSON value true, so the string "yes" is refused like a page of HTML.
    const struct {
        const char *body;
        const char *result; // empty: refused as no sync server
    } cases[] = {
        {R"({"ok": true})", "first"},
        {R"({"ok": true, "registration": "open"})", "open"},
        {R"({"ok": "yes"})", ""},
        {R"({"ok": false})", ""},
        {R"([true])", ""},
        {"", ""},
        {"<html>hello</html>", ""},
    };
    // Atomic because the handler reads it on a server thread while the test thread advances it.
    // Each call is awaited before the increment, so a request meets the row it belongs to.
    std::atomic<int> index = 0;
    serve([&](const httplib::Request &, httplib::Response &res) { res.set_content(cases[index].body, "text/plain"); });
    for (; index < int(std::size(cases)); ++index) {
        const auto &c = cases[index];
        SCOPED_TRACE(c.body);
        SyncApi api = this->api();
        if (*c.result)
            EXPECT_EQ(awaitTask(api.health()), QString::fromUtf8(c.result));
        else
            EXPECT_EQ(failure(api.health()).message(), kNotASyncServer);
    }
    // The client was given a token, so an empty header means it was held back for this call, not
    // that there was none to send.
    for (const Seen &request : seen())
        EXPECT_EQ(request.authorization, "") << "health sends no token";
}

TEST_F(SyncApiFaults, SignInNeedsAToken)
{
    // Without an "email" in the answer the typed address is used; with one, the server's spelling
    // wins. A success status without a string token still fails and names the status, while an
    // "error" text from the server is shown as it is.
    const struct {
        int status;
        const char *body;
        const char *result; // the e-mail, or the failure's sentence
        bool ok;
    } cases[] = {
        {201, R"({"token": "t-1"})", "Me@Example.org", true},
        {200, R"({"token": "t-1", "email": "me@example.org"})", "me@example.org", true},
        {200, R"({"email": "me@example.org"})", "The server answered with an error (200).", false},
        {200, R"({"token": 5})", "The server answered with an error (200).", false},
        {403, R"({"error": "This server is not accepting new accounts."})",
         "This server is not accepting new accounts.", false},
        {500, "", "The server answered with an error (500).", false},
        {302, "", "The server answered with an error (302).", false},
    };
    std::atomic<int> index = 0;
    serve([&](const httplib::Request &, httplib::Response &res) {
        res.status = cases[index].status;
        if (res.status == 302)
            res.set_header("Location", "/api/health");
        res.set_content(cases[index].body, "application/json");
    });
    for (; index < int(std::size(cases)); ++index) {
        const auto &c = cases[index];
        SCOPED_TRACE(c.body);
        // Built without a token, so a token found after the call can have come from this sign-in
        // alone.
        SyncApi api(m_server.url(QString()));
        if (c.ok) {
            EXPECT_EQ(awaitTask(api.signIn(QStringLiteral("Me@Example.org"), password("pw-s3cret-9"), true, "box")),
                      QString::fromUtf8(c.result));
            EXPECT_EQ(api.token(), QStringLiteral("t-1"));
        } else {
            const SyncException error =
                failure(api.signIn(QStringLiteral("Me@Example.org"), password("pw-s3cret-9"), false, "box"));
            EXPECT_EQ(error.message(), QString::fromUtf8(c.result));
            EXPECT_FALSE(api.token());
        }
    }
    // Neither the redirect was followed nor did the password travel anywhere but the body.
    const std::vector<Seen> requests = seen();
    // One request per row: following the redirect to /api/health would have added one more.
    ASSERT_EQ(requests.size(), std::size(cases));
    // The first row creates an account and the last one logs in, which makes the front and back
    // entries show both paths.
    EXPECT_EQ(requests.front().target, "/api/register");
    EXPECT_EQ(requests.back().target, "/api/login");
    EXPECT_NE(requests.back().body.find("\"email\":\"Me@Example.org\""), std::string::npos) << requests.back().body;
}

TEST_F(SyncApiFaults, PutSendsTheKeyEncodedAndReadsTheRevision)
{
    // Selects the answer: a valid revision, a conflict, two malformed successes, and from 4 on a
    // 401.
    std::atomic<int> step = 0;
    serve([&](const httplib::Request &, httplib::Response &res) {
        switch (step.load()) {
        case 0:
            res.set_content(R"({"rev": 7})", "application/json");
            break;
        case 1:
            res.status = 409;
            res.set_content(R"({"value": null})", "application/json");
            break;
        case 2:
            res.set_content(R"({"rev": "7"})", "application/json");
            break;
        case 3:
            res.set_content("", "application/json");
            break;
        default:
            res.status = 401;
            res.set_content(R"({"error": "Sign in to the sync server first."})", "application/json");
        }
    });
    SyncApi api = this->api();
    EXPECT_EQ(std::get<qint64>(awaitTask(api.put(QStringLiteral("favorites:p1"), QStringLiteral("{}"), 3))), 7);
    ++step;
    // A 409 with a null value and no "rev" equals a default Conflict, one with no remote value.
    EXPECT_EQ(std::get<Conflict>(awaitTask(api.put(QStringLiteral("k"), std::nullopt, 3))), Conflict{});
    // Step goes from 1 to 2 on entry, runs for 2 (a revision in quotes) and 3 (an empty body), and
    // leaves the loop at 4, where the handler turns to the 401 needed below.
    for (++step; step < 4; ++step) {
        try {
            (void)awaitTask(api.put(QStringLiteral("k"), std::nullopt, 3));
            ADD_FAILURE() << "a 200 without a numeric rev passed";
        } catch (const SyncException &) {
            // A malformed answer has to arrive as SyncAnswerError, apart from the failures whose
            // sentence is meant to be shown.
            ADD_FAILURE() << "a malformed answer became a sentence for the user";
        } catch (const SyncAnswerError &) {}
    }
    const SyncException unauthorized = failure(api.put(QStringLiteral("k"), std::nullopt, 3));
    EXPECT_TRUE(unauthorized.unauthorized());
    EXPECT_EQ(unauthorized.message(), QStringLiteral("Sign in to the sync server first."));

    const std::vector<Seen> requests = seen();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front().target, "/api/data/favorites%3Ap1");
    EXPECT_EQ(requests.front().authorization, "Bearer tok-5ecret-abc");
    // The envelope travels as a JSON string and is not nested as an object; a deletion sends an
    // explicit null in its place.
    EXPECT_EQ(requests.front().body, R"({"base":3,"value":"{}"})");
    EXPECT_EQ(requests.at(1).body, R"({"base":3,"value":null})");
}

TEST_F(SyncApiFaults, TheServersMarkIsTheFetchsWithTheHighestRevisionPutsAnswered)
{
    // Each answer in turn: fetch, put, put, put (another store), fetch (none), fetch.
    const std::vector<std::string> answers = {
        R"({"items": {}, "store": "s1", "revision": 9})",
        R"({"rev": 1, "store": "s1", "revision": 12})",
        R"({"rev": 2, "store": "s1", "revision": 11})",
        R"({"rev": 3, "store": "s2", "revision": 4})",
        R"({"items": {}})",
        R"({"items": {}, "store": "s1", "revision": 5})",
    };
    std::atomic<std::size_t> step = 0;
    serve([&](const httplib::Request &, httplib::Response &res) {
        // The index is capped at the last answer, so a surplus request repeats it and cannot make
        // at() throw on a server thread.
        res.set_content(answers.at(std::min(step.load(), answers.size() - 1)), "application/json");
    });
    SyncApi api = this->api();
    EXPECT_FALSE(api.mark());
    const auto next = [&] { ++step; };
    (void)awaitTask(api.fetch());
    EXPECT_EQ(api.mark(), (ServerMark{QStringLiteral("s1"), 9}));
    next();
    (void)awaitTask(api.put(QStringLiteral("k"), std::nullopt, 0));
    next();
    (void)awaitTask(api.put(QStringLiteral("k"), std::nullopt, 1));
    // Put answers for the same store can raise the mark but not lower it: 9 becomes 12, and the
    // following 11 leaves it at 12.
    EXPECT_EQ(api.mark(), (ServerMark{QStringLiteral("s1"), 12})) << "a later answer with a lower revision";
    next();
    (void)awaitTask(api.put(QStringLiteral("k"), std::nullopt, 2));
    // Revisions of different stores are not comparable, so a new store replaces the mark even
    // though 4 is below 12.
    EXPECT_EQ(api.mark(), (ServerMark{QStringLiteral("s2"), 4}));
    next();
    (void)awaitTask(api.fetch());
    EXPECT_FALSE(api.mark()) << "a server that names no store";
    next();
    (void)awaitTask(api.fetch());
    EXPECT_EQ(api.mark(), (ServerMark{QStringLiteral("s1"), 5})) << "a fetch starts anew, lower or not";
}

TEST_F(SyncApiFaults, AMalformedMarkIsABadAnswer)
{
    // Store and revision belong together: one without the other is malformed, whereas the test
    // above shows that leaving out both is allowed. The store must be a non-empty string and the
    // revision a number not below zero.
    const char *const bodies[] = {
        R"({"items": {}, "store": "s1"})",
        R"({"items": {}, "revision": 3})",
        R"({"items": {}, "store": 5, "revision": 3})",
        R"({"items": {}, "store": "", "revision": 3})",
        R"({"items": {}, "store": "s1", "revision": -1})",
        R"({"items": {}, "store": "s1", "revision": "3"})",
    };
    // The pointer is swapped between calls while server threads read it; the literals it points to
    // live as long as the program.
    std::atomic<const char *> body = bodies[0];
    serve([&](const httplib::Request &, httplib::Response &res) { res.set_content(body.load(), "application/json"); });
    SyncApi api = this->api();
    for (const char *each : bodies) {
        SCOPED_TRACE(each);
        body = each;
        EXPECT_THROW((void)awaitTask(api.fetch()), SyncAnswerError);
    }
}

TEST_F(SyncApiFaults, FetchReadsItsCharsetAndAllowsLargeBodies)
{
    std::atomic<int> step = 0;
    // 2 << 20 is 2,097,152 bytes, twice the 1 MiB limit for answers other than a fetch.
    const std::string big(2 << 20, 'x');
    serve([&](const httplib::Request &req, httplib::Response &res) {
        if (step == 0) {
            // The byte E9 followed by a quote is not valid UTF-8, so the value comes out right
            // only if the charset in the header is honoured.
            res.set_content("{\"items\": {\"k\": {\"value\": \"caf\xe9\", \"rev\": 2}}}",
                            "application/json; charset=ISO-8859-1");
        } else if (req.path == "/api/data") {
            res.set_content(R"({"items": {"big": {"value": ")" + big + R"(", "rev": 1}}})", "application/json");
        } else {
            res.set_content(R"({"ok": true, "pad": ")" + big + R"("})", "application/json");
        }
    });
    SyncApi api = this->api();
    EXPECT_EQ(awaitTask(api.fetch()).value(QStringLiteral("k")), (RemoteItem{QStringLiteral("caf\u00e9"), 2}));
    ++step;
    EXPECT_EQ(awaitTask(api.fetch()).value(QStringLiteral("big")).value->size(), qsizetype(big.size()));
    // Any other answer stops at 1 MiB.
    const SyncException tooLarge = failure(api.health());
    EXPECT_TRUE(tooLarge.message().startsWith(kUnreachable)) << tooLarge.message().toStdString();
    // The detail in parentheses must keep the sentence on one line.
    EXPECT_FALSE(tooLarge.message().contains(u'\n'));
}

TEST_F(SyncApiFaults, ASilentServerDoesNotHoldTheCall)
{
    std::atomic<int> step = 0;
    serve([&](const httplib::Request &, httplib::Response &res) {
        if (step == 0) {
            // 700 ms lies between the two limits used below, 250 ms and 5 s, so the same answer is
            // too late for one client and in time for the other.
            std::this_thread::sleep_for(700ms);
            res.set_content(R"({"ok": true})", "application/json");
            return;
        }
        // The second kind of silence: headers and the first nine bytes arrive at once, then the
        // body stalls. The provider is called again with offset 9, sends the remaining three bytes
        // and ends the body with done().
        res.set_chunked_content_provider("application/json", [](size_t offset, httplib::DataSink &sink) {
            if (offset == 0) {
                sink.write("{\"ok\": tr", 9);
                return true;
            }
            std::this_thread::sleep_for(700ms);
            sink.write("ue}", 3);
            sink.done();
            return true;
        });
    });
    SyncApi api = this->api(250ms);
    EXPECT_EQ(failure(api.health()).message(), kNoAnswer);
    ++step;
    // A started answer does not save the call; the limit also applies while the body is being
    // read.
    EXPECT_EQ(failure(api.health()).message(), kNoAnswer);

    // Within the limit both are answers.
    SyncApi patient = this->api(5s);
    EXPECT_EQ(awaitTask(patient.health()), QStringLiteral("first"));
    // The patient client has just read the stalled body; going back to step 0 gives it the late
    // headers as well.
    step = 0;
    EXPECT_EQ(awaitTask(patient.health()), QStringLiteral("first"));
}

} // namespace
