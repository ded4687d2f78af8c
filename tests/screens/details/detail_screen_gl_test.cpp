// The film page on the test display over a real AppState with a test provider's library and the
// metadata stand-in on 127.0.0.1, playing in the real full-screen player (libmpv) a film made by
// ffmpeg. With BRINTLE_SHOT_DIR set the page is also saved there.
#include "screens/details/detail_screen.h"

#include "platform/json_preferences_store.h"
#include "screens/player/player_screen.h"
#include "services/diagnostics/nav_guard.h"
#include "services/net/http_client.h"
#include "state/settings_state.h"
#include "support/await_task.h"
#include "support/gl_shots.h"
#include "support/http_test_server.h"
#include "support/mpv_test_util.h"
#include "support/stack_window.h"
#include "support/test_playback.h"
#include "support/tracks_clip.h"
#include "support/ui_app_state.h"
#include "widgets/net_image.h"
#include "widgets/play_options.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace brintle;
using namespace std::chrono_literals;

namespace {

// Searches the visual tree depth first and returns the first visible item with this name.
// isVisible() is false when a parent is hidden, so null means "not on screen", and the tests rely
// on that to check that something is absent. A hidden match does not end the search.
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

// Fixture that drives the film page in a real window. The clip and its file server are made once
// for the suite, while the provider, state, settings, playback and window are new for each test.
// push() opens a film, the test then acts on the page model or sends keys, and startedPlayer()
// waits for real playback. NavGuard runs on m_now, so a test must move that clock forward before
// an action that opens another page.
class FilmPageOnScreen : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Two minutes with an English and an unnamed audio track.
        s_media = new QTemporaryDir;
        // If the clip cannot be made, the assertion leaves before the server exists. Deleting a
        // null pointer does nothing, so the teardown copes with that.
        ASSERT_TRUE(test::makeTracksClip(s_media->path(), QStringLiteral("long.mkv"), 120));
        s_files = new test::HttpTestServer;
        s_files->routes().set_mount_point("/films", s_media->path().toStdString());
        s_files->listen();
    }
    static void TearDownTestSuite()
    {
        // The server goes first, because it serves files out of the directory that is deleted
        // next.
        delete s_files;
        delete s_media;
    }

    void SetUp() override
    {
        test::useTheme(UiLayout::marquee, false);
        ASSERT_TRUE(m_provider.started());
        test::awaitTask(m_ui.load(m_provider));
        QCoro::waitFor(m_settings->init());
        m_settings->set("tmdbKey", "test-metadata-key");
        // With the watch page off, Play leads straight to the full-screen player, which most tests
        // here wait for.
        m_settings->set("watchPage", false);
        m_ui.state().bindSettings(m_settings.get());
        // The state, settings and playback are given to the window before any page is opened in
        // it.
        m_window.provide(&m_ui.state(), m_settings.get(), &m_playback);
        m_cache = NetImageProvider::install(*m_window.view().engine(), {}, m_pictures.path(), &m_client);
        // The guard reads the test's own time, so a test decides whether an action falls inside
        // the debounce gap. Real delays, such as waiting for a picture, have no effect on it.
        NavGuard::setClock([this] { return m_now; });
        // Loading the library has already made requests. They are dropped so that asked() counts
        // only what the test itself causes.
        m_provider.server().clearRequests();
    }
    // Also needed because the clock handed over in SetUp() captures this fixture and must not be
    // called once it is gone.
    void TearDown() override { NavGuard::reset(); }

    AppState &state() { return m_ui.state(); }
    // Matches the full name, since the copies differ only in what follows the title. A missing
    // film is recorded as a failure but does not stop the test.
    MediaItemPtr film(const QString &name)
    {
        for (const MediaItemPtr &item : *state().views().shown()->movies)
            if (item->name == name)
                return item;
        ADD_FAILURE() << "no film " << name.toStdString();
        return nullptr;
    }
    // The catalog's film, playing the two-minute clip.
    MediaItemPtr longFilm()
    {
        // Works on a copy, so the film in the catalog keeps the provider's address. Everything but
        // the address stays the same, which lets the page find the usual details and copies.
        MediaItem copy = *film("The Long Road (2019)");
        copy.url = s_files->url("/films/long.mkv");
        return makeItem(std::move(copy));
    }

    FilmDetailModel *push(const MediaItemPtr &item)
    {
        // Opened as the routing opens a film, through the debounce.
        m_now += 1000;
        EXPECT_TRUE(m_window.navigator().openItem(item));
        auto *page = qobject_cast<FilmDetailModel *>(m_window.top()->property("film").value<QObject *>());
        // Checks the pointer first, so a page of another type fails here without being used. The
        // callers test the returned page again, as an EXPECT does not stop them.
        EXPECT_TRUE(page && QTest::qWaitFor([&] { return !page->loading(); }, 10000));
        // The page counts as open once its Play button has the focus, so keys sent afterwards do
        // not arrive too early.
        EXPECT_TRUE(m_window.focusReaches([&] { return part("detail_play"); }));
        return page;
    }
    QQuickItem *part(const QString &name) { return findItem(m_window.view().contentItem(), name); }

    // The stored positions as the preferences file holds them.
    QJsonObject storedPositions()
    {
        EXPECT_TRUE(m_ui.prefsHandle()->flush());
        QFile file(m_ui.prefsHandle()->filePath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QJsonObject doc = QJsonDocument::fromJson(file.readAll()).object();
        return QJsonDocument::fromJson(doc.value("positions").toString().toUtf8()).object();
    }

    // Uses EXPECT and a null result, because a fatal assertion cannot return a value. The callers
    // add the ASSERT.
    PlayerScreen *startedPlayer()
    {
        EXPECT_TRUE(m_window.pageReaches("PlayerScreen"));
        if (m_window.topPage() != "PlayerScreen")
            return nullptr;
        auto *player = qobject_cast<PlayerScreen *>(m_window.top()->property("model").value<QObject *>());
        // A position above zero shows that the engine is really playing and has not merely opened
        // the page.
        EXPECT_TRUE(player && QTest::qWaitFor([&] { return player->started() && player->positionMs() > 0; }, 20000));
        return player;
    }

    // The options sheet's state once it shows.
    PlayOptionsModel *optionsSheet()
    {
        QQuickItem *button = nullptr;
        // The tests confirm the sheet with the Return key, which goes to the focused item. It is
        // therefore not enough that the button exists.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                button = part("playButton");
                return button && button->hasActiveFocus();
            },
            5000));
        // Climbs from the button to the first ancestor with an options model. The visual parents
        // are tried first, then the object parents, since the two chains can differ in Qt Quick.
        // An item without that property gives null and the climb goes on.
        for (QQuickItem *at = button; at; at = at->parentItem())
            if (auto *options = qobject_cast<PlayOptionsModel *>(at->property("options").value<QObject *>()))
                return options;
        for (QObject *at = button; at; at = at->parent())
            if (auto *options = qobject_cast<PlayOptionsModel *>(at->property("options").value<QObject *>()))
                return options;
        return nullptr;
    }

    // Counts requests whose path is exactly this one, since the log was last cleared.
    std::size_t asked(const std::string &path)
    {
        const auto log = m_provider.server().requests();
        return std::size_t(std::count_if(log.begin(), log.end(), [&](const auto &r) { return r.path == path; }));
    }

    static QTemporaryDir *s_media;
    static test::HttpTestServer *s_files;
    qint64 m_now = 1'000'000;
    test::InProcessProvider m_provider{[] {
        testprovider::ServerOptions options;
        options.catalog = {4, 6, 3, 5, true};
        return options;
    }()};
    // Takes its metadata and image addresses from m_provider, which therefore has to be declared,
    // and so started, before it.
    test::UiAppState m_ui{[this](AppStateOptions &options) {
        options.metadataHost = m_provider.baseUrl();
        options.metadataImageHost = m_provider.baseUrl();
    }};
    std::unique_ptr<SettingsState> m_settings = std::make_unique<SettingsState>(m_ui.prefsHandle(), m_ui.keysHandle());
    // Built from the settings and the state above, so it cannot be moved ahead of them.
    Playback m_playback{test::testEngines(true), m_settings.get(), &m_ui.state()};
    HttpClient m_client{HttpClientOptions{.ipv4First = false, .connectTimeout = 10s}};
    QTemporaryDir m_pictures;
    std::shared_ptr<NetImageCache> m_cache;
    // Declared last and so destroyed first, while the state, settings and playback that its pages
    // point to still exist.
    test::StackWindow m_window;
};

// Static members that are only declared in the class need a definition outside it. They are null
// until the suite is set up.
QTemporaryDir *FilmPageOnScreen::s_media = nullptr;
test::HttpTestServer *FilmPageOnScreen::s_files = nullptr;

} // namespace

TEST_F(FilmPageOnScreen, StartOverPlaysFromTheBeginningAndForgetsThePlace)
{
    const MediaItemPtr item = longFilm();
    state().savePosition(*item, 90s, 120s, true);
    FilmDetailModel *page = push(item);
    ASSERT_TRUE(page);
    EXPECT_EQ(part("detail_play")->property("text").toString(), "Resume 1:30");
    EXPECT_EQ(part("detail_startOver")->property("text").toString(), "Start over");
    EXPECT_EQ(page->remaining(), "") << "30 s left is under a minute";
    EXPECT_FALSE(part("remaining"));
    test::saveShot(test::grabSettled(m_window.view()), "film-page");

    // Moves past the debounce, or the start would be refused as in the next test.
    m_now += 1000;
    page->activate("startOver");
    PlayerScreen *player = startedPlayer();
    ASSERT_TRUE(player);
    EXPECT_TRUE(m_window.args().value("at").isNull()) << "from the beginning";
    // Resuming would begin at 90000 ms. The limit of 30000 lies far below that and still leaves
    // room for what has played by the time the position is read.
    EXPECT_LT(player->positionMs(), 30000.0) << "the engine starts at the beginning";
    EXPECT_FALSE(state().resumeFor(*item));
    // The place has to be gone from the file as well as from memory, or it would return at the
    // next start.
    EXPECT_FALSE(storedPositions().contains(item->key()));
}

TEST_F(FilmPageOnScreen, ARefusedPlayKeepsThePlace)
{
    const MediaItemPtr item = longFilm();
    state().savePosition(*item, 90s, 120s, true);
    FilmDetailModel *page = push(item);
    ASSERT_TRUE(page);
    // Shows that the place was on disk before the refused action, so finding it there afterwards
    // means that it was kept.
    ASSERT_TRUE(storedPositions().contains(item->key()));

    // Within the gap after the page opened: the debounce refuses, nothing plays.
    m_now += 300;
    page->activate("startOver");
    // The start page and the film page are the two levels. A player would have made it three.
    EXPECT_EQ(m_window.depth(), 2);
    EXPECT_EQ(state().resumeFor(*item), std::optional<std::chrono::milliseconds>(90s));
    EXPECT_EQ(storedPositions().value(item->key()).toInteger(), 90000);
    EXPECT_EQ(part("detail_play")->property("text").toString(), "Resume 1:30");
}

TEST_F(FilmPageOnScreen, PlayOptionsFromTheBeginningWithAnotherAudioLanguage)
{
    const MediaItemPtr item = longFilm();
    state().savePosition(*item, 90s, 120s, true);
    FilmDetailModel *page = push(item);
    ASSERT_TRUE(page);
    // The sheet opens although the clock has not moved since push(), so it is not held back by the
    // debounce. Starting the player from it is, which is why the time moves on before the Return
    // key.
    page->activate("options");
    PlayOptionsModel *options = optionsSheet();
    ASSERT_TRUE(options);
    options->setFromResume(false);
    options->pickAudio(1);
    m_now += 1000;
    QTest::keyClick(&m_window.view(), Qt::Key_Return);
    ASSERT_TRUE(m_window.pageReaches("PlayerScreen"));
    // Checked as soon as the player page is there, before waiting for playback: forgetting the
    // place does not depend on the film having started.
    EXPECT_FALSE(state().resumeFor(*item)) << "gone as the player opens";
    EXPECT_FALSE(storedPositions().contains(item->key()));
    PlayerScreen *player = startedPlayer();
    ASSERT_TRUE(player);
    EXPECT_LT(player->positionMs(), 30000.0);
    ASSERT_TRUE(player->engine());
    const QVariant alang = test::awaitFuture(player->engine()->getProperty("alang"));
    // alang is mpv's list of preferred audio languages. The clip has no Spanish track, so this
    // checks the request that reached the engine and not which track plays.
    EXPECT_EQ(alang.toStringList().join(','), "es,spa") << alang.toString().toStdString();
}

TEST_F(FilmPageOnScreen, PlayOptionsPlayAnotherCopy)
{
    // The catalog's own film is used here and not the long clip, because the provider's request
    // log has to show which copy was fetched.
    const MediaItemPtr item = film("The Long Road (2019)");
    const MediaItemPtr best = film("The Long Road (2019) [4K]");
    FilmDetailModel *page = push(item);
    ASSERT_TRUE(page);
    page->activate("options");
    PlayOptionsModel *options = optionsSheet();
    ASSERT_TRUE(options);
    ASSERT_EQ(options->copies().size(), 3) << "the film and its two copies";
    // The list starts with the film itself, so index 1 is its first other copy, the 4K one.
    options->pickCopy(1);
    m_now += 1000;
    QTest::keyClick(&m_window.view(), Qt::Key_Return);
    ASSERT_TRUE(startedPlayer());
    EXPECT_EQ(m_window.args().value("item").value<MediaItemPtr>(), best);
    const QString path = QUrl(*best->url).path();
    // A player may ask for the same file more than once, so any count from one up will do. The
    // film's own address must not be asked for at all.
    EXPECT_GE(asked(path.toStdString()), 1u) << "the 4K copy's address";
    EXPECT_EQ(asked(QUrl(*item->url).path().toStdString()), 0u);
}

TEST_F(FilmPageOnScreen, PlayOpensTheWatchPageOrThePlayer)
{
    const MediaItemPtr item = longFilm();
    m_settings->set("watchPage", true);
    FilmDetailModel *page = push(item);
    ASSERT_TRUE(page);
    m_now += 1000;
    page->activate("play");
    EXPECT_EQ(m_window.topPage(), "WatchScreen");
    QTest::keyClick(&m_window.view(), Qt::Key_Escape);
    ASSERT_TRUE(m_window.pageReaches("DetailScreen"));

    // The setting changes while the same page model stays in use, so the second play shows that it
    // is read each time.
    m_settings->set("watchPage", false);
    m_now += 1000;
    page->activate("play");
    ASSERT_TRUE(startedPlayer());
    EXPECT_TRUE(m_window.args().value("at").isNull()) << "from the beginning";
}

TEST_F(FilmPageOnScreen, PicturesWithAndWithoutTheKey)
{
    const MediaItemPtr item = longFilm();
    // 100:00 less 12:34 leaves 87:26, which the page shows as "1h 27m left" without the seconds.
    state().savePosition(*item, 12min + 34s, 100min, true);
    FilmDetailModel *page = push(item);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->backdrop(), m_provider.baseUrl() + "/t/p/w780/long-road-wide.jpg");
    EXPECT_EQ(part("detail_play")->property("text").toString(), "Resume 12:34");
    EXPECT_EQ(part("remaining")->property("text").toString(), "1h 27m left");
    EXPECT_TRUE(part("detail_trailer"));
    test::saveShot(test::grabSettled(m_window.view()), "film-page-key");
    // The Details tab by a click on its chip; then scrolled to the end.
    QQuickItem *chip = nullptr;
    // Finds the chip by its label, going through all visual children. The function calls itself
    // through the captured variable, which is why it has a declared type instead of auto.
    std::function<void(QQuickItem *)> look = [&](QQuickItem *at) {
        if (at->property("label").toString() == "Details")
            chip = at;
        const QList<QQuickItem *> children = at->childItems();
        for (QQuickItem *child : children)
            look(child);
    };
    look(part("detailTabs"));
    ASSERT_TRUE(chip);
    QTest::mouseClick(&m_window.view(), Qt::LeftButton, {},
                      chip->mapToScene(QPointF(chip->width() / 2, chip->height() / 2)).toPoint());
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->tab() == 3; }, 3000));
    ASSERT_TRUE(part("fileHeading"));
    QQuickItem *body = part("detailBody");
    // The furthest scroll position is the content height less the visible height, which brings the
    // end of the tab into view.
    body->setProperty("contentY", body->property("contentHeight").toReal() - body->height());
    ASSERT_TRUE(part("copy_1"));
    // Each row has its own copyTitle, so the search starts inside copy_0. The rows number only the
    // other copies, so the 4K one is 0 here although it is 1 in the options sheet.
    EXPECT_EQ(findItem(part("copy_0"), "copyTitle")->property("text").toString(), "4K");
    test::saveShot(test::grabSettled(m_window.view()), "film-page-details");

    QTest::keyClick(&m_window.view(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_window.depth() == 1; }, 5000));
    // Without a key, and a film the provider tells nothing about: its poster, blurred.
    m_settings->set("tmdbKey", "");
    MediaItem unknown = *film("The Long Road (2019) 1080p");
    // The new id is one that the provider has no details for, so neither it nor the metadata
    // service can supply a backdrop.
    unknown.id = "990002";
    // The earlier page was closed with Escape, so the pointer has to be replaced before it is used
    // again.
    page = push(makeItem(std::move(unknown)));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->backdrop(), "");
    ASSERT_TRUE(part("heroBlurred"));
    EXPECT_TRUE(part("heroBlurred")->property("active").toBool());
    page->setTab(1);
    EXPECT_EQ(part("castHint")->property("text").toString(),
              "No cast listed. Add a TMDB key in Settings for photos and roles.");
    test::saveShot(test::grabSettled(m_window.view()), "film-page-no-key");
}
