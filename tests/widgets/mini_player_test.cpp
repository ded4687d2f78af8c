// The mini player against real libmpv (no picture) and servers on 127.0.0.1: the hand-over rules
// with the screensaver's busy count, the display lock over a private D-Bus session, starting a
// channel of its own, the window's size and docking, and the resume position it stores.
#include "widgets/mini_player.h"

#include "platform/screensaver_inhibit.h"
#include "screens/player_screen.h"
#include "services/playback/mpv_engine.h"
#include "state/settings_state.h"
#include "support/app_state_harness.h"
#include "support/dbus_session.h"
#include "support/http_test_server.h"
#include "support/media_builders.h"
#include "support/mpv_test_util.h"
#include "support/program_run.h"
#include "widgets/keep_awake.h"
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
    TenMinuteFilm()
    {
        if (!m_dir.isValid())
            return;
        const QString path = m_dir.filePath(QStringLiteral("film.mp4"));
        const auto run =
            test::runProgram(QStringLiteral("ffmpeg"),
                             {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=64x36:rate=1:duration=600", "-c:v",
                              "libx264", "-g", "10", "-preset", "ultrafast", "-movflags", "+faststart", path},
                             120s);
        m_ok = run.exitCode == 0;
        m_server.routes().set_mount_point("/films", m_dir.path().toStdString());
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
    QTemporaryDir m_dir;
    bool m_ok = false;
    test::HttpTestServer m_server;
};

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

// Calls on a bus connection are answered in order: once a ping through it is answered, every
// call sent before it (and the answers the wake lock waits for) went through.
void flush(const QDBusConnection &client)
{
    for (int round = 0; round < 3; ++round) {
        const QDBusPendingCall ping = client.asyncCall(QDBusMessage::createMethodCall(
            "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.DBus.Peer", "Ping"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return ping.isFinished(); }, 10000));
        QCoreApplication::processEvents();
    }
}

std::shared_ptr<MpvEngine> quietEngine(const MpvEngineConfig &config = {})
{
    MpvEngineConfig quiet = config;
    quiet.extraOptions.append({QStringLiteral("vo"), QStringLiteral("null")});
    return std::shared_ptr<MpvEngine>(test::makeTestEngine(quiet));
}

MediaItemPtr withUrl(const MediaItemPtr &item, const QString &url)
{
    MediaItem copy = *item;
    copy.url = url;
    return makeItem(copy);
}

class MiniPlayerTest : public test::AppStateFixture
{
protected:
    void SetUp() override
    {
        AppStateFixture::SetUp();
        bindSettingsAndProfiles();
        m_made.clear();
        MiniPlayer::setEngineFactoryForTesting([this](const MpvEngineConfig &config) {
            auto engine = quietEngine(config);
            m_made.append(engine);
            return engine;
        });
        PlayerScreen::setEngineFactoryForTesting([](const MpvEngineConfig &config) { return quietEngine(config); });
    }

    void TearDown() override
    {
        MiniPlayer::instance()->close();
        MiniPlayer::setEngineFactoryForTesting({});
        PlayerScreen::setEngineFactoryForTesting({});
        MiniWindow::setSaveIntervalForTesting(5s);
        KeepAwake::useForTesting({});
    }

    // A session whose engine plays `item` from `at` seconds.
    MiniSession playing(const MediaItemPtr &item, double at = 0, bool catchUp = false)
    {
        auto engine = quietEngine();
        EXPECT_TRUE(engine);
        test::awaitFuture(engine->open(*item->url, item->hdr, at));
        test::awaitFuture(engine->play());
        return MiniSession{engine, item, std::nullopt, std::nullopt, item->name, catchUp};
    }

    MiniSession idle(const MediaItemPtr &item)
    {
        return MiniSession{quietEngine(), item, std::nullopt, std::nullopt, item->name, false};
    }

    bool playChannel(const MediaItemPtr &item, const MediaList &channels = {})
    {
        return test::awaitTask(MiniPlayer::instance()->playChannel(m_settings.get(), item, channels));
    }

    QList<std::weak_ptr<MpvEngine>> m_made;
};

TEST_F(MiniPlayerTest, BusyCountAndDisposalFollowTheHandOver)
{
    MiniPlayer *mini = MiniPlayer::instance();
    Screensaver *saver = Screensaver::instance();
    const int before = saver->busy();
    QSignalSpy notified(mini, &MiniPlayer::sessionChanged);

    EXPECT_FALSE(mini->take());
    mini->close();
    EXPECT_EQ(notified.count(), 0) << "nothing held: nobody is told";
    EXPECT_EQ(saver->busy(), before);

    const MiniSession first = idle(test::channel("1", "One"));
    mini->start(first);
    EXPECT_EQ(saver->busy(), before + 1);
    mini->start(first);
    EXPECT_EQ(saver->busy(), before + 1);
    EXPECT_FALSE(first.player->disposed()) << "the very session held disposes nothing";

    const MiniSession second = idle(test::channel("2", "Two"));
    mini->start(second);
    EXPECT_EQ(saver->busy(), before + 1) << "a replacing start leaves the count";
    EXPECT_TRUE(first.player->disposed()) << "the replaced engine goes";
    EXPECT_FALSE(second.player->disposed());

    const std::optional<MiniSession> taken = mini->take();
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->player, second.player);
    EXPECT_EQ(saver->busy(), before);
    EXPECT_FALSE(second.player->disposed()) << "the taker owns the engine now";

    mini->start(second);
    EXPECT_EQ(saver->busy(), before + 1);
    mini->close();
    EXPECT_EQ(saver->busy(), before);
    EXPECT_TRUE(second.player->disposed());
    EXPECT_FALSE(mini->active());
}

TEST_F(MiniPlayerTest, CloseReleasesTheDisplayAndAFullPlayerStillHoldsIt)
{
    ASSERT_TRUE(tenMinuteFilm().ok());
    test::PrivateDbusSession bus;
    ASSERT_TRUE(bus.start()) << bus.error().toStdString();
    QDBusConnection service = QDBusConnection::connectToBus(bus.address(), "mini-screensaver-service");
    FakeScreenSaver saver;
    ASSERT_TRUE(service.registerObject("/org/freedesktop/ScreenSaver", &saver, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService("org.freedesktop.ScreenSaver"));
    QDBusConnection client = QDBusConnection::connectToBus(bus.address(), "mini-screensaver-client");
    KeepAwake::useForTesting(std::make_shared<ScreensaverInhibit>(client));

    const MediaItemPtr film = withUrl(test::film(test::nextId(), "Mini Film"), tenMinuteFilm().url());
    const MiniSession session = playing(film);
    MiniPlayer::instance()->start(session);
    ASSERT_TRUE(QTest::qWaitFor([&] { return saver.held == 1; }, 10000));
    MiniPlayer::instance()->close();
    EXPECT_TRUE(session.player->disposed());
    ASSERT_TRUE(QTest::qWaitFor([&] { return saver.uninhibits == 1; }, 10000)) << "UnInhibit sent";
    EXPECT_EQ(saver.held, 0);

    // A full player opened over a playing mini player: the mini player's close comes after the
    // player asked for the display, and the display stays held once it is done.
    const MiniSession again = playing(film);
    MiniPlayer::instance()->start(again);
    flush(client);
    ASSERT_EQ(saver.held, 1);
    PlayerParams params;
    params.title = film->name;
    params.url = *film->url;
    params.item = film;
    auto screen = std::make_unique<PlayerScreen>();
    screen->open(std::move(params), m_settings.get(), &state());
    EXPECT_TRUE(MiniPlayer::instance()->active()) << "the close is queued behind the set-up";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !MiniPlayer::instance()->active(); }, 10000));
    EXPECT_TRUE(again.player->disposed());
    flush(client);
    EXPECT_EQ(saver.uninhibits, 2) << "the mini player's close let the display go";
    EXPECT_EQ(saver.held, 1) << "the full player still keeps the display awake";
    EXPECT_TRUE(KeepAwake::on());
    screen->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return saver.held == 0; }, 10000));

    KeepAwake::useForTesting({});
    QDBusConnection::disconnectFromBus("mini-screensaver-client");
    QDBusConnection::disconnectFromBus("mini-screensaver-service");
}

TEST_F(MiniPlayerTest, ChannelQueueHoldsOnlyPlayableChannelsWithTheItem)
{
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
        std::optional<MediaList> queue;
    } cases[] = {
        {"two live channels with the item", a, {a, bare, film, b}, MediaList{a, b}},
        {"only one live channel with an address", a, {a, bare, film}, std::nullopt},
        {"the item is not among them", a, {b, live("d")}, std::nullopt},
        {"no channels", a, {}, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MiniPlayer::channelQueue(*c.item, c.channels), c.queue) << c.name;
}

TEST_F(MiniPlayerTest, PlayChannelRefusalsLeaveNoEngine)
{
    const MediaItemPtr bare = test::channel(test::nextId(), "No Address");
    EXPECT_FALSE(playChannel(bare));
    EXPECT_TRUE(m_made.isEmpty()) << "no engine for an item without an address";

    const MediaItemPtr rtmp = withUrl(test::channel(test::nextId(), "Flash"), "rtmp://127.0.0.1/live/1");
    EXPECT_FALSE(playChannel(rtmp, {rtmp}));
    ASSERT_EQ(m_made.size(), 1);
    EXPECT_TRUE(m_made[0].expired() || m_made[0].lock()->disposed()) << "the refused engine is gone";
    EXPECT_FALSE(MiniPlayer::instance()->active());
}

TEST_F(MiniPlayerTest, PlayChannelStartsEvenAStreamThatFailsLater)
{
    ASSERT_TRUE(tenMinuteFilm().ok());
    const int before = Screensaver::instance()->busy();
    const MediaItemPtr missing =
        withUrl(test::channel(test::nextId(), "Missing Channel"), tenMinuteFilm().missingUrl());
    const MediaItemPtr other = withUrl(test::channel(test::nextId(), "Other Channel"), tenMinuteFilm().url());
    EXPECT_TRUE(playChannel(missing, {missing, other}));
    ASSERT_TRUE(MiniPlayer::instance()->active());
    const MiniSession &session = *MiniPlayer::instance()->session();
    EXPECT_EQ(session.title, "Missing Channel");
    EXPECT_FALSE(session.catchUp);
    EXPECT_FALSE(session.episodes);
    ASSERT_TRUE(session.queue);
    EXPECT_EQ(session.queue->size(), 2u);
    EXPECT_EQ(Screensaver::instance()->busy(), before + 1);

    MiniWindow window;
    EXPECT_EQ(window.name(), "Missing Channel");
    EXPECT_EQ(window.buttons().size(), 6) << "channel buttons with a queue";
    MpvEngine *engine = session.player.get();
    window.closePlayer();
    EXPECT_FALSE(MiniPlayer::instance()->active());
    EXPECT_TRUE(window.gone());
    EXPECT_TRUE(engine->disposed());
}

TEST_F(MiniPlayerTest, WindowSizeFollowsTheScreen)
{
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
    const MiniWindowPlace desk{1280, 760, false};
    EXPECT_EQ(desk.docked(true, true), QPointF(1280 - 300 - 12, 760 - 168.75 - 76));
    EXPECT_EQ(desk.docked(false, false), QPointF(12, 12));
    const MiniWindowPlace tv{1920, 1080, true};
    EXPECT_EQ(tv.docked(true, true), QPointF(1920 - 360 - 48, 1080 - 202.5 - 48));
}

TEST_F(MiniPlayerTest, DragDocksToTheNearerCorner)
{
    MiniPlayer::instance()->start(idle(test::channel(test::nextId(), "Dragged")));
    MiniWindow window;
    window.setAreaWidth(1000);
    window.setAreaHeight(600);
    ASSERT_EQ(window.width(), 300);
    const double half = 500 - 150; // the corner that puts the centre at half the width

    window.dragBy(half - window.x(), 0);
    EXPECT_TRUE(window.dragging());
    EXPECT_DOUBLE_EQ(window.x(), half);
    window.endDrag();
    EXPECT_FALSE(window.dragging());
    EXPECT_TRUE(window.dockedRight()) << "a centre at exactly half docks right";

    window.dragBy(half - 0.5 - window.x(), 300 - window.height() / 2 - window.y());
    window.endDrag();
    EXPECT_FALSE(window.dockedRight());
    EXPECT_TRUE(window.dockedBottom()) << "a centre at exactly half the height docks at the bottom";
    EXPECT_EQ(QPointF(window.x(), window.y()), window.place().docked(false, true));

    window.dragBy(-5000, -5000);
    EXPECT_EQ(QPointF(window.x(), window.y()), QPointF(0, 0)) << "kept inside the screen";
    window.endDrag();
    EXPECT_FALSE(window.dockedBottom());
}

TEST_F(MiniPlayerTest, FilmStoresItsPositionLiveAndCatchUpNever)
{
    ASSERT_TRUE(tenMinuteFilm().ok());
    MiniWindow::setSaveIntervalForTesting(100ms);
    const MediaItemPtr film = withUrl(test::film(test::nextId(), "Saved Film"), tenMinuteFilm().url());
    const MiniSession session = playing(film, 120);
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.player->position() >= 120; }, 20000));
    MiniPlayer::instance()->start(session);
    auto window = std::make_unique<MiniWindow>();
    window->setAppForTesting(&state());
    ASSERT_TRUE(QTest::qWaitFor([&] { return state().resumeFor(*film).has_value(); }, 10000)) << "every interval";
    EXPECT_NEAR(static_cast<double>(state().resumeFor(*film)->count()), 120000, 15000);

    window.reset();
    MiniWindow::setSaveIntervalForTesting(1h);
    auto late = std::make_unique<MiniWindow>(); // its timer does not fire within the test
    late->setAppForTesting(&state());
    test::awaitFuture(session.player->pause());
    test::awaitFuture(session.player->seek(300));
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::abs(session.player->position() - 300) < 1; }, 10000));
    MiniPlayer::instance()->close();
    EXPECT_TRUE(late->gone());
    EXPECT_NEAR(static_cast<double>(state().resumeFor(*film)->count()), 300000, 1500) << "stored as the window went";

    MiniWindow::setSaveIntervalForTesting(50ms);
    const MediaItemPtr programme = withUrl(test::film(test::nextId(), "Catch-up"), tenMinuteFilm().url());
    const MediaItemPtr channel = withUrl(test::channel(test::nextId(), "Live"), tenMinuteFilm().url());
    for (const MiniSession &kept : {playing(programme, 120, true), playing(channel, 120)}) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return kept.player->position() >= 120; }, 20000));
        MiniPlayer::instance()->start(kept);
        MiniWindow quiet;
        quiet.setAppForTesting(&state());
        QTest::qWait(300);
        MiniPlayer::instance()->close();
        EXPECT_FALSE(state().resumeFor(*kept.item)) << kept.item->name.toStdString();
    }
}

} // namespace

#include "mini_player_test.moc"
