// What a tile's artwork shows, with the real poster lookup of AppState against the stand-in
// metadata service of the test provider.
#include "widgets/media_tile.h"

#include "state/profiles_state.h"
#include "state/settings_state.h"
#include "support/app_state_harness.h"
#include "support/await_task.h"
#include "support/media_builders.h"

#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace brintle;
using brintle::test::awaitTask;

namespace {

// Checks which picture or icon a TileArt ends up with and how many lookups that took. A tile given
// an AppState and an item without a poster asks the state's poster lookup, which asks the local
// provider. Two counts are compared: the tile's own lookups() and the metadata requests the
// provider logged. Answers come later through the event loop, so cases wait for settled() and then
// let events run before they look at the tile.
class TileArtTest : public test::AppStateFixture
{
protected:
    // Both hosts go into the options here, before SetUp() calls the base fixture's, and both point
    // at the local provider so that lookups stay on this machine.
    TileArtTest()
    {
        m_harness.options().metadataHost = m_provider.baseUrl();
        m_harness.options().metadataImageHost = m_provider.baseUrl();
    }

    // The key is set before the settings are bound to the state. Poster lookup must be possible at
    // the end, or the cases that expect no lookups would pass for the wrong reason. Clearing the
    // requests last keeps setup traffic out of the counts.
    void SetUp() override
    {
        test::AppStateFixture::SetUp();
        // Settings with the metadata key, bound as the boot binds them.
        m_settings = std::make_unique<SettingsState>(m_harness.prefsHandle(), m_harness.keysHandle());
        awaitTask(m_settings->init());
        m_profiles = std::make_unique<ProfilesState>(m_harness.prefsHandle());
        m_profiles->init();
        m_settings->bindProfiles(m_profiles.get());
        m_settings->set("tmdbKey", "test-metadata-key");
        state().bindSettings(m_settings.get());
        state().bindProfiles(m_profiles.get());
        ASSERT_TRUE(state().canResolvePosters());
        m_provider.server().clearRequests();
    }

    AppState &state() { return m_harness.state(); }

    // Counts by route, so requests for anything but metadata, such as the pictures themselves, do
    // not matter.
    std::size_t lookupsAtService()
    {
        const auto log = m_provider.server().requests();
        return std::size_t(std::count_if(log.begin(), log.end(), [](const auto &r) { return r.route == "metadata"; }));
    }

    // Until no poster lookup runs.
    bool settled()
    {
        // Also true at once when no lookup was started, so cases without one go straight through.
        return test::AppStateHarness::waitUntil([&] { return state().posters().running() == 0; });
    }

    [[nodiscard]] QString longRoadPoster() const { return m_provider.baseUrl() + "/t/p/w342/long-road.jpg"; }

    std::unique_ptr<SettingsState> m_settings;
    std::unique_ptr<ProfilesState> m_profiles;
};

// Changes a copy, so the item passed in keeps its own poster.
MediaItemPtr withPoster(const MediaItemPtr &item, const QString &poster)
{
    MediaItem copy = *item;
    copy.poster = poster;
    return makeItem(std::move(copy));
}

// Live items and items with a poster of their own ask nothing. The others ask once, and when the
// service has no match the picture stays empty and the icon remains.
TEST_F(TileArtTest, WhatEachItemShows)
{
    struct Case {
        const char *what;
        MediaItemPtr item;
        QString picture; // at the end; the item's own poster or the service's
        QString icon;
        int lookups;
        std::size_t atService;
    };
    const QString own = m_provider.baseUrl() + "/images/movie/3.jpg";
    const std::vector<Case> cases{
        {"live without logo", test::channel("1", "News One"), {}, "live_tv", 0, 0},
        {"live with logo", withPoster(test::channel("2", "Sport"), own), own, "live_tv", 0, 0},
        {"film with its poster", withPoster(test::film("3", "Own"), own), own, "local_movies", 0, 0},
        {"film the service knows", test::film("4", "The Long Road"), longRoadPoster(), "local_movies", 1, 1},
        {"film the service does not know", test::film("5", "Nobody Made This"), {}, "local_movies", 1, 1},
        {"series the service does not know", test::show("6", "Nor This"), {}, "tv", 1, 1},
    };
    for (const Case &c : cases) {
        m_provider.server().clearRequests();
        // A fresh tile for each case, so lookups() starts from zero.
        TileArt art;
        art.setAppState(&state());
        art.setItem(QVariant::fromValue(c.item));
        EXPECT_EQ(art.fallbackIcon(), c.icon) << c.what;
        EXPECT_EQ(art.name(), c.item->name) << c.what;
        EXPECT_EQ(art.cacheWidth(), c.item->kind == MediaKind::live ? 300 : 340) << c.what;
        EXPECT_EQ(art.fit(), c.item->kind == MediaKind::live ? "contain" : "cover") << c.what;
        if (c.lookups > 0) { // the icon shows while the lookup runs
            EXPECT_TRUE(art.picture().isEmpty()) << c.what;
        }
        ASSERT_TRUE(settled()) << c.what;
        // One turn of the event loop, so that an answer queued when the lookup ended can reach the
        // tile.
        QTest::qWait(0);
        EXPECT_FALSE(art.looking()) << c.what;
        EXPECT_EQ(art.picture(), c.picture) << c.what;
        EXPECT_EQ(art.lookups(), c.lookups) << c.what;
        EXPECT_EQ(lookupsAtService(), c.atService) << c.what;
    }
}

TEST_F(TileArtTest, AKeyIsLookedUpOncePerTile)
{
    TileArt art;
    art.setAppState(&state());
    art.setItem(test::film("4", "The Long Road"));
    ASSERT_TRUE(test::AppStateHarness::waitUntil([&] { return !art.picture().isEmpty(); }));
    EXPECT_EQ(art.lookups(), 1);

    // The same key rebuilt (another record of it) asks nothing again.
    art.setItem(test::film("4", "The Long Road"));
    // Compared without waiting: a second lookup would have to be counted inside setItem() to be
    // seen here, and the service's total at the end of the case covers a later one.
    EXPECT_EQ(art.lookups(), 1);
    EXPECT_EQ(art.picture(), longRoadPoster());

    // Another key: one new lookup, and its answer (none) shows the icon.
    art.setItem(test::film("7", "Nobody Made This Either"));
    // The old poster must go as soon as the item changes, not when the new answer comes.
    EXPECT_TRUE(art.picture().isEmpty());
    ASSERT_TRUE(settled());
    QTest::qWait(0);
    EXPECT_EQ(art.lookups(), 2);
    EXPECT_TRUE(art.picture().isEmpty());
    EXPECT_EQ(lookupsAtService(), 2u);
}

TEST_F(TileArtTest, AnAnswerForAnItemNoLongerShownIsDropped)
{
    // Slows the answer down so that both tiles below are changed or destroyed while their lookups
    // are still running.
    fault("metadata", "slow:300");
    TileArt art;
    art.setAppState(&state());
    art.setItem(test::film("4", "The Long Road"));
    EXPECT_TRUE(art.looking());
    // Reused for a channel before the answer: the late poster must not land on it.
    art.setItem(test::channel("9", "Late News"));
    EXPECT_FALSE(art.looking());

    // A tile destroyed while its lookup runs.
    auto gone = std::make_unique<TileArt>();
    gone->setAppState(&state());
    gone->setItem(test::show("8", "The Long Road"));
    // Nothing is asserted about this tile. The case passes if the answer, arriving after its end,
    // does no harm.
    gone.reset();

    ASSERT_TRUE(settled());
    // The lookups have ended, but a late delivery could still be on its way to the tile.
    QTest::qWait(50);
    EXPECT_TRUE(art.picture().isEmpty());
    EXPECT_EQ(art.fallbackIcon(), "live_tv");
}

TEST_F(TileArtTest, WithoutAppStateNothingIsAsked)
{
    TileArt art;
    art.setItem(test::film("4", "The Long Road"));
    QTest::qWait(50);
    EXPECT_EQ(art.lookups(), 0);
    EXPECT_TRUE(art.picture().isEmpty());
    // The fixture's state could have answered this film, so zero shows that the tile does not find
    // a state by itself.
    EXPECT_EQ(lookupsAtService(), 0u);
}

} // namespace
