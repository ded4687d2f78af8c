// The peek sheet on the test display over a real AppState with a test provider's library and the
// metadata stand-in on 127.0.0.1, opening the real full-screen player (libmpv) on a film made by
// ffmpeg. With BRINTLE_SHOT_DIR set the sheets are also saved there.
#include "widgets/peek.h"

#include "screens/player/player_screen.h"
#include "services/diagnostics/detach.h"
#include "services/diagnostics/nav_guard.h"
#include "services/net/http_client.h"
#include "state/settings_state.h"
#include "support/await_task.h"
#include "support/gl_shots.h"
#include "support/http_test_server.h"
#include "support/mpv_test_util.h"
#include "support/program_run.h"
#include "support/stack_window.h"
#include "support/test_playback.h"
#include "support/ui_app_state.h"
#include "widgets/net_image.h"

#include <QQuickWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace brintle;
using namespace std::chrono_literals;

namespace {

// Searches depth first, an item before its children, and returns the first match. A hidden item
// does not match, so null means "not on screen" as well as "not there"; the tests use that to see
// that a sheet has closed or that a box is not shown.
QQuickItem *findItem(QQuickItem *item, const QString &name)
{
    if (item->objectName() == name && item->isVisible())
        return item;
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children)
        if (QQuickItem *found = findItem(child, name))
            return found;
    return nullptr;
}

class PeekOnScreen : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // A quarter of an hour of a tiny picture: enough to start at 12:34.
        s_media = new QTemporaryDir;
        const auto made =
            test::runProgram("ffmpeg",
                             {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=160x90:rate=2:duration=900", "-c:v",
                              "libx264", "-preset", "ultrafast", "-g", "20", s_media->filePath("film.mp4")},
                             120s);
        // 900 seconds at two frames a second make 1800 frames, with a keyframe at least every 20
        // frames or 10 seconds. A start at 754 seconds thus has a keyframe close before it.
        ASSERT_EQ(made.exitCode, 0) << made.err;
        s_files = new test::HttpTestServer;
        s_files->routes().set_mount_point("/films", s_media->path().toStdString());
        s_files->listen();
    }
    static void TearDownTestSuite()
    {
        // The server goes before the folder it serves. Deleting is also fine when the encode
        // failed and the server was never made, since the pointer is still null then.
        delete s_files;
        delete s_media;
    }

    void SetUp() override
    {
        test::useTheme(UiLayout::marquee, false);
        // The library is loaded from this provider, so without it no test could go on.
        ASSERT_TRUE(m_provider.started());
        test::awaitTask(m_ui.load(m_provider));
        QCoro::waitFor(m_settings->init());
        m_settings->set("tmdbKey", "test-metadata-key");
        m_ui.state().bindSettings(m_settings.get());
        // The pages and sheets get state, settings and playback through the window, so these are
        // provided before a test opens anything.
        m_window.provide(&m_ui.state(), m_settings.get(), &m_playback);
        m_cache = NetImageProvider::install(*m_window.view().engine(), {}, m_pictures.path(), &m_client);
        // The guard is shared by the whole process. It is reset on both sides of a test, so that a
        // press at the end of one does not swallow the first press of the next.
        NavGuard::reset();
        // Comes last, because loading the library makes requests of its own. From here on asked()
        // counts what the test itself caused.
        m_provider.server().clearRequests();
    }
    void TearDown() override { NavGuard::reset(); }

    AppState &state() { return m_ui.state(); }

    // A title of the provider's library under a name the metadata stand-in knows, playing the film.
    MediaItemPtr title(const MediaListPtr &from, const QString &name, bool withFilm = true)
    {
        MediaItem copy = *from->front();
        copy.name = name;
        copy.url = withFilm ? std::optional<QString>(s_files->url("/films/film.mp4")) : std::nullopt;
        return makeItem(std::move(copy));
    }

    PeekModel *open(const MediaItemPtr &item)
    {
        // The task is let go and not awaited, so the test can work with the sheet while it is
        // open.
        detach(showPeek(m_window.page(), item, {&state(), m_settings.get(), &m_window.navigator()}),
               QStringLiteral("peek in a test"));
        EXPECT_TRUE(QTest::qWaitFor([this] { return body() != nullptr; }, 10000));
        QQuickItem *found = body();
        // Null when no sheet appeared, which is why callers assert the result. The model belongs
        // to the sheet, so the pointer is of no use once the sheet has closed.
        return found ? qobject_cast<PeekModel *>(found->property("sheet").value<QObject *>()) : nullptr;
    }
    QQuickItem *body() { return findItem(m_window.view().contentItem(), QStringLiteral("sheetBody")); }
    QQuickItem *part(const QString &name) { return findItem(m_window.view().contentItem(), name); }
    // Reads the text from the button on screen and not from the model, so a model that changed
    // without telling its view would be noticed. An absent or hidden button gives an empty string.
    QString buttonText(const QString &id)
    {
        QQuickItem *button = part("peek_" + id);
        return button ? button->property("text").toString() : QString();
    }
    QStringList buttonIds(const PeekModel &model)
    {
        QStringList ids;
        for (const PeekModel::Button &b : model.buttonList())
            ids << b.id;
        return ids;
    }
    std::size_t asked(const std::string &route)
    {
        // A copy of the log, so both ends of the count belong to the same list even if another
        // request arrives meanwhile.
        const auto log = m_provider.server().requests();
        return std::size_t(std::count_if(log.begin(), log.end(), [&](const auto &r) { return r.route == route; }));
    }

    // The window once the poster has arrived: its box is no longer the plain fill.
    QImage grabWithPoster()
    {
        return test::grabWhen(m_window.view(), [&](const QImage &image) {
            // Looked up again for each frame, since the box may not exist in the first ones; false
            // makes the grab try again.
            QQuickItem *poster = part("peekPoster");
            if (!poster)
                return false;
            // The centre is mapped to scene coordinates and used directly as a pixel position,
            // which holds as long as one unit of the scene is one pixel of the image.
            const QPointF centre = poster->mapToScene(QPointF(poster->width() / 2, poster->height() / 2));
            const QRgb pixel = image.pixel(int(centre.x()), int(centre.y()));
            // The box is drawn in the theme's plain fill until the picture is there. The margin of
            // 40 keeps small differences in drawing from counting as a picture.
            return test::colourDistance(pixel, ActiveTheme::instance()->surfaceHi().rgb()) > 40;
        });
    }

    // Presses the focused button and waits for the player it opens.
    PlayerScreen *playFocused()
    {
        // The key goes to whatever has the focus; a sheet has to be open with its play button
        // focused.
        QTest::keyClick(&m_window.view(), Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_window.depth() == 2; }, 5000));
        // A failed EXPECT does not stop the helper, so a missing or different page is sorted out
        // here before its model is read. The caller then asserts the null.
        if (m_window.depth() != 2 || m_window.topPage() != "PlayerScreen")
            return nullptr;
        auto *player = qobject_cast<PlayerScreen *>(m_window.top()->property("model").value<QObject *>());
        EXPECT_TRUE(player && QTest::qWaitFor([&] { return player->started(); }, 20000));
        return player;
    }

    static QTemporaryDir *s_media;
    static test::HttpTestServer *s_files;
    // The order of the members matters. The app state reads the provider's address while it is
    // built, the settings need the app state's stores, and the playback needs both. The window
    // comes last and so is destroyed first, while everything it was provided with still exists.
    test::InProcessProvider m_provider{[] {
        testprovider::ServerOptions options;
        options.catalog = {4, 6, 3, 5};
        return options;
    }()};
    test::UiAppState m_ui{[this](AppStateOptions &options) {
        // Facts and pictures both come from the one server on this machine, so no lookup leaves
        // it.
        options.metadataHost = m_provider.baseUrl();
        options.metadataImageHost = m_provider.baseUrl();
    }};
    std::unique_ptr<SettingsState> m_settings = std::make_unique<SettingsState>(m_ui.prefsHandle(), m_ui.keysHandle());
    Playback m_playback{test::testEngines(true), m_settings.get(), &m_ui.state()};
    HttpClient m_client{HttpClientOptions{.ipv4First = false, .connectTimeout = 10s}};
    QTemporaryDir m_pictures;
    std::shared_ptr<NetImageCache> m_cache;
    test::StackWindow m_window;
};

QTemporaryDir *PeekOnScreen::s_media = nullptr;
test::HttpTestServer *PeekOnScreen::s_files = nullptr;

} // namespace

TEST_F(PeekOnScreen, FilmResumesWhereItStopped)
{
    const MediaItemPtr film = title(state().views().shown()->movies, "The Long Road");
    // 754 seconds are 12 minutes and 34 seconds, the time shown on the button, and become 754000
    // in the player's argument. Stored before the sheet opens, as its buttons are read right after
    // that.
    state().savePosition(*film, 754s, 900s, true);
    PeekModel *peek = open(film);
    ASSERT_TRUE(peek);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !peek->loading(); }, 10000));
    EXPECT_EQ(peek->plot(), "Two brothers cross a continent.");
    EXPECT_EQ(peek->genres(), "Drama · Adventure");
    const QStringList chips = peek->chips();
    // Stops the test if there are too few chips, before the first three are compared.
    ASSERT_GE(chips.size(), 3);
    // The running time comes from the lookup, 128 minutes, and not from the file, which lasts 15.
    EXPECT_EQ(chips.mid(0, 3), (QStringList{"2019", "2h 8m", "★ 7.8"}));
    EXPECT_EQ(peek->poster(), m_provider.baseUrl() + "/t/p/w342/long-road.jpg");
    EXPECT_TRUE(peek->hasProgress());
    EXPECT_EQ(buttonIds(*peek), (QStringList{"play", "details", "favorite", "watched"}));
    EXPECT_EQ(buttonText("play"), "Resume 12:34");
    EXPECT_EQ(buttonText("details"), "Full details");
    EXPECT_EQ(buttonText("favorite"), "My list");
    EXPECT_EQ(buttonText("watched"), "Mark watched");
    ASSERT_TRUE(m_window.focusReaches([&] { return part("peek_play"); }));
    // Checked after loading has ended, so a second request started by the arriving facts would be
    // seen.
    EXPECT_EQ(asked("get_vod_info"), 1u) << "one lookup for the sheet";

    test::saveShot(grabWithPoster(), "peek-film");

    PlayerScreen *player = playFocused();
    ASSERT_TRUE(player);
    EXPECT_EQ(m_window.args().value("at").toLongLong(), 754000);
    // A player that has started may still report 0, so the first real position is waited for
    // before it is compared.
    ASSERT_TRUE(QTest::qWaitFor([&] { return player->positionMs() > 0; }, 20000));
    // One second of slack below 754000, as a start need not land on the exact millisecond.
    EXPECT_GE(player->positionMs(), 753000.0) << "the engine starts at the stored position";
    EXPECT_FALSE(body()) << "the sheet closed";
}

TEST_F(PeekOnScreen, WithoutAutoResumeItPlaysFromTheStart)
{
    // The position is still stored below; it is the setting that keeps the sheet from offering it.
    m_settings->set("autoResume", false);
    const MediaItemPtr film = title(state().views().shown()->movies, "The Long Road");
    state().savePosition(*film, 754s, 900s, true);
    PeekModel *peek = open(film);
    ASSERT_TRUE(peek);
    EXPECT_EQ(buttonText("play"), "Play from start");
    PlayerScreen *player = playFocused();
    ASSERT_TRUE(player);
    // The argument is left out altogether and not passed as 0.
    EXPECT_FALSE(m_window.args().contains("at"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return player->positionMs() > 0; }, 20000));
    // A minute is generous for a slow start, yet far below 754000, so a player that resumed after
    // all could not pass.
    EXPECT_LT(player->positionMs(), 60000.0);
}

TEST_F(PeekOnScreen, MarksChangeInPlace)
{
    const MediaItemPtr film = title(state().views().shown()->movies, "Quiet Harbour");
    // Marked before opening, so the first set of buttons already has to show it.
    state().setWatched({film}, true);
    PeekModel *peek = open(film);
    ASSERT_TRUE(peek);
    EXPECT_EQ(buttonText("play"), "Watch again");
    EXPECT_EQ(buttonText("watched"), "Mark not watched");

    // activate() takes the button's id and does what a press would do, so the test does not depend
    // on where the focus is.
    peek->activate("favorite");
    EXPECT_EQ(buttonText("favorite"), "In My list");
    // The buttons are play, details, favorite and watched, so index 2 is the list button. Its icon
    // has to change along with its text.
    EXPECT_EQ(peek->buttonList()[2].icon, "favorite");
    EXPECT_TRUE(state().lists().isFavorite(*film));
    peek->activate("watched");
    EXPECT_EQ(buttonText("watched"), "Mark watched");
    // Taking the mark away changes the play button too. No position is stored for this film, so it
    // says neither "Resume" nor "Watch again".
    EXPECT_EQ(buttonText("play"), "Play");
    peek->activate("favorite");
    EXPECT_EQ(buttonText("favorite"), "My list");
    EXPECT_EQ(peek->buttonList()[2].icon, "favorite_border");
    EXPECT_TRUE(body()) << "the sheet stays open";
    EXPECT_EQ(m_window.depth(), 1);
    EXPECT_EQ(asked("get_vod_info"), 1u) << "rebuilds reuse the one lookup";
}

TEST_F(PeekOnScreen, SeriesOffersItsEpisodes)
{
    // The series gets no stream address; its main button leads to the episodes and does not need
    // one.
    const MediaItemPtr show = title(state().views().shown()->series, "Northern Lights", false);
    PeekModel *peek = open(show);
    ASSERT_TRUE(peek);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !peek->loading(); }, 10000));
    EXPECT_EQ(buttonIds(*peek), (QStringList{"episodes", "favorite"}));
    EXPECT_EQ(buttonText("episodes"), "Episodes");
    // The first chip is the year from the lookup and the last names the kind, so the test does not
    // fix what stands between them.
    EXPECT_EQ(peek->chips().constLast(), "Series");
    EXPECT_EQ(peek->chips().constFirst(), "2011");
    ASSERT_TRUE(m_window.focusReaches([&] { return part("peek_episodes"); }));
    test::saveShot(grabWithPoster(), "peek-series");

    QTest::keyClick(&m_window.view(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_window.depth() == 2; }, 5000));
    EXPECT_EQ(m_window.topPage(), "SeriesScreen");
    // The new page is there before the sheet has finished closing, so its end is waited for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return body() == nullptr; }, 5000));
}

TEST_F(PeekOnScreen, ItemsOwnFactsWhileTheLookupRunsAndAfterItFinds)
{
    m_settings->set("tmdbKey", "");
    MediaItem unknown;
    unknown.id = "990001";
    unknown.name = "A Film Nobody Knows";
    unknown.kind = MediaKind::movie;
    unknown.rating = "0";
    m_provider.server().clearRequests();
    // The delayed answer gives the test time to see the sheet as it looks while the lookup is
    // still running.
    ASSERT_TRUE(test::setFault(m_provider.server(), "get_vod_info", "slow:1500"));
    PeekModel *peek = open(makeItem(unknown));
    ASSERT_TRUE(peek);
    // Checked straight after opening: the sheet has to appear with the item's own facts and not
    // wait for the provider.
    EXPECT_TRUE(peek->loading());
    EXPECT_EQ(part("peekPlot")->property("text").toString(), "Loading…");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !peek->loading(); }, 10000));
    EXPECT_EQ(part("peekPlot")->property("text").toString(), "No description from your provider.");
    for (const QString &chip : peek->chips())
        EXPECT_FALSE(chip.startsWith("★")) << "a rating of 0 has no star";
    // part() passes over hidden items, so this holds whether the box is hidden or was not created.
    EXPECT_FALSE(part("peekPoster")) << "no poster box without a picture";
    EXPECT_EQ(asked("get_vod_info"), 1u);
}

TEST_F(PeekOnScreen, PlayOpensOnePlayerAndNeedsAnAddress)
{
    qint64 now = 1'000'000;
    // Time stands still unless the test moves it, so the gap between two presses does not depend
    // on how fast the machine is.
    NavGuard::setClock([&now] { return now; });

    // No address: the router's notice, nothing opens, the sheet stays.
    PeekModel *peek = open(title(state().views().shown()->movies, "Nameless", false));
    ASSERT_TRUE(peek);
    // The press still reaches the router, which refuses with a notice; the button is not simply
    // dead.
    peek->activate("play");
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_window.notice() == "This item has no stream address."; }, 5000));
    EXPECT_EQ(m_window.depth(), 1);
    EXPECT_TRUE(body());
    QTest::keyClick(&m_window.view(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return body() == nullptr; }, 5000));

    // Two presses within the navigation gap: one player.
    now += 1000;
    peek = open(title(state().views().shown()->movies, "Twice"));
    ASSERT_TRUE(peek);
    peek->activate("play");
    // Close enough to count as the same press, so the guard drops the second call. Without it the
    // depth below would be 3.
    now += 300;
    peek->activate("play");
    // Pages are put on the navigator at once.
    EXPECT_EQ(m_window.depth(), 2);
    EXPECT_EQ(m_window.topPage(), "PlayerScreen");
}
