// Activations that overlap: a later one always wins over an earlier one that ends late.
#include "state/app_state.h"

#include "services/provider/catalog_cache.h"
#include "support/app_state_harness.h"
#include "support/await_task.h"
#include "support/test_provider.h"

#include <QFile>
#include <QThreadPool>

#include <gtest/gtest.h>

using namespace brintle;
using brintle::test::AppStateHarness;
using brintle::test::awaitTask;
using brintle::test::InProcessProvider;

namespace {

// Two providers: the fixture's own, which the tests slow down, and a fast one.
class AppStateOverlapTest : public test::AppStateFixture
{
protected:
    AppStateOverlapTest() : AppStateFixture(test::smallProvider({7, 4, 2, 3})) {}

    void SetUp() override
    {
        ASSERT_TRUE(m_fast.started());
        AppStateFixture::SetUp();
    }

    // A load of the slow provider has reached it and is being held there.
    bool slowLoadArrived()
    {
        return AppStateHarness::waitUntil([this] { return !m_slow.server().requests().empty(); });
    }

    InProcessProvider &m_slow = m_provider;
    InProcessProvider m_fast{test::smallProvider({25, 4, 2, 3})};
};

} // namespace

TEST_F(AppStateOverlapTest, LaterActivationWinsOverAnEarlierOneThatEndsLate)
{
    const struct {
        const char *label;
        std::vector<std::pair<std::string, const char *>> faults;
    } cases[] = {
        {"the earlier load succeeds late", {{"*", "slow:700"}}},
        {"the earlier load fails late", {{"auth", "slow:700"}, {"get_live_streams", "500"}}},
    };
    for (const auto &c : cases) {
        m_slow.server().clearFaults();
        m_slow.server().clearRequests();
        for (const auto &[route, kind] : c.faults)
            fault(route, kind);
        AppState &state = m_harness.state();
        const Source slow = test::xtreamSourceOf("Slow", m_slow);
        const Source fast = test::xtreamSourceOf("Fast", m_fast);

        auto first = state.activate(slow);
        ASSERT_TRUE(slowLoadArrived()) << c.label;
        awaitTask(state.activate(fast));
        const CatalogPtr shown = state.library().catalog();
        awaitTask(std::move(first));

        EXPECT_EQ(state.library().catalog(), shown) << c.label;
        EXPECT_EQ(state.library().catalog()->live->size(), m_fast.server().catalog().channels.size()) << c.label;
        EXPECT_EQ(state.activeName(), "Fast") << c.label;
        EXPECT_EQ(m_harness.prefs().getString("active"), "Fast") << c.label;
        EXPECT_EQ(state.library().loadError(), std::nullopt) << c.label;
        EXPECT_FALSE(state.library().loading()) << c.label;
        ASSERT_TRUE(state.library().client()) << c.label;
        EXPECT_EQ(state.library().client()->base(), m_fast.baseUrl()) << c.label;
    }
}

TEST_F(AppStateOverlapTest, QuietRefreshEndingAfterAnotherChoiceChangesNothing)
{
    AppState &state = m_harness.state();
    const Source slow = test::xtreamSourceOf("Slow", m_slow);
    awaitTask(state.addSource(test::xtreamSourceOf("Fast", m_fast)));
    awaitTask(state.addSource(slow));
    ASSERT_TRUE(m_harness.waitUntil([this] { return m_harness.savedLibraries().size() == 2; }));

    // A start with "Slow" active shows its saved copy and refreshes it slowly.
    fault("auth", "slow:700");
    m_slow.server().clearRequests();
    m_harness.restart();
    AppState &restarted = m_harness.state();
    ASSERT_TRUE(slowLoadArrived());
    ASSERT_TRUE(restarted.library().refreshing());
    // The saved copy is read; the refresh will save what it downloads anew.
    const QString slowFile =
        m_harness.cacheFolder() + QStringLiteral("/library/") + CatalogCache::keyOf(slow) + QStringLiteral(".lib");
    ASSERT_TRUE(QFile::remove(slowFile));
    awaitTask(restarted.activate(test::xtreamSourceOf("Fast", m_fast)));
    const CatalogPtr chosen = restarted.library().catalog();
    ASSERT_TRUE(m_harness.settle());
    // The superseded refresh starts writing its download and then, without giving the event
    // loop a turn, parses it (a library this small parses on this thread) and drops it. So once
    // this thread sees the file back, the refresh has ended.
    ASSERT_TRUE(AppStateHarness::waitUntil([&] { return QFile::exists(slowFile); }));
    QThreadPool::globalInstance()->waitForDone();

    EXPECT_EQ(restarted.activeName(), "Fast");
    EXPECT_EQ(restarted.library().catalog(), chosen);
    EXPECT_EQ(restarted.library().refreshError(), std::nullopt);
    EXPECT_EQ(m_harness.prefs().getString("active"), "Fast");
}

TEST_F(AppStateOverlapTest, SigningOutDuringALoadKeepsItSignedOut)
{
    fault("auth", "slow:500");
    AppState &state = m_harness.state();
    auto loading = state.activate(test::xtreamSourceOf("Slow", m_slow));
    ASSERT_TRUE(slowLoadArrived());
    state.signOut();
    EXPECT_FALSE(state.library().loading());
    awaitTask(std::move(loading));

    EXPECT_FALSE(state.hasActive());
    EXPECT_EQ(state.library().catalog(), emptyCatalog());
    EXPECT_EQ(m_harness.prefs().getString("active"), std::nullopt);
    EXPECT_FALSE(state.library().loading());
}
