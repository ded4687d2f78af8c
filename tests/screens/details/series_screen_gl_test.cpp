// The series page on the test display over a real AppState with a test provider's library on
// 127.0.0.1, playing in the real full-screen player (libmpv) the provider's short clip as every
// episode. With BRINTLE_SHOT_DIR set the page is also saved there.
#include "screens/details/series_screen.h"

#include "provider_details.h"
#include "screens/player/player_screen.h"
#include "services/diagnostics/nav_guard.h"
#include "state/settings_state.h"
#include "support/await_task.h"
#include "support/gl_shots.h"
#include "support/mpv_test_util.h"
#include "support/stack_window.h"
#include "support/test_playback.h"
#include "support/ui_app_state.h"

#include <gtest/gtest.h>

using namespace brintle;
using namespace std::chrono_literals;

namespace {

// Looks at an item before its children and returns the first visible match. A hidden parent hides
// its children too, so parts of a covered page are not found.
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

// The playback object takes raw pointers to the settings and the state, and the window takes all
// three. The order of the members therefore matters: what is pointed to is built earlier and
// destroyed later.
class SeriesPageOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::useTheme(UiLayout::marquee, false);
        ASSERT_TRUE(m_provider.started());
        test::awaitTask(m_ui.load(m_provider));
        QCoro::waitFor(m_settings->init());
        // With the watch page off, playing an episode opens PlayerScreen directly instead of
        // WatchScreen.
        m_settings->set("watchPage", false);
        m_ui.state().bindSettings(m_settings.get());
        m_window.provide(&m_ui.state(), m_settings.get(), &m_playback);
        // Shortens one step of the up-next countdown to 50 ms, so the test does not sit through it
        // at normal speed; the other timings keep their defaults.
        m_playback.setTimings([] {
            PlaybackTimings timings;
            timings.session.countdownTick = 50ms;
            return timings;
        }());
        NavGuard::setClock([this] { return m_now; });
    }
    // The guard's clock captures this fixture and must not outlive it.
    void TearDown() override { NavGuard::reset(); }

    MediaItemPtr fresh()
    {
        // The catalogue names its two-season series by number, while items carry their id as text,
        // hence the conversion before comparing.
        const QString id = QString::number(testprovider::freshSeriesId(m_provider.server().catalog()));
        for (const MediaItemPtr &item : *m_ui.state().views().shown()->series)
            if (item->id == id)
                return item;
        ADD_FAILURE() << "no series of two seasons";
        return nullptr;
    }
    // Searches the whole window from its content item, not just the top page.
    QQuickItem *part(const QString &name) { return findItem(m_window.view().contentItem(), name); }

    qint64 m_now = 1'000'000;
    test::InProcessProvider m_provider{[] {
        testprovider::ServerOptions options;
        options.catalog = {4, 6, 10, 1};
        return options;
    }()};
    test::UiAppState m_ui;
    std::unique_ptr<SettingsState> m_settings = std::make_unique<SettingsState>(m_ui.prefsHandle(), m_ui.keysHandle());
    Playback m_playback{test::testEngines(true), m_settings.get(), &m_ui.state()};
    test::StackWindow m_window;
};

} // namespace

TEST_F(SeriesPageOnScreen, TheFullPlayerGetsEveryEpisodeAndMovesOn)
{
    // Checked first, because without the clip the later waits would run to their full length
    // before failing.
    ASSERT_TRUE(m_provider.server().hasMedia());
    m_now += 1000;
    ASSERT_TRUE(m_window.navigator().openItem(fresh()));
    auto *page = qobject_cast<SeriesModel *>(m_window.top()->property("series").value<QObject *>());
    ASSERT_TRUE(page && QTest::qWaitFor([&] { return !page->loading(); }, 10000));
    ASSERT_EQ(page->entries().size(), 10u);
    EXPECT_TRUE(m_window.focusReaches([&] { return part("detail_continue"); }));
    test::saveShot(test::grabSettled(m_window.view()), "series-page");
    // The expected order is taken from the page before the player covers it.
    QStringList all;
    for (const SeriesEntry &entry : page->entries())
        all << entry.item->name;

    // S2 E1 from its row.
    page->chooseSeason(1);
    QQuickItem *row = nullptr;
    // chooseSeason() takes an index, so 1 is season 2. The predicate keeps the row it finds, and
    // the assertion stops the test before a null row is tapped.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (row = part("episode_1")) != nullptr; }));
    m_now += 1000;
    QMetaObject::invokeMethod(row, "tap");
    ASSERT_TRUE(m_window.pageReaches("PlayerScreen"));
    QStringList handed;
    for (const QVariant &entry : m_window.args().value("episodes").toList())
        handed << entry.value<MediaItemPtr>()->name;
    EXPECT_EQ(handed, all) << "every episode of both seasons, in order";
    auto *player = qobject_cast<PlayerScreen *>(m_window.top()->property("model").value<QObject *>());
    ASSERT_TRUE(player);
    // A position above zero shows that the clip is really running and not merely opened.
    ASSERT_TRUE(QTest::qWaitFor([&] { return player->started() && player->positionMs() > 0; }, 20000));
    // Season 1 fills indexes 0 to 5, so S2 E1 is 6 and the episode after it is 7.
    EXPECT_EQ(player->title(), all[6]);

    // The six-second clip ends; the up-next countdown moves on to S2 E2 in the same player.
    EXPECT_TRUE(QTest::qWaitFor([&] { return player->title() == all[7]; }, 30000)) << player->title().toStdString();
    // The new title alone would not show that the second clip plays, so its position and the
    // absence of an error are checked too.
    EXPECT_TRUE(QTest::qWaitFor([&] { return player->positionMs() > 0 && player->error().isEmpty(); }, 20000));
}
