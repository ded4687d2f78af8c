/*
 * Checks the hub home's model without drawing it: which tiles are on the board and in what order,
 * what they say, what the shelf holds and where activating a tile leads. Apart from the greeting
 * test, the tests load a test provider's catalog into the app state and build a model over that
 * state and the fixture's settings. They then change a setting, the state, the width or the
 * television flag and read the same model again, so they also prove that it follows changes made
 * after it was built.
 */
#include "layouts/hub_view.h"

#include "layouts/shell_nav.h"
#include "state/settings_state.h"
#include "support/stack_window.h"
#include "support/ui_library_fixture.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace brintle;

namespace {

// Keeps the order of the board, so comparing the result checks each tile's place as well as its
// presence.
QStringList idsOf(const HubHomeModel &model)
{
    QStringList out;
    for (const HubTile &tile : model.tileList())
        out.append(tile.id);
    return out;
}

// Throws when the tile is not on the board, which fails the test at once instead of letting it go
// on with a wrong tile. The tests look a tile up again after a change rather than hold on to the
// reference.
const HubTile &tileOf(const HubHomeModel &model, const char *id)
{
    for (const HubTile &tile : model.tileList())
        if (tile.id == QLatin1String(id))
            return tile;
    throw std::runtime_error(std::string("no tile ") + id);
}

class HubWithProvider : public test::UiLibraryFixture
{
protected:
    // The first three numbers come back in the tile subtitles: 120 channels, 60 titles and 12
    // shows.
    explicit HubWithProvider(testprovider::CatalogSpec catalog = {120, 60, 12, 5})
        : UiLibraryFixture(std::move(catalog))
    {}

    void SetUp() override
    {
        UiLibraryFixture::SetUp();
        load();
    }

    // Dereferences without a check, so it may be called only once load() has filled the state.
    const Catalog &shown() { return *state().views().shown(); }

    // The model gets the addresses of the fixture's settings and state. As a local of the test
    // body it is destroyed before them.
    std::unique_ptr<HubHomeModel> hub(qreal width = 1280, bool tv = false)
    {
        auto model = std::make_unique<HubHomeModel>();
        model->setSettings(&m_settings);
        model->setAppState(&state());
        model->setWidth(width);
        model->setTv(tv);
        return model;
    }
};

// Still has movies and series, so the board is filled and just the live parts are empty.
class HubWithoutChannels : public HubWithProvider
{
protected:
    HubWithoutChannels() : HubWithProvider({0, 20, 12, 5}) {}
};

} // namespace

// Needs no provider: the greeting comes from the clock alone, with neither settings nor state set.
TEST(HubHomeModel, GreetingByTheLocalHour)
{
    struct Case {
        QTime time;
        const char *greeting;
    };
    // The times sit on the edges: 4:59 is still night and 5:00 is morning, 17:59 is still
    // afternoon and 18:00 is evening.
    const Case cases[] = {
        {QTime(4, 59), "Good night"},      {QTime(5, 0), "Good morning"},  {QTime(12, 0), "Good afternoon"},
        {QTime(17, 59), "Good afternoon"}, {QTime(18, 0), "Good evening"}, {QTime(0, 0), "Good night"},
    };
    HubHomeModel model;
    for (const Case &c : cases) {
        const QDateTime at(QDate(2026, 12, 18), c.time);
        // The same model is asked after each new clock, so a greeting kept from the case before
        // would show up here.
        model.setClock([at] { return QDateTime(at); });
        EXPECT_EQ(model.greeting(), QString::fromLatin1(c.greeting)) << c.time.toString().toStdString();
    }
}

TEST_F(HubWithProvider, LiveTileCountsChannelsAndNamesTheFirst)
{
    // Every copy a channel of its own, so the provider's 120 are all shown.
    m_settings.set(QStringLiteral("mergeDuplicates"), false);
    state().onSettingsChanged();
    // Stops the test on a wrong count, since front() below needs at least one channel.
    ASSERT_EQ(shown().live->size(), 120U);
    const auto model = hub();
    const HubTile &live = tileOf(*model, "live");
    EXPECT_EQ(live.subtitle, QStringLiteral("120 channels"));
    ASSERT_TRUE(live.onNow);
    EXPECT_EQ(*live.onNow, QStringLiteral("On now: ") + shown().live->front()->name);
    EXPECT_EQ(live.variant, HubTile::Variant::big);
    EXPECT_EQ(tileOf(*model, "movies").subtitle, QStringLiteral("60 titles"));
    EXPECT_EQ(tileOf(*model, "series").subtitle, QStringLiteral("12 shows"));
    EXPECT_EQ(tileOf(*model, "favorites").subtitle, QStringLiteral("0 saved"));
    // The model built above must count the new favorite without being told of it.
    state().toggleFavorite(*shown().movies->at(0));
    EXPECT_EQ(tileOf(*model, "favorites").subtitle, QStringLiteral("1 saved"));
}

// With no first channel to name, onNow stays unset rather than holding an empty text.
TEST_F(HubWithoutChannels, NoChannelsNoPill)
{
    const auto model = hub();
    EXPECT_EQ(tileOf(*model, "live").subtitle, QStringLiteral("0 channels"));
    EXPECT_FALSE(tileOf(*model, "live").onNow);
    EXPECT_EQ(model->shelfTitle(), QStringLiteral("Live now"));
    EXPECT_TRUE(model->shelfList().empty()) << "an empty shelf shows nothing";
}

TEST_F(HubWithProvider, TheBoardByWidthAndAnimeSetting)
{
    struct Case {
        const char *name;
        const char *animePage;
        qreal width;
        bool tv;
        QStringList ids;
    };
    const QStringList five{"live", "movies", "series", "guide", "favorites"};
    const Case cases[] = {
        {"wide, anime off", "off", 1280, false, five + QStringList{"search", "settings"}},
        {"wide, anime on", "on", 1280, false, five + QStringList{"search", "anime", "settings"}},
        {"television on a narrow window", "off", 500, true, five + QStringList{"search", "settings"}},
        {"narrow, anime on", "on", 500, false, five + QStringList{"anime"}},
        {"narrow, anime off", "off", 500, false, five},
    };
    // One model goes through all the cases, so the board has to be worked out again from the
    // setting, the width and the television flag.
    const auto model = hub();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_settings.set(QStringLiteral("animePage"), QString::fromLatin1(c.animePage));
        model->setWidth(c.width);
        model->setTv(c.tv);
        EXPECT_EQ(idsOf(*model), c.ids);
        EXPECT_EQ(model->animeShown(), c.ids.contains(QStringLiteral("anime")));
    }

    // The last case left the page off and the window narrow, so both are set again before the
    // anime tile is looked up.
    m_settings.set(QStringLiteral("animePage"), QStringLiteral("on"));
    model->setTv(false);
    model->setWidth(1280);
    EXPECT_EQ(tileOf(*model, "anime").variant, HubTile::Variant::compact);
    EXPECT_EQ(tileOf(*model, "anime").subtitle, QString());
    model->setWidth(500);
    EXPECT_EQ(tileOf(*model, "anime").variant, HubTile::Variant::normal);
    EXPECT_EQ(tileOf(*model, "anime").subtitle,
              QString::number(state().views().animeCount()) + QStringLiteral(" titles"));
}

TEST_F(HubWithProvider, ShelfTurnsIntoContinueWatchingAfterTheFirstPlay)
{
    const auto model = hub();
    EXPECT_EQ(model->shelfTitle(), QStringLiteral("Live now"));
    ASSERT_EQ(model->shelfList().size(), HubHomeModel::kLiveShelf);
    EXPECT_EQ(model->shelfList().front(), shown().live->front());

    // One play replaces the whole shelf: it holds the single watched movie and is not filled up
    // with live channels.
    state().markWatched(shown().movies->at(3));
    EXPECT_EQ(model->shelfTitle(), QStringLiteral("Continue watching"));
    ASSERT_EQ(model->shelfList().size(), 1U);
    EXPECT_EQ(model->shelfList().front(), shown().movies->at(3));
}

TEST_F(HubWithProvider, TilesSwitchTabsInsideAShellAndFavoritesPushesMyLists)
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    // The navigation object belongs to the root item and "inside" is only its child, so activate()
    // has to find it starting from an item further down.
    component.setData("import QtQuick\nimport Brintle\n"
                      "Item {\n"
                      "  readonly property ShellNav nav: ShellNav {}\n"
                      "  Item { objectName: 'inside' }\n"
                      "}\n",
                      QUrl());
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    auto *inside = root->findChild<QQuickItem *>(QStringLiteral("inside"));
    QSignalSpy selected(root->property("nav").value<ShellNav *>(), &ShellNav::selectRequested);
    // Has no parent, so no shell can be found from it.
    QQuickItem outside;

    test::StackWindow window;
    // With the page off the anime tile would not be on the board and activating it below would
    // fail.
    m_settings.set(QStringLiteral("animePage"), QStringLiteral("on"));
    const auto model = hub();
    model->setNavigator(&window.navigator());

    for (const char *id : {"live", "movies", "series", "guide", "search", "anime", "settings"})
        EXPECT_TRUE(model->activate(QString::fromLatin1(id), inside)) << id;
    std::vector<int> tabs;
    for (const auto &call : selected)
        tabs.push_back(call.at(0).toInt());
    EXPECT_EQ(
        tabs,
        (std::vector<int>{tab::live, tab::movies, tab::series, tab::guide, tab::search, tab::anime, tab::settings}));

    // Outside a shell the tiles do nothing; Favorites opens its page anywhere.
    selected.clear();
    for (const char *id : {"live", "movies", "guide", "settings"})
        EXPECT_FALSE(model->activate(QString::fromLatin1(id), &outside)) << id;
    EXPECT_TRUE(selected.isEmpty());
    EXPECT_EQ(window.depth(), 1);
    ASSERT_TRUE(model->activate(QStringLiteral("favorites"), &outside));
    EXPECT_TRUE(window.pageReaches(QStringLiteral("MyListsScreen")));
    EXPECT_TRUE(selected.isEmpty());

    // A tile not on the board does nothing either.
    model->setWidth(500);
    // The same call succeeded at 1280 wide, but at 500 the search tile has left the board.
    EXPECT_FALSE(model->activate(QStringLiteral("search"), inside));
    EXPECT_TRUE(selected.isEmpty());
}
