// AppState's shown catalog and personal lists with the settings and profiles bound, against the
// test provider on 127.0.0.1: what rebuilds the view, per-profile lists, damage at start-up.
#include "state/app_state.h"

#include "state/profiles_state.h"
#include "state/settings_state.h"
#include "support/app_state_harness.h"
#include "support/await_task.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <memory>

using namespace brintle;
using namespace std::chrono_literals;
using brintle::test::awaitTask;

namespace {

// Each test starts with one loaded source and with settings and profiles bound, then changes
// something through state() or the bound objects and reads the result back from the views, lists,
// models or preferences. The catalog views are built when read, so the tests count builds around
// reads. Announcements come through the changed signal, some during the call and some from the
// event loop. A restart stands for a new run over the same preferences, after which settings and
// profiles must be bound again.
class AppStateViewsTest : public test::AppStateFixture
{
protected:
    void SetUp() override
    {
        AppStateFixture::SetUp();
        bindSettingsAndProfiles();
        awaitTask(state().addSource(test::xtreamSourceOf("TV", m_provider)));
        // A fatal failure here keeps the test body from running. The bodies call front() on the
        // shown lists without a check, so they need a source that loaded.
        ASSERT_EQ(state().library().loadError(), std::nullopt);
    }

    // A shown channel that has merged copies, and one of them.
    std::pair<MediaItemPtr, MediaItemPtr> mergedChannel()
    {
        // Takes the first shown channel that has alternates. Without one the result is a pair of
        // null pointers, so a caller must assert on it before dereferencing either.
        for (const MediaItemPtr &item : *state().views().shown()->live)
            if (const MediaList copies = state().views().alternatesFor(*item); !copies.empty())
                return {item, copies.front()};
        return {};
    }
};

TEST_F(AppStateViewsTest, ShownIsBuiltOnlyWhenItsInputsChange)
{
    m_settings->set("mergeDuplicates", false);
    // Compares pointers, not contents: with no rule to apply, the views hand out the library's own
    // catalog instead of a copy of it.
    EXPECT_EQ(state().views().shown(), state().library().catalog()) << "with every rule off the catalog itself";
    int builds = state().views().builds();

    // A view that rebuilt on every read would count three builds here. After a change the first
    // read may build, and the other two must reuse the result.
    const auto readThrice = [this] {
        (void)state().views().shown();
        (void)state().views().shown();
        (void)state().views().shown();
    };
    readThrice();
    EXPECT_EQ(state().views().builds(), builds) << "unchanged inputs";

    m_settings->set("speed", 1.5);
    m_settings->set("hideDead", true); // no dead channels yet: no rule
    readThrice();
    EXPECT_EQ(state().views().builds(), builds) << "settings outside the four";
    EXPECT_EQ(state().views().shown(), state().library().catalog());

    const Profile kid = m_profiles->add("Kid", true);
    m_profiles->select(kid.id);
    // Checks that the lists have followed the selection before builds are counted, so a failure
    // below points at the views and not at the switch.
    ASSERT_EQ(state().lists().profileId(), kid.id);
    readThrice();
    // The increment moves the baseline along with the check: one more build than at the start
    // here, two after the flip, three after the sort setting.
    EXPECT_EQ(state().views().builds(), ++builds) << "a profile switch";
    EXPECT_NE(state().views().shown(), state().library().catalog());

    // The same profile stays selected and only its flag changes, so the rebuild has to come from
    // the flag and not from another profile id.
    m_profiles->update(kid.copyWith(std::nullopt, false));
    readThrice();
    EXPECT_EQ(state().views().builds(), ++builds) << "a kids flip";

    m_settings->set("sortAz", true);
    readThrice();
    EXPECT_EQ(state().views().builds(), ++builds) << "one of the four";
}

TEST_F(AppStateViewsTest, AFavouriteThroughAMergedCopyGoesWithOneToggle)
{
    const auto [kept, copy] = mergedChannel();
    ASSERT_TRUE(kept) << "the provider lists duplicate channels";
    state().toggleFavorite(*copy);
    ASSERT_TRUE(state().lists().isFavorite(*kept));
    // The favourite was stored through the copy. Toggling the shown channel has to find and remove
    // that entry; looking only for the channel's own key would add a second favourite.
    state().toggleFavorite(*kept);
    EXPECT_FALSE(state().lists().isFavorite(*kept));
    EXPECT_FALSE(state().lists().isFavorite(*copy));
    EXPECT_TRUE(state().lists().favorites().isEmpty());
}

TEST_F(AppStateViewsTest, ModelsResetOnlyForAnotherList)
{
    MediaListModel &model = *state().favoriteModel();
    // Watches the model for breaches of the item model contract while the test changes it. In this
    // mode it reports them as warnings and not as test failures.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    const MediaItemPtr film = state().views().shown()->movies->front();
    const int resets = model.resets();
    state().toggleFavorite(*film);
    EXPECT_EQ(model.resets(), resets + 1);
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.data(model.index(0), MediaListModel::NameRole).toString(), film->name);
    // Changes elsewhere announce, but the favourites are the same items.
    state().rememberSearch("news");
    state().savePosition(*film, 20min, 90min, true);
    EXPECT_EQ(model.resets(), resets + 1);
    state().toggleFavorite(*film);
    EXPECT_EQ(model.resets(), resets + 2);
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(AppStateViewsTest, SavedPositionAnnouncesOnlyWhenAskedAndAfterTheCall)
{
    const MediaItemPtr film = state().views().shown()->movies->front();
    QSignalSpy changed(&state(), &AppState::changed);
    state().savePosition(*film, 20min, 90min);
    // Only this call passes true and so asks for an announcement. The save before it stores its
    // position silently.
    state().savePosition(*film, 21min, 90min, true);
    // The signal is delivered from the event loop, which has not run yet. The wait below runs it,
    // for at most five seconds.
    EXPECT_EQ(changed.count(), 0) << "never during the call";
    EXPECT_TRUE(changed.wait(5000));
    EXPECT_EQ(changed.count(), 1);
    // The later save replaces the earlier one: 21 minutes, or 1,260,000 ms.
    EXPECT_EQ(state().resumeFor(*film), std::chrono::milliseconds(21min));
}

TEST_F(AppStateViewsTest, RemovingOnePositionStoresAndAnnouncesIt)
{
    const MediaItemPtr film = state().views().shown()->movies->front();
    // The test needs at least two films from the provider; with one, front and back would be the
    // same item and its position would be gone.
    const MediaItemPtr other = state().views().shown()->movies->back();
    state().savePosition(*film, 20min, 90min);
    state().savePosition(*other, 30min, 90min);
    QSignalSpy changed(&state(), &AppState::changed);
    state().removePosition(*film);
    // No event loop runs before this check, so a removal announces during the call, unlike a saved
    // position.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(state().resumeFor(*film));
    EXPECT_EQ(state().resumeFor(*other), std::chrono::milliseconds(30min));
    const QString stored = m_harness.prefs().getString(QStringLiteral("positions")).value_or(QString());
    // The quotes belong to the search: without them a key such as movie:1 would also be found
    // inside movie:10.
    EXPECT_FALSE(stored.contains(QLatin1Char('"') + film->key() + QLatin1Char('"'))) << stored.toStdString();
    EXPECT_TRUE(stored.contains(QLatin1Char('"') + other->key() + QLatin1Char('"'))) << stored.toStdString();
    state().removePosition(*film);
    EXPECT_EQ(changed.count(), 1) << "nothing to remove, nothing to announce";
}

TEST_F(AppStateViewsTest, EachProfileKeepsItsOwnListsAndAForgottenOneLeavesNoKeys)
{
    const MediaItemPtr film = state().views().shown()->movies->front();
    state().toggleFavorite(*film);
    const Profile second = m_profiles->add("Second", false);
    m_profiles->select(second.id);
    EXPECT_TRUE(state().lists().favorites().isEmpty());
    // Another film than the main profile's favourite, so lists that leaked between the profiles
    // would show different keys.
    state().toggleFavorite(*state().views().shown()->movies->back());
    state().rememberSearch("drama");
    EXPECT_TRUE(m_harness.prefs().contains("favorites:" + second.id));

    m_profiles->select("main");
    EXPECT_EQ(state().lists().favorites(), QStringList({film->key()}));
    m_profiles->remove(second.id);
    // Removing the profile and clearing its stored lists are separate steps here. The second is a
    // task, so it has to finish before the keys are read.
    awaitTask(state().forgetProfile(second.id));
    // Looks at every stored key with the profile's suffix, so a list this test did not fill is
    // covered too. The main profile's keys carry no suffix.
    for (const QString &key : m_harness.prefs().keys())
        EXPECT_FALSE(key.endsWith(":" + second.id)) << key.toStdString();
    EXPECT_EQ(m_harness.prefs().getStringList("favorites"), QStringList({film->key()}));
}

TEST_F(AppStateViewsTest, DamagedPositionsAndRecentsDoNotStopTheStart)
{
    const MediaItemPtr film = state().views().shown()->movies->front();
    state().toggleFavorite(*film);
    state().rememberSearch("drama");
    state().createCollection("Later");
    // One value is broken JSON, the other has the wrong type. Both are written before the restart
    // because the lists are read at the start, and the checks below show that damage to one key
    // leaves the other lists whole.
    m_harness.prefs().setString("positions", "{not json");
    m_harness.prefs().setString("recents", "a text where a list belongs");
    m_harness.restart();
    EXPECT_TRUE(m_harness.state().lists().positions().isEmpty());
    EXPECT_TRUE(m_harness.state().lists().recents().empty());
    EXPECT_EQ(m_harness.state().lists().favorites(), QStringList({film->key()}));
    EXPECT_EQ(m_harness.state().lists().searches(), QStringList({"drama"}));
    EXPECT_EQ(m_harness.state().collectionNames(), QStringList({"Later"}));
}

// A platform row that is there and keeps what it was given.
class KeptWatchNext final : public WatchNextSink
{
public:
    [[nodiscard]] bool available() const override { return true; }
    QCoro::Task<> publish(ContinueList entries) override
    {
        published.push_back(std::move(entries));
        co_return;
    }
    // One entry for each publish, oldest first: the size counts the publishes and back() is the
    // row as it stands.
    std::vector<ContinueList> published;
};

TEST_F(AppStateViewsTest, ABurstOfChangesPublishesTheWatchNextRowOnce)
{
    auto sink = std::make_shared<KeptWatchNext>();
    // The options are set before the restart so that the new state starts with this sink and
    // delay.
    m_harness.options().watchNext = sink;
    m_harness.options().watchNextDelay = 200ms;
    m_harness.restart();
    bindSettingsAndProfiles();
    ASSERT_TRUE(m_harness.settle());
    // The lists read at the start are published once.
    ASSERT_TRUE(test::AppStateHarness::waitUntil([&] { return sink->published.size() == 1; }));

    const MediaItemPtr film = state().views().shown()->movies->front();
    ASSERT_TRUE(film->url);
    // Three changes in a row, well inside the 200 ms delay. The start already published once, so a
    // total of two means that one publish covered all three.
    state().markWatched(film);
    state().savePosition(*film, 20min, 90min);
    state().savePosition(*film, 21min, 90min);
    ASSERT_TRUE(test::AppStateHarness::waitUntil([&] { return sink->published.size() >= 2; }));
    EXPECT_EQ(sink->published.size(), 2u);
    ASSERT_EQ(sink->published.back().size(), 1u);
    EXPECT_EQ(sink->published.back().front().item, film);
    EXPECT_EQ(sink->published.back().front().position, 21 * 60'000);

    // With the row switched off, an empty row.
    m_settings->set("watchNextRow", false);
    // Published directly, without waiting for the delay. The sink has to receive an empty list,
    // because the row would otherwise keep its last entry.
    awaitTask(state().publishWatchNext());
    EXPECT_TRUE(sink->published.back().empty());
}

TEST_F(AppStateViewsTest, AReplacedLibraryIsFreedOnTheReleaseThreadOnceTheScreensLetGo)
{
    // A screen that keeps the shown catalog and re-reads it on every announcement.
    CatalogPtr screen = state().views().shown();
    QObject::connect(&state(), &AppState::changed, [&] { screen = state().views().shown(); });
    m_settings->set("sortAz", true);

    // Signing out has to stay last: the other two need an active source, and each round needs
    // films to filter.
    const struct {
        const char *label;
        std::function<void()> replace;
    } replacements[] = {
        {"a quiet refresh", [this] { awaitTask(state().activate(*state().library().active(), true)); }},
        {"another source", [this] { awaitTask(state().addSource(test::xtreamSourceOf("Other", m_provider))); }},
        {"signing out", [this] { state().signOut(); }},
    };
    for (const auto &replacement : replacements) {
        SCOPED_TRACE(replacement.label);
        // Every view the screens read, over the library about to be replaced.
        const MediaListPtr films = state().views().filterVod("movie", state().views().shown()->movies);
        ASSERT_FALSE(films->empty());
        (void)state().views().searchIndex();
        (void)state().views().byKey(films->front()->key());
        (void)state().views().animeCount();
        (void)state().views().languagesFor("live");
        (void)state().views().alternatesFor(*state().views().shown()->live->front());
        const MediaItemPtr onScreen = films->front();
        const QString name = onScreen->name;
        // Weak pointers, so the test does not keep alive what it expects to be freed. The list in
        // films is still held at the end of the round, which shows that a filtered list does not
        // hold its catalog either.
        const std::weak_ptr<const Catalog> old = state().library().catalog();
        const std::weak_ptr<const Catalog> oldShown = state().views().shown();

        // The release thread is busy: what is handed to it waits.
        std::promise<void> open;
        // A shared_ptr deleter must be copyable. A plain future can only be moved, so the lambda
        // holds a shared one.
        std::shared_future<void> gate = open.get_future().share();
        state().release().release(std::shared_ptr<const int>(new int(0), [gate](const int *busy) {
            gate.wait();
            delete busy;
        }));
        replacement.replace();
        EXPECT_NE(screen.get(), oldShown.lock().get()) << "the screen was told";
        // The release thread is stuck at the gate. An old catalog that is already gone must
        // therefore have been freed on the calling thread.
        EXPECT_FALSE(old.expired()) << "freed here rather than on the release thread";

        open.set_value();
        // Waits until the release thread has worked through what was handed to it; before that the
        // expiry checks would race with it.
        state().release().flush();
        EXPECT_TRUE(old.expired()) << "something here still holds the old library";
        EXPECT_TRUE(oldShown.expired());
        EXPECT_EQ(onScreen->name, name) << "what a screen still shows lives on";
    }
    EXPECT_EQ(state().library().catalog(), emptyCatalog());
}

TEST(AppStateWithoutSettings, CompanionAndAnimeFollowTheirDefaults)
{
    test::AppStateHarness harness;
    harness.start();
    AppState &state = harness.state();
    // "auto" with nothing loaded: no anime, so no tab; the companion's default address is valid.
    EXPECT_FALSE(state.animeVisible());
    EXPECT_TRUE(state.marvikVisible());
    EXPECT_EQ(state.views().shown(), state.library().catalog() ? state.library().catalog() : emptyCatalog());
}

} // namespace
