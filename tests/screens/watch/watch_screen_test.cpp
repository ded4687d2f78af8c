// The watch page's playback against real libmpv (no picture) and the test provider on 127.0.0.1:
// the engine's set-up read back, channel steps, the guide and the live tick, failover between
// copies, error texts without secrets, positions and the next episode, the leave rule, and the
// display kept awake across the mini player and stacked pages.
#include "screens/watch/watch_screen.h"

#include "screens/watch/watch_screen_parts.h"

#include "platform/screensaver_inhibit.h"
#include "services/diagnostics/crash_guard.h"
#include "services/net/redact.h"
#include "services/playback/mpv_engine.h"
#include "state/settings_state.h"
#include "support/app_state_harness.h"
#include "support/await_task.h"
#include "support/dbus_session.h"
#include "support/media_builders.h"
#include "support/mpv_test_util.h"
#include "support/test_playback.h"
#include "widgets/mini_player.h"
#include "widgets/screensaver.h"

#include <QDBusConnection>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace brintle;
using namespace std::chrono_literals;

namespace {

// The desktop's screensaver service as the wake lock sees it, on the test's private bus.
class FakeScreenSaver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    int inhibits = 0;
    int uninhibits = 0;
    int held = 0;

public Q_SLOTS:
    uint Inhibit(const QString &, const QString &)
    {
        ++held;
        return 70 + static_cast<uint>(++inhibits);
    }
    void UnInhibit(uint)
    {
        ++uninhibits;
        --held;
    }
};

class WatchScreenTest : public test::AppStateFixture
{
protected:
    void SetUp() override
    {
        AppStateFixture::SetUp();
        bindSettingsAndProfiles();
        ASSERT_TRUE(m_crumbs.isValid());
        CrashGuard::initIn(m_crumbs.path());
        m_playback = makePlayback(options());
        test::awaitTask(state().addSource(test::xtreamSourceOf("TV", m_provider)));
    }

    void TearDown() override { m_playback.reset(); }

    static PlaybackOptions options()
    {
        PlaybackOptions options;
        options.timings.session.save = 200ms;
        options.timings.session.stall = 60s;
        options.timings.session.countdownTick = 40ms;
        options.timings.watch.tick = 60s;
        options.timings.watch.zap = 200ms;
        options.timings.watch.toast = 30s;
        return options;
    }

    std::unique_ptr<Playback> makePlayback(PlaybackOptions options)
    {
        auto playback = std::make_unique<Playback>(test::testEngines(false, m_engines), m_settings.get(), &state(),
                                                   std::move(options));
        countMiniPlayerAsBusy(*playback);
        return playback;
    }

    std::unique_ptr<WatchScreen> open(WatchParams params)
    {
        auto screen = std::make_unique<WatchScreen>();
        screen->open(std::move(params), m_playback.get());
        return screen;
    }

    // The first `count` channels of the provider that have an address.
    MediaList channels(int count)
    {
        MediaList list;
        for (const MediaItemPtr &item : *state().views().shown()->live)
            if (item->url && static_cast<int>(list.size()) < count)
                list.push_back(item);
        return list;
    }

    std::unique_ptr<WatchScreen> openChannel(const MediaList &list, int at, bool withList = true)
    {
        WatchParams params;
        params.item = list[static_cast<size_t>(at)];
        if (withList)
            params.channels = list;
        return open(std::move(params));
    }

    [[nodiscard]] QString media(const QString &name) const { return m_provider.baseUrl() + "/media/" + name; }

    static MediaItemPtr film(const QString &id, const QString &name, const QString &url)
    {
        return makeItem({.id = id, .name = name, .kind = MediaKind::movie, .url = url});
    }

    std::unique_ptr<WatchScreen> openFilm(const MediaItemPtr &item, std::optional<std::chrono::milliseconds> at = {},
                                          std::optional<PlayChoices> choices = {})
    {
        WatchParams params;
        params.item = item;
        params.at = at;
        params.choices = std::move(choices);
        return open(std::move(params));
    }

    int opensOf(const MediaItemPtr &item) { return test::opensOf(m_provider.server().requests(), *item->url); }
    // The engine reads a stream's start more than once while it opens it, later on a loaded
    // machine: the count once it has held still for half a second.
    int settledOpensOf(const MediaItemPtr &item)
    {
        QElapsedTimer bound;
        bound.start();
        int count = opensOf(item);
        while (bound.elapsed() < 15000) {
            QTest::qWait(500);
            const int now = opensOf(item);
            if (now == count)
                break;
            count = now;
        }
        return count;
    }

    int guideRequests(const MediaItemPtr &channel = {})
    {
        int count = 0;
        for (const auto &request : m_provider.server().requests()) {
            if (request.query.find("action=get_short_epg") == std::string::npos)
                continue;
            count += !channel || request.query.find("stream_id=" + channel->id.toStdString()) != std::string::npos;
        }
        return count;
    }

    [[nodiscard]] QString crumbs() const
    {
        QFile file(QDir(m_crumbs.path()).filePath(CrashGuard::sessionFileName()));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir m_crumbs;
    std::shared_ptr<test::EngineLog> m_engines = std::make_shared<test::EngineLog>();
    std::unique_ptr<Playback> m_playback;
};

TEST_F(WatchScreenTest, EngineIsSetUpForWhatPlays)
{
    const struct {
        const char *tvMode, *decoder;
        qint64 bufferBytes;
        bool hardware;
    } cases[] = {{"off", "auto", 33554432, true}, {"on", "software", 16777216, false}};
    const MediaItemPtr channel = channels(1).front();
    for (const auto &c : cases) {
        m_engines->configs.clear();
        m_settings->set("tvMode", QString::fromLatin1(c.tvMode));
        m_settings->set("decoder", QString::fromLatin1(c.decoder));
        m_settings->set("audioLang", "fra");
        PlayChoices choices;
        choices.audioLang = "deu";
        WatchParams params;
        params.item = channel;
        params.choices = choices;
        auto screen = open(std::move(params));
        ASSERT_EQ(m_engines->configs.size(), 1);
        EXPECT_EQ(m_engines->configs[0].hardwareDecoding, c.hardware) << c.decoder;
        MpvEngine *engine = screen->engine();
        EXPECT_EQ(test::awaitFuture(engine->getProperty("demuxer-max-bytes")).toLongLong(), c.bufferBytes);
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen->started(); }, 20000));
        EXPECT_EQ(test::awaitFuture(engine->getProperty("demuxer-max-back-bytes")).toLongLong(),
                  qint64(m_settings->isTv() ? 24 : 48) * 1024 * 1024)
            << "live keeps a back buffer";
        EXPECT_EQ(test::awaitFuture(engine->getProperty("alang")).toStringList().join(','), "deu")
            << "the choices over the setting";
        EXPECT_DOUBLE_EQ(test::awaitFuture(engine->getProperty("speed")).toDouble(), 1.0) << "live: normal speed";
    }

    m_settings->set("tvMode", QStringLiteral("off"));
    m_settings->set("speed", 1.25);
    auto screen = openFilm(film("901", "Long Film", media("long.mp4")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->engine()->rate() == 1.25; }, 20000)) << "a film at its speed";
}

TEST_F(WatchScreenTest, ChannelStepsTuneOnlyWhereTheyStop)
{
    // Plain MPEG-TS addresses: a live playlist would be read again while it plays.
    MediaList list;
    for (const MediaItemPtr &channel : channels(10)) {
        MediaItem item = *channel;
        item.url =
            m_provider.baseUrl() + "/live/" + m_provider.user() + "/" + m_provider.pass() + "/" + item.id + ".ts";
        list.push_back(makeItem(item));
    }
    ASSERT_EQ(list.size(), 10U);
    const struct {
        const char *name;
        int channelCount;
        QList<int> steps;
        int tunedTo; // -1: nothing tuned
    } cases[] = {
        {"three steps down", 10, {1, 1, 1}, 5}, {"away and back", 10, {1, -1}, -1}, {"one channel", 1, {1}, -1}};
    for (const auto &c : cases) {
        auto screen = openChannel(list, 2, c.channelCount > 1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen->started(); }, 20000)) << c.name;
        const int perOpen = settledOpensOf(list[2]);
        ASSERT_GE(perOpen, 1);
        for (int step : c.steps)
            screen->zapBy(step);
        EXPECT_EQ(screen->current()->key(), list[2]->key()) << c.name << ": nothing tuned while the steps come";
        QTest::qWait(900);
        if (c.tunedTo < 0) {
            EXPECT_EQ(screen->current()->key(), list[2]->key()) << c.name;
            for (int i = 0; i < 10; ++i)
                EXPECT_EQ(opensOf(list[static_cast<size_t>(i)]), i == 2 ? perOpen : 0) << c.name << " " << i;
        } else {
            EXPECT_EQ(screen->index(), c.tunedTo) << c.name;
            EXPECT_TRUE(QTest::qWaitFor([&] { return screen->started(); }, 20000)) << c.name;
            EXPECT_EQ(settledOpensOf(list[static_cast<size_t>(c.tunedTo)]), perOpen) << c.name << ": tuned once";
            EXPECT_EQ(opensOf(list[3]) + opensOf(list[4]), 0) << c.name << ": passed over, never opened";
            EXPECT_EQ(m_settings->lastLive(), list[static_cast<size_t>(c.tunedTo)]->key());
        }
        screen->close();
        m_provider.server().clearRequests();
    }
}

TEST_F(WatchScreenTest, GuideOfALeftChannelIsDroppedAndTheTickReloadsIt)
{
    const MediaList list = channels(3);
    const MediaItemPtr &first = list[0];
    const MediaItemPtr &second = list[1];
    const std::vector<EpgEntry> firstGuide = test::awaitTask(state().details().epg(*first));
    const std::vector<EpgEntry> secondGuide = test::awaitTask(state().details().epg(*second));
    ASSERT_FALSE(firstGuide.empty());
    ASSERT_FALSE(secondGuide.empty());
    ASSERT_NE(firstGuide.front().title, secondGuide.front().title) << "the two channels' guides tell apart";
    m_provider.server().clearRequests();

    fault("get_short_epg", "hold");
    auto screen = openChannel(list, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return guideRequests(first) == 1; }, 5000)) << "the guide is asked at once";
    test::awaitTask(screen->tuneTo(second));
    fault("get_short_epg", "none"); // the first channel's answer now comes, after the tune
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->guide().empty(); }, 10000));
    QTest::qWait(300);
    EXPECT_EQ(guideRequests(first), 1);
    EXPECT_EQ(guideRequests(second), 1);
    EXPECT_EQ(screen->guide().front().title, secondGuide.front().title) << "the first channel's late answer dropped";
    screen->close();

    // Every tenth tick reads the guide again.
    PlaybackTimings timings = m_playback->timings();
    timings.watch.tick = 40ms;
    timings.session.stall = 60s;
    m_playback->setTimings(timings);
    m_provider.server().clearRequests();
    auto ticking = openChannel(list, 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticking->ticks() >= 25; }, 10000));
    ticking->close();
    const int ticks = ticking->ticks();
    QTest::qWait(300);
    EXPECT_EQ(guideRequests(list[2]), 1 + ticks / 10) << ticks << " ticks";
}

TEST_F(WatchScreenTest, StalledChannelTriesTheCopyWithAnAddressOnceThenWaits)
{
    const MediaList list = channels(3);
    MediaItem noAddress = *list[1];
    noAddress.url.reset();
    const MediaList copies{makeItem(noAddress), list[2]};
    const MediaItemPtr &channel = list[0];
    PlaybackOptions options = this->options();
    options.alternates = [&](const MediaItem &item) { return item.key() == channel->key() ? copies : MediaList{}; };
    options.timings.session.stall = 600ms;
    m_playback = makePlayback(std::move(options));
    fault("live", "slow:4000");

    auto screen = openChannel(list, 0, false);
    QStringList toasts;
    QObject::connect(screen.get(), &WatchScreen::changed, [&] {
        if (!screen->toast().isEmpty() && !toasts.contains(screen->toast()))
            toasts.append(screen->toast());
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return opensOf(list[2]) > 0; }, 10000)) << "the copy with an address";
    EXPECT_EQ(toasts, QStringList{"Trying another copy of " + channel->name});
    EXPECT_FALSE(screen->stalled()) << "no stall line while another copy is tried";
    QTest::qWait(1200); // the copy stalls too: nothing more
    EXPECT_FALSE(screen->failover()) << "each copy once";
    EXPECT_TRUE(screen->error().isEmpty()) << "no banner for a stall";
    EXPECT_TRUE(screen->spinner());
    EXPECT_TRUE(screen->stalled()) << "no copy left: the line under the spinner";
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->started(); }, 20000)) << "a late first position plays";
    EXPECT_FALSE(screen->stalled());

    // A later failure of the engine shows its text, without the address's secrets.
    fault("live", "404");
    const QString missing =
        m_provider.baseUrl() + "/live/" + m_provider.user() + "/" + m_provider.pass() + "/" + list[1]->id + ".ts";
    test::awaitFuture(screen->engine()->open(missing));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->error().isEmpty(); }, 20000));
    for (const QString &shown : {screen->error(), crumbs()}) {
        for (const QString &secret : {m_provider.user(), m_provider.pass(), QStringLiteral("/live/")})
            EXPECT_FALSE(shown.contains(secret)) << secret.toStdString() << " in " << shown.toStdString();
    }
    EXPECT_TRUE(crumbs().contains("log error ")) << crumbs().toStdString();
}

TEST_F(WatchScreenTest, StallLineWaitsForTheStallTimeAndGoesWithAPictureATuneOrAnError)
{
    const MediaList list = channels(2);
    PlaybackOptions options = this->options();
    options.alternates = [](const MediaItem &) { return MediaList{}; };
    options.timings.session.stall = 400ms;
    m_playback = makePlayback(std::move(options));
    fault("live", "slow:2500");
    const QString line = QStringLiteral("The stream didn't start. The channel may be offline.");

    auto screen = openChannel(list, 0);
    QTest::qWait(200);
    EXPECT_FALSE(screen->stalled()) << "not before the stall time";
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->stalled(); }, 5000));
    EXPECT_EQ(screen->stallLine(), line);
    EXPECT_TRUE(screen->spinner()) << "the spinner stays over the line";
    EXPECT_TRUE(screen->error().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->started(); }, 20000));
    EXPECT_FALSE(screen->stalled()) << "a late picture takes the line away";
    EXPECT_TRUE(screen->stallLine().isEmpty());

    // A tune starts the wait again: no line at once, the line once the new channel stalls too.
    screen->zapBy(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->current()->key() == list[1]->key(); }, 5000));
    EXPECT_FALSE(screen->stalled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->stalled(); }, 5000));

    // The engine's error replaces it with the banner.
    fault("live", "404");
    test::awaitFuture(screen->engine()->open(m_provider.baseUrl() + "/live/a/b/999999.ts"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->error().isEmpty(); }, 20000));
    EXPECT_FALSE(screen->stalled());
    EXPECT_TRUE(screen->stallLine().isEmpty());
}

TEST_F(WatchScreenTest, MissingFilmShowsItsTextWithoutSecrets)
{
    QString url = media("private/path/film.mp4");
    url.replace("http://", "http://viewer:hunter2@");
    url += "?password=hunter2";
    auto screen = openFilm(film("902", "Gone", url));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->error().isEmpty(); }, 20000));
    EXPECT_FALSE(screen->spinner());
    EXPECT_TRUE(screen->error().contains("http://127.0.0.1")) << screen->error().toStdString();
    for (const QString &shown : {screen->error(), crumbs()}) {
        for (const char *secret : {"hunter2", "viewer", "/private", "film.mp4"})
            EXPECT_FALSE(shown.contains(QString::fromLatin1(secret))) << secret << " in " << shown.toStdString();
    }
}

TEST(WatchTexts, CredentialsOutsideWholeAddressesAreCutToo)
{
    // Engine lines name parts of addresses too; cutting whole addresses alone would keep these.
    const char *lines[] = {
        "Failed to open /live/viewer/hunter2/7.ts", "tcp: refused (username=viewer&password=hunter2)",
        "http://viewer:hunter2@10.0.0.1:8080/movie/viewer/hunter2/9.mp4 and /series/viewer/hunter2/3.mkv"};
    for (const char *line : lines) {
        const QString text = QString::fromLatin1(line);
        ASSERT_TRUE(redactUrls(text).contains("hunter2")) << line;
        const QString shown = watchRedacted(text);
        EXPECT_FALSE(shown.contains("hunter2")) << shown.toStdString();
        EXPECT_FALSE(shown.contains("viewer")) << shown.toStdString();
    }
}

TEST_F(WatchScreenTest, PositionsAreSavedWhilePlayingAndAtClose)
{
    const MediaItemPtr item = film("903", "Long Film", media("long.mp4"));
    auto screen = openFilm(item, 30s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->started(); }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return state().resumeFor(*item).has_value(); }, 10000));
    EXPECT_NEAR(static_cast<double>(state().resumeFor(*item)->count()), 30000, 3000);

    // Position events come many times a second; the page redraws its position once a second.
    QSignalSpy engineEvents(screen->engine(), &MpvEngine::positionChanged);
    QSignalSpy shown(screen.get(), &WatchScreen::positionChanged);
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.count() >= 2; }, 10000));
    const qsizetype seconds = clock.elapsed() / 1000;
    EXPECT_GE(engineEvents.count(), 4 * shown.count());
    EXPECT_LE(shown.count(), seconds + 1);

    test::awaitFuture(screen->engine()->seek(50));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->engine()->position() >= 50; }, 10000));
    test::awaitFuture(screen->engine()->pause());
    screen->close();
    EXPECT_NEAR(static_cast<double>(state().resumeFor(*item)->count()), 50000, 2000) << "saved at close";
}

TEST_F(WatchScreenTest, SwitchingToAFilmResumesOnlyWithAutoResume)
{
    const MediaItemPtr first = film("904", "First", media("long.mp4?f=1"));
    const MediaItemPtr second = film("905", "Second", media("long.mp4?f=2"));
    state().savePosition(*second, 40s, 90s, false);
    for (const bool resume : {true, false}) {
        m_settings->set("autoResume", resume);
        auto screen = openFilm(first);
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen->started(); }, 20000));
        screen->switchTo(second);
        EXPECT_EQ(screen->current()->key(), second->key());
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen->engine()->position() > 1 || !resume; }, 20000));
        QTest::qWait(500);
        EXPECT_NEAR(screen->engine()->position(), resume ? 40 : 0, 3) << "autoResume " << resume;
        test::awaitFuture(screen->engine()->pause());
        screen->close();
        state().savePosition(*second, 40s, 90s, false);
    }
}

TEST_F(WatchScreenTest, EpisodeEndCountsDownAndPlaysTheNextFromItsStart)
{
    const MediaItemPtr series = test::show("77", "The Show");
    QList<WatchEpisode> episodes;
    for (int i = 1; i <= 2; ++i) {
        Episode episode{.id = QString::number(7700 + i),
                        .season = 1,
                        .episodeNum = i,
                        .title = QStringLiteral("Part %1").arg(i),
                        .url = media(QStringLiteral("long.mp4?e=%1").arg(i))};
        episodes.append({episode, film(episode.id, episode.title, episode.url)});
    }
    const MediaItemPtr next = episodes[1].item;
    state().savePosition(*next, 40s, 90s, false);

    WatchParams params;
    params.item = episodes[0].item;
    params.at = 86s;
    params.series = series;
    params.episodes = episodes;
    auto screen = open(std::move(params));
    QList<int> counted;
    QObject::connect(screen.get(), &WatchScreen::changed, [&] {
        if (screen->countdown() > 0 && (counted.isEmpty() || counted.last() != screen->countdown()))
            counted.append(screen->countdown());
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->upNextTitle().isEmpty(); }, 20000)) << "offered at the end";
    EXPECT_EQ(screen->upNextTitle(), "S1 · E2 · Part 2");
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->current()->key() == next->key(); }, 5000));
    EXPECT_EQ(counted, (QList<int>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_TRUE(screen->upNextTitle().isEmpty());
    // From its start, despite the saved 40 s.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return screen->engine()->position() > 0.2 && screen->engine()->position() < 5; }, 20000))
        << screen->engine()->position();

    // The last episode offers nothing.
    test::awaitFuture(screen->engine()->seek(88));
    QTest::qWait(3000);
    EXPECT_TRUE(screen->upNextTitle().isEmpty());
    EXPECT_EQ(screen->current()->key(), next->key());
}

TEST_F(WatchScreenTest, LeavingPausesALiveChannelOnlyWhenItPlayed)
{
    m_settings->set("pauseOnLeave", true);
    auto screen = openChannel(channels(1), 0, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->started() && screen->playing(); }, 20000));
    MpvEngine *engine = screen->engine();
    screen->onLifecycle(LifecycleState::hidden);
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine->paused(); }, 5000)) << "minimised: paused";
    screen->onLifecycle(LifecycleState::resumed);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !engine->paused(); }, 5000)) << "back: playing again";

    test::awaitFuture(engine->pause());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->playing(); }, 5000));
    screen->onLifecycle(LifecycleState::hidden);
    screen->onLifecycle(LifecycleState::resumed);
    test::awaitFuture(engine->getProperty("pause"));
    EXPECT_TRUE(engine->paused()) << "paused before: stays paused";
}

TEST_F(WatchScreenTest, DisplayStaysAwakeAfterTheMiniPlayerAndStackedPagesClose)
{
    test::PrivateDbusSession bus;
    ASSERT_TRUE(bus.start()) << bus.error().toStdString();
    QDBusConnection service = QDBusConnection::connectToBus(bus.address(), "watch-saver-service");
    FakeScreenSaver saver;
    ASSERT_TRUE(service.registerObject("/org/freedesktop/ScreenSaver", &saver, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService("org.freedesktop.ScreenSaver"));
    QDBusConnection client = QDBusConnection::connectToBus(bus.address(), "watch-saver-client");
    PlaybackOptions held = options();
    held.wakeLock = std::make_shared<ScreensaverInhibit>(client);
    m_playback = makePlayback(std::move(held));

    const MediaList list = channels(2);
    ASSERT_TRUE(test::awaitTask(m_playback->playInMini(list[0], list)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return saver.held == 1; }, 10000));
    QTest::qWait(300); // the answer, with its cookie, back at the client
    const int busy = Screensaver::instance()->busy();

    auto first = openChannel(list, 1, false);
    EXPECT_EQ(Screensaver::instance()->busy(), busy + 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_playback->mini(); }, 5000)) << "the page closes it";
    EXPECT_EQ(Screensaver::instance()->busy(), busy) << "the mini player's share went, the page's stays";
    ASSERT_TRUE(QTest::qWaitFor([&] { return saver.uninhibits == 1 && saver.inhibits == 2; }, 10000))
        << "released by the mini player's close, then held again for the page: " << saver.inhibits << "/"
        << saver.uninhibits;
    EXPECT_EQ(saver.held, 1);

    auto second = openChannel(list, 0, false);
    EXPECT_EQ(Screensaver::instance()->busy(), busy + 1);
    EXPECT_NE(second->engine(), first->engine()) << "an engine of its own";
    second->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return saver.uninhibits == 2; }, 10000));
    EXPECT_EQ(Screensaver::instance()->busy(), busy);
    first->activated(); // the first page is on top again
    ASSERT_TRUE(QTest::qWaitFor([&] { return saver.inhibits == 3 && saver.held == 1; }, 10000));

    first->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return saver.uninhibits == 3; }, 10000));
    EXPECT_EQ(saver.held, 0);
    EXPECT_EQ(Screensaver::instance()->busy(), busy - 1);
    m_playback.reset();
    QDBusConnection::disconnectFromBus("watch-saver-client");
    QDBusConnection::disconnectFromBus("watch-saver-service");
}

} // namespace

#include "watch_screen_test.moc"
