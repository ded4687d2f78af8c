// The full-screen player's behaviour against real libmpv (no picture) and the test provider on
// 127.0.0.1: start positions and rate, saved positions, breadcrumbs, errors, failover to other
// copies, the overlay and its keys, leaving the application, and the display kept awake.
#include "screens/player/player_screen.h"

#include "l10n/l10n.h"
#include "platform/screensaver_inhibit.h"
#include "screens/watch/watch_screen.h"
#include "services/diagnostics/crash_guard.h"
#include "services/playback/mpv_engine.h"
#include "state/settings_state.h"
#include "support/app_state_harness.h"
#include "support/await_task.h"
#include "support/dbus_session.h"
#include "support/http_test_server.h"
#include "support/media_builders.h"
#include "support/mpv_test_util.h"
#include "support/program_run.h"
#include "support/test_playback.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace brintle;
using namespace std::chrono_literals;

namespace {

// A film an hour long at one frame a second: small, quick to make, long enough to start at 30 min.
class LongFilm
{
public:
    // Makes the film and serves its directory on a local port. If the temporary directory is
    // invalid the constructor returns early with the server not listening; if the encoding fails
    // the server still runs. In both cases the path stays empty, and that is what ok() reports.
    LongFilm()
    {
        if (!m_dir.isValid())
            return;
        m_path = m_dir.filePath(QStringLiteral("film.mp4"));
        // One frame a second gives 3600 tiny frames, and a keyframe every 10 frames means one
        // every 10 seconds. A seek that lands on a keyframe is therefore at most about 10 seconds
        // off, which the tolerances in the tests have to allow for. With faststart the index sits
        // at the front of the file, so playback over HTTP can begin without fetching its end.
        const auto run =
            test::runProgram(QStringLiteral("ffmpeg"),
                             {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=64x36:rate=1:duration=3600", "-c:v",
                              "libx264", "-g", "10", "-preset", "ultrafast", "-movflags", "+faststart", m_path},
                             120s);
        if (run.exitCode != 0)
            m_path.clear();
        m_server.routes().set_mount_point("/films", m_dir.path().toStdString());
        // Answers every path below /private/ with a 404, so missingUrl() reaches a working server
        // that refuses the film. This exercises a stream error rather than a refused connection.
        m_server.routes().Get("/private/.*", [](const httplib::Request &, httplib::Response &res) {
            res.status = 404;
            res.set_content("not here", "text/plain");
        });
        m_server.listen();
    }

    // False when the directory or the encoding failed. url() still returns an address then, so a
    // test that depends on real playback asserts this first and fails at once instead of running
    // into a long wait.
    [[nodiscard]] bool ok() const { return !m_path.isEmpty(); }
    [[nodiscard]] QString url() const { return m_server.url(QStringLiteral("/films/film.mp4")); }
    [[nodiscard]] QString missingUrl() const { return m_server.url(QStringLiteral("/private/path/film.mp4")); }

private:
    // The order matters at destruction: members go in reverse, so the server stops before the
    // directory it serves is deleted.
    QTemporaryDir m_dir;
    QString m_path;
    test::HttpTestServer m_server;
};

LongFilm &longFilm()
{
    // Built on first use and kept until the program ends, so the encoding is paid for once however
    // many tests ask for the film.
    static LongFilm film;
    return film;
}

// The desktop's screensaver service as the wake lock sees it, on the test's private bus.
class FakeScreenSaver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    int inhibits = 0;
    int uninhibits = 0;
    // Inhibits minus UnInhibits so far: above zero means the display is being kept awake, and zero
    // at the end means nothing was left behind.
    int held = 0;
    // The highest value held has reached. It reveals two locks held at the same time even if both
    // were released later, which the final value of held would hide.
    int mostHeld = 0;

public Q_SLOTS:
    // The slot's name and signature are the D-Bus method, since the object is exported with its
    // slots. The returned number is the cookie for the later release: the first call gives 41, the
    // second 42, so cookies differ and are not zero.
    uint Inhibit(const QString &, const QString &)
    {
        ++inhibits;
        mostHeld = std::max(mostHeld, ++held);
        return 40 + static_cast<uint>(inhibits);
    }
    // The cookie is not checked; the tests judge by the counts alone.
    void UnInhibit(uint)
    {
        ++uninhibits;
        --held;
    }
};

class PlayerScreenTest : public test::AppStateFixture
{
protected:
    // Settings and state must be bound before Playback is built, because it is handed pointers to
    // both. The crash guard is pointed at the temporary directory first, so the breadcrumbs of
    // this test's players land where crumbs() reads them.
    void SetUp() override
    {
        AppStateFixture::SetUp();
        bindSettingsAndProfiles();
        ASSERT_TRUE(m_crumbs.isValid());
        CrashGuard::initIn(m_crumbs.path());
        m_playback = std::make_unique<Playback>(test::testEngines(), m_settings.get(), &state(), options());
    }

    // Playback holds plain pointers to the settings and the state, so it goes first, while the
    // fixture still has both.
    void TearDown() override { m_playback.reset(); }

    // Shortens the waits so that tests finish quickly: positions are saved every 200 ms, a stream
    // without a position counts as stalled after 600 ms, and one "second" of the player's own
    // timers lasts 100 ms. A 5 second hide delay thus takes about half a second.
    static PlaybackOptions options()
    {
        PlaybackOptions options;
        options.timings.session.save = 200ms;
        options.timings.session.stall = 600ms;
        options.timings.player.secondUnit = 100ms;
        return options;
    }

    // Waits until the source has been added, so the catalog can be read straight after the call.
    void addProvider() { test::awaitTask(state().addSource(test::xtreamSourceOf("TV", m_provider))); }

    std::unique_ptr<PlayerScreen> open(PlayerParams params) { return openOn(*m_playback, std::move(params)); }

    // Takes the Playback as an argument, so a test can use one with its own options in place of
    // the fixture's.
    static std::unique_ptr<PlayerScreen> openOn(Playback &playback, PlayerParams params)
    {
        auto screen = std::make_unique<PlayerScreen>();
        screen->open(std::move(params), &playback);
        return screen;
    }

    // Without a position or choices the parameters stay unset and the player decides for itself.
    // The film must have a URL, as it is dereferenced unchecked.
    std::unique_ptr<PlayerScreen> openFilm(const MediaItemPtr &film, std::optional<std::chrono::milliseconds> at = {},
                                           std::optional<PlayChoices> choices = {})
    {
        PlayerParams params;
        params.title = film->name;
        params.url = *film->url;
        params.item = film;
        params.at = at;
        params.choices = std::move(choices);
        return open(std::move(params));
    }

    // Copies the built film, because items are shared as read-only, and gives it a fresh id, so
    // that positions saved for one film are not found for another with the same URL.
    MediaItemPtr filmAt(const QString &url)
    {
        MediaItem film = *test::film(test::nextId(), QStringLiteral("Long Film"));
        film.url = url;
        return makeItem(film);
    }

    // Starts 100 seconds in, which leaves room to seek both ways. A failed start is reported with
    // EXPECT, because ASSERT cannot be used in a function that returns a value; the screen is
    // returned even then.
    std::unique_ptr<PlayerScreen> playingFilm()
    {
        auto screen = openFilm(filmAt(longFilm().url()), 100s);
        EXPECT_TRUE(QTest::qWaitFor([&] { return screen->started(); }, 20000));
        return screen;
    }

    // Adds the provider itself, so a test calls it once and does not call addProvider() as well.
    // Returns null when no live item has a URL, which callers must assert against.
    MediaItemPtr liveChannel()
    {
        addProvider();
        for (const MediaItemPtr &item : *state().views().shown()->live)
            if (item->url)
                return item;
        return {};
    }

    // Gives an empty string when the file cannot be opened, so a test can poll for a breadcrumb
    // before the file exists.
    [[nodiscard]] QString crumbs(const QString &name) const
    {
        QFile file(QDir(m_crumbs.path()).filePath(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir m_crumbs;
    std::unique_ptr<Playback> m_playback;
};

TEST_F(PlayerScreenTest, FilmStartsAtItsPositionAndSpeedAndKeepsItsPlace)
{
    ASSERT_TRUE(longFilm().ok());
    const MediaItemPtr film = filmAt(longFilm().url());
    PlayChoices choices;
    choices.speed = 1.25;
    auto screen = openFilm(film, 30min, choices);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->started(); }, 20000));
    EXPECT_NEAR(screen->engine()->position(), 1800, 10);
    // The rate is checked twice: first as the engine reports it, then as mpv's own "speed"
    // property, so a value merely remembered by the engine would not pass.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->engine()->rate() == 1.25; }, 10000));
    EXPECT_DOUBLE_EQ(test::awaitFuture(screen->engine()->getProperty("speed")).toDouble(), 1.25);

    ASSERT_TRUE(QTest::qWaitFor([&] { return state().resumeFor(*film).has_value(); }, 10000))
        << "the position is saved while playing";
    // The saved position is in milliseconds: 30 minutes is 1800000, with 15 seconds of room for
    // keyframes and for the time already played.
    EXPECT_NEAR(static_cast<double>(state().resumeFor(*film)->count()), 1800000, 15000);

    screen->engine()->seek(2000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->engine()->position() >= 2000; }, 10000));
    // Pausing holds the position still, so the value saved at close can be compared with the seek
    // target. The earlier save near 1800000 lies far outside the range around 2000000 and could
    // not pass by accident.
    screen->engine()->pause();
    screen->close();
    ASSERT_TRUE(state().resumeFor(*film).has_value());
    EXPECT_NEAR(static_cast<double>(state().resumeFor(*film)->count()), 2000000, 15000) << "and at close";
}

TEST_F(PlayerScreenTest, CatchUpStoresNoPosition)
{
    ASSERT_TRUE(longFilm().ok());
    const MediaItemPtr film = filmAt(longFilm().url());
    PlayerParams params;
    params.title = film->name;
    params.url = *film->url;
    params.item = film;
    params.at = 10min;
    // The film, URL and start are those of an ordinary film that would get a saved position; this
    // flag alone makes the difference.
    params.catchUp = true;
    auto screen = open(std::move(params));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->started(); }, 20000));
    screen->close();
    EXPECT_FALSE(state().resumeFor(*film).has_value());
}

TEST_F(PlayerScreenTest, LiveChannelLeavesBreadcrumbsWithoutItsAddress)
{
    const MediaItemPtr channel = liveChannel();
    ASSERT_TRUE(channel);
    PlayerParams params;
    params.title = channel->name;
    params.url = *channel->url;
    params.item = channel;
    auto screen = open(std::move(params));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->started(); }, 20000));
    // The start sequence ends after the first position may have come.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_settings->lastLiveOpen(); }, 10000));
    EXPECT_EQ(m_settings->lastLive(), channel->key());
    EXPECT_FALSE(screen->positionBar());
    screen->close();
    EXPECT_FALSE(m_settings->lastLiveOpen()) << "closing a live channel";

    const QString log = crumbs(CrashGuard::lastLogFileName());
    // After a regular close the session's file is gone and its lines are found in the last log,
    // which is why the log is read only after close().
    EXPECT_FALSE(QFile::exists(QDir(m_crumbs.path()).filePath(CrashGuard::sessionFileName())));
    EXPECT_TRUE(log.contains("live host=127.0.0.1 decoder=")) << log.toStdString();
    qsizetype at = 0;
    for (const char *step : {"props", "open", "opened", "playing", "closing"}) {
        // Searches from the previous match onwards, so a step logged too early is not found. A
        // missing step gives -1, which fails the check below, while the maximum keeps the search
        // position valid for the remaining steps.
        const qsizetype found = log.indexOf(QString::fromLatin1(step), at);
        EXPECT_GE(found, at) << step << " in order";
        at = std::max(at, found);
    }
    for (const QString &secret : {m_provider.user(), m_provider.pass(), QStringLiteral("/live/")})
        EXPECT_FALSE(log.contains(secret)) << secret.toStdString();
}

TEST_F(PlayerScreenTest, MissingStreamOpensThenShowsTheErrorWithoutItsAddress)
{
    ASSERT_TRUE(longFilm().ok());
    QString url = longFilm().missingUrl();
    url.replace("http://", "http://viewer:hunter2@");
    url += "?password=hunter2";
    auto screen = openFilm(filmAt(url));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->error().isEmpty(); }, 20000));
    // The breadcrumb may be written after the error appears, so the file is polled. It is the
    // session's file and not the last log, because the player is still open.
    EXPECT_TRUE(QTest::qWaitFor([&] { return crumbs(CrashGuard::sessionFileName()).contains("opened"); }, 5000))
        << "the open itself completed";
    EXPECT_FALSE(screen->spinner());
    EXPECT_EQ(screen->errorHint(), "Press Back to leave.") << screen->error().toStdString();
    // The page binds the hint as it is: a language change must announce it again, translated.
    QSignalSpy announced(screen.get(), &PlayerScreen::changed);
    // The language is global to the program, so English is restored after the check; later tests
    // compare English labels.
    ASSERT_TRUE(L10n::use(QStringLiteral("it")));
    EXPECT_GE(announced.count(), 1);
    EXPECT_EQ(screen->errorHint(), "Premi Indietro per uscire.");
    (void)L10n::use(QStringLiteral("en"));
    // Covers the three places where the address could leak: the error, its advice and the
    // breadcrumbs. The film's title contains none of the searched words, so a match can only come
    // from the URL.
    for (const QString &shown : {screen->error(), screen->errorAdvice(), crumbs(CrashGuard::sessionFileName())}) {
        for (const char *secret : {"hunter2", "viewer", "/private", "film.mp4"})
            EXPECT_FALSE(shown.contains(QString::fromLatin1(secret))) << secret << " in " << shown.toStdString();
    }
    screen->minimize();
    EXPECT_FALSE(m_playback->mini()) << "no hand-over while the error shows";
}

TEST_F(PlayerScreenTest, StallingChannelTriesEachCopyOnceThenWaits)
{
    addProvider();
    MediaItemPtr channel;
    MediaList copies;
    // Stops at the first channel that has copies, leaving copies filled with that channel's list.
    // If none has any, channel stays null and the assertion ends the test.
    for (const MediaItemPtr &item : *state().views().shown()->live) {
        copies = state().views().alternatesFor(*item);
        if (!copies.empty()) {
            channel = item;
            break;
        }
    }
    ASSERT_TRUE(channel) << "the provider's catalog merges copies of some channels";
    // Every stream answers late: no position within the stall time of each copy.
    fault("live", "slow:5000");
    PlayerParams params;
    params.title = channel->name;
    params.url = *channel->url;
    params.item = channel;
    auto screen = open(std::move(params));

    QStringList notices;
    QObject::connect(screen.get(), &PlayerScreen::changed, [&] {
        // The changed signal also fires for other reasons while a toast is up, so a toast equal to
        // the last one recorded is not added again.
        if (!screen->toast().isEmpty() && (notices.isEmpty() || notices.last() != screen->toast()))
            notices.append(screen->toast());
    });
    const QString notice = "Trying another copy of " + channel->name;
    // A stream answers after 5000 ms but is given up after 600 ms, so the player moves through the
    // copies long before one could play.
    ASSERT_TRUE(QTest::qWaitFor([&] { return notices.count(notice) == static_cast<int>(copies.size()); }, 20000));
    EXPECT_FALSE(screen->started());
    EXPECT_TRUE(screen->error().isEmpty()) << "no banner once the copies ran out";
    EXPECT_FALSE(screen->failover()) << "each copy is tried once";

    // The last stream is left open when no copies remain, so its answer after about 5 seconds
    // still starts playback. The unchanged notice count below shows that no further switch took
    // place meanwhile.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->started(); }, 30000)) << "a late first position plays";
    EXPECT_EQ(notices.count(notice), static_cast<int>(copies.size()));
    EXPECT_TRUE(screen->error().isEmpty());
}

TEST_F(PlayerScreenTest, BackHidesTheControlsThenLeaves)
{
    auto screen = openFilm(filmAt(longFilm().url()));
    QSignalSpy leave(screen.get(), &PlayerScreen::leaveRequested);
    ASSERT_TRUE(screen->controlsVisible());
    // The first press is used up by hiding the controls, so no leave is requested. Only with the
    // controls hidden does going back leave the player.
    EXPECT_TRUE(screen->handleKey(Qt::Key_Escape));
    EXPECT_FALSE(screen->controlsVisible());
    EXPECT_EQ(leave.count(), 0);
    screen->back();
    EXPECT_EQ(leave.count(), 1);
}

TEST_F(PlayerScreenTest, HeldKeysActAtTheirPace)
{
    ASSERT_TRUE(longFilm().ok());
    auto screen = playingFilm();
    MpvEngine *engine = screen->engine();
    test::awaitFuture(engine->pause());
    // Hidden here so that the last check of the test proves that Space brought them back.
    screen->hideControls();
    // Frames are a whole second apart, so a paused position is brought to a whole second first.
    // From then on only seeks move it, and a tolerance of 0.6 can tell one 10 second step from the
    // next.
    const double from = std::round(engine->position());
    test::awaitFuture(engine->seek(from));

    qint64 clock = 0;
    // The pace is measured on this clock and not on real time, since waiting for a seek between
    // presses takes an unpredictable while.
    m_playback->setClocks({.steadyMs = [&clock] { return clock; }});
    // A held right arrow: the first press, then repeats; steps closer than 160 ms are dropped.
    const struct {
        qint64 at;
        bool repeat;
        // Counts the seeks accepted up to and including this press. The gap is measured from the
        // last accepted step, not the last press: 1159 is 159 ms after 1000 and is dropped, 1160
        // is accepted, 1200 is 40 ms later and dropped, and 1330 is 170 ms after 1160 and
        // accepted.
        int seeksSoFar;
    } presses[] = {{1000, false, 1}, {1050, true, 1}, {1100, true, 1}, {1159, true, 1},
                   {1160, true, 2},  {1200, true, 2}, {1330, true, 3}};
    for (const auto &p : presses) {
        clock = p.at;
        // A dropped repeat still counts as handled, so the key is not passed on to anything else.
        EXPECT_TRUE(screen->handleKey(Qt::Key_Right, p.repeat));
        const double expected = from + 10.0 * p.seeksSoFar;
        EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(engine->position() - expected) < 0.6; }, 10000))
            << "at " << p.at << ": " << engine->position() << " for " << expected;
    }

    // A held Space toggles once and shows the controls.
    QSignalSpy toggles(engine, &MpvEngine::pausedChanged);
    EXPECT_TRUE(screen->handleKey(Qt::Key_Space, false));
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(screen->handleKey(Qt::Key_Space, true)) << "a repeat is swallowed";
    // The round trips to mpv before and after the wait give the commands sent by Space time to
    // take effect, so a second toggle caused by a repeat would show in the count. The engine was
    // paused, so one toggle means playing.
    test::awaitFuture(engine->getProperty("pause"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !engine->paused(); }, 5000));
    test::awaitFuture(engine->getProperty("pause"));
    EXPECT_EQ(toggles.count(), 1);
    EXPECT_TRUE(screen->controlsVisible());
}

TEST_F(PlayerScreenTest, SeekButtonsFollowTheSeekStep)
{
    const struct {
        int secs;
        // A step without an icon of its own uses the 10 second one while its label keeps the real
        // number: 15 gives "Back 15s" with replay_10.
        const char *back, *backIcon, *forwardIcon;
    } cases[] = {{15, "Back 15s", "replay_10", "forward_10"},
                 {5, "Back 5s", "replay_5", "forward_5"},
                 {30, "Back 30s", "replay_30", "forward_30"},
                 {10, "Back 10s", "replay_10", "forward_10"}};
    auto screen = openFilm(filmAt(longFilm().url()));
    for (const auto &c : cases) {
        m_settings->set("seekSecs", c.secs);
        // The buttons are read again after each change of the setting, with the same screen open,
        // so the new step must show without reopening the player.
        const QVariantList buttons = screen->buttons();
        // Guards the indexes below: the back button is first and the forward button third.
        ASSERT_GE(buttons.size(), 3);
        EXPECT_EQ(buttons[0].toMap()["label"].toString(), c.back);
        EXPECT_EQ(buttons[0].toMap()["icon"].toString(), c.backIcon);
        EXPECT_EQ(buttons[2].toMap()["label"].toString(), QString("Forward %1s").arg(c.secs));
        EXPECT_EQ(buttons[2].toMap()["icon"].toString(), c.forwardIcon);
    }
}

TEST_F(PlayerScreenTest, LiveHasNoPositionBarSkipOrSpeed)
{
    const MediaItemPtr channel = liveChannel();
    ASSERT_TRUE(channel);
    PlayerParams params;
    params.title = channel->name;
    params.url = *channel->url;
    params.item = channel;
    auto live = open(std::move(params));
    // Joins the button labels into one string, so presence and absence are checked by a plain
    // search and a failure can print them all.
    auto ids = [](const PlayerScreen &screen) {
        QStringList list;
        for (const QVariant &button : screen.buttons())
            list.append(button.toMap()["label"].toString());
        return list.join('|');
    };
    EXPECT_FALSE(live->positionBar());
    EXPECT_FALSE(ids(*live).contains("Skip ahead")) << ids(*live).toStdString();
    EXPECT_FALSE(ids(*live).contains("Speed"));
    live->close();

    auto film = openFilm(filmAt(longFilm().url()));
    EXPECT_TRUE(film->positionBar());
    // Only the start of the label is compared, because the amount skipped follows the plus sign.
    EXPECT_TRUE(ids(*film).contains("Skip ahead (+")) << ids(*film).toStdString();
}

TEST_F(PlayerScreenTest, ControlsHideOnlyWhilePlayingAndNeverAtZero)
{
    ASSERT_TRUE(longFilm().ok());
    auto screen = playingFilm();
    m_settings->set("controlsHideSecs", 0);
    screen->showControls();
    // With 100 ms per second a 5 second delay would be over after 500 ms, so 900 ms is enough to
    // catch controls that hide when they should not.
    QTest::qWait(900); // longer than 5 "seconds" of the test's clock
    EXPECT_TRUE(screen->controlsVisible()) << "0 never hides";

    m_settings->set("controlsHideSecs", 5);
    test::awaitFuture(screen->engine()->pause());
    // Waits until the screen itself has noticed the pause, so that showControls() decides in the
    // paused state and not in the playing one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->playing(); }, 5000));
    screen->showControls();
    QTest::qWait(900);
    EXPECT_TRUE(screen->controlsVisible()) << "paused: the controls stay";

    test::awaitFuture(screen->engine()->play());
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->playing(); }, 5000));
    // Opens the statistics by button while playing. The controls must still hide afterwards, and
    // the statistics text must name the size of the test film.
    screen->press("stats");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !screen->controlsVisible(); }, 5000)) << "playing: they hide";
    EXPECT_TRUE(screen->statsText().startsWith("Video   64x36\nBuffer  ")) << screen->statsText().toStdString();
}

TEST_F(PlayerScreenTest, TimeFormat)
{
    const struct {
        std::chrono::milliseconds in;
        // Hours appear only from 3600 seconds on: 3599 gives "59:59" and 3725, one hour, two
        // minutes and five seconds, gives "1:02:05". Minutes are padded to two digits and hours
        // are not; a negative time is shown as zero.
        const char *out;
    } cases[] = {{75s, "01:15"}, {3725s, "1:02:05"}, {0s, "00:00"}, {3599s, "59:59"}, {2h, "2:00:00"}, {-5s, "00:00"}};
    for (const auto &c : cases)
        EXPECT_EQ(PlayerScreen::fmt(c.in), c.out) << c.in.count();
}

TEST_F(PlayerScreenTest, LeavingTheApplicationPausesOnlyWhatThePlayerStarted)
{
    ASSERT_TRUE(longFilm().ok());
    m_settings->set("pauseOnLeave", true);
    auto screen = playingFilm();
    MpvEngine *engine = screen->engine();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->playing(); }, 5000));

    // The lifecycle events are passed in directly, so no window has to be hidden. Coming back
    // resumes here because the player itself had paused the film.
    screen->onLifecycle(LifecycleState::hidden);
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine->paused(); }, 5000)) << "hidden: paused";
    screen->onLifecycle(LifecycleState::resumed);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !engine->paused(); }, 5000)) << "back: playing again";

    // Pausing the engine directly stands for the user's pause. The screen must know of it before
    // it is hidden, otherwise it would take the film for a playing one and resume it later.
    test::awaitFuture(engine->pause());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->playing(); }, 5000));
    screen->onLifecycle(LifecycleState::hidden);
    screen->onLifecycle(LifecycleState::resumed);
    // A round trip through mpv, so an unwanted resume would have reached the engine before the
    // check.
    test::awaitFuture(engine->getProperty("pause"));
    EXPECT_TRUE(engine->paused()) << "a film the user paused stays paused";
}

TEST_F(PlayerScreenTest, HandOverKeepsTheEngineAndTheLastLiveFlag)
{
    const MediaItemPtr channel = liveChannel();
    ASSERT_TRUE(channel);
    PlayerParams params;
    params.title = channel->name;
    params.url = *channel->url;
    params.item = channel;
    auto screen = open(std::move(params));
    // The last live flag is set late in the start sequence, so both conditions are awaited; the
    // check after close() needs it to be set beforehand.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->started() && m_settings->lastLiveOpen(); }, 20000));
    QSignalSpy leave(screen.get(), &PlayerScreen::leaveRequested);
    screen->handleKey(Qt::Key_P);
    EXPECT_EQ(leave.count(), 1);
    ASSERT_TRUE(m_playback->mini());
    MpvEngine *engine = m_playback->miniEngine();
    // A weak handle, so that the test does not keep the engine alive itself and can see whether
    // playback let go of it.
    const std::weak_ptr<MpvEngine> handed = m_playback->mini()->engineHandle();
    // Closing the screen after the hand-over must leave the engine running and the flag set, as
    // both now belong to the mini player.
    screen->close();
    EXPECT_TRUE(m_settings->lastLiveOpen()) << "handed over, not closed";
    EXPECT_FALSE(engine->disposed());

    // Opening the full player again without the session ends the mini player's playback, right
    // after the new player's set-up.
    auto next = openFilm(filmAt(longFilm().url()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m_playback->mini(); }, 5000));
    // Either outcome proves the end of the old playback: the engine is destroyed, or someone still
    // holds it but it has been shut down.
    EXPECT_TRUE(handed.expired() || handed.lock()->disposed());
}

TEST_F(PlayerScreenTest, TheDisplayIsKeptAwakeOnceWhileAPlayerIsOpen)
{
    test::PrivateDbusSession bus;
    ASSERT_TRUE(bus.start()) << bus.error().toStdString();
    // Service and client use separate connections to the private bus, so the calls really travel
    // over it. The object is registered before the name, so whoever finds the service also finds
    // its object.
    QDBusConnection service = QDBusConnection::connectToBus(bus.address(), "screensaver-service");
    FakeScreenSaver saver;
    ASSERT_TRUE(service.registerObject("/org/freedesktop/ScreenSaver", &saver, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService("org.freedesktop.ScreenSaver"));
    QDBusConnection client = QDBusConnection::connectToBus(bus.address(), "screensaver-client");
    PlaybackOptions held = options();
    // The wake lock is given through the options, which is why this test builds a Playback of its
    // own.
    held.wakeLock = std::make_shared<ScreensaverInhibit>(client);
    auto playback = std::make_unique<Playback>(test::testEngines(), m_settings.get(), &state(), std::move(held));

    const MediaItemPtr film = filmAt(longFilm().url());
    auto screen = openOn(*playback, {.title = film->name, .url = *film->url, .item = film});
    ASSERT_TRUE(QTest::qWaitFor([&] { return saver.inhibits == 1; }, 10000));
    playback->keepAwake(true); // a second "on" holds nothing more
    // One close releases the lock although it was switched on twice: it is a state and not a count
    // of requests.
    screen->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return saver.uninhibits == 1; }, 10000));
    EXPECT_EQ(saver.inhibits, 1);
    EXPECT_EQ(saver.mostHeld, 1);
    EXPECT_EQ(saver.held, 0);

    // Switched off while the Inhibit is still on its way: released as soon as it is answered.
    playback->keepAwake(true);
    playback->keepAwake(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return saver.uninhibits == 2; }, 10000));
    EXPECT_EQ(saver.held, 0);
    // The wake lock uses the client connection, so playback is destroyed before the connections
    // are closed.
    playback.reset();
    QDBusConnection::disconnectFromBus("screensaver-client");
    QDBusConnection::disconnectFromBus("screensaver-service");
}

TEST_F(PlayerScreenTest, ViewsClosedWhileTheirStepsAreAwaitedAreNotTouchedAfterwards)
{
    // The stream answers late: the opens below are still awaited when their views go.
    fault("media", "slow:800");
    const MediaItemPtr film = filmAt(m_provider.baseUrl() + "/media/long.mp4");
    for (int round = 0; round < 2; ++round) {
        auto player = openFilm(film, 30s);
        WatchParams params;
        params.item = film;
        auto watch = std::make_unique<WatchScreen>();
        watch->open(std::move(params), m_playback.get());
        // The first round closes the views at once and the second after 30 ms, so they go at
        // different points of the opening steps.
        QTest::qWait(round * 30);
        player.reset();
        watch.reset();
        // Longer than the 800 ms delay, so the late answers arrive while the test is still running
        // and any step that touches a destroyed view would do so here.
        QTest::qWait(1200);
        EXPECT_TRUE(m_playback->sessions().isEmpty()) << "both sessions ended with their views";
    }

    // A rewind waits before it judges where it landed; the screen goes meanwhile.
    fault("media", "none");
    auto screen = openFilm(filmAt(longFilm().url()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->started(); }, 20000));
    // The screen is destroyed right after the rewind starts, and the wait that follows lets the
    // rewind's own delay run out without it.
    screen->channels()->rewindLive(5);
    screen.reset();
    QTest::qWait(800);
    EXPECT_TRUE(m_playback->sessions().isEmpty());
}

} // namespace

#include "player_screen_test.moc"
