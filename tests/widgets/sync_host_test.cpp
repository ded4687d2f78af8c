// The sync host in a window of its own: the window minimised, hidden, shown again and closed,
// with a signed-in sync state and the real sync server, whose request log tells what ran.
#include "widgets/sync_host.h"

#include "platform/json_preferences_store.h"
#include "server/sync_server_harness.h"
#include "support/await_task.h"
#include "support/fake_secure_key_store.h"

#include <QElapsedTimer>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace brintle;
using namespace std::chrono_literals;
using test::awaitTask;

namespace {

// Plays window events and direct lifecycle calls against a SyncHost and judges the result by what
// the in-process server logged. Requests from the signed-in state pass through a gate in front of
// that server, so a case can hold them back. Counts start from an empty log: signIn() and then
// showWindow() each clear it once their own requests are over. After that a case makes one event
// at a time and waits for its run to finish before the next, so that each fetch can be put down to
// one event.
constexpr const char *kFetch = "GET /api/data 200";
constexpr const char *kPut = "PUT /api/data/{key} 200";

// Member order matters here. The server's log sink writes to m_log, which is declared before
// m_server and so outlives it, and m_window is declared after m_sync, so the window goes before
// the state its host was given.
class SyncHostTest : public ::testing::Test
{
protected:
    // Each step needs the one before it: the gate needs the running server's address, the state
    // needs opened preferences, and the host gets the state only after init() has finished.
    void SetUp() override
    {
        ASSERT_TRUE(m_server->started()) << m_server->error().toStdString();
        m_gate = std::make_unique<test::SyncGate>(m_server->baseUrl());
        m_prefs = std::make_shared<JsonPreferencesStore>(m_dir.filePath("preferences.json"));
        m_prefs->open();
        SyncStateOptions options;
        options.closeLimit = 600ms;
        m_sync = std::make_unique<SyncState>(m_prefs, m_keys, options);
        awaitTask(m_sync->init());
        m_window.resize(200, 100);
        m_host = new SyncHost(m_window.contentItem());
        m_host->setSync(m_sync.get());
    }

    // A case may end with a request still held at the gate. Releasing it lets the run end, and the
    // wait keeps the members from being destroyed under a run.
    void TearDown() override
    {
        m_gate->release();
        EXPECT_TRUE(QTest::qWaitFor([this] { return !m_sync->busy(); }, 20000));
    }

    void signIn()
    {
        ASSERT_EQ(
            awaitTask(m_sync->signIn(QString::fromStdString(m_gate->url()), "me@example.org", "correct horse 1", true)),
            std::nullopt);
        m_log.clear();
    }

    void showWindow()
    {
        m_window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
        // The run that showing starts may not be under way yet. Without this pause busy() could
        // still be false and the wait below would pass too early.
        QTest::qWait(50);
        // Showing the window starts a run; the cases count from after it, so one still going when
        // the case goes on would take the next event's run for its own.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !m_sync->busy(); }, 10000));
        m_log.clear();
    }

    // The count is the total since the log was last cleared, not the number of new fetches. It
    // accepts more than asked for, so surplus runs only show up where a case compares the count
    // exactly.
    [[nodiscard]] bool waitForFetches(int count) const
    {
        return QTest::qWaitFor([&] { return m_log.count(kFetch) >= count && !m_sync->busy(); }, 10000);
    }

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
    std::shared_ptr<test::FakeSecureKeyStore> m_keys = std::make_shared<test::FakeSecureKeyStore>();
    std::unique_ptr<SyncState> m_sync;
    QQuickWindow m_window;
    SyncHost *m_host = nullptr;
};

TEST_F(SyncHostTest, GoingAwayAndComingBackEachRunButAFocusChangeDoesNot)
{
    signIn();
    showWindow();

    m_window.showMinimized();
    ASSERT_TRUE(waitForFetches(1)) << m_log.text();
    m_window.showNormal();
    ASSERT_TRUE(waitForFetches(2)) << m_log.text();
    m_window.hide();
    ASSERT_TRUE(waitForFetches(3)) << m_log.text();
    m_window.show();
    ASSERT_TRUE(waitForFetches(4)) << m_log.text();

    // Another window took the focus and gave it back.
    m_host->lifecycleChanged(LifecycleState::inactive);
    m_host->lifecycleChanged(LifecycleState::resumed);
    // A run that should not happen gives nothing to wait for, so the case leaves it time to appear
    // and then expects exactly the old total of 4.
    QTest::qWait(300);
    EXPECT_EQ(m_log.count(kFetch), 4) << m_log.text();
    EXPECT_FALSE(m_sync->busy());

    // A system pause counts like a minimised window; quitting is left to the close.
    m_host->lifecycleChanged(LifecycleState::paused);
    ASSERT_TRUE(waitForFetches(5));
    m_host->lifecycleChanged(LifecycleState::resumed);
    ASSERT_TRUE(waitForFetches(6));
    m_host->lifecycleChanged(LifecycleState::detached);
    QTest::qWait(300);
    EXPECT_EQ(m_log.count(kFetch), 6) << m_log.text();
}

TEST_F(SyncHostTest, SignedOutOrWithAutomaticSyncOffNothingRunsAndTheWindowClosesAtOnce)
{
    showWindow();
    m_window.showMinimized();
    m_window.showNormal();
    m_window.close();
    // Checked straight after close() with no event loop in between, so a close that waited for
    // anything would fail here.
    EXPECT_FALSE(m_window.isVisible());
    EXPECT_EQ(m_log.lines().size(), 0u) << m_log.text();

    signIn();
    m_sync->setAuto(false);
    showWindow();
    m_window.showMinimized();
    m_window.showNormal();
    m_window.close();
    EXPECT_FALSE(m_window.isVisible());
    QTest::qWait(300);
    EXPECT_EQ(m_log.lines().size(), 0u) << m_log.text();
}

TEST_F(SyncHostTest, ClosingTheWindowSendsAChangeMadeJustBefore)
{
    signIn();
    showWindow();
    m_prefs->setStringList("favorites", {"live:7"});
    m_sync->changed();
    ASSERT_TRUE(m_sync->changePending());

    // The start value tells three outcomes apart: -1 if the window never hid, 0 if it hid before
    // the change was sent, 1 if the change went first.
    int putsWhenClosed = -1;
    QObject::connect(&m_window, &QWindow::visibleChanged, &m_window, [&](bool visible) {
        if (!visible)
            putsWhenClosed = m_log.count(kPut);
    });
    m_window.close();
    EXPECT_TRUE(m_window.isVisible()) << "the window waits for its run";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_window.isVisible(); }, 10000));
    EXPECT_EQ(putsWhenClosed, 1) << m_log.text();
    // Asks the server itself, past the gate and the sync state, using the token that the sync
    // state stored.
    test::SyncClient direct(m_server->baseUrl());
    const std::string token = m_keys->entries.value(SyncState::kTokenKey).toStdString();
    const nlohmann::json items = direct.get("/api/data", token).body.value("items", nlohmann::json::object());
    EXPECT_TRUE(items.contains("favorites")) << items.dump();
}

TEST_F(SyncHostTest, AStalledServerHoldsTheCloseOnlyForItsLimit)
{
    signIn();
    showWindow();
    // Set only now because showWindow() waits for its run to end, which a stalled gate would
    // prevent.
    m_gate->setMode(test::SyncGate::Mode::stall);
    QElapsedTimer clock;
    clock.start();
    m_window.close();
    EXPECT_TRUE(m_window.isVisible());
    EXPECT_TRUE(m_sync->busy());
    // A second close while it waits changes nothing.
    m_window.close();
    EXPECT_TRUE(m_window.isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_window.isVisible(); }, 10000));
    // The limit is 600 ms; 500 leaves room for timer differences and still rules out a close that
    // did not wait.
    EXPECT_GE(clock.elapsed(), 500);
    EXPECT_TRUE(m_sync->busy()) << "the run itself goes on";
    EXPECT_EQ(m_gate->held(), 1);
}

} // namespace
