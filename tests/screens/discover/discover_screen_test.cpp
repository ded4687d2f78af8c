// The discover page's model against the metadata stand-in of the test provider: no key, lists
// that fail one by one or all at once, "Try again", only-mine, what a card opens, and one
// matcher per shown catalog.
#include "screens/discover/discover_screen.h"

#include "services/diagnostics/nav_guard.h"
#include "services/metadata/library_matcher.h"
#include "state/settings_state.h"
#include "support/await_task.h"
#include "support/popup_scene.h"
#include "support/stack_window.h"
#include "support/ui_app_state.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace brintle;
using namespace std::chrono_literals;

namespace {

// Runs the discover model against an in-process server that acts both as the provider and as the
// metadata host, so its list requests can be counted and made to fail. SetUp loads the served
// catalog before a test begins. The test then sets a key, before or after model() starts the
// model, waits in settled() until the status leaves "loading", and reads the rows and counters.
// Each model borrows the fixture's settings and app state by pointer, so it has to go before the
// fixture does.
class DiscoverWithStandIn : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_provider.started());
        // The guard is reached through static calls, so what is set here outlives the fixture.
        // TearDown resets it again for the tests that follow.
        NavGuard::reset();
        NavGuard::setGap(0ms);
        test::awaitTask(m_settings.init());
        m_ui.state().bindSettings(&m_settings);
        // The load is awaited here because tests dereference views().shown() without a wait of
        // their own.
        test::awaitTask(m_ui.load(m_provider));
    }
    void TearDown() override { NavGuard::reset(); }

    AppState &state() { return m_ui.state(); }
    // Called before model() it gives a start with a key; called after, it checks that a running
    // model reacts to the change.
    void setKey() { m_settings.set(QStringLiteral("tmdbKey"), QStringLiteral("test-metadata-key")); }
    // Both pointers are handed over before start(), so the first status already reflects whether a
    // key is set.
    std::unique_ptr<DiscoverModel> model()
    {
        auto out = std::make_unique<DiscoverModel>();
        out->setSettings(&m_settings);
        out->setAppState(&state());
        out->start();
        return out;
    }
    // "noKey", "rows" and "failed" all end the wait, so callers still check which one was reached.
    // A status that is not "loading" at the time of the call returns true at once; false means 10
    // seconds passed.
    bool settled(DiscoverModel &discover)
    {
        return QTest::qWaitFor([&] { return discover.status() != QStringLiteral("loading"); }, 10000);
    }
    int listRequests()
    {
        // Held in a local so that both iterators below come from the same list. The count covers
        // what was logged since the last clearRequests().
        const auto log = m_provider.server().requests();
        return static_cast<int>(std::count_if(
            log.begin(), log.end(), [](const testprovider::LoggedRequest &r) { return r.route == "metadata"; }));
    }
    static QStringList titles(const DiscoverModel &discover)
    {
        QStringList out;
        for (const QVariant &row : discover.rows())
            out << row.toMap().value(QStringLiteral("title")).toString();
        return out;
    }

    // Declared first because m_ui reads its address. Members are destroyed in reverse order, so
    // the server also outlives the state that talks to it.
    test::InProcessProvider m_provider{[] {
        testprovider::ServerOptions options;
        options.catalog = {.live = 10, .movies = 40, .series = 20, .seed = 3};
        options.guideChannels = 0;
        return options;
    }()};
    // Lists and images both go to the in-process server, which is how listRequests() can find them
    // in its log.
    test::UiAppState m_ui{[this](AppStateOptions &options) {
        options.metadataHost = m_provider.baseUrl();
        options.metadataImageHost = m_provider.baseUrl();
        options.metadataLimit = 5s;
    }};
    // Built on the stores of m_ui, so it has to be declared after it.
    SettingsState m_settings{m_ui.prefsHandle(), m_ui.keysHandle()};
};

// Order matters, since titles() is compared with the whole list. Three kinds of list, each for
// movies and series, make the six requests counted below.
const QStringList kAllRows{QStringLiteral("Trending movies"),  QStringLiteral("Trending series"),
                           QStringLiteral("Popular movies"),   QStringLiteral("Popular series"),
                           QStringLiteral("Top rated movies"), QStringLiteral("Top rated series")};

} // namespace

TEST_F(DiscoverWithStandIn, NoKeyShowsTheHintAndAsksNothing)
{
    // Drops what the fixture's own load logged, so that the counts below start at zero.
    m_provider.server().clearRequests();
    const auto discover = model();
    EXPECT_EQ(discover->status(), QStringLiteral("noKey"));
    state().rememberSearch(QStringLiteral("any change"));
    // Nothing should happen, so there is no condition to wait for. Running the event loop briefly
    // gives an unwanted request time to reach the log.
    QTest::qWait(50);
    EXPECT_EQ(discover->loads(), 0);
    EXPECT_EQ(listRequests(), 0);

    // Setting a key starts the load: six lists at once, once.
    setKey();
    // This works only if setKey() moves the model to "loading" before it returns; otherwise the
    // old "noKey" would end the wait at once.
    ASSERT_TRUE(settled(*discover));
    EXPECT_EQ(discover->status(), QStringLiteral("rows"));
    EXPECT_EQ(titles(*discover), kAllRows);
    EXPECT_EQ(listRequests(), 6);
    state().rememberSearch(QStringLiteral("another change"));
    // loads() counts rounds, not requests: the six requests above are one load.
    EXPECT_EQ(discover->loads(), 1);
}

TEST_F(DiscoverWithStandIn, FailingListsAndTryAgain)
{
    setKey();
    ASSERT_TRUE(test::setFault(m_provider.server(), "metadata/movie/popular", "500"));
    auto discover = model();
    ASSERT_TRUE(settled(*discover));
    QStringList expected = kAllRows;
    expected.removeAll(QStringLiteral("Popular movies"));
    EXPECT_EQ(titles(*discover), expected) << "the failing list is left out";

    // The shorter path covers all the lists, where the fault above named one. A single failure
    // still gave "rows"; "failed" needs every list to fail.
    ASSERT_TRUE(test::setFault(m_provider.server(), "metadata", "not-json"));
    discover = model();
    ASSERT_TRUE(settled(*discover));
    EXPECT_EQ(discover->status(), QStringLiteral("failed"));
    EXPECT_TRUE(discover->rows().isEmpty());

    m_provider.server().clearFaults();
    discover->retry();
    // Read before the event loop runs again: retry() has to enter "loading" itself, or settled()
    // would return on the old "failed".
    EXPECT_EQ(discover->status(), QStringLiteral("loading"));
    ASSERT_TRUE(settled(*discover));
    EXPECT_EQ(discover->status(), QStringLiteral("rows"));
    EXPECT_EQ(titles(*discover), kAllRows);
    // Counted by the second model alone: its failed round is 1 and the retry is 2.
    EXPECT_EQ(discover->loads(), 2);
}

TEST_F(DiscoverWithStandIn, OnlyMineBadgesAndWhatACardOpens)
{
    setKey();
    const auto discover = model();
    ASSERT_TRUE(settled(*discover));
    // A separate matcher over the same shown catalog gives the expected item for each card.
    const LibraryMatcher matcher(*state().views().shown()->movies, *state().views().shown()->series);
    int mine = 0;
    int missing = 0;
    const QVariantList rows = discover->rows();
    for (int r = 0; r < rows.size(); ++r) {
        const QVariantList cards = rows.at(r).toMap().value(QStringLiteral("cards")).toList();
        for (int c = 0; c < cards.size(); ++c) {
            const bool badge = cards.at(c).toMap().value(QStringLiteral("mine")).toBool();
            EXPECT_EQ(discover->itemAt(r, c), matcher.find(*discover->titleAt(r, c)));
            (badge ? mine : missing) += 1;
        }
    }
    // At least five of each, so the filter has cards to keep and to drop, and the search further
    // down can find one of both kinds.
    EXPECT_GT(mine, 4) << "the stand-in lists titles of the served catalog";
    EXPECT_GT(missing, 4);

    // Only mine: titles without a match go, and rows left empty go with their headings.
    discover->setOnlyMine(true);
    int kept = 0;
    for (const QVariant &row : discover->rows())
        for (const QVariant &card : row.toMap().value(QStringLiteral("cards")).toList()) {
            EXPECT_TRUE(card.toMap().value(QStringLiteral("mine")).toBool());
            ++kept;
        }
    // Every kept card has the badge and the number equals the earlier count, so the filter loses
    // no match.
    EXPECT_EQ(kept, mine);
    EXPECT_FALSE(titles(*discover).contains(QStringLiteral("Top rated series")))
        << "the stand-in's top-rated series are none of the catalog's";
    // The search below needs a card without a match, and row and card numbers refer to the rows as
    // currently filtered.
    discover->setOnlyMine(false);

    // A library title opens its page; another the sheet. The pages and sheets a card opens read
    // the state singletons.
    test::StackWindow window;
    window.provide(&state(), &m_settings);
    discover->setNavigator(&window.navigator());
    int libraryRow = -1;
    int libraryCard = -1;
    int otherRow = -1;
    int otherCard = -1;
    for (int r = 0; r < discover->rows().size(); ++r)
        for (int c = 0; discover->titleAt(r, c); ++c) {
            // Only the first hit is kept. Series are passed over for the library pick, while the
            // other pick may be either kind.
            if (discover->itemAt(r, c) && libraryRow < 0 && !discover->titleAt(r, c)->isTv) {
                libraryRow = r;
                libraryCard = c;
            }
            if (!discover->itemAt(r, c) && otherRow < 0) {
                otherRow = r;
                otherCard = c;
            }
        }
    ASSERT_GE(libraryRow, 0);
    ASSERT_GE(otherRow, 0);
    ASSERT_TRUE(discover->open(window.page(), libraryRow, libraryCard));
    EXPECT_EQ(window.topPage(), QStringLiteral("DetailScreen"));
    EXPECT_EQ(window.args().value(QStringLiteral("item")).value<MediaItemPtr>(),
              discover->itemAt(libraryRow, libraryCard));
    ASSERT_TRUE(discover->open(window.page(), otherRow, otherCard));
    QQuickItem *sheet = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (sheet = test::findItem(window.view().contentItem(), QStringLiteral("aboutHeading"))); }, 5000));
    // The expected heading comes from the same function that the next test checks against fixed
    // texts.
    const DiscoverAbout about = discoverAbout(*discover->titleAt(otherRow, otherCard));
    EXPECT_EQ(sheet->property("text").toString(), about.heading);
    EXPECT_TRUE(test::findItem(window.view().contentItem(), QStringLiteral("aboutNotMine"))->isVisible());
}

TEST_F(DiscoverWithStandIn, TheDescriptionSheetTexts)
{
    struct Case {
        const char *name;
        DiscoverTitle title;
        DiscoverAbout about;
    };
    // 7.25 is exact in binary and lies halfway between 7.2 and 7.3, so the first case also fixes
    // the rounding: half goes up, where half-to-even would give 7.2. The second case leaves fields
    // at their defaults, which have to read as "not known": no brackets, an empty rating and the
    // fallback sentence.
    const Case cases[] = {
        {"year and rating",
         {.title = QStringLiteral("Name"), .year = 2001, .voteAverage = 7.25, .overview = QStringLiteral("Plot.")},
         {QStringLiteral("Name (2001)"), QStringLiteral("\u2605 7.3"), QStringLiteral("Plot.")}},
        {"no year, no rating, no overview",
         {.title = QStringLiteral("Name")},
         {QStringLiteral("Name"), QString(), QStringLiteral("No description from your provider yet.")}},
    };
    for (const Case &c : cases) {
        const DiscoverAbout about = discoverAbout(c.title);
        EXPECT_EQ(about.heading, c.about.heading) << c.name;
        EXPECT_EQ(about.rating, c.about.rating) << c.name;
        EXPECT_EQ(about.overview, c.about.overview) << c.name;
    }
}

TEST_F(DiscoverWithStandIn, OneMatcherPerShownCatalog)
{
    setKey();
    const auto discover = model();
    ASSERT_TRUE(settled(*discover));
    EXPECT_EQ(discover->matcherBuilds(), 1);
    // Notifications that keep the shown catalog build nothing, and leave the rows in place.
    QSignalSpy rows(discover.get(), &DiscoverModel::rowsChanged);
    // Each text differs, so every pass is a real change of the state.
    for (int i = 0; i < 5; ++i)
        state().rememberSearch(QStringLiteral("change %1").arg(i));
    QTest::qWait(50);
    EXPECT_EQ(discover->matcherBuilds(), 1);
    EXPECT_EQ(rows.count(), 0);
    discover->setOnlyMine(true);
    // The spy stood at 0 until here, so switching the filter announces the rows exactly once.
    EXPECT_EQ(rows.count(), 1);
    discover->setOnlyMine(false);
    // A new shown catalog gets a matcher of its own.
    m_settings.set(QStringLiteral("sortAz"), !m_settings.sortAz());
    // The setting was inverted rather than given a fixed value, so it changes whatever the default
    // is. The new catalog may arrive later, hence the wait for the count to go from 1 to 2.
    ASSERT_TRUE(QTest::qWaitFor([&] { return discover->matcherBuilds() == 2; }, 10000));
    EXPECT_EQ(discover->loads(), 1) << "the lists are not asked for again";
}
