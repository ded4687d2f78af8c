/*
 * Checks what the home screens show: the order, size and content of shelves and sections, the hero
 * title, and the page that opens from a shelf. Two tests need no library and call static helpers
 * with fixed values. The others load one from the test provider, mark titles as watched, favourite
 * or collected, and read the result either from HomeSections or from a HomeModel set up for a
 * layout. The expected sizes follow from the numbers in the catalog spec, so changing that spec
 * means changing them too.
 */
#include "layouts/home_views.h"

#include "services/diagnostics/nav_guard.h"
#include "state/settings_state.h"
#include "support/await_task.h"
#include "support/stack_window.h"
#include "support/ui_library_fixture.h"

#include <gtest/gtest.h>
#include <utility>

using namespace brintle;

namespace {

// Keeps the order of the shelves, so a single comparison checks both which ones are there and how
// they are arranged.
QStringList titlesOf(const std::vector<HomeShelf> &shelves)
{
    QStringList out;
    for (const HomeShelf &shelf : shelves)
        out.append(shelf.title);
    return out;
}

QStringList titlesOf(const std::vector<Section> &sections)
{
    QStringList out;
    for (const Section &section : sections)
        out.append(section.title);
    return out;
}

// The rating is passed on as given, so a title with an empty rating and one with no rating at all
// stay separate cases.
MediaItemPtr titled(MediaKind kind, std::optional<QString> rating)
{
    MediaItem item;
    item.id = QStringLiteral("1");
    item.name = QStringLiteral("A title");
    item.kind = kind;
    item.rating = std::move(rating);
    return makeItem(std::move(item));
}

} // namespace

TEST(HomeSections, HeroFactsLeaveOutAnEmptyOrZeroRating)
{
    struct Case {
        MediaKind kind;
        std::optional<QString> rating;
        QString facts;
    };
    // The text "0" counts as no rating, just like an empty string or an absent value. The
    // separator goes with it, so the kind stands alone without a trailing dot.
    const Case cases[] = {
        {MediaKind::movie, QStringLiteral("7.4"), QStringLiteral("Movie  ·  ★ 7.4")},
        {MediaKind::series, QStringLiteral("0"), QStringLiteral("Series")},
        {MediaKind::movie, QString(), QStringLiteral("Movie")},
        {MediaKind::live, std::nullopt, QStringLiteral("Live")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HomeSections::heroFacts(*titled(c.kind, c.rating)), c.facts) << c.facts.toStdString();
}

TEST(HomeSections, ShelfRowFollowsPosterSizeAndTvMode)
{
    // With the first two arguments unchanged, setting the third adds 24 to the height: 309 - 285.
    EXPECT_DOUBLE_EQ(HomeSections::rowHeight(false, 1.5, false), 285);
    EXPECT_DOUBLE_EQ(HomeSections::rowHeight(false, 1.5, true), 309);
    EXPECT_DOUBLE_EQ(HomeSections::rowHeight(true, 1.0, false), 150);
}

namespace {

class HomeWithProvider : public test::UiLibraryFixture
{
protected:
    // The first three numbers are channels, films and series. With 40 channels and 60 films there
    // are more than a shelf or section takes, so the cuts at 20, 30 and 40 show, while the 12
    // series fit whole.
    explicit HomeWithProvider(testprovider::CatalogSpec catalog = {40, 60, 12, 5})
        : UiLibraryFixture(std::move(catalog))
    {}

    // The base class sets itself up first, and load() then fills the catalog. shown() dereferences
    // that catalog, so it may be called only after this.
    void SetUp() override
    {
        UiLibraryFixture::SetUp();
        load();
    }

    const Catalog &shown() { return *state().views().shown(); }

    std::unique_ptr<HomeModel> home(const QString &layout)
    {
        auto model = std::make_unique<HomeModel>();
        model->setSettings(&m_settings);
        model->setAppState(&state());
        model->setLayoutName(layout);
        return model;
    }
};

} // namespace

TEST_F(HomeWithProvider, MarqueeAndControlShelfOrder)
{
    state().markWatched(shown().movies->at(2));
    state().toggleFavorite(*shown().series->at(1));
    ASSERT_TRUE(state().createCollection(QStringLiteral("Weekend")));
    state().toggleInCollection(QStringLiteral("Weekend"), *shown().movies->at(5));

    // How many personal shelves there are depends on the recommendations, so the list is taken
    // from the state and fitted into the expected order instead of being written out.
    const QStringList personal = titlesOf(HomeSections::personalShelves(state()));
    ASSERT_TRUE(personal.contains(QStringLiteral("Weekend")));
    EXPECT_EQ(personal.last(), QStringLiteral("Weekend")) << "the recommendation comes first";

    const auto marquee = home(QStringLiteral("marquee"));
    EXPECT_EQ(titlesOf(marquee->shelfList()),
              QStringList({QStringLiteral("Continue watching"), QStringLiteral("My list")}) + personal
                  + QStringList({QStringLiteral("Live now"), QStringLiteral("Movies"), QStringLiteral("Series")}));
    for (const HomeShelf &shelf : marquee->shelfList())
        EXPECT_FALSE(shelf.dense) << shelf.title.toStdString();
    // Two shelves come before the personal ones. If there are 2 of those, "Live now" is at index
    // 4, films at 5 and series at 6.
    EXPECT_EQ(marquee->shelfList().at(personal.size() + 2).items->size(), 20U) << "first 20 channels";
    EXPECT_EQ(marquee->shelfList().at(personal.size() + 3).items->size(), 30U) << "first 30 films";
    EXPECT_EQ(marquee->shelfList().at(personal.size() + 4).items->size(), 12U);
    EXPECT_EQ(marquee->heroItem(), shown().movies->front());

    const auto control = home(QStringLiteral("control"));
    EXPECT_EQ(titlesOf(control->shelfList()),
              QStringList({QStringLiteral("Live now"), QStringLiteral("Continue watching"), QStringLiteral("My list")})
                  + personal + QStringList({QStringLiteral("Movies"), QStringLiteral("Series")}));
    for (const HomeShelf &shelf : control->shelfList())
        EXPECT_TRUE(shelf.dense) << shelf.title.toStdString();
    EXPECT_FALSE(control->heroItem()) << "no hero on the control home";

    // Lists follow the state as it announces changes.
    state().toggleFavorite(*shown().live->at(0));
    // The same model is read again without being rebuilt. Index 1 is "My list", which held the
    // series and now has the channel as well.
    EXPECT_EQ(marquee->shelfList().at(1).items->size(), 2U);
}

TEST_F(HomeWithProvider, SpotlightKeepsEachTitleOnceWhereItFirstAppears)
{
    const MediaItemPtr film = shown().movies->at(0);
    // The film is watched after the channel and so comes first among the recents. It is also made
    // a favourite, which gives it a second place where it could turn up.
    state().markWatched(shown().live->at(3));
    state().markWatched(film);
    state().toggleFavorite(*film);
    state().toggleFavorite(*shown().series->at(0));

    const std::vector<Section> sections = HomeSections::spotlight(state());
    ASSERT_FALSE(sections.empty());
    EXPECT_EQ(sections.front().title, QStringLiteral("All"));
    // A reference into `sections`, which must therefore stay alive and unchanged while `all` is in
    // use.
    const MediaList &all = *sections.front().items;
    EXPECT_EQ(all.at(0), film) << "newest recent first";
    EXPECT_EQ(all.at(1), shown().live->at(3));
    EXPECT_EQ(all.at(2), shown().series->at(0)) << "the film that is also a favourite stays at its recent place";
    EXPECT_EQ(std::ranges::count(all, film), 1);
    QSet<QString> keys;
    for (const auto &item : all)
        keys.insert(item->key());
    EXPECT_EQ(keys.size(), static_cast<qsizetype>(all.size()));
    // 2 recents + 1 more favourite + 40 films (one already in) + 12 series (one already in) + 20 channels
    // (one already in).
    EXPECT_EQ(all.size(), 2U + 1U + 39U + 11U + 19U);

    const QStringList titles = titlesOf(sections);
    EXPECT_EQ(titles.at(1), QStringLiteral("Continue"));
    EXPECT_EQ(titles.at(2), QStringLiteral("My list"));
    // Counted from the end, because the number of personal sections between "My list" and "Movies"
    // can vary.
    EXPECT_EQ(titles.mid(titles.size() - 3),
              QStringList({QStringLiteral("Movies"), QStringLiteral("Series"), QStringLiteral("Live")}));
}

TEST_F(HomeWithProvider, VanishedCollectionShowsNoShelfAndNoSection)
{
    // This item is built by hand and is not in the catalog, so the collection refers to a title
    // that cannot be found. Shelves keep such a collection with an empty list, while sections
    // leave it out.
    MediaItem gone;
    gone.id = QStringLiteral("no-such-film");
    gone.name = QStringLiteral("Gone");
    gone.kind = MediaKind::movie;
    ASSERT_TRUE(state().createCollection(QStringLiteral("Old")));
    state().toggleInCollection(QStringLiteral("Old"), gone);

    const auto shelves = HomeSections::personalShelves(state());
    const auto old = std::ranges::find_if(shelves, [](const HomeShelf &s) { return s.title == QStringLiteral("Old"); });
    ASSERT_NE(old, shelves.end());
    EXPECT_TRUE(old->items->empty()) << "an empty shelf, which shows nothing";
    EXPECT_FALSE(titlesOf(HomeSections::personalSections(state())).contains(QStringLiteral("Old")));
    EXPECT_FALSE(titlesOf(HomeSections::spotlight(state())).contains(QStringLiteral("Old")));
}

TEST_F(HomeWithProvider, LiveChannelFromContinueWatchingGetsTheRecentsAsQueue)
{
    m_settings.set(QStringLiteral("watchPage"), false);
    // Newest first, the recents become channel 7, film 0, channel 4. The film in the middle shows
    // that the queue drops it and still keeps the order of the channels.
    state().markWatched(shown().live->at(4));
    state().markWatched(shown().movies->at(0));
    state().markWatched(shown().live->at(7));
    test::StackWindow window;
    window.navigator().setRoute(RouteEnv::of(&m_settings, &state()));
    const auto marquee = home(QStringLiteral("marquee"));
    marquee->setNavigator(&window.navigator());
    const HomeShelf &recents = marquee->shelfList().front();
    ASSERT_EQ(recents.title, QStringLiteral("Continue watching"));
    // open() takes the pressed title together with its whole shelf as variants, and the queue is
    // drawn from that shelf.
    QVariantList shelf;
    for (const auto &item : *recents.items)
        shelf.append(QVariant::fromValue(item));

    ASSERT_TRUE(marquee->open(shelf.at(0), shelf));
    EXPECT_EQ(window.topPage(), QStringLiteral("PlayerScreen"));
    const QVariantList queue = window.args().value(QStringLiteral("queue")).toList();
    ASSERT_EQ(queue.size(), 2) << "the recents reduced to their channels";
    EXPECT_EQ(queue.at(0).value<MediaItemPtr>(), shown().live->at(7));
    EXPECT_EQ(queue.at(1).value<MediaItemPtr>(), shown().live->at(4));

    // A film opens its page with no queue.
    ASSERT_TRUE(marquee->open(shelf.at(1), shelf));
    EXPECT_EQ(window.topPage(), QStringLiteral("DetailScreen"));
}

class HomeWithoutFilms : public HomeWithProvider
{
protected:
    // No films at all, so the hero cannot be the first film as in the marquee test and falls back
    // to the first channel.
    HomeWithoutFilms() : HomeWithProvider({10, 0, 3, 2}) {}
};

TEST_F(HomeWithoutFilms, LiveHeroWithoutPicture)
{
    const auto marquee = home(QStringLiteral("marquee"));
    ASSERT_TRUE(marquee->heroItem());
    EXPECT_EQ(marquee->heroItem(), shown().live->front());
    EXPECT_TRUE(marquee->heroPicture().isEmpty());
    EXPECT_TRUE(marquee->heroFacts().startsWith(QStringLiteral("Live")));

    // Homes of other layouts build none of this.
    const auto hub = home(QStringLiteral("hub"));
    EXPECT_EQ(hub->home(), QStringLiteral("own"));
    EXPECT_TRUE(hub->shelfList().empty());
    EXPECT_EQ(home(QStringLiteral("spotlight"))->home(), QStringLiteral("spotlight"));
}
