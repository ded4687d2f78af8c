// The root's model over real state objects: which first screen it chooses as the states move,
// and the screensaver's pictures.
#include "boot.h"
#include "brintle_app.h"
#include "l10n/l10n.h"
#include "platform/json_preferences_store.h"
#include "state/app_state.h"
#include "state/profiles_state.h"
#include "state/settings_state.h"
#include "state/sync_state.h"
#include "support/await_task.h"
#include "support/fake_secure_key_store.h"
#include "support/test_provider.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

using namespace brintle;
using namespace std::chrono_literals;

namespace {

// Passes the poster on untouched, so a missing poster (nullopt) and an empty string stay two
// different inputs; the cases below need both to be skipped.
MediaItemPtr itemWithPoster(int n, std::optional<QString> poster)
{
    MediaItem item;
    item.id = QString::number(n);
    item.name = QStringLiteral("Item %1").arg(n);
    item.kind = MediaKind::movie;
    item.poster = std::move(poster);
    return std::make_shared<const MediaItem>(std::move(item));
}

// Item ids run from 0 to count - 1, and `from` shifts only the poster names: postered(2, 5) gives
// items 0 and 1 with posters p5 and p6.
MediaList postered(int count, int from = 0)
{
    MediaList items;
    for (int i = 0; i < count; ++i)
        items.push_back(itemWithPoster(i, QStringLiteral("p%1").arg(from + i)));
    return items;
}

} // namespace

TEST(ScreensaverPictures, SpreadEvenlyAndMoveWithTheDay)
{
    // 100 posters on the 7th, 24 wanted: the step is 4 and the start 3.
    QStringList expected;
    // Whole-number division gives the step, 100 / 24 = 4, and the day's remainder the start, 7 % 4
    // = 3. From 3 to 95 in steps of 4 makes 24 names.
    for (int at = 3; at <= 95; at += 4)
        expected.append(QStringLiteral("p%1").arg(at));
    EXPECT_EQ(spreadPictures(postered(100), 24, 7), expected);
    EXPECT_EQ(spreadPictures(postered(100), 24, 7).size(), 24);

    struct Case {
        const char *name;
        MediaList items;
        int wanted;
        int day;
        QStringList expected;
    };
    // Becomes p0, none, p1, p2, empty, p3, p4, p5. Six usable posters for 3 wanted give step 2,
    // and day 1 starts at 1 % 2 = 1, hence p1, p3, p5.
    MediaList gaps = postered(6);
    gaps.insert(gaps.begin() + 1, itemWithPoster(99, std::nullopt));
    gaps.insert(gaps.begin() + 4, itemWithPoster(98, QString()));
    // In the last row 40 / 8 gives step 5 and 31 % 5 = 1, so the picks run from p1 to p36. With 5
    // posters for 24 wanted, a divided step would be 0, so the short list is returned whole and
    // the day has no effect.
    const Case cases[] = {
        {"no posters", {itemWithPoster(1, std::nullopt), itemWithPoster(2, QString())}, 24, 7, {}},
        {"empty list", {}, 12, 3, {}},
        {"fewer than wanted: every one", postered(5), 24, 7, {"p0", "p1", "p2", "p3", "p4"}},
        {"items without a poster do not count", gaps, 3, 1, {"p1", "p3", "p5"}},
        {"the start wraps with the step", postered(40), 8, 31, {"p1", "p6", "p11", "p16", "p21", "p26", "p31", "p36"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(spreadPictures(c.items, c.wanted, c.day), c.expected) << c.name;
}

// Real states over one temporary folder, with a playlist server in the same process. Members are
// destroyed in reverse order, so the root goes before the states whose raw pointers it was given,
// and the provider goes last.
class FirstScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_provider.started());
        AppStateOptions options;
        options.loader.cacheFolder = m_dir.path();
        options.loader.playlistLimit = 10s;
        // One store serves all the states. It lives in the temporary folder, so a test starts
        // without saved sources or profiles.
        m_prefs = std::make_shared<JsonPreferencesStore>(m_dir.filePath("preferences.json"));
        m_settings = std::make_unique<SettingsState>(m_prefs, m_keys);
        test::awaitTask(m_settings->init());
        m_profiles = std::make_unique<ProfilesState>(m_prefs);
        m_profiles->init();
        m_app = std::make_unique<AppState>(m_prefs, m_keys, options);
        // The order matters: settings and profiles are initialised first, then all three are wired
        // together, and only then does AppState load. The root comes last because it takes
        // pointers to all four states.
        wireStates(*m_settings, *m_profiles, *m_app);
        test::awaitTask(m_app->init());
        m_sync = std::make_unique<SyncState>(m_prefs, m_keys);
        m_root = std::make_unique<BrintleApp>(m_app.get(), m_settings.get(), m_profiles.get(), m_sync.get());
    }

    // Some tests start loads they don't await. Waiting for the library and then for the thread
    // pool keeps such work from running on while the fixture's members are destroyed.
    void TearDown() override
    {
        EXPECT_TRUE(
            QTest::qWaitFor([this] { return !m_app->library().loading() && !m_app->library().refreshing(); }, 30000));
        QThreadPool::globalInstance()->waitForDone();
    }

    // The address is read from the running provider, so call this only after SetUp has checked
    // that it started. The path ends in get.php, the name the tests use to set faults on this
    // download.
    [[nodiscard]] Source playlist(const QString &name) const
    {
        return Source{name,
                      SourceType::m3u,
                      m_provider.baseUrl() + "/get.php?username=" + m_provider.user() + "&password=" + m_provider.pass()
                          + "&type=m3u_plus",
                      {},
                      {}};
    }

    // The lambda is called on the spot, so the options are complete before the provider is
    // constructed from them.
    test::InProcessProvider m_provider{[] {
        testprovider::ServerOptions options;
        options.catalog = {20, 10, 4, 3};
        return options;
    }()};
    QTemporaryDir m_dir;
    std::shared_ptr<JsonPreferencesStore> m_prefs;
    std::shared_ptr<test::FakeSecureKeyStore> m_keys = std::make_shared<test::FakeSecureKeyStore>();
    std::unique_ptr<SettingsState> m_settings;
    std::unique_ptr<ProfilesState> m_profiles;
    std::unique_ptr<AppState> m_app;
    std::unique_ptr<SyncState> m_sync;
    std::unique_ptr<BrintleApp> m_root;
};

// Walks one root through onboarding, setup, profile picker, setup, shell and back to setup. Each
// step relies on the state left by the one before.
TEST_F(FirstScreenTest, FollowsTheStatesFromOnboardingToTheShell)
{
    EXPECT_TRUE(needsOnboarding(*m_settings, *m_app));
    EXPECT_EQ(m_root->firstScreen(), FirstScreen::onboarding);
    EXPECT_EQ(m_root->firstScreenName(), "onboarding");

    // Attached only after the first checks, so the count of 1 below belongs to finishOnboarding
    // alone.
    QSignalSpy moved(m_root.get(), &BrintleApp::firstScreenChanged);
    m_root->finishOnboarding();
    EXPECT_TRUE(m_settings->onboarded());
    EXPECT_EQ(m_root->firstScreen(), FirstScreen::setup) << "no source is active";
    EXPECT_EQ(moved.count(), 1);

    // A foreground load keeps the setup screen; a second profile waiting for a choice comes first.
    ASSERT_TRUE(test::setFault(m_provider.server(), "get.php", "hold"));
    // Detached because the held download can't finish yet; awaiting it here would leave no chance
    // to look at the loading state.
    detach(m_app->addSource(playlist("Mine")), "adding");
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_app->library().loading(); }, 10000));
    EXPECT_EQ(m_root->firstScreen(), FirstScreen::setup);
    EXPECT_EQ(m_root->firstScreenName(), "setup") << "setup shows its own loading view";
    m_profiles->add("Kid", true);
    EXPECT_EQ(m_root->firstScreen(), FirstScreen::profilePicker);
    // Choosing a profile removes the picker, and the load, still held, brings setup back.
    m_profiles->select(m_profiles->profiles().front().id);
    EXPECT_EQ(m_root->firstScreen(), FirstScreen::setup);

    ASSERT_TRUE(test::setFault(m_provider.server(), "get.php", "none"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_app->library().loading(); }, 30000));
    EXPECT_FALSE(m_app->library().loadError()) << m_app->library().loadError().value_or(QString()).toStdString();
    EXPECT_EQ(m_root->firstScreen(), FirstScreen::shell);

    // After a failed load the setup screen stays.
    detach(m_app->addSource(Source{"Gone", SourceType::m3u, "http://127.0.0.1:1/list.m3u", {}, {}}), "adding");
    // loadError was checked to be empty after the first load, so a value here comes from the
    // unreachable address.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_app->library().loadError().has_value(); }, 30000));
    EXPECT_EQ(m_root->firstScreen(), FirstScreen::setup);
}

// The onboarded flag stays false throughout, so it is the saved source alone that makes onboarding
// unnecessary.
TEST_F(FirstScreenTest, OnboardingIsNotNeededOnceASourceIsSaved)
{
    test::awaitTask(m_app->addSource(playlist("Mine")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_app->library().loading(); }, 30000));
    EXPECT_FALSE(m_settings->onboarded());
    EXPECT_FALSE(needsOnboarding(*m_settings, *m_app));
    EXPECT_EQ(m_root->firstScreen(), FirstScreen::shell);
    EXPECT_EQ(m_root->firstScreenName(), "shell");
}

TEST_F(FirstScreenTest, LayersFollowTheSettings)
{
    QSignalSpy layers(m_root.get(), &BrintleApp::layersChanged);
    m_settings->set("tvMode", "on");
    m_settings->set("uiScale", 1.25);
    m_settings->set("screensaver", "5");
    EXPECT_TRUE(m_root->tv());
    EXPECT_DOUBLE_EQ(m_root->uiScale(), 1.25);
    EXPECT_EQ(m_root->screensaverMinutes(), 5);
    // One signal for each of the three settings. Counted before the language changes below, so
    // those can't add to it.
    EXPECT_EQ(layers.count(), 3);
    EXPECT_EQ(BrintleApp::appVersion(), "0.3.0v58");

    m_settings->set("language", "it");
    EXPECT_EQ(L10n::language(), "it");
    EXPECT_EQ(m_root->toolkitLanguage(), "it") << "the toolkit's own texts come in Italian too";
    // The language is shared by the whole process; going back to English keeps Italian from
    // leaking into later tests.
    m_settings->set("language", "en");
    EXPECT_EQ(m_root->toolkitLanguage(), "en");
}
