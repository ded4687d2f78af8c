// The full-screen player's skips and next episode against real libmpv (no picture): clips made
// with ffmpeg, one with "Intro" and "Credits" chapters and one without, served on 127.0.0.1 as a
// three-episode list. Offers, the up-next card and its countdown, the next episode in the same
// engine, the learned intro, and chapters that arrive late.
#include "screens/player/player_screen.h"

#include "services/playback/mpv_engine.h"
#include "services/playback/skip_memory.h"
#include "state/app_state.h"
#include "state/settings_state.h"
#include "support/app_state_harness.h"
#include "support/chapters_clip.h"
#include "support/http_test_server.h"
#include "support/media_builders.h"
#include "support/mpv_test_util.h"
#include "support/program_run.h"
#include "support/test_playback.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

using namespace brintle;
using namespace std::chrono_literals;

namespace {

constexpr int kLength = 960; // 16 minutes: long enough for the intro memory to learn from

// Two 16-minute clips at one frame a second: "chaptered" with the chapters Intro (0-60 s), Story
// and Credits (900-960 s), and "plain" without chapters, each as episodes 1 to 3
// ("chaptered2.mp4"). Served under /eps/, and under /late/ with the first answer held back.
class Clips
{
public:
    Clips()
    {
        if (!m_dir.isValid())
            return;
        const QString source = QStringLiteral("testsrc=size=64x36:rate=1:duration=%1").arg(kLength);
        const bool chaptered =
            test::makeChapteredClip(m_dir.path(), QStringLiteral("chaptered.mp4"), source,
                                    {{"Intro", 0, 60000}, {"Story", 60000, 900000}, {"Credits", 900000, 960000}});
        const auto plain =
            test::runProgram(QStringLiteral("ffmpeg"),
                             {"-v", "error", "-i", m_dir.filePath("chaptered.mp4"), "-map_chapters", "-1", "-c", "copy",
                              "-movflags", "+faststart", m_dir.filePath("plain.mp4")},
                             120s);
        m_ok = chaptered && plain.exitCode == 0;
        // One address per episode, so that the server tells their requests apart.
        for (const QString &clip : {QStringLiteral("chaptered"), QStringLiteral("plain")}) {
            for (int i = 1; i <= 3; ++i)
                m_ok = m_ok
                    && QFile::copy(m_dir.filePath(clip + ".mp4"), m_dir.filePath(clip + QString::number(i) + ".mp4"));
        }
        m_server.routes().set_pre_routing_handler([this](const httplib::Request &request, httplib::Response &) {
            if (request.method == "GET") {
                const std::lock_guard lock(m_mutex);
                ++m_gets[request.path];
            }
            if (request.path.starts_with("/late/") && m_holdNext.exchange(false))
                std::this_thread::sleep_for(m_hold);
            return httplib::Server::HandlerResponse::Unhandled;
        });
        m_server.routes().set_mount_point("/eps", m_dir.path().toStdString());
        m_server.routes().set_mount_point("/late", m_dir.path().toStdString());
        m_server.listen();
    }

    [[nodiscard]] bool ok() const { return m_ok; }
    [[nodiscard]] QString url(const QString &path) const { return m_server.url(path); }
    [[nodiscard]] int gets(const std::string &path)
    {
        const std::lock_guard lock(m_mutex);
        return m_gets[path];
    }
    void holdNext(std::chrono::milliseconds hold)
    {
        m_hold = hold;
        m_holdNext = true;
    }

private:
    QTemporaryDir m_dir;
    bool m_ok = false;
    std::mutex m_mutex;
    std::map<std::string, int> m_gets;
    std::atomic<bool> m_holdNext = false;
    std::chrono::milliseconds m_hold{0};
    test::HttpTestServer m_server;
};

Clips &clips()
{
    static Clips value;
    return value;
}

class PlayerSkipsTest : public test::AppStateFixture
{
protected:
    void SetUp() override
    {
        AppStateFixture::SetUp();
        bindSettingsAndProfiles();
        ASSERT_TRUE(clips().ok());
        PlaybackOptions options;
        options.timings.player.notice = 30s;
        options.timings.session.chapterWaits = {200ms, 300ms, 500ms};
        options.timings.session.countdownTick = 150ms;
        m_playback =
            std::make_unique<Playback>(test::testEngines(false, m_engines), m_settings.get(), &state(), options);
    }

    void TearDown() override { m_playback.reset(); }

    // Three episodes of one series, each its own address of the same clip.
    MediaList episodes(const QString &clip, const QString &folder = QStringLiteral("eps"))
    {
        MediaList list;
        for (int i = 1; i <= 3; ++i) {
            MediaItem episode =
                *test::film(QStringLiteral("ep%1%2").arg(clip).arg(i), QStringLiteral("Episode %1").arg(i));
            episode.url = clips().url(QStringLiteral("/%1/%2%3.mp4").arg(folder, clip).arg(i));
            list.push_back(makeItem(episode));
        }
        return list;
    }

    std::unique_ptr<PlayerScreen> play(const MediaList &list, int at = 0,
                                       std::optional<std::chrono::milliseconds> from = {}, bool withList = true,
                                       bool catchUp = false)
    {
        PlayerParams params;
        params.item = list[static_cast<size_t>(at)];
        params.url = *params.item->url;
        params.title = params.item->name;
        params.at = from;
        params.catchUp = catchUp;
        if (withList)
            params.episodes = list;
        auto screen = std::make_unique<PlayerScreen>();
        screen->open(std::move(params), m_playback.get());
        return screen;
    }

    static bool seekTo(PlayerScreen &screen, double seconds)
    {
        screen.engine()->seek(seconds);
        return QTest::qWaitFor([&] { return std::abs(screen.engine()->position() - seconds) < 3; }, 10000);
    }

    std::shared_ptr<test::EngineLog> m_engines = std::make_shared<test::EngineLog>();
    std::unique_ptr<Playback> m_playback;
};

QString lastNotice(PlayerScreen &screen)
{
    return screen.toast();
}

TEST_F(PlayerSkipsTest, OffersTheChaptersAndPlaysTheNextEpisodeInTheSameEngine)
{
    const MediaList list = episodes("chaptered");
    const int secondGets = clips().gets("/eps/chaptered2.mp4");
    const int thirdGets = clips().gets("/eps/chaptered3.mp4");
    auto screen = play(list);
    PlayerSkips *skips = screen->skips();
    ASSERT_TRUE(QTest::qWaitFor([&] { return skips->chapters().size() == 3; }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return skips->hint().has_value(); }, 10000));
    EXPECT_EQ(skips->hint()->kind, SkipKind::intro);
    EXPECT_EQ(skips->hintLabel(), "Skip intro");
    screen->hideControls();
    EXPECT_TRUE(skips->chipShown());

    ASSERT_TRUE(seekTo(*screen, 901));
    ASSERT_TRUE(QTest::qWaitFor([&] { return skips->upNextShown(); }, 10000)) << "the credits bring the card";
    EXPECT_EQ(skips->hintLabel(), "Next episode");
    EXPECT_FALSE(skips->chipShown()) << "the card hides the chip";
    EXPECT_EQ(skips->upNextName(), "Episode 2");
    QList<int> counted;
    QObject::connect(skips, &PlayerSkips::changed, [&] {
        if (skips->upNextShown() && (counted.isEmpty() || counted.last() != skips->countdown()))
            counted.append(skips->countdown());
    });
    const MpvEngine *engine = screen->engine();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->title() == "Episode 2"; }, 10000));
    EXPECT_EQ(counted, (QList<int>{9, 8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_FALSE(skips->upNextShown());
    EXPECT_EQ(screen->engine(), engine);
    EXPECT_EQ(m_engines->made.size(), 1) << "no second engine";
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->started() && screen->engine()->position() > 1; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return skips->chapters().size() == 3; }, 10000)) << "read again";
    QTest::qWait(1000);
    EXPECT_EQ(clips().gets("/eps/chaptered2.mp4") - secondGets, 1) << "one request for the next episode";
    EXPECT_EQ(clips().gets("/eps/chaptered3.mp4") - thirdGets, 0);
    EXPECT_TRUE(screen->current() == list[1]);
    EXPECT_TRUE(state().resumeFor(*list[0]).has_value()) << "the ending episode keeps its place";
}

TEST_F(PlayerSkipsTest, CancelledCardComesBackAtTheEnd)
{
    const MediaList list = episodes("chaptered");
    auto screen = play(list, 0, 895s);
    PlayerSkips *skips = screen->skips();
    ASSERT_TRUE(QTest::qWaitFor([&] { return skips->upNextShown(); }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return skips->countdown() == 4; }, 10000));
    skips->cancelNext();
    EXPECT_FALSE(skips->upNextShown());
    QTest::qWait(800);
    EXPECT_EQ(screen->title(), "Episode 1") << "the episode plays on";
    EXPECT_FALSE(skips->upNextShown()) << "the credits offer the card once";

    ASSERT_TRUE(seekTo(*screen, 957));
    ASSERT_TRUE(QTest::qWaitFor([&] { return skips->upNextShown(); }, 15000)) << "the end brings it back";
    EXPECT_EQ(skips->countdown(), 10);
}

TEST_F(PlayerSkipsTest, WithoutAutoplayTheCreditsOfferPlaysTheNextAtOnce)
{
    m_settings->set(QStringLiteral("autoplayNext"), false);
    const MediaList list = episodes("chaptered");
    auto screen = play(list, 1, 895s);
    PlayerSkips *skips = screen->skips();
    ASSERT_TRUE(QTest::qWaitFor([&] { return skips->hint() && skips->hint()->kind == SkipKind::credits; }, 20000));
    EXPECT_EQ(skips->hintLabel(), "Next episode");
    ASSERT_TRUE(seekTo(*screen, 957));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->engine()->eofReached(); }, 15000));
    QTest::qWait(300);
    EXPECT_FALSE(skips->upNextShown()) << "neither the credits nor the end show the card";

    ASSERT_TRUE(seekTo(*screen, 905));
    screen->engine()->play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return skips->hint() && skips->hint()->kind == SkipKind::credits; }, 10000));
    screen->hideControls();
    EXPECT_TRUE(screen->handleKey(Qt::Key_Return)) << "with the controls hidden, OK skips";
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->title() == "Episode 3"; }, 5000));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return screen->engine()->position() > 0.5 && screen->engine()->position() < 60; }, 10000))
        << "from its start";

    // The last episode's credits offer only skips them.
    ASSERT_TRUE(seekTo(*screen, 930));
    ASSERT_TRUE(QTest::qWaitFor([&] { return skips->hint() && skips->hint()->kind == SkipKind::credits; }, 10000));
    EXPECT_EQ(skips->hintLabel(), "Skip credits");
    EXPECT_TRUE(screen->handleKey(Qt::Key_S));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->engine()->position() > 955; }, 10000)) << "to the end";
    EXPECT_EQ(screen->title(), "Episode 3");
}

TEST_F(PlayerSkipsTest, ALongJumpOverTheIntroIsRememberedForTheSeries)
{
    m_settings->set(QStringLiteral("skipSecs"), 90);
    const MediaList list = episodes("plain");
    const QString series = list.front()->key();
    {
        // Catch-up and a title without its episode list teach nothing.
        auto catchUp = play(list, 0, 60s, true, true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return catchUp->started(); }, 20000));
        catchUp->press(QStringLiteral("skipAhead"));
        auto single = play(list, 0, 60s, false);
        ASSERT_TRUE(QTest::qWaitFor([&] { return single->started(); }, 20000));
        single->press(QStringLiteral("skipAhead"));
        EXPECT_TRUE(state().lists().introSkips().isEmpty());
    }

    auto screen = play(list, 0, 60s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->started() && screen->engine()->duration() > 0; }, 20000));
    PlayerSkips *skips = screen->skips();
    screen->engine()->pause();
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::abs(screen->engine()->position() - 60) < 1; }, 10000));
    screen->press(QStringLiteral("skipAhead"));
    EXPECT_EQ(lastNotice(*screen), "Skip remembered for the next episodes");
    ASSERT_TRUE(state().lists().introSkips().contains(series));
    const IntroWindow window = state().lists().introSkips().value(series);
    EXPECT_NEAR(static_cast<double>(window.from.count()) / 1e6, 60, 1);
    EXPECT_NEAR(static_cast<double>(window.to.count()) / 1e6, 150, 1);

    // The next episode offers the remembered window.
    ASSERT_TRUE(seekTo(*screen, 957));
    screen->engine()->play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return skips->upNextShown(); }, 15000));
    skips->playNext();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return screen->title() == "Episode 2" && screen->engine()->position() > 0.5
                && screen->engine()->position() < 30;
        },
        10000));
    ASSERT_TRUE(seekTo(*screen, 55));
    ASSERT_TRUE(QTest::qWaitFor([&] { return skips->hint().has_value(); }, 10000));
    EXPECT_EQ(skips->hint()->kind, SkipKind::intro);
    EXPECT_EQ(skips->hint()->target, window.to);
    EXPECT_EQ(skips->hintLabel(), "Skip intro");
    EXPECT_TRUE(skips->chapters().isEmpty());

    // The same jump again changes nothing and says nothing.
    screen->flash(QStringLiteral("-"));
    screen->engine()->pause();
    ASSERT_TRUE(seekTo(*screen, 60));
    QTest::qWait(200);
    screen->press(QStringLiteral("skipAhead"));
    EXPECT_EQ(lastNotice(*screen), "-");
    EXPECT_EQ(state().lists().introSkips().value(series).to.count() / 1000000, window.to.count() / 1000000);
}

TEST_F(PlayerSkipsTest, LateChaptersArePickedUpByALaterRead)
{
    PlaybackTimings timings = m_playback->timings();
    timings.session.chapterWaits = {400ms, 2000ms, 4000ms};
    m_playback->setTimings(timings);
    clips().holdNext(1500ms);
    const MediaList list = episodes("chaptered", QStringLiteral("late"));
    auto screen = play(list);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->skips()->chapterReads() >= 1; }, 5000));
    EXPECT_TRUE(screen->skips()->chapters().isEmpty()) << "nothing yet at the first read";
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->skips()->chapters().size() == 3; }, 10000));
    EXPECT_EQ(screen->skips()->chapterReads(), 2);
}

} // namespace
