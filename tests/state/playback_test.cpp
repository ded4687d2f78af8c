// Playback, the one owner of engines, against real libmpv (no picture) and the test provider on
// 127.0.0.1: a session moved through every view keeps its one open and its one save timer, a
// tuned channel counts only the positions of its own file, resume and the next episode, a switch
// made while the first open is awaited, and a session or its owner going while an open is awaited.
#include "state/playback.h"

#include "app_info.h"
#include "services/net/net_config.h"
#include "services/playback/mpv_engine.h"
#include "state/app_state.h"
#include "state/settings_state.h"
#include "support/app_state_harness.h"
#include "support/await_task.h"
#include "support/media_builders.h"
#include "support/mpv_test_util.h"
#include "support/test_playback.h"

#include <QPointer>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

using namespace brintle;
using namespace std::chrono_literals;

namespace {

class PlaybackTest : public test::AppStateFixture
{
protected:
    void SetUp() override
    {
        AppStateFixture::SetUp();
        bindSettingsAndProfiles();
        PlaybackOptions options;
        options.timings = test::quickTimings();
        options.timings.session.save = 100ms;
        options.timings.session.countdownTick = 20ms;
        m_playback = std::make_unique<Playback>(test::testEngines(false, m_engines), m_settings.get(), &state(),
                                                std::move(options));
    }

    void TearDown() override { m_playback.reset(); }

    [[nodiscard]] QString media(const QString &name) const { return m_provider.baseUrl() + "/media/" + name; }

    static MediaItemPtr film(const QString &id, const QString &name, const QString &url)
    {
        return makeItem({.id = id, .name = name, .kind = MediaKind::movie, .url = url});
    }

    // Channels of the provider as plain MPEG-TS files: a live playlist would be read again while it
    // plays, which would count as another open.
    MediaList channels(int count)
    {
        test::awaitTask(state().addSource(test::xtreamSourceOf("TV", m_provider)));
        MediaList list;
        for (const MediaItemPtr &channel : *state().views().shown()->live) {
            if (!channel->url || static_cast<int>(list.size()) == count)
                continue;
            MediaItem item = *channel;
            item.url =
                m_provider.baseUrl() + "/live/" + m_provider.user() + "/" + m_provider.pass() + "/" + item.id + ".ts";
            list.push_back(makeItem(item));
        }
        return list;
    }

    int opensOf(const QString &url) { return test::opensOf(m_provider.server().requests(), url); }

    PlaybackSession *start(PlaybackView view, const MediaItemPtr &item,
                           std::optional<std::chrono::milliseconds> at = std::nullopt)
    {
        SessionStart start;
        start.view = view;
        start.item = item;
        start.at = at;
        return m_playback->start(std::move(start));
    }

    std::shared_ptr<test::EngineLog> m_engines = std::make_shared<test::EngineLog>();
    std::unique_ptr<Playback> m_playback;
};

TEST_F(PlaybackTest, FilmMovesThroughEveryViewInOneEngineWithOneOpenAndOneSaveTimer)
{
    const MediaItemPtr item = film("801", "Long Film", media("long.mp4"));
    PlaybackSession *session = start(PlaybackView::player, item, 20s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return session->started(); }, 20000));
    MpvEngine *engine = session->engine();
    // The engine reads a file's start more than once while it opens it.
    QTest::qWait(500);
    const int opens = opensOf(*item->url);
    ASSERT_GE(opens, 1);

    const struct {
        PlaybackView from, to;
        const char *name;
    } moves[] = {{PlaybackView::player, PlaybackView::watch, "full player to watch page"},
                 {PlaybackView::watch, PlaybackView::mini, "watch page to mini player"},
                 {PlaybackView::mini, PlaybackView::player, "mini player to full player"}};
    for (const auto &move : moves) {
        const double before = engine->position();
        const int saves = session->periodicSaves();
        session->move(move.from, move.to);
        EXPECT_EQ(session->view(), move.to) << move.name;
        EXPECT_EQ(m_playback->mini(), move.to == PlaybackView::mini ? session : nullptr) << move.name;
        EXPECT_EQ(session->engine(), engine) << move.name;
        EXPECT_FALSE(engine->disposed()) << move.name;
        EXPECT_TRUE(session->started()) << move.name << ": nothing opened again";
        QTest::qWait(1000);
        EXPECT_GT(engine->position(), before + 0.5) << move.name << ": the position continues";
        // Ten intervals of 100 ms: one timer saves about ten times, two or three would save twice
        // or three times as often.
        const int saved = session->periodicSaves() - saves;
        EXPECT_GE(saved, 5) << move.name;
        EXPECT_LE(saved, 11) << move.name;
        ASSERT_TRUE(state().resumeFor(*item).has_value());
        EXPECT_NEAR(static_cast<double>(state().resumeFor(*item)->count()) / 1000.0, engine->position(), 1.0);
    }
    EXPECT_EQ(opensOf(*item->url), opens) << "one open request for the whole trip";
    EXPECT_EQ(m_engines->made.size(), 1);
    EXPECT_EQ(m_playback->sessions().size(), 1);

    session->release(PlaybackView::player);
    EXPECT_TRUE(engine->disposed()) << "the last view let go";
    EXPECT_TRUE(m_playback->sessions().isEmpty());
}

TEST_F(PlaybackTest, TunedChannelCountsPositionsOnlyFromItsOwnFile)
{
    const MediaList list = channels(3);
    ASSERT_EQ(list.size(), 3U);
    SessionStart first;
    first.view = PlaybackView::player;
    first.item = list[1];
    first.queue = list;
    PlaybackSession *session = m_playback->start(std::move(first));
    ASSERT_TRUE(QTest::qWaitFor([&] { return session->started(); }, 20000));
    MpvEngine *engine = session->engine();

    // The next channel answers late: the playing one goes on reporting positions meanwhile.
    fault("live", "slow:1500");
    for (const int to : {2, 1}) {
        bool loaded = false;
        bool counted = false;
        const auto loadedLink = QObject::connect(engine, &MpvEngine::fileLoaded, [&] { loaded = true; });
        const auto countedLink = QObject::connect(session, &PlaybackSession::changed,
                                                  [&] { counted = counted || (session->started() && !loaded); });
        int positions = 0;
        const auto positionLink = QObject::connect(engine, &MpvEngine::positionChanged,
                                                   [&] { positions += !loaded && engine->position() > 0; });
        test::awaitTask(session->tune(to));
        EXPECT_EQ(session->index(), to);
        EXPECT_FALSE(session->started()) << "a step starts anew";
        ASSERT_TRUE(QTest::qWaitFor([&] { return session->started(); }, 20000)) << to;
        EXPECT_TRUE(loaded);
        EXPECT_FALSE(counted) << "to " << to << ": " << positions
                              << " positions arrived before the new file loaded, none counted";
        EXPECT_FALSE(session->behindLive()) << "the edge is the new file's";
        QObject::disconnect(loadedLink);
        QObject::disconnect(countedLink);
        QObject::disconnect(positionLink);
    }
    EXPECT_EQ(m_settings->lastLive(), list[1]->key());
    session->release(PlaybackView::player);
}

TEST_F(PlaybackTest, SwitchingResumesWithAutoResumeAndTheNextEpisodeStartsFromItsStart)
{
    const MediaItemPtr first = film("811", "First", media("long.mp4?f=1"));
    const MediaItemPtr second = film("812", "Second", media("long.mp4?f=2"));
    state().savePosition(*second, 40s, 90s, false);
    m_settings->set("autoResume", true);
    PlaybackSession *session = start(PlaybackView::watch, first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return session->started(); }, 20000));
    EXPECT_EQ(session->switchTo(second), std::optional<std::chrono::milliseconds>(40s));
    EXPECT_EQ(session->current(), second);
    ASSERT_TRUE(QTest::qWaitFor([&] { return session->engine()->position() > 38; }, 20000));
    EXPECT_NEAR(session->engine()->position(), 40, 3);
    session->release(PlaybackView::watch);

    // The first episode ends; the second is offered, counted down and played from its start in
    // the same engine, whatever was saved for it.
    const MediaList episodes{film("821", "Part 1", media("long.mp4?e=1")),
                             film("822", "Part 2", media("long.mp4?e=2"))};
    state().savePosition(*episodes[1], 40s, 90s, false);
    SessionStart series;
    series.view = PlaybackView::player;
    series.item = episodes[0];
    series.episodes = episodes;
    series.at = 86s;
    PlaybackSession *playing = m_playback->start(std::move(series));
    MpvEngine *engine = playing->engine();
    QList<int> counted;
    QObject::connect(playing, &PlaybackSession::changed, [&] {
        if (playing->upNext() && (counted.isEmpty() || counted.last() != playing->countdown()))
            counted.append(playing->countdown());
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return playing->current() == episodes[1]; }, 20000));
    EXPECT_EQ(counted, (QList<int>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(playing->engine(), engine);
    EXPECT_EQ(playing->title(), "Part 2");
    EXPECT_TRUE(QTest::qWaitFor([&] { return engine->position() > 0.2 && engine->position() < 5; }, 20000))
        << engine->position();
    EXPECT_TRUE(state().lists().isWatched(*episodes[0])) << "the ended episode counts as seen";
    // The next one leads the recents once its open has answered, which can come after its first
    // positions.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return !state().lists().recents().empty() && state().lists().recents().front()->key() == episodes[1]->key();
        },
        5000));
    playing->release(PlaybackView::player);
}

TEST_F(PlaybackTest, SwitchDuringTheFirstOpenIsNotOpenedOver)
{
    const MediaItemPtr first = film("841", "First Copy", media("long.mp4?c=1"));
    const MediaItemPtr chosen = film("842", "Chosen Copy", media("long.mp4?c=2"));
    PlaybackSession *session = start(PlaybackView::watch, first, 20s);
    // Chosen before the first open has set up the engine.
    session->switchTo(chosen, 0ms);
    ASSERT_TRUE(QTest::qWaitFor([&] { return session->started(); }, 20000));
    QTest::qWait(800);
    EXPECT_EQ(session->current(), chosen);
    EXPECT_EQ(session->engine()->currentUrl(), *chosen->url) << "the first item opened over the chosen one";
    EXPECT_LT(session->engine()->position(), 15) << "not the first item's start";
    session->release(PlaybackView::watch);
}

TEST_F(PlaybackTest, SessionOrOwnerGoingDuringTheOpenIsNotTouchedAfterwards)
{
    // The stream answers late, so every open below is still awaited when its session goes.
    fault("media", "slow:800");
    const MediaItemPtr item = film("831", "Slow Film", media("long.mp4"));
    for (const PlaybackView view : {PlaybackView::player, PlaybackView::watch}) {
        QPointer<PlaybackSession> session = start(view, item, 30s);
        ASSERT_TRUE(session);
        const std::weak_ptr<MpvEngine> engine = m_engines->made.last();
        session->release(view);
        EXPECT_TRUE(engine.expired() || engine.lock()->disposed());
        QTest::qWait(1500);
        EXPECT_FALSE(session) << "gone, and its open stopped at the next step";
    }

    // The owner itself goes while sessions open, and while the mini player's channel opens.
    start(PlaybackView::player, item);
    start(PlaybackView::watch, film("832", "Other", media("long.mp4?o=1")));
    bool miniDone = false;
    auto mini = [](Playback *owner, MediaItemPtr channel, bool *done) -> QCoro::Task<> {
        co_await owner->playInMini(std::move(channel), {});
        *done = true;
    };
    auto task =
        mini(m_playback.get(),
             makeItem({.id = "833", .name = "Mini", .kind = MediaKind::live, .url = media("long.mp4?m=1")}), &miniDone);
    QTest::qWait(50);
    m_playback.reset();
    QTest::qWait(1500);
    EXPECT_TRUE(miniDone);
}

TEST_F(PlaybackTest, AUserAgentWithALineBreakFromABackupSplitsNoRequest)
{
    const std::string broken = "Evil/1.0\r\nX-Injected: 1";
    m_settings->applyMap(Json{{"userAgent", broken}});
    ASSERT_EQ(m_settings->userAgent().toStdString(), broken) << "a backup may hold anything";
    // As the boot hands the setting to the provider client.
    NetConfig::setUserAgent(m_settings->userAgent());

    auto header = [](const auto &request, const std::string &name) {
        for (const auto &[key, value] : request.headers)
            if (QString::fromStdString(key).compare(QString::fromStdString(name), Qt::CaseInsensitive) == 0)
                return value;
        return std::string("<none>");
    };

    // A list request sends the client's own agent.
    test::awaitTask(state().addSource(test::xtreamSourceOf("TV", m_provider)));
    int lists = 0;
    for (const auto &request : m_provider.server().requests()) {
        if (request.path != "/player_api.php")
            continue;
        ++lists;
        EXPECT_EQ(header(request, "User-Agent"), std::string(kAppName) + "/" + kAppVersion) << request.query;
        EXPECT_EQ(header(request, "X-Injected"), "<none>") << request.query;
    }
    EXPECT_GT(lists, 0);

    // So does the engine for a stream: its own default, not the stored text.
    const MediaItemPtr item = film("802", "Clip", media("clip.ts"));
    PlaybackSession *session = start(PlaybackView::player, item);
    ASSERT_TRUE(QTest::qWaitFor([&] { return session->started(); }, 20000));
    const std::string engineAgent =
        test::awaitFuture(session->engine()->getProperty(QStringLiteral("user-agent"))).toString().toStdString();
    EXPECT_NE(engineAgent, broken);
    EXPECT_FALSE(engineAgent.empty());
    int streams = 0;
    for (const auto &request : m_provider.server().requests()) {
        if (request.path != "/media/clip.ts")
            continue;
        ++streams;
        EXPECT_EQ(header(request, "User-Agent"), engineAgent);
        EXPECT_EQ(header(request, "X-Injected"), "<none>");
    }
    EXPECT_GT(streams, 0);
    session->release(PlaybackView::player);
    NetConfig::setUserAgent(QString());
}

} // namespace
