// The channel-first browse body over a test provider's library on 127.0.0.1: categories and
// their counts, the selection the preview pane follows, and the short guides of the rows with
// the provider's request log.
#include "layouts/control_view.h"

#include "services/catalog/channel_filter.h"
#include "support/stack_window.h"
#include "support/ui_library_fixture.h"

#include <QAbstractItemModelTester>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

using namespace brintle;

// Checks the static helpers against a fixed UTC time, so the results depend on neither the clock
// nor the time zone of the machine.
TEST(ControlViewTimes, LeftAndProgress)
{
    const QDateTime now(QDate(2026, 3, 7), QTime(20, 0), QTimeZone::utc());
    constexpr qint64 kMinute = 60;
    struct Left {
        const char *name;
        qint64 secondsLeft;
        const char *text;
    };
    // Minutes are rounded down: 59 × 60 + 59 = 3599 seconds is still "59 min left", and 125 × 60 +
    // 30 = 7530 seconds gives 2h 5m. Less than a full minute, including a stop time in the past,
    // reads "ending". From 60 minutes on, the hour form is used even with 0 minutes.
    const Left lefts[] = {
        {"under a minute", 59, "ending"},
        {"already over", -300, "ending"},
        {"one minute", 60, "1 min left"},
        {"59 minutes and change", 59 * kMinute + 59, "59 min left"},
        {"one hour", 60 * kMinute, "1h 0m left"},
        {"65 minutes", 65 * kMinute, "1h 5m left"},
        {"125 minutes", 125 * kMinute + 30, "2h 5m left"},
    };
    for (const Left &c : lefts)
        EXPECT_EQ(ControlViewModel::left(now, now.addSecs(c.secondsLeft)), QString::fromUtf8(c.text)) << c.name;

    struct Progress {
        const char *name;
        qint64 startOffset, stopOffset; // seconds from now
        double expected;
    };
    // A programme of no or negative length must give 0 rather than a division by zero, and times
    // outside the programme are held to 0 or 1. "A quarter in" started 900 seconds ago and lasts
    // 900 + 2700 = 3600 seconds, so 900 / 3600 = 0.25.
    const Progress progresses[] = {
        {"start equals stop", 0, 0, 0},    {"stop before start", 10, -10, 0},  {"before the start", 60, 3660, 0},
        {"after the stop", -3660, -60, 1}, {"a quarter in", -900, 2700, 0.25},
    };
    for (const Progress &c : progresses)
        EXPECT_DOUBLE_EQ(ControlViewModel::progress(now.addSecs(c.startOffset), now.addSecs(c.stopOffset), now),
                         c.expected)
            << c.name;
    // The limit of 800 is itself wide and 799 is not. With the second argument true, the width of
    // 320 counts as wide too.
    EXPECT_TRUE(ControlViewModel::isWide(800, false));
    EXPECT_FALSE(ControlViewModel::isWide(799, false));
    EXPECT_TRUE(ControlViewModel::isWide(320, true));
}

namespace {

using Requests = std::vector<testprovider::LoggedRequest>;

// Builds real view models over the loaded library and reads the provider's request log. The models
// get the addresses of the fixture's settings and state, which outlive them because the models are
// locals of the test bodies.
class ControlWithProvider : public test::UiLibraryFixture
{
protected:
    // Each call gives a new model with a selection and guides of its own. The tests call load()
    // first, so the state already has a catalog when the model is attached to it.
    std::unique_ptr<ControlViewModel> view(MediaKind kind)
    {
        auto model = std::make_unique<ControlViewModel>();
        model->setSettings(&m_settings);
        model->setAppState(&state());
        model->setKind(kind);
        return model;
    }

    // Picks the guide requests out of the provider's log. The log runs on through a test, so the
    // expected sizes are running totals: 2 after the first channel, 3 once a second one has been
    // asked for.
    Requests guideRequests()
    {
        Requests found;
        for (auto &request : m_provider.server().requests())
            if (request.route == "get_short_epg")
                found.push_back(std::move(request));
        return found;
    }

    // A failed ASSERT leaves this helper but not the test that called it: the test is marked as
    // failed and runs on without the fault.
    void fault(const std::string &route, const char *kind)
    {
        ASSERT_TRUE(test::setFault(m_provider.server(), route, kind));
    }

    // Waits until the channel's guide has been answered.
    static bool answered(ControlViewModel &model, const MediaItem &channel)
    {
        // A failed request counts as answered as well: after an error guideOf() is non-null and
        // the row says that there is no guide data. The wait pumps the event loop, which lets the
        // reply arrive.
        return QTest::qWaitFor([&] { return model.guideOf(channel.id) != nullptr; }, 20000);
    }

    // A category row (1 and up) with at least `least` channels.
    static int categoryWith(const ControlViewModel &model, int least)
    {
        const QVariantList rows = model.categories();
        // Row 0 is the "All" entry and would nearly always be large enough, so the search starts
        // at 1. It returns the first match, or -1 if no category has enough channels, which is no
        // valid row for pick().
        for (int row = 1; row < rows.size(); ++row)
            if (rows.at(row).toMap().value(QStringLiteral("count")).toInt() >= least)
                return row;
        return -1;
    }
};

} // namespace

TEST_F(ControlWithProvider, ChoosingACategoryClearsTheSelection)
{
    load();
    const auto live = view(MediaKind::live);
    // The tester stays attached to the model for the rest of the test, so the category changes and
    // resets below are also checked for consistent model signals.
    QAbstractItemModelTester tester(live->items());
    const int total = static_cast<int>(state().views().shown()->live->size());
    ASSERT_GE(total, 20);
    ASSERT_EQ(live->count(), total);
    EXPECT_EQ(live->selectedItem(), live->visible()->front()) << "the first item is selected at first";
    live->focusItem(5);
    EXPECT_EQ(live->selectedIndex(), 5);

    const int row = categoryWith(*live, 3);
    ASSERT_GT(row, 0);
    // The rows have "All" in front, which the catalog's list lacks, so they are shifted by one:
    // row 1 is liveCategories[0].
    const QString id = state().views().shown()->liveCategories->at(std::size_t(row - 1)).id;
    live->pick(row);
    EXPECT_EQ(live->chosen(), row);
    ASSERT_EQ(live->count(), live->categories().at(row).toMap().value("count").toInt());
    for (const MediaItemPtr &item : *live->visible())
        EXPECT_EQ(item->cat, id);
    EXPECT_EQ(live->selectedItem(), live->visible()->front()) << "the pane shows the category's first item";
    live->focusItem(2);
    EXPECT_EQ(live->selectedIndex(), 2);
    // A change elsewhere (a favourite marked) keeps the rows, and so their focus, and the selection.
    const int resets = live->items()->resets();
    state().toggleFavorite(*live->visible()->at(0));
    EXPECT_EQ(live->items()->resets(), resets);
    EXPECT_EQ(live->selectedIndex(), 2);
    // The same category again still starts over.
    live->pick(row);
    EXPECT_EQ(live->selectedIndex(), 0);
    // Row 0 removes the category altogether: category() becomes empty instead of holding an id for
    // "All", and the full list is back with its first item selected.
    live->pick(0);
    EXPECT_FALSE(live->category().has_value());
    EXPECT_EQ(live->count(), total);
    EXPECT_EQ(live->selectedIndex(), 0);
    EXPECT_EQ(live->chips().size(), live->categories().size());
    EXPECT_EQ(live->actionText(), "Watch");

    const auto movies = view(MediaKind::movie);
    EXPECT_EQ(movies->actionText(), "Play");
    EXPECT_EQ(view(MediaKind::series)->actionText(), "Episodes");
}

// Tells an empty result caused by a filter from one that is simply empty. With one favourite and
// favoritesOnly set, a single channel remains, so a category without that channel drops to 0 but
// keeps its row.
TEST_F(ControlWithProvider, ACategoryFilteredAwayShowsTheFilterMessage)
{
    load();
    const auto live = view(MediaKind::live);
    const MediaItemPtr favourite = live->visible()->front();
    state().toggleFavorite(*favourite);
    state().setChannelFilter(ChannelFilter().copyWith({.favoritesOnly = true}));
    ASSERT_EQ(live->count(), 1);
    EXPECT_FALSE(live->noMatch());

    const QVariantList rows = live->categories();
    EXPECT_EQ(rows.at(0).toMap().value("count").toInt(), 1) << "All counts the filtered channels";
    // Keeps the last category whose count is 0. It stays -1 if there is none, and the assertion
    // below then stops the test before pick().
    int empty = -1;
    for (int row = 1; row < rows.size(); ++row)
        if (rows.at(row).toMap().value("count").toInt() == 0)
            empty = row;
    ASSERT_GT(empty, 0);
    live->pick(empty);
    EXPECT_EQ(live->count(), 0);
    EXPECT_TRUE(live->noMatch());
    EXPECT_EQ(live->noMatchText(), "No channels match the filters.");
    EXPECT_EQ(live->selectedItem(), nullptr) << "an empty pane";
    // The "All" count still follows the filter and not the chosen category, so picking an empty
    // category leaves it at 1.
    EXPECT_EQ(live->categories().at(0).toMap().value("count").toInt(), 1);

    // A film category that is merely empty while no filter hides anything shows an empty grid;
    // a filter that hides every film shows the message.
    const auto movies = view(MediaKind::movie);
    EXPECT_FALSE(movies->noMatch());
    state().setVodFilter(QStringLiteral("movie"), VodFilter().copyWith({.text = QStringLiteral("zzqx-nothing")}));
    EXPECT_EQ(movies->count(), 0);
    EXPECT_TRUE(movies->noMatch());
    EXPECT_EQ(movies->noMatchText(), "No titles match the filters.");
}

TEST_F(ControlWithProvider, ARemovedCategoryIsClearedAfterAReload)
{
    load();
    const auto live = view(MediaKind::live);
    // At least two channels are needed, because focusItem(1) moves the selection off the first
    // one. Otherwise a selection that fell back to the start would look the same as one that was
    // kept.
    const int row = categoryWith(*live, 2);
    ASSERT_GT(row, 0);
    live->pick(row);
    live->focusItem(1);
    const MediaItemPtr selected = live->selectedItem();
    const int chosenCount = live->count();

    // The same catalog again: the choice and the selected channel stay (as the same titles).
    reload();
    live->setCatalog(state().views().shown());
    EXPECT_EQ(live->chosen(), row);
    EXPECT_EQ(live->count(), chosenCount);
    ASSERT_NE(live->selectedItem(), nullptr);
    // Compared by key() and not by pointer, so the check holds even when the reload has built new
    // item objects for the same titles.
    EXPECT_EQ(live->selectedItem()->key(), selected->key());

    // With this fault the reloaded catalog no longer has the chosen category, though its channels
    // are still there. The model must drop the choice, or it would filter by an id that matches
    // nothing and show an empty list.
    fault("get_live_categories", "array");
    reload();
    live->setCatalog(state().views().shown());
    EXPECT_FALSE(live->category().has_value());
    EXPECT_EQ(live->chosen(), 0);
    EXPECT_EQ(live->count(), static_cast<int>(state().views().shown()->live->size()))
        << "not an empty list under filters that are off";
    EXPECT_FALSE(live->noMatch());
}

TEST_F(ControlWithProvider, RowsShowWhatIsOnNowAndNoGuideDataAfterAFailure)
{
    load();
    const auto live = view(MediaKind::live);
    // A plain QObject stands in for the row's delegate. rowGuide() takes it along with the index,
    // and the guide request depends on its lifetime, as the fast scroll test shows.
    QObject row;
    const MediaItemPtr first = live->visible()->at(0);
    // The first call starts the request and returns at once with a pending guide. The row is
    // filled by calling again after the answer, as is done further down.
    QVariantMap guide = live->rowGuide(0, &row);
    EXPECT_TRUE(guide.value("pending").toBool());
    EXPECT_EQ(guide.value("title").toString(), " ") << "a single space while pending";
    ASSERT_TRUE(answered(*live, *first));

    // Asks for the same guide directly, to have entries to compare with. This goes out as a
    // request of its own, which is why the log holds two below.
    const std::vector<EpgEntry> entries = test::awaitTask(state().details().epg(*first));
    const QDateTime now = QDateTime::currentDateTime();
    const auto current = std::ranges::find_if(entries, [&](const EpgEntry &e) { return e.isNow(now); });
    ASSERT_NE(current, entries.end()) << "the provider has a programme on now";
    guide = live->rowGuide(0, &row);
    EXPECT_FALSE(guide.value("pending").toBool());
    EXPECT_TRUE(guide.value("current").toBool());
    EXPECT_EQ(guide.value("title").toString(), current->title);
    const double progress = guide.value("progress").toDouble();
    EXPECT_GE(progress, 0.0);
    EXPECT_LE(progress, 1.0);
    EXPECT_TRUE(guide.value("left").toString().endsWith("left") || guide.value("left").toString() == "ending");

    // The pane shares the row's request and shows now and what comes next.
    const QVariantMap pane = live->paneGuide();
    EXPECT_EQ(pane.value("title").toString(), current->title);
    EXPECT_TRUE(pane.value("times").toString().contains(" – "));
    EXPECT_LE(pane.value("upcoming").toList().size(), 3);
    EXPECT_EQ(guideRequests().size(), 2u) << "one for the view, one for the check above";

    // The fault is set after the first channel was answered, so it affects just the second one.
    // Its failure must not disturb the guide already held for the first.
    fault("get_short_epg", "500");
    const MediaItemPtr second = live->visible()->at(1);
    (void)live->rowGuide(1, &row);
    ASSERT_TRUE(answered(*live, *second));
    guide = live->rowGuide(1, &row);
    EXPECT_FALSE(guide.value("current").toBool());
    EXPECT_EQ(guide.value("title").toString(), "No guide data");
    EXPECT_EQ(guide.value("left").toString(), "");
    live->focusItem(1);
    EXPECT_EQ(live->paneGuide().value("empty").toString(), "No guide data for this channel.");

    // Kept for the view's life: no second request for either channel.
    (void)live->rowGuide(0, &row);
    (void)live->rowGuide(1, &row);
    // Leaves a stray request time to reach the log before the count is taken. The total is the 2
    // from above plus the failed one, so a failure is remembered and not retried.
    QTest::qWait(50);
    EXPECT_EQ(guideRequests().size(), 3u);
}

TEST_F(ControlWithProvider, TwoChannelsWithTheSameIdShareOneRequest)
{
    load();
    // The first channel again as a channel of a combined source: same id, another key.
    const CatalogPtr &shown = state().views().shown();
    // The item, the list and the catalog are each copied before they are changed, so the catalog
    // held by the app state stays as it was. A different `src` is enough to give the copy another
    // key.
    MediaItem copy = *shown->live->front();
    copy.src = QStringLiteral("Other");
    MediaList live = *shown->live;
    live.push_back(makeItem(copy));
    const auto catalog = std::make_shared<Catalog>(*shown);
    catalog->live = makeList(std::move(live));

    const auto model = view(MediaKind::live);
    model->setCatalog(CatalogPtr(catalog));
    // The copy was appended, so the old size is its index: with 20 channels before, it sits at row
    // 20 and the model counts 21.
    const int last = static_cast<int>(shown->live->size());
    ASSERT_EQ(model->count(), last + 1);
    ASSERT_NE(model->visible()->front()->key(), model->visible()->back()->key());
    QObject rows;
    (void)model->rowGuide(0, &rows);
    (void)model->rowGuide(last, &rows);
    // Guides are looked up by channel id, so the one answer fills both rows although their keys
    // differ.
    ASSERT_TRUE(answered(*model, *model->visible()->back()));
    EXPECT_EQ(model->rowGuide(0, &rows).value("title"), model->rowGuide(last, &rows).value("title"));
    EXPECT_EQ(guideRequests().size(), 1u);
}

TEST_F(ControlWithProvider, AFastScrollNeverRunsMoreThanFourRequests)
{
    // Guide answers are slowed so that requests overlap. If each were answered before the next row
    // asked, the limit of four would never be put to the test.
    fault("get_short_epg", "slow:200");
    load();
    const auto live = view(MediaKind::live);
    // Clears the peak recorded so far, so that the figure checked at the end covers the scroll and
    // not the loading before it.
    m_provider.server().resetInFlight();
    // Rows come into view one by one; each goes again five rows later, as a quick scroll
    // builds and drops them.
    const int total = live->count();
    ASSERT_GE(total, 20);
    std::vector<std::unique_ptr<QObject>> rows;
    // After step i the rows i-4 to i are alive: at i = 5 row 0 goes and rows 1 to 5 remain. The
    // short wait in each step runs the event loop, so requests can start and finish while rows
    // come and go. Without it they would pile up until after the loop.
    for (int i = 0; i < total; ++i) {
        rows.push_back(std::make_unique<QObject>());
        (void)live->rowGuide(i, rows.back().get());
        if (i >= 5)
            rows[std::size_t(i - 5)].reset();
        EXPECT_LE(state().details().shortGuideGate().running(), 4);
        QTest::qWait(5);
    }
    // The rows still shown get their guides; those that went before their turn are never asked.
    for (int i = total - 5; i < total; ++i)
        ASSERT_TRUE(answered(*live, *live->visible()->at(std::size_t(i)))) << i;
    // The log is read once nothing is running any more, or late requests would be left out of the
    // counts below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return state().details().shortGuideGate().running() == 0; }, 20000));
    const Requests asked = guideRequests();
    // Fewer requests than channels shows that rows destroyed while waiting gave up their place.
    // The server's own peak then confirms the limit of four from the receiving end.
    EXPECT_LT(asked.size(), std::size_t(total));
    EXPECT_LE(m_provider.server().inFlight("get_short_epg").peak, 4);
    // A set keeps equal query strings once, so a channel asked for twice would make it smaller
    // than the list of requests.
    std::set<std::string> ids;
    for (const auto &request : asked)
        ids.insert(request.query);
    EXPECT_EQ(ids.size(), asked.size()) << "no channel asked twice";

    // A row that comes back after its request was dropped asks again.
    QObject back;
    const MediaItemPtr dropped = live->visible()->at(10);
    // Whether row 10 got its turn before it was dropped depends on timing, so the second request
    // is tried just when there is no guide for it. Index 10 exists, because at least 20 channels
    // were asserted.
    if (live->guideOf(dropped->id) == nullptr) {
        (void)live->rowGuide(10, &back);
        EXPECT_TRUE(answered(*live, *dropped));
    }
}

TEST_F(ControlWithProvider, RowsAndPosterTilesOpenAndHold)
{
    // With this setting off, opening a channel goes straight to the player, which the page name
    // below relies on.
    m_settings.set(QStringLiteral("watchPage"), false);
    load();
    test::StackWindow window;
    window.navigator().setRoute(RouteEnv::of(&m_settings, &state()));
    const auto live = view(MediaKind::live);
    live->setNavigator(&window.navigator());
    const int row = categoryWith(*live, 2);
    live->pick(row);
    ASSERT_GE(live->count(), 2);
    ASSERT_TRUE(live->open(1));
    EXPECT_EQ(window.topPage(), QStringLiteral("PlayerScreen"));
    EXPECT_EQ(window.args().value(QStringLiteral("item")).value<MediaItemPtr>(), live->visible()->at(1));
    // The queue is the list as shown, so it has the size of the picked category and not of the
    // whole library.
    EXPECT_EQ(window.args().value(QStringLiteral("queue")).toList().size(), live->count());

    // The poster's long press marks the title; the pane's heart does the same for the selection.
    const auto movies = view(MediaKind::movie);
    movies->hold(window.page(), 3);
    EXPECT_TRUE(movies->isFavorite(3));
    // hold() works on an index and the heart on the selection, so the same title must be selected
    // before the two can be compared. The second toggle takes the mark away again.
    movies->focusItem(3);
    EXPECT_TRUE(movies->selectedFavorite());
    movies->toggleSelectedFavorite();
    EXPECT_FALSE(movies->isFavorite(3));
    // Which film stands at index 3 is up to the provider, so an empty text passes too. What must
    // not appear is a rating of zero behind the star.
    EXPECT_TRUE(movies->selectedAbout().isEmpty() || !movies->selectedAbout().startsWith("★ 0"));
}
