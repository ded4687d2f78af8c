// Live preview tiles against real libmpv (no picture) and the test provider on 127.0.0.1: when a
// tile opens, which channel it opens, when it lets its engine go, and what it fetches.
#include "widgets/live_preview.h"

#include "services/playback/engine_setup.h"
#include "services/playback/mpv_engine.h"
#include "state/settings_state.h"
#include "support/media_builders.h"
#include "support/mpv_test_util.h"
#include "support/stack_window.h"
#include "support/test_playback.h"
#include "support/test_provider.h"
#include "support/ui_app_state.h"

#include <QJSEngine>
#include <QQmlEngine>

#include <gtest/gtest.h>

using namespace brintle;
using namespace std::chrono_literals;

namespace {

// Each test builds its tiles as local variables over one shared playback, so a tile is gone before
// the objects it uses. The checks rest on two records: the provider's request log for what was
// fetched and the engine log for how many engines were made.
class LivePreviewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_provider.started());
        QCoro::waitFor(m_settings->init());
        // The flag is not tied to a tile or a fixture, and a tile does not even start its wait
        // without it. A test that clears it has to set it again.
        setEngineReady(true);
        // Starts the log empty, so the counts cover only what the tiles fetch.
        m_provider.server().clearRequests();
    }

    // A channel of the provider by its number, over HLS or as one MPEG-TS file.
    MediaItemPtr channel(int id, const QString &ext = QStringLiteral("m3u8"))
    {
        // Works on a copy of the built item, because the address has to be filled in before the
        // shared item is made from it.
        MediaItem item = *test::channel(QString::number(id), QStringLiteral("Channel %1").arg(id));
        item.url = m_provider.baseUrl() + "/live/" + m_provider.user() + "/" + m_provider.pass() + "/"
            + QString::number(id) + "." + ext;
        return makeItem(item);
    }

    // A path starting with "/" is served by the test provider; anything else is taken as a
    // complete address, which the refused rtmp stream needs.
    MediaItemPtr at(const QString &path, MediaKind kind = MediaKind::live)
    {
        MediaItem item = *test::item(kind, test::nextId(), QStringLiteral("Somewhere"));
        item.url = path.startsWith("/") ? m_provider.baseUrl() + path : path;
        return makeItem(item);
    }

    // The item is set last, so the playback, settings, foreground state and delay are all in place
    // when it starts the wait.
    std::unique_ptr<LivePreview> tile(const MediaItemPtr &item, int delayMs = 200)
    {
        auto preview = std::make_unique<LivePreview>();
        preview->setPlayback(&m_playback);
        preview->setSettings(m_settings.get());
        preview->onLifecycle(LifecycleState::resumed);
        preview->setDelay(delayMs);
        preview->setItem(item);
        return preview;
    }

    // Requests of the log whose path contains `part`.
    int requestsFor(const std::string &part)
    {
        int n = 0;
        // Counts matches anywhere in the path. The callers begin with a slash, as in "/5.m3u8", so
        // that a channel 15 would not be counted as channel 5.
        for (const auto &request : m_provider.server().requests())
            n += request.path.find(part) != std::string::npos;
        return n;
    }

    bool playing(const LivePreview &preview, int timeoutMs = 20000)
    {
        return QTest::qWaitFor([&] { return preview.playing(); }, timeoutMs);
    }

    test::InProcessProvider m_provider;
    test::UiAppState m_ui;
    std::unique_ptr<SettingsState> m_settings = std::make_unique<SettingsState>(m_ui.prefsHandle(), m_ui.keysHandle());
    std::shared_ptr<test::EngineLog> m_engines = std::make_shared<test::EngineLog>();
    Playback m_playback{test::testEngines(false, m_engines), m_settings.get(), &m_ui.state()};
};

TEST_F(LivePreviewTest, QuickChangesOpenOnlyTheLastChannelInOneEngine)
{
    auto preview = tile(channel(1), 300);
    // Four changes about 40 ms apart take some 160 ms, less than the wait of 300 ms. None of
    // channels 1 to 4 stays long enough to be opened, so their request counts must be exactly
    // zero.
    for (int id = 2; id <= 5; ++id) {
        QTest::qWait(40); // focus moving across the channels
        preview->setItem(channel(id));
    }
    ASSERT_TRUE(playing(*preview));
    EXPECT_EQ(requestsFor("/5.m3u8") > 0, true);
    for (int id = 1; id <= 4; ++id)
        EXPECT_EQ(requestsFor("/" + std::to_string(id) + ".m3u8"), 0) << id;
    EXPECT_EQ(m_engines->made.size(), 1);

    MpvEngine *engine = preview->engine();
    preview->setItem(channel(6));
    // Read straight after the change, before the event loop runs, so the tile must stop showing
    // the old channel at once.
    EXPECT_FALSE(preview->playing()) << "another channel is hidden until it plays";
    ASSERT_TRUE(playing(*preview));
    EXPECT_EQ(preview->engine(), engine) << "the next channel reuses the tile's engine";
    EXPECT_GT(requestsFor("/6.m3u8"), 0);
    EXPECT_EQ(m_engines->made.size(), 1);
}

TEST_F(LivePreviewTest, OnlyLiveChannelsWithAnAddressAreWanted)
{
    const struct {
        const char *name;
        MediaItemPtr item;
    } cases[] = {
        {"a film", at("/media/clip.mp4", MediaKind::movie)},
        {"a channel without an address", test::channel(test::nextId(), "Bare")},
        {"no item", nullptr},
    };
    for (const auto &c : cases) {
        auto preview = tile(c.item);
        EXPECT_FALSE(preview->wanted()) << c.name;
        EXPECT_FALSE(preview->waiting()) << c.name;
        EXPECT_EQ(preview->engine(), nullptr) << c.name;
    }
    // Channel 1 would be opened under normal conditions, so only the cleared flag can keep this
    // tile from waiting.
    setEngineReady(false);
    auto early = tile(channel(1));
    EXPECT_FALSE(early->waiting()) << "no preview before the engine is set up";
    setEngineReady(true);
    EXPECT_EQ(m_engines->made.size(), 0);
}

TEST_F(LivePreviewTest, SettingOffHoldsNoEngineAndOnOpensAfterTheWait)
{
    m_settings->set("livePreview", false);
    auto preview = tile(channel(2), 250);
    EXPECT_FALSE(preview->waiting());
    // Only the setting is changed and the tile is not told, so it has to follow the settings by
    // itself. The wait starts afresh and no engine exists until it is over.
    m_settings->set("livePreview", true);
    EXPECT_TRUE(preview->waiting()) << "switched on: the wait starts";
    EXPECT_EQ(preview->engine(), nullptr) << "nothing opens before the wait is over";
    ASSERT_TRUE(playing(*preview));

    m_settings->set("livePreview", false);
    EXPECT_EQ(preview->engine(), nullptr) << "switched off: the engine goes";
    EXPECT_FALSE(preview->playing());
}

TEST_F(LivePreviewTest, LeavingTheForegroundStopsAndComingBackReopens)
{
    auto preview = tile(channel(3));
    ASSERT_TRUE(playing(*preview));
    const int opens = requestsFor("/3.m3u8");
    // Each round first brings the tile back to the foreground, because the round before left it
    // without an engine. The engine must be gone as soon as the call returns, with no wait in
    // between.
    for (const LifecycleState state : {LifecycleState::inactive, LifecycleState::hidden, LifecycleState::paused}) {
        preview->onLifecycle(LifecycleState::resumed);
        ASSERT_TRUE(QTest::qWaitFor([&] { return preview->engine() != nullptr; }, 10000));
        preview->onLifecycle(state);
        EXPECT_EQ(preview->engine(), nullptr) << static_cast<int>(state);
        EXPECT_FALSE(preview->waiting());
    }
    preview->onLifecycle(LifecycleState::resumed);
    ASSERT_TRUE(playing(*preview));
    EXPECT_GT(requestsFor("/3.m3u8"), opens) << "opened afresh";
}

TEST_F(LivePreviewTest, RouteOnTopStopsTheTileAndReturningReopensIt)
{
    test::StackWindow window;
    // The spot lies on the stack's first page and stands for the tile's place in the window; from
    // it the tile can tell whether its page is on top.
    auto *spot = new QQuickItem(window.page());
    auto preview = tile(channel(4));
    preview->setView(spot);
    preview->onLifecycle(LifecycleState::resumed);
    ASSERT_TRUE(playing(*preview));

    QQmlEngine *engine = qmlEngine(window.stack());
    ASSERT_TRUE(engine);
    QJSValue stack = engine->newQObject(window.stack());
    auto *cover = new QQuickItem;
    // Push is called through the script engine, the way QML code would call it. An error there
    // comes back as a value, not as an exception, so it is checked.
    QJSValue pushed = stack.property("push").callWithInstance(stack, {engine->newQObject(cover)});
    ASSERT_FALSE(pushed.isError()) << pushed.toString().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return preview->engine() == nullptr; }, 5000)) << "a route on top";
    EXPECT_FALSE(preview->playing());

    stack.property("pop").callWithInstance(stack);
    // Either sign will do: the tile's wait is just 200 ms and may already have turned into an
    // engine when it is looked at.
    ASSERT_TRUE(QTest::qWaitFor([&] { return preview->waiting() || preview->engine(); }, 5000));
    ASSERT_TRUE(playing(*preview)) << "back on top: opened again";
    preview.reset();
}

TEST_F(LivePreviewTest, SoundSetsTheVolumeWithoutReopening)
{
    // One MPEG-TS file is used because a player keeps asking for the playlist and segments of a
    // live HLS stream. Its request count would rise by itself and could not show whether the
    // stream was reopened.
    auto preview = tile(channel(5, QStringLiteral("ts")));
    ASSERT_TRUE(playing(*preview));
    MpvEngine *engine = preview->engine();
    EXPECT_EQ(engine->volume(), 0);
    const int gets = requestsFor("/5.ts");
    EXPECT_GT(gets, 0);
    preview->setSound(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine->volume() == 100; }, 5000));
    EXPECT_EQ(preview->engine(), engine);
    EXPECT_EQ(requestsFor("/5.ts"), gets) << "no new request for the stream";
    EXPECT_TRUE(preview->playing());
}

TEST_F(LivePreviewTest, MasterPlaylistPlaysTheLowerVariant)
{
    auto preview = tile(at("/media/master.m3u8"));
    ASSERT_TRUE(playing(*preview));
    // Opening reads the start of each variant to learn its streams (on a loaded machine the probe
    // may reach a second segment); from then on only the lower variant is fetched.
    const int high = requestsFor("/hls/high/");
    EXPECT_LE(high, 2);
    const int low = requestsFor("/hls/low/");
    // Three more requests for the lower variant show that playback has moved on. Only then does an
    // unchanged count for the higher one mean anything.
    ASSERT_TRUE(QTest::qWaitFor([&] { return requestsFor("/hls/low/") >= low + 3; }, 20000));
    EXPECT_EQ(requestsFor("/hls/high/"), high) << "no further segment of the bigger variant";
}

TEST_F(LivePreviewTest, RefusedOpenKeepsThePlaceholderForGood)
{
    auto preview = tile(at("rtmp://127.0.0.1/live/1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return preview->failed(); }, 10000));
    EXPECT_EQ(preview->engine(), nullptr);
    // Channel 7 could be played by a new tile, so the missing wait and the missing request come
    // from the earlier failure alone.
    preview->setItem(channel(7));
    EXPECT_FALSE(preview->waiting()) << "a failed tile never opens again";
    EXPECT_EQ(preview->engine(), nullptr);
    EXPECT_EQ(requestsFor("/7.m3u8"), 0);
}

} // namespace
