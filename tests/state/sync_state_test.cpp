// The sync state against the real sync server on 127.0.0.1, with short timers; what the server
// did is read from its own request log.
#include "state/sync_state.h"

#include "platform/json_preferences_store.h"
#include "server/sync_server_harness.h"
#include "services/diagnostics/detach.h"
#include "support/await_task.h"
#include "support/fake_secure_key_store.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace brintle;
using namespace std::chrono_literals;
using test::awaitTask;

namespace {

// Matched against the server's request log. Only an answered fetch with status 200 counts, so the
// tests use the number of these lines as the number of runs that got their data.
constexpr const char *kFetch = "GET /api/data 200";
const QString kEmail = QStringLiteral("me@example.org");
const QString kPassword = QStringLiteral("correct horse 1");

class SyncStateTest : public ::testing::Test
{
protected:
    // The server is already up here, since a member initialiser starts it. The gate stands in
    // front of it: a state that signs in with the gate's address can be stalled or failed, while a
    // client that uses baseUrl() goes past the gate.
    void SetUp() override
    {
        ASSERT_TRUE(m_server->started()) << m_server->error().toStdString();
        m_gate = std::make_unique<test::SyncGate>(m_server->baseUrl());
        m_prefs = std::make_shared<JsonPreferencesStore>(m_dir.filePath("preferences.json"));
        m_prefs->open();
    }

    void TearDown() override
    {
        // Lets a run in progress end while the stores, the gate and the server still exist. There
        // is no state when SetUp stopped early or a test never called start().
        if (m_sync) {
            EXPECT_TRUE(QTest::qWaitFor([this] { return !m_sync->busy(); }, 20000));
        }
    }

    // A new sync state over this device's stores, initialised.
    SyncState &start(SyncStateOptions options = {})
    {
        // A delay of 45000 ms is taken as "not chosen by the test" and shortened to 300 ms; any
        // other value, such as 800 ms, is kept.
        if (options.changeDelay == 45000ms)
            options.changeDelay = 300ms;
        // A second call plays a restart: the new state is built over the same stores, then the old
        // one is destroyed. References returned by earlier calls dangle from then on, so tests go
        // on with m_sync after it.
        m_sync = std::make_unique<SyncState>(m_prefs, m_keys, options);
        awaitTask(m_sync->init());
        return *m_sync;
    }

    // Signs in (creating the account the first time) through the gate, and waits for the first run.
    void signIn(bool create = true)
    {
        // A failed ASSERT leaves only this helper, and the test that called it goes on.
        ASSERT_EQ(awaitTask(m_sync->signIn(QString::fromStdString(m_gate->url()), kEmail, kPassword, create)),
                  std::nullopt);
        ASSERT_TRUE(m_sync->signedIn());
        // Drops the requests of the sign-in and its first run, so that the counts in a test begin
        // at zero.
        m_log.clear();
    }

    [[nodiscard]] int fetches() const { return m_log.count(kFetch); }

    // Waits until the server answered `count` fetches and no run is going on.
    [[nodiscard]] bool waitForFetches(int count, int timeoutMs = 10000) const
    {
        // Both conditions are needed: a fetch is logged while its run may still have work to do.
        // Fetches already in the log count too, so clear it first when a new one is meant.
        return QTest::qWaitFor([&] { return fetches() >= count && !m_sync->busy(); }, timeoutMs);
    }

    // Declared before the server, whose log sink writes into it: members are built in this order
    // and destroyed in reverse, so the log outlives the server.
    test::ServerLog m_log;
    std::unique_ptr<test::InProcessSyncServer> m_server = std::make_unique<test::InProcessSyncServer>([this] {
        syncserver::ServerOptions options;
        options.registration = syncserver::Registration::open;
        options.log = m_log.sink();
        return options;
    }());
    std::unique_ptr<test::SyncGate> m_gate;
    QTemporaryDir m_dir;
    std::shared_ptr<JsonPreferencesStore> m_prefs;
    // Kept by the fixture and handed to every state, so a token stored by one state is there for
    // the next.
    std::shared_ptr<test::FakeSecureKeyStore> m_keys = std::make_shared<test::FakeSecureKeyStore>();
    std::unique_ptr<SyncState> m_sync;
};

TEST_F(SyncStateTest, ChangesWithinTheDelayStartOneRunCountedFromTheFirst)
{
    SyncStateOptions options;
    // Ten changes about 30 ms apart take some 300 ms, well inside this delay, so they should all
    // fall to one run.
    options.changeDelay = 800ms;
    SyncState &sync = start(options);
    signIn();

    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 10; ++i) {
        // Guards the premise of the test: on a machine so slow that the loop outlasts the delay, a
        // later change would rightly start a second run.
        ASSERT_FALSE(sync.busy()) << "change " << i << " came after the run started";
        sync.changed();
        EXPECT_TRUE(sync.changePending());
        QTest::qWait(30);
    }
    ASSERT_TRUE(waitForFetches(1));
    // The limit is 100 ms below the delay, which leaves room for a timer that fires a little
    // early.
    EXPECT_GE(clock.elapsed(), 700) << "the run waits for the delay";
    // Longer than the 800 ms delay, so a second run scheduled by one of the later changes would
    // show up in the count.
    QTest::qWait(1200);
    EXPECT_EQ(fetches(), 1) << m_log.text();

    // Changes that never stop still get their run: later changes do not push it back.
    m_log.clear();
    clock.restart();
    // A change comes every 50 ms, so a delay that started over with each one would never run out
    // and the loop would go on to its 8000 ms limit.
    while (!sync.busy() && fetches() == 0 && clock.elapsed() < 8000) {
        sync.changed();
        QTest::qWait(50);
    }
    EXPECT_LT(clock.elapsed(), 8000) << "no run while the changes went on";
    ASSERT_TRUE(waitForFetches(1));
}

TEST_F(SyncStateTest, WithAutomaticSyncOffOnlySyncNowRuns)
{
    SyncStateOptions options;
    options.changeDelay = 200ms;
    // Short enough that a run comes soon without any call to changed(): the first fetch awaited
    // below can only be a periodic one.
    options.period = 250ms;
    SyncState &sync = start(options);
    signIn();
    // On, the periodic timer runs.
    ASSERT_TRUE(waitForFetches(1)) << m_log.text();

    sync.setAuto(false);
    EXPECT_EQ(m_prefs->getBool("syncAuto"), false);
    // A periodic run may be under way when the setting changes. It has to end before the log is
    // cleared, or its fetch would count against the zero expected below.
    QTRY_VERIFY(!sync.busy());
    m_log.clear();
    sync.changed();
    EXPECT_FALSE(sync.changePending());
    sync.lifecycle();
    EXPECT_FALSE(sync.busy());
    QTest::qWait(800); // three periods and the change delay
    EXPECT_EQ(fetches(), 0) << m_log.text();

    awaitTask(sync.syncNow());
    EXPECT_EQ(fetches(), 1);

    // The setting survives a restart of the state.
    start(options);
    EXPECT_FALSE(m_sync->autoSync());
    EXPECT_TRUE(m_sync->signedIn());
}

TEST_F(SyncStateTest, TurningAutomaticSyncOffStopsThePeriodicRunsButAPendingChangeRunsOnce)
{
    SyncStateOptions options;
    options.changeDelay = 400ms;
    options.period = 300ms;
    SyncState &sync = start(options);
    signIn();
    // The change is scheduled before the setting goes off. That order is the point: setAuto(false)
    // stops the periodic timer but lets this one run happen.
    sync.changed();
    ASSERT_TRUE(sync.changePending());
    sync.setAuto(false);
    ASSERT_TRUE(waitForFetches(1));
    // Three periods, and more than twice the change delay, so any timer still alive would add a
    // fetch.
    QTest::qWait(900);
    EXPECT_EQ(fetches(), 1) << m_log.text();
}

TEST_F(SyncStateTest, SigningOutCancelsAPendingChangeAndASignInSchedulesAgain)
{
    SyncState &sync = start();
    signIn();
    sync.changed();
    ASSERT_TRUE(sync.changePending());
    awaitTask(sync.signOut());
    EXPECT_FALSE(sync.changePending());
    EXPECT_FALSE(sync.signedIn());
    // Twice the 300 ms delay that start() sets, so a change that was not cancelled would have run
    // by now.
    QTest::qWait(600);
    EXPECT_EQ(fetches(), 0) << m_log.text();
    sync.changed();
    EXPECT_FALSE(sync.changePending()) << "signed out: nothing to schedule";

    // False because the account exists since the first sign-in. The helper also clears the log, so
    // the fetch awaited below belongs to the new change.
    signIn(false);
    sync.changed();
    EXPECT_TRUE(sync.changePending());
    EXPECT_TRUE(waitForFetches(1));
}

TEST_F(SyncStateTest, ASignInWhileBusyAnswersNoneAndSendsNothing)
{
    SyncState &sync = start();
    signIn();
    m_gate->setMode(test::SyncGate::Mode::stall);
    // Not awaited, because the gate holds the run's request and the task cannot finish before
    // release(). Once held() is 1, the run is surely in progress.
    detach(sync.syncNow(), QStringLiteral("held run"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_gate->held() == 1; }, 10000));
    ASSERT_TRUE(sync.busy());

    QElapsedTimer clock;
    clock.start();
    // An empty answer is also what a successful sign-in gives, so the unchanged email and the
    // absence of register and login calls are what prove that nothing happened.
    EXPECT_EQ(awaitTask(sync.signIn(QString::fromStdString(m_gate->url()), "other@example.org", "x", true)),
              std::nullopt);
    // The refused sign-in must come back at once and not queue behind the held run.
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_EQ(sync.email(), kEmail);
    m_gate->release();
    // The held run has to finish first, so that the log is complete when the calls are counted.
    ASSERT_TRUE(waitForFetches(1));
    EXPECT_EQ(m_log.count("/api/register"), 0) << m_log.text();
    EXPECT_EQ(m_log.count("/api/login"), 0) << m_log.text();
}

TEST_F(SyncStateTest, ASignInThatCannotBeginSetsTheErrorAndSendsNothing)
{
    struct Case {
        const char *name;
        bool create;
        std::function<QString()> server;
        // An empty text means that the expected message is taken from the SyncApi constructor's
        // own refusal of the address.
        QString error;
    };
    test::ServerLog closedLog;
    test::InProcessSyncServer closed([&] {
        syncserver::ServerOptions options;
        options.registration = syncserver::Registration::closed;
        options.log = closedLog.sink();
        return options;
    }());
    ASSERT_TRUE(closed.started());
    const std::vector<Case> cases{
        {"a closed server", true, [&] { return QString::fromStdString(closed.baseUrl()); },
         "This server is not accepting new accounts."},
        {"plain http to another computer", false, [] { return QStringLiteral("http://sync.example.org:8080"); },
         QString()},
        {"no address", false, [] { return QStringLiteral("   "); }, QString()},
    };
    SyncState &sync = start();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString expected = c.error;
        if (expected.isEmpty()) {
            try {
                // The constructor is expected to throw for these addresses. Its message becomes
                // the expected one, so the test checks that the state passes it on unchanged,
                // without repeating the wording here.
                SyncApi refused(c.server());
                ADD_FAILURE() << "the client took the address";
            } catch (const SyncException &failure) {
                expected = failure.message();
            }
        }
        const std::optional<QString> error = awaitTask(sync.signIn(c.server(), kEmail, kPassword, c.create));
        EXPECT_EQ(error, expected);
        EXPECT_EQ(sync.error(), expected);
        EXPECT_FALSE(sync.signedIn());
        EXPECT_FALSE(sync.busy());
        EXPECT_FALSE(m_keys->entries.contains(SyncState::kTokenKey));
    }
    // The closed server was asked for its health once, by the first case, and that answer was
    // enough to stop before any registration.
    EXPECT_EQ(closedLog.count("/api/register"), 0) << closedLog.text();
    // The server logs a call once its answer has gone out.
    EXPECT_TRUE(QTest::qWaitFor([&] { return closedLog.count("GET /api/health 200") == 1; }, 5000)) << closedLog.text();
    EXPECT_EQ(m_log.lines().size(), 0u) << m_log.text();
}

TEST_F(SyncStateTest, ASignInWhoseFirstRunFailsAnswersThatErrorAndStaysSignedIn)
{
    SyncState &sync = start();
    // Set before the sign-in, so that the account is made and the token stored but the run that
    // follows fails. The sign-in then answers an error and still holds.
    m_gate->setMode(test::SyncGate::Mode::fail);
    const std::optional<QString> error =
        awaitTask(sync.signIn(QString::fromStdString(m_gate->url()), kEmail, kPassword, true));
    ASSERT_TRUE(error);
    EXPECT_FALSE(error->isEmpty());
    EXPECT_EQ(sync.error(), error);
    EXPECT_TRUE(sync.signedIn());
    EXPECT_EQ(sync.email(), kEmail);
    EXPECT_EQ(sync.server(), QString::fromStdString(m_gate->url()));
    EXPECT_TRUE(m_keys->entries.contains(SyncState::kTokenKey));
    // The last sync time stays empty until a run succeeds, which happens only after the gate
    // passes requests again.
    EXPECT_FALSE(sync.lastSync());

    // A quiet run that fails keeps the error; the next one that succeeds clears it.
    awaitTask(sync.syncNow(true));
    EXPECT_EQ(sync.error(), error);
    m_gate->setMode(test::SyncGate::Mode::pass);
    awaitTask(sync.syncNow(true));
    EXPECT_EQ(sync.error(), std::nullopt);
    ASSERT_TRUE(sync.lastSync());
}

TEST_F(SyncStateTest, APasswordChangedElsewhereSignsOutAtTheNextRunAndKeepsTheAccountDetails)
{
    SyncStateOptions options;
    const QDateTime at(QDate(2026, 3, 4), QTime(5, 6, 7));
    // A clock that stands still lets the time of the last sync be compared exactly, in the state
    // and as milliseconds in the preferences.
    options.clock = [ms = at.toMSecsSinceEpoch()] { return QDateTime::fromMSecsSinceEpoch(ms); };
    SyncState &sync = start(options);
    signIn();
    ASSERT_EQ(sync.lastSync(), at);
    EXPECT_EQ(m_prefs->getInt("syncLast"), at.toMSecsSinceEpoch());
    const QString token = m_keys->entries.value(SyncState::kTokenKey);
    ASSERT_FALSE(token.isEmpty());
    QFile file(m_prefs->filePath());
    ASSERT_TRUE(m_prefs->flush());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains(token.toUtf8()));

    test::SyncClient other(m_server->baseUrl());
    // Plays a second device. It talks to the server directly, and its password change makes the
    // token of the state under test invalid.
    const std::string otherToken = other.login(kEmail.toStdString(), kPassword.toStdString(), "phone");
    ASSERT_FALSE(otherToken.empty());
    ASSERT_EQ(
        other.post("/api/password", {{"old", kPassword.toStdString()}, {"new", "another horse 2"}}, otherToken).status,
        204);

    QSignalSpy updated(&sync, &SyncState::updated);
    awaitTask(sync.syncNow(true));
    EXPECT_FALSE(sync.signedIn());
    ASSERT_TRUE(sync.error());
    EXPECT_FALSE(sync.error()->isEmpty());
    // The refused fetch is what ends the sign-in. Waiting for its line also keeps it from landing
    // in the log after the clear below.
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_log.count("GET /api/data 401") == 1; }, 5000)) << m_log.text();
    EXPECT_FALSE(m_keys->entries.contains(SyncState::kTokenKey));
    EXPECT_EQ(m_prefs->getString("syncServer"), QString::fromStdString(m_gate->url()));
    EXPECT_EQ(m_prefs->getString("syncEmail"), kEmail);
    EXPECT_EQ(sync.server(), QString::fromStdString(m_gate->url()));
    // Unlike signOut(), which forgets the time of the last sync, losing the sign-in this way keeps
    // it.
    EXPECT_EQ(sync.lastSync(), at);
    EXPECT_GE(updated.count(), 2);

    // Nothing runs any more until the next sign-in.
    m_log.clear();
    sync.changed();
    sync.lifecycle();
    awaitTask(sync.syncNow());
    EXPECT_EQ(m_log.lines().size(), 0u) << m_log.text();
    start(options);
    EXPECT_FALSE(m_sync->signedIn());
    EXPECT_EQ(m_sync->email(), kEmail);
}

TEST_F(SyncStateTest, SigningOutForgetsTheLastSyncAndTheBaseButKeepsTheData)
{
    SyncState &sync = start();
    m_prefs->setStringList("favorites", {"live:1"});
    signIn();
    // Both entries must exist before the sign-out, or their absence afterwards would prove
    // nothing.
    ASSERT_TRUE(m_prefs->contains("syncBase"));
    ASSERT_TRUE(m_prefs->contains("syncLast"));
    awaitTask(sync.signOut());
    EXPECT_FALSE(sync.signedIn());
    EXPECT_FALSE(m_prefs->contains("syncBase"));
    EXPECT_FALSE(m_prefs->contains("syncLast"));
    EXPECT_FALSE(sync.lastSync());
    EXPECT_FALSE(m_keys->entries.contains(SyncState::kTokenKey));
    EXPECT_EQ(m_prefs->getStringList("favorites"), QStringList{"live:1"});
    EXPECT_EQ(m_prefs->getString("syncEmail"), kEmail);
    // Either status is accepted, but the sum must be 1, so the server was told about the sign-out
    // exactly once.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return m_log.count("POST /api/logout 204") + m_log.count("POST /api/logout 200") == 1; }, 5000))
        << m_log.text();
    start();
    EXPECT_FALSE(m_sync->signedIn());
    EXPECT_EQ(m_sync->server(), QString::fromStdString(m_gate->url()));
}

TEST_F(SyncStateTest, SigningInToAnotherAccountStartsFromNoAgreement)
{
    SyncState &sync = start();
    signIn();
    awaitTask(sync.signOut());
    // What an earlier account agreed on, left behind.
    m_prefs->setString("syncBase", R"({"speed":{"rev":41,"value":"{\"v\":1.5}"}})");
    ASSERT_EQ(awaitTask(sync.signIn(QString::fromStdString(m_gate->url()), "second@example.org", kPassword, true)),
              std::nullopt);
    // The planted base claims revision 41 for "speed", which the new account never agreed on. A
    // missing base passes as well; what may not survive is the old revision.
    EXPECT_FALSE(m_prefs->getString("syncBase").value_or("").contains("\"rev\":41"));
}

TEST_F(SyncStateTest, DeletingTheAccountNeedsItsPassword)
{
    SyncState &sync = start();
    signIn();
    // A wrong password must leave everything as it was: an error comes back, and both the sign-in
    // and its stored token stay.
    const std::optional<QString> wrong = awaitTask(sync.deleteAccount("not the password"));
    ASSERT_TRUE(wrong);
    EXPECT_FALSE(wrong->isEmpty());
    EXPECT_TRUE(sync.signedIn());
    EXPECT_TRUE(m_keys->entries.contains(SyncState::kTokenKey));

    EXPECT_EQ(awaitTask(sync.changePassword(kPassword, "new horse 3")), std::nullopt);
    EXPECT_TRUE(sync.signedIn());
    // Being signed in is only the state's own view. This run shows that the server still accepts
    // the device after the password change.
    awaitTask(sync.syncNow());
    EXPECT_EQ(sync.error(), std::nullopt) << "the device that changed it keeps its sign-in";

    EXPECT_EQ(awaitTask(sync.deleteAccount("new horse 3")), std::nullopt);
    EXPECT_FALSE(sync.signedIn());
    EXPECT_FALSE(m_keys->entries.contains(SyncState::kTokenKey));
    test::SyncClient direct(m_server->baseUrl());
    EXPECT_TRUE(direct.login(kEmail.toStdString(), "new horse 3").empty()) << "the account is gone";
}

TEST_F(SyncStateTest, AKeychainThatKeepsNothingSignsInForThisRunOnly)
{
    // Set before start(), so that both the init and the sign-in meet a keychain that stores
    // nothing.
    m_keys->available = false;
    SyncState &sync = start();
    signIn();
    EXPECT_TRUE(sync.signedIn());
    m_prefs->flush();
    QFile file(m_prefs->filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Looks for the word itself, since there is no stored token whose value could be searched for.
    EXPECT_FALSE(file.readAll().contains("token"));
    start();
    EXPECT_FALSE(m_sync->signedIn());
}

} // namespace
