// The mini player against real libmpv (no picture) and servers on 127.0.0.1: the hand-over rules
// with the screensaver's busy count, the display lock over a private D-Bus session, starting a
// channel of its own, the window's size and docking, and the resume position it stores.
#include "widgets/mini_player.h"

#include "platform/screensaver_inhibit.h"
#include "screens/player/player_screen.h"
#include "services/playback/mpv_engine.h"
#include "state/settings_state.h"
#include "support/app_state_harness.h"
#include "support/dbus_session.h"
#include "support/http_test_server.h"
#include "support/media_builders.h"
#include "support/mpv_test_util.h"
#include "support/program_run.h"
#include "support/test_playback.h"
#include "widgets/mini_player_overlay.h"
#include "widgets/screensaver.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace brintle;
using namespace std::chrono_literals;

namespace {

// A film ten minutes long at one frame a second: long enough for a stored position.
class TenMinuteFilm
{
public:
    // When the temporary folder can't be made, the constructor returns early: ok() stays false and
    // the server never listens, so a test asserts ok() before it uses either address. A failed
    // encode also leaves ok() false, though the server does start then.
    TenMinuteFilm()
    {
        if (!m_dir.isValid())
            return;
        const QString path = m_dir.filePath(QStringLiteral("film.mp4"));
        // 600 seconds at one frame a second make 600 frames, so the encode stays cheap. With -g 10
        // there is a keyframe at least every ten seconds, so a start at 120 or a seek to 300 has
        // little to decode. The faststart flag moves the index to the front of the file, so a
        // player reading over HTTP gets it first.
        const auto run =
            test::runProgram(QStringLiteral("ffmpeg"),
                             {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=64x36:rate=1:duration=600", "-c:v",
                              "libx264", "-g", "10", "-preset", "ultrafast", "-movflags", "+faststart", path},
                             120s);
        m_ok = run.exitCode == 0;
        m_server.routes().set_mount_point("/films", m_dir.path().toStdString());
        // The address is well formed and its server answers, so opening a channel on it can begin;
        // the failure shows up later, when the 404 comes back.
        m_server.routes().Get("/gone/.*", [](const httplib::Request &, httplib::Response &res) {
            res.status = 404;
            res.set_content("not here", "text/plain");
        });
        m_server.listen();
    }

    [[nodiscard]] bool ok() const { return m_ok; }
    [[nodiscard]] QString url() const { return m_server.url(QStringLiteral("/films/film.mp4")); }
    [[nodiscard]] QString missingUrl() const { return m_server.url(QStringLiteral("/gone/channel.ts")); }

private:
    // Declared before the server, so it is destroyed after it: the folder is not deleted while the
    // server may still be reading the film from it.
    QTemporaryDir m_dir;
    bool m_ok = false;
    test::HttpTestServer m_server;
};

// The film is encoded on the first call and shared by the tests after it; a run that picks tests
// without it does not need ffmpeg for this file.
TenMinuteFilm &tenMinuteFilm()
{
    static TenMinuteFilm film;
    return film;
}

// The desktop's screensaver service as the wake lock sees it, on the test's private bus.
class FakeScreenSaver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    // held is inhibits minus uninhibits, so two of the three numbers give the third. The tests use
    // that to tell "never let go" from "let go and still held by another".
    int inhibits = 0;
    int uninhibits = 0;
    int held = 0;

public Q_SLOTS:
    uint Inhibit(const QString &, const QString &)
    {
        ++held;
        // Each call gets its own cookie, none of them zero: the first returns 71, the second 72.
        return 70 + static_cast<uint>(++inhibits);
    }
    void UnInhibit(uint)
    {
        // The cookie is not compared with the ones given out; the fake counts calls and nothing
        // more.
        ++uninhibits;
        --held;
    }
};

// Calls on a bus connection are answered in order: once a ping through it is answered, every
// call sent before it (and the answers the wake lock waits for) went through.
void flush(const QDBusConnection &client)
{
    // One ping covers what was sent before it. A call made in reaction to an answer goes out
    // behind that ping, so further rounds are needed to cover it as well.
    for (int round = 0; round < 3; ++round) {
        const QDBusPendingCall ping = client.asyncCall(QDBusMessage::createMethodCall(
            "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.DBus.Peer", "Ping"));
        // The fake service lives on this same thread, so the wait has to keep the event loop
        // turning. A blocking call here would wait for an answer that its own thread could not
        // give.
        EXPECT_TRUE(QTest::qWaitFor([&] { return ping.isFinished(); }, 10000));
        QCoreApplication::processEvents();
    }
}

MediaItemPtr withUrl(const MediaItemPtr &item, const QString &url)
{
    // Items are shared between lists and sessions, so the change goes into a copy and the item
    // passed in keeps its own address.
    MediaItem copy = *item;
    copy.url = url;
    return makeItem(copy);
}

class MiniPlayerTest : public test::AppStateFixture
{
protected:
    void SetUp() override
    {
        // The settings come before the playback, because makePlayback hands their pointer and the
        // state's to it.
        AppStateFixture::SetUp();
        bindSettingsAndProfiles();
        m_playback = makePlayback({});
    }

    // The playback holds plain pointers to the settings and the state, so it is destroyed while
    // both still exist.
    void TearDown() override { m_playback.reset(); }

    std::unique_ptr<Playback> makePlayback(PlaybackOptions options)
    {
        auto playback = std::make_unique<Playback>(test::testEngines(false, m_engines), m_settings.get(), &state(),
                                                   std::move(options));
        // This ties the mini player to the screensaver's busy count. It belongs to one Playback,
        // so a test that wants other options replaces m_playback through this method; one built by
        // hand would leave the count unmoved.
        countMiniPlayerAsBusy(*playback);
        return playback;
    }

    // A session a full player opened on `item` from `at` seconds, playing there.
    PlaybackSession *playing(const MediaItemPtr &item, double at = 0, bool catchUp = false)
    {
        SessionStart start;
        start.item = item;
        // Seconds become milliseconds by rounding, not by cutting off: 120 gives 120000, and a
        // fraction that a double can't hold exactly still lands on the nearest millisecond.
        start.at = std::chrono::milliseconds(qRound64(at * 1000));
        start.catchUp = catchUp;
        PlaybackSession *session = m_playback->start(std::move(start));
        // A failed wait is recorded but does not stop the test, as a helper that returns a value
        // can't use ASSERT. The pointer returned is not an owning one; a test that looks at the
        // engine after the session has ended keeps engineHandle() for it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return session->started(); }, 20000));
        return session;
    }

    // A session of a full player whose stream cannot be reached.
    PlaybackSession *idle(const MediaItemPtr &item)
    {
        SessionStart start;
        // The id in the path gives each session an address of its own. Nothing waits for started()
        // here, since the tests using this look at who holds the session and not at its playback.
        start.item = withUrl(item, QStringLiteral("http://127.0.0.1:9/") + item->id + QStringLiteral(".ts"));
        return m_playback->start(std::move(start));
    }

    // The full player hands its session to the mini player.
    static void minimize(PlaybackSession *session) { session->move(PlaybackView::player, PlaybackView::mini); }

    bool playChannel(const MediaItemPtr &item, const MediaList &channels = {})
    {
        // The event loop runs until the task has its answer: true once the mini player has the
        // channel, false when the channel is refused.
        return test::awaitTask(m_playback->playInMini(item, channels));
    }

    // The log holds weak references, so it can tell whether an engine is gone without keeping it
    // alive. It is shared by each playback made in the test, so its list runs on when m_playback
    // is replaced.
    std::shared_ptr<test::EngineLog> m_engines = std::make_shared<test::EngineLog>();
    std::unique_ptr<Playback> m_playback;
};

TEST_F(MiniPlayerTest, BusyCountAndDisposalFollowTheHandOver)
{
    Screensaver *saver = Screensaver::instance();
    // The screensaver is one object for the whole process, so the test compares with the count it
    // found and does not expect zero.
    const int before = saver->busy();
    QSignalSpy notified(m_playback.get(), &Playback::miniChanged);

    EXPECT_FALSE(m_playback->mini());
    m_playback->closeMini();
    EXPECT_EQ(notified.count(), 0) << "nothing held: nobody is told";
    EXPECT_EQ(saver->busy(), before);

    PlaybackSession *first = idle(test::channel("1", "One"));
    PlaybackSession *second = idle(test::channel("2", "Two"));
    // These shared handles keep the engine objects alive past their sessions, so disposed() can
    // still be asked after a replacement or a close.
    const std::shared_ptr<MpvEngine> firstEngine = first->engineHandle();
    const std::shared_ptr<MpvEngine> secondEngine = second->engineHandle();
    minimize(first);
    EXPECT_EQ(saver->busy(), before + 1);
    // Holding a session for the view that already has it must be harmless. Counting it twice would
    // leave the screensaver busy after the one close that follows, and treating it as a
    // replacement would dispose the engine still in use.
    first->hold(PlaybackView::mini);
    EXPECT_EQ(saver->busy(), before + 1);
    EXPECT_FALSE(firstEngine->disposed()) << "the very session held disposes nothing";

    // The second session takes the place of the first: one holder leaves and one arrives, so the
    // count stays one above the start while the first engine is disposed.
    minimize(second);
    EXPECT_EQ(saver->busy(), before + 1) << "a replacing start leaves the count";
    EXPECT_TRUE(firstEngine->disposed()) << "the replaced engine goes";
    EXPECT_FALSE(secondEngine->disposed());

    // Expanded: a full player takes the session back.
    ASSERT_EQ(m_playback->mini(), second);
    // A move empties the mini player as a close does, but the engine goes along with the session.
    // Only the count drops; disposing here would stop the picture in the player that has just
    // taken over.
    second->move(PlaybackView::mini, PlaybackView::player);
    EXPECT_FALSE(m_playback->mini());
    EXPECT_EQ(saver->busy(), before);
    EXPECT_FALSE(secondEngine->disposed()) << "the taker owns the engine now";

    // The same session can go back and forth. This time it ends with closeMini(), where nobody
    // takes it over, so the engine is disposed.
    minimize(second);
    EXPECT_EQ(saver->busy(), before + 1);
    m_playback->closeMini();
    EXPECT_EQ(saver->busy(), before);
    EXPECT_TRUE(secondEngine->disposed());
    EXPECT_FALSE(m_playback->mini());
}

TEST_F(MiniPlayerTest, CloseReleasesTheDisplayAndAFullPlayerStillHoldsIt)
{
    ASSERT_TRUE(tenMinuteFilm().ok());
    // A bus of its own keeps the test away from the desktop's real screensaver service, and lets
    // the fake take that service's well-known name.
    test::PrivateDbusSession bus;
    ASSERT_TRUE(bus.start()) << bus.error().toStdString();
    // Service and client use two named connections, so the calls really cross the bus. flush()
    // relies on it too: its pings travel on the wake lock's connection, behind the wake lock's
    // calls.
    QDBusConnection service = QDBusConnection::connectToBus(bus.address(), "mini-screensaver-service");
    FakeScreenSaver saver;
    // The object is registered before the name, so a caller that sees the name already finds
    // something to answer it.
    ASSERT_TRUE(service.registerObject("/org/freedesktop/ScreenSaver", &saver, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService("org.freedesktop.ScreenSaver"));
    QDBusConnection client = QDBusConnection::connectToBus(bus.address(), "mini-screensaver-client");
    PlaybackOptions held;
    held.wakeLock = std::make_shared<ScreensaverInhibit>(client);
    m_playback = makePlayback(std::move(held));

    const MediaItemPtr film = withUrl(test::film(test::nextId(), "Mini Film"), tenMinuteFilm().url());
    PlaybackSession *session = playing(film);
    const std::shared_ptr<MpvEngine> engine = session->engineHandle();
    minimize(session);
    // The inhibit call crosses the bus and arrives some time after playback starts, so the count
    // is waited for and not read at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return saver.held == 1; }, 10000));
    m_playback->closeMini();
    EXPECT_TRUE(engine->disposed());
    ASSERT_TRUE(QTest::qWaitFor([&] { return saver.uninhibits == 1; }, 10000)) << "UnInhibit sent";
    EXPECT_EQ(saver.held, 0);

    // A full player opened over a playing mini player: the mini player's close comes after the
    // player asked for the display, and the display stays held once it is done.
    PlaybackSession *again = playing(film);
    const std::shared_ptr<MpvEngine> againEngine = again->engineHandle();
    minimize(again);
    // Beyond waiting for the count, this lets the answer with the cookie reach the wake lock, so
    // the steps below begin from a lock that is fully taken.
    flush(client);
    ASSERT_EQ(saver.held, 1);
    PlayerParams params;
    params.title = film->name;
    params.url = *film->url;
    params.item = film;
    auto screen = std::make_unique<PlayerScreen>();
    screen->open(std::move(params), m_playback.get());
    // Checked before the event loop runs again: open() returns with the mini player still holding
    // its session, and the wait below lets the queued close happen.
    EXPECT_TRUE(m_playback->mini()) << "the close is queued behind the set-up";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_playback->mini(); }, 10000));
    EXPECT_TRUE(againEngine->disposed());
    flush(client);
    // The first closeMini() gave one UnInhibit and this close gives the second. With held at 1,
    // there must have been three Inhibit calls: 3 - 2 = 1, the third being the full player's. Were
    // the display asked for after the close, or not at all, it could go dark between the two.
    EXPECT_EQ(saver.uninhibits, 2) << "the mini player's close let the display go";
    EXPECT_EQ(saver.held, 1) << "the full player still keeps the display awake";
    EXPECT_TRUE(m_playback->awake());
    screen->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return saver.held == 0; }, 10000));

    // The playback goes first because its wake lock speaks over the client connection. QtDBus
    // keeps connection names for the whole process, so both are taken out again for a later test.
    m_playback.reset();
    QDBusConnection::disconnectFromBus("mini-screensaver-client");
    QDBusConnection::disconnectFromBus("mini-screensaver-service");
}

TEST_F(MiniPlayerTest, ChannelQueueHoldsOnlyPlayableChannelsWithTheItem)
{
    // With address false the item keeps what test::channel gives it, which is a channel without a
    // stream address.
    auto live = [](const QString &id, bool address = true) {
        MediaItem item = *test::channel(id, "Channel " + id);
        if (address)
            item.url = "http://127.0.0.1:9/live/" + id + ".ts";
        return makeItem(item);
    };
    const MediaItemPtr a = live("a"), b = live("b"), bare = live("c", false);
    const MediaItemPtr film = withUrl(test::film("f", "Film"), "http://127.0.0.1:9/f.mp4");
    const struct {
        const char *name;
        MediaItemPtr item;
        MediaList channels;
        // An empty optional means no queue at all, which is not the same as an empty list. In the
        // first case bare drops out for want of an address and film for not being live, leaving a
        // and b. In the second only a is left, and one channel is nothing to step through. In the
        // third both channels could play, but the item is not one of them.
        std::optional<MediaList> queue;
    } cases[] = {
        {"two live channels with the item", a, {a, bare, film, b}, MediaList{a, b}},
        {"only one live channel with an address", a, {a, bare, film}, std::nullopt},
        {"the item is not among them", a, {b, live("d")}, std::nullopt},
        {"no channels", a, {}, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Playback::channelQueue(*c.item, c.channels), c.queue) << c.name;
}

TEST_F(MiniPlayerTest, PlayChannelRefusalsLeaveNoEngine)
{
    const MediaItemPtr bare = test::channel(test::nextId(), "No Address");
    EXPECT_FALSE(playChannel(bare));
    // There are two stages of refusal. Without an address the call ends before an engine is made;
    // with a scheme that is turned down, as below, one engine has been made and has to be cleaned
    // up.
    EXPECT_TRUE(m_engines->made.isEmpty()) << "no engine for an item without an address";

    const MediaItemPtr rtmp = withUrl(test::channel(test::nextId(), "Flash"), "rtmp://127.0.0.1/live/1");
    EXPECT_FALSE(playChannel(rtmp, {rtmp}));
    ASSERT_EQ(m_engines->made.size(), 1);
    // Either is fine: the engine object may be destroyed already, or something may still hold it,
    // and then it must at least have been disposed.
    EXPECT_TRUE(m_engines->made[0].expired() || m_engines->made[0].lock()->disposed()) << "the refused engine is gone";
    EXPECT_FALSE(m_playback->mini());
}

TEST_F(MiniPlayerTest, PlayChannelStartsEvenAStreamThatFailsLater)
{
    ASSERT_TRUE(tenMinuteFilm().ok());
    const int before = Screensaver::instance()->busy();
    const MediaItemPtr missing =
        withUrl(test::channel(test::nextId(), "Missing Channel"), tenMinuteFilm().missingUrl());
    const MediaItemPtr other = withUrl(test::channel(test::nextId(), "Other Channel"), tenMinuteFilm().url());
    // The answer is about handing the channel to the mini player, not about the stream: it is true
    // although the server will say 404. Both channels are live and have an address, so the queue
    // checked below has two entries.
    EXPECT_TRUE(playChannel(missing, {missing, other}));
    ASSERT_TRUE(m_playback->mini());
    const PlaybackSession &session = *m_playback->mini();
    EXPECT_EQ(session.title(), "Missing Channel");
    EXPECT_FALSE(session.catchUp());
    EXPECT_FALSE(session.episodes());
    ASSERT_TRUE(session.queue());
    EXPECT_EQ(session.queue()->size(), 2u);
    EXPECT_EQ(Screensaver::instance()->busy(), before + 1);

    MiniWindow window(m_playback.get());
    EXPECT_EQ(window.name(), "Missing Channel");
    EXPECT_EQ(window.buttons().size(), 6) << "channel buttons with a queue";
    // Taken before the close, as the session reference must not be used once the mini player has
    // let its session go.
    const std::shared_ptr<MpvEngine> engine = session.engineHandle();
    window.closePlayer();
    EXPECT_FALSE(m_playback->mini());
    EXPECT_TRUE(window.gone());
    EXPECT_TRUE(engine->disposed());
}

TEST_F(MiniPlayerTest, WindowSizeFollowsTheScreen)
{
    // The height is the width times 9/16: 232 gives 130.5. On a desktop 400 wide the window takes
    // 232, while 300 and 1920 show the two ends, 200 and 300. A television gets 360 whatever its
    // width.
    const struct {
        double width;
        bool tv;
        double expectWidth, expectHeight;
    } cases[] = {{400, false, 232, 130.5},
                 {1920, false, 300, 168.75},
                 {300, false, 200, 112.5},
                 {400, true, 360, 202.5},
                 {1920, true, 360, 202.5}};
    for (const auto &c : cases) {
        const QSizeF size = MiniWindowPlace{c.width, 1000, c.tv}.size();
        EXPECT_DOUBLE_EQ(size.width(), c.expectWidth) << c.width << (c.tv ? " tv" : "");
        EXPECT_DOUBLE_EQ(size.height(), c.expectHeight) << c.width << (c.tv ? " tv" : "");
    }
    // The arguments of docked() are right, then bottom. On the desktop the bottom corner keeps 76
    // free and the other edges 12, giving (968, 515.25); on a television it is 48 on both sides,
    // giving (1512, 829.5).
    const MiniWindowPlace desk{1280, 760, false};
    EXPECT_EQ(desk.docked(true, true), QPointF(1280 - 300 - 12, 760 - 168.75 - 76));
    EXPECT_EQ(desk.docked(false, false), QPointF(12, 12));
    const MiniWindowPlace tv{1920, 1080, true};
    EXPECT_EQ(tv.docked(true, true), QPointF(1920 - 360 - 48, 1080 - 202.5 - 48));
}

TEST_F(MiniPlayerTest, DragDocksToTheNearerCorner)
{
    minimize(idle(test::channel(test::nextId(), "Dragged")));
    MiniWindow window(m_playback.get());
    window.setAreaWidth(1000);
    window.setAreaHeight(600);
    ASSERT_EQ(window.width(), 300);
    // The window is 300 wide, so with its left edge at 350 its centre is at 350 + 150 = 500, half
    // of the 1000 wide area.
    const double half = 500 - 150; // the corner that puts the centre at half the width

    // dragBy() takes a distance, so subtracting the present position makes the target exact
    // wherever the window was docked before.
    window.dragBy(half - window.x(), 0);
    EXPECT_TRUE(window.dragging());
    EXPECT_DOUBLE_EQ(window.x(), half);
    window.endDrag();
    EXPECT_FALSE(window.dragging());
    EXPECT_TRUE(window.dockedRight()) << "a centre at exactly half docks right";

    // Half a unit further left puts the centre at 499.5 and tips it to the left side. The height
    // is 168.75, so the top goes to 300 - 84.375 = 215.625 and the centre sits at exactly 300 of
    // 600, which counts as bottom.
    window.dragBy(half - 0.5 - window.x(), 300 - window.height() / 2 - window.y());
    window.endDrag();
    EXPECT_FALSE(window.dockedRight());
    EXPECT_TRUE(window.dockedBottom()) << "a centre at exactly half the height docks at the bottom";
    EXPECT_EQ(QPointF(window.x(), window.y()), window.place().docked(false, true));

    // While dragged, the window may touch the very edge at (0, 0); the margin of the docked corner
    // comes back only with endDrag().
    window.dragBy(-5000, -5000);
    EXPECT_EQ(QPointF(window.x(), window.y()), QPointF(0, 0)) << "kept inside the screen";
    window.endDrag();
    EXPECT_FALSE(window.dockedBottom());
}

TEST_F(MiniPlayerTest, FilmStoresItsPositionLiveAndCatchUpNever)
{
    ASSERT_TRUE(tenMinuteFilm().ok());
    PlaybackOptions often;
    often.timings.session.save = 100ms;
    m_playback = makePlayback(often);
    const MediaItemPtr film = withUrl(test::film(test::nextId(), "Saved Film"), tenMinuteFilm().url());
    PlaybackSession *session = playing(film, 120);
    // Waiting for the engine to report the start position keeps an earlier, smaller value from
    // being the one that is stored.
    ASSERT_TRUE(QTest::qWaitFor([&] { return session->engine()->position() >= 120; }, 20000));
    minimize(session);
    state().removePosition(*film); // from here on, only what is stored while the mini player shows it
    auto window = std::make_unique<MiniWindow>(m_playback.get());
    ASSERT_TRUE(QTest::qWaitFor([&] { return state().resumeFor(*film).has_value(); }, 10000)) << "every interval";
    // The film plays on while the test waits, up to ten seconds, so the stored value may be well
    // past 120000. The range of 15 seconds allows for that and still rules out a position from the
    // start of the film.
    EXPECT_NEAR(static_cast<double>(state().resumeFor(*film)->count()), 120000, 15000);
    window.reset();
    m_playback->closeMini();

    PlaybackOptions rarely;
    rarely.timings.session.save = 1h; // the session's timer does not fire within the test
    m_playback = makePlayback(rarely);
    PlaybackSession *later = playing(film, 120);
    minimize(later);
    auto late = std::make_unique<MiniWindow>(m_playback.get());
    MpvEngine *engine = later->engine();
    // Paused before the seek, so the position stays at 300 and the check after the close can be
    // narrow, 1.5 seconds. The value stored in the first part lies near 120000 and could not pass
    // for a new one.
    test::awaitFuture(engine->pause());
    test::awaitFuture(engine->seek(300));
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::abs(engine->position() - 300) < 1; }, 10000));
    // The window is still open here, unlike in the first part, so this also checks that it goes
    // away when its session is closed underneath it.
    m_playback->closeMini();
    EXPECT_TRUE(late->gone());
    EXPECT_NEAR(static_cast<double>(state().resumeFor(*film)->count()), 300000, 1500) << "stored as the window went";

    PlaybackOptions quick;
    quick.timings.session.save = 50ms;
    m_playback = makePlayback(quick);
    const MediaItemPtr programme = withUrl(test::film(test::nextId(), "Catch-up"), tenMinuteFilm().url());
    const MediaItemPtr channel = withUrl(test::channel(test::nextId(), "Live"), tenMinuteFilm().url());
    // The programme is a film by kind, so it is the catch-up flag that keeps its position from
    // being stored. The channel has no such flag and is left out for being live.
    for (const auto &[item, catchUp] : {std::pair{programme, true}, std::pair{channel, false}}) {
        PlaybackSession *kept = playing(item, 120, catchUp);
        ASSERT_TRUE(QTest::qWaitFor([&] { return kept->engine()->position() >= 120; }, 20000));
        minimize(kept);
        MiniWindow quiet(m_playback.get());
        // With a store due every 50 ms, 300 ms leaves room for several. The close that follows is
        // the other moment at which a film would be stored.
        QTest::qWait(300);
        m_playback->closeMini();
        EXPECT_FALSE(state().resumeFor(*item)) << item->name.toStdString();
    }
}

} // namespace

#include "mini_player_test.moc"
