// The wall layout's Home tab over a test provider's library on 127.0.0.1: zoom steps and their
// tile sizes, what a tap or the focus does with the pointer and in TV mode, the queue the router
// receives, dead channels, empty walls and the pane's texts.
#include "layouts/wall_view.h"

#include "services/catalog/vod_filter.h"
#include "support/stack_window.h"
#include "support/ui_library_fixture.h"

#include <QAbstractItemModelTester>
#include <QQmlComponent>
#include <QQuickItem>

#include <gtest/gtest.h>

#include <memory>
#include <utility>

using namespace brintle;

namespace {

// The items built here share the id 7, so two of them differ in key only when their kinds differ.
// A missing rating is passed as nullopt, which is not the same case as the text "0".
MediaItemPtr film(const char *name, std::optional<QString> rating, MediaKind kind = MediaKind::movie)
{
    MediaItem item;
    item.id = QStringLiteral("7");
    item.name = QString::fromUtf8(name);
    item.kind = kind;
    item.rating = std::move(rating);
    return makeItem(std::move(item));
}

} // namespace

TEST(WallRules, ZoomTapAndMetaLine)
{
    // The button's cycle from the start, and holding OK from each step.
    int zoom = 1;
    QStringList tips{WallHomeModel::zoomTooltip(zoom)};
    for (int i = 0; i < 3; ++i) {
        // Adding one modulo 3 walks 1, 2, 0, 1, so "zoomed out" is step 2 and "close up" is step
        // 0. The fourth tooltip matches the first because the cycle has closed.
        zoom = (zoom + 1) % 3;
        tips.append(WallHomeModel::zoomTooltip(zoom));
    }
    EXPECT_EQ(tips, (QStringList{"Zoom: normal", "Zoom: zoomed out", "Zoom: close up", "Zoom: normal"}));
    // Holding goes to step 2 from both other steps and from 2 back to 1, so a hold does not lead
    // to the close-up step.
    EXPECT_EQ(WallHomeModel::heldZoom(0), 2);
    EXPECT_EQ(WallHomeModel::heldZoom(1), 2);
    EXPECT_EQ(WallHomeModel::heldZoom(2), 1);

    const MediaItemPtr one = film("One", std::nullopt);
    // A copy at another address with another name but the same id and kind. The third tap row uses
    // it to show that the shown title is recognised by key, neither by pointer nor by name.
    MediaItem sameKey = *one;
    sameKey.name = QStringLiteral("One again");
    const MediaItemPtr other = film("Other", std::nullopt, MediaKind::series);
    struct Tap {
        const char *name;
        bool tv;
        // Null stands for an empty pane. The pointers are borrowed from the items above, which
        // stay alive until the loop below is done.
        const MediaItem *shown;
        WallTap action;
    };
    const Tap taps[] = {
        {"pointer on another title", false, other.get(), WallTap::select},
        {"pointer on the shown title", false, one.get(), WallTap::open},
        {"pointer on a copy with the shown key", false, &sameKey, WallTap::open},
        {"pointer with nothing shown", false, nullptr, WallTap::select},
        {"TV on another title", true, other.get(), WallTap::open},
    };
    // The tapped title is "One" in each row; only the mode and the title in the pane change. With
    // the pointer, a tap opens when both keys match and selects otherwise.
    for (const Tap &c : taps)
        EXPECT_EQ(WallHomeModel::tapAction(c.tv, *one, c.shown), c.action) << c.name;

    struct Meta {
        const char *name;
        MediaItemPtr item;
        bool live;
        const char *line;
    };
    // The year comes out of the name, and a part that is unknown leaves no separator behind. A
    // rating of "0" counts as unknown, and 7.25, which a double holds exactly, must round up to
    // 7.3.
    const Meta metas[] = {
        {"year and a whole rating", film("Night Train 1999", QStringLiteral("8")), false, "1999  ·  ★ 8.0"},
        {"a rating of zero", film("Night Train 1999", QStringLiteral("0")), false, "1999"},
        {"no year, a decimal rating", film("Night Train", QStringLiteral("7.25")), false, "★ 7.3"},
        {"nothing known", film("Night Train", std::nullopt), false, ""},
        {"a channel", film("News 24", std::nullopt, MediaKind::live), true, "Live"},
    };
    for (const Meta &c : metas)
        EXPECT_EQ(WallHomeModel::metaLine(c.item, c.live), QString::fromUtf8(c.line)) << c.name;
}

namespace {

class WallWithProvider : public test::UiLibraryFixture
{
protected:
    // The third number of the catalog is the count of series: the fixture below sets it to 0 to
    // get a library without them.
    explicit WallWithProvider(testprovider::CatalogSpec catalog = {40, 60, 12, 5})
        : UiLibraryFixture(std::move(catalog))
    {}

    // Each call builds a fresh model with its own selection and zoom. The model is given pointers
    // to the fixture's settings and state, so a test keeps it in a local that dies before the
    // fixture. Tests that need the narrow form pass 600.
    std::unique_ptr<WallHomeModel> wall(double width = 1280)
    {
        auto model = std::make_unique<WallHomeModel>();
        model->setSettings(&m_settings);
        model->setAppState(&state());
        model->setWidth(width);
        return model;
    }

    // Turns a kind into the index that choose() takes. Live leaves the switch and gets 2 from the
    // last return, as would a kind not listed here.
    static int chipOf(MediaKind kind)
    {
        switch (kind) {
        case MediaKind::movie:
            return 0;
        case MediaKind::series:
            return 1;
        case MediaKind::live:
            break;
        }
        return 2;
    }
};

class WallWithoutSeries : public WallWithProvider
{
protected:
    WallWithoutSeries() : WallWithProvider({40, 60, 0, 5}) {}
};

// A second provider that nothing should ever ask: the first series' plot names a picture on it.
struct MarkupTarget {
    test::InProcessProvider target;
};

// The order of the bases matters: they are constructed left to right, so the second provider is
// already running when its address is needed for the catalog. As a member it would be constructed
// only after the fixture base that uses it.
class WallWithMarkupPlot : private MarkupTarget, public WallWithProvider
{
protected:
    WallWithMarkupPlot() : WallWithProvider(spec(target.baseUrl())) {}

    // Static, because spec() calls it while the base classes are still being constructed. The
    // overload without arguments gives tests the same text for comparison.
    static QString plot(const QString &base)
    {
        return QStringLiteral("<b>Loud</b> <img src=\"") + base + QStringLiteral("/poster-probe.png\">");
    }
    [[nodiscard]] QString plot() const { return plot(target.baseUrl()); }
    // Counts requests for whatever path, so a fetch of something other than the picture would show
    // up too.
    [[nodiscard]] std::size_t targetRequests() { return target.server().requests().size(); }

private:
    static testprovider::CatalogSpec spec(const QString &base)
    {
        testprovider::CatalogSpec out{40, 60, 12, 5};
        out.firstSeriesPlot = plot(base).toStdString();
        return out;
    }
};

} // namespace

TEST_F(WallWithProvider, StartsOnFilmsAtNormalAndCyclesTheZoom)
{
    load();
    const auto model = wall();
    // The tester stays attached to the list model until the test ends, so its consistency checks
    // also cover the zoom changes and holds below.
    QAbstractItemModelTester tester(model->items());
    EXPECT_EQ(model->kind(), MediaKind::movie);
    EXPECT_EQ(model->zoom(), 1);
    EXPECT_EQ(model->zoomTip(), QStringLiteral("Zoom: normal"));
    EXPECT_EQ(model->count(), static_cast<int>(state().views().shown()->movies->size()));
    // Nothing has been tapped yet, and the pane already shows the first title.
    EXPECT_EQ(model->shownItem(), model->wall()->front());

    std::vector<int> steps{model->zoom()};
    for (int i = 0; i < 3; ++i) {
        model->cycleZoom();
        steps.push_back(model->zoom());
    }
    EXPECT_EQ(steps, (std::vector<int>{1, 2, 0, 1}));
    // The cycle has ended on step 1, so the first hold goes to 2 and the second returns to 1, as
    // the heldZoom() rule says.
    model->hold();
    EXPECT_EQ(model->zoom(), 2);
    model->hold();
    EXPECT_EQ(model->zoom(), 1);
}

TEST_F(WallWithProvider, TileCapsByZoomKindAndPosterSize)
{
    load();
    const auto model = wall();
    struct Case {
        MediaKind kind;
        double posterSize;
        double caps[3]; // close up, normal, zoomed out
    };
    // Live tiles are 1.5 times as wide as film tiles, and the poster size multiplies that again:
    // close up, 190 becomes 285 for a channel and 427.5 at poster size 1.5.
    const Case cases[] = {
        {MediaKind::movie, 1.0, {190, 140, 96}},
        {MediaKind::live, 1.0, {285, 210, 144}},
        {MediaKind::movie, 1.5, {285, 210, 144}},
        {MediaKind::live, 1.5, {427.5, 315, 216}},
    };
    for (const Case &c : cases) {
        // The model already exists when the setting changes, so it has to follow the new value
        // without being rebuilt.
        m_settings.set(QStringLiteral("posterSize"), c.posterSize);
        model->choose(chipOf(c.kind));
        for (int step = 0; step < 3; ++step) {
            // Zoom can only be stepped forward, and its value carries over from the case before: a
            // case that ends on 2 needs one step to reach 0 for the next. The loop ends because
            // the cycle visits all three steps.
            while (model->zoom() != step)
                model->cycleZoom();
            EXPECT_DOUBLE_EQ(model->maxTile(), c.caps[step])
                << mediaKindName(c.kind).toStdString() << " x" << c.posterSize << " step " << step;
            EXPECT_EQ(model->spacing(), step == 2 ? 6 : 12);
        }
        EXPECT_DOUBLE_EQ(model->aspect(), c.kind == MediaKind::live ? 1.6 : 2.0 / 3.0);
    }
}

TEST_F(WallWithProvider, APointerSelectsFirstAndOpensSecondWithTheWallAsQueue)
{
    m_settings.set(QStringLiteral("watchPage"), false);
    load();
    test::StackWindow window({.app = &state(), .settings = &m_settings});
    const auto model = wall();
    model->setNavigator(&window.navigator());
    model->choose(chipOf(MediaKind::live));
    // Tile 3 is tapped below, so fewer than four channels must stop the test here.
    ASSERT_GE(model->count(), 4);

    // tap() returns false when it only selects. The stack depth of 1 below confirms that no page
    // was pushed.
    EXPECT_FALSE(model->tap(3)) << "the first click only moves the pane";
    EXPECT_EQ(model->shownIndex(), 3);
    EXPECT_EQ(window.depth(), 1);
    model->focusItem(1);
    EXPECT_EQ(model->shownIndex(), 3) << "with a pointer the focus leaves the pane";
    // Tile 3 is still the shown one, because the focus change did not move the pane, so this
    // second tap opens it.
    ASSERT_TRUE(model->tap(3));
    EXPECT_EQ(window.topPage(), QStringLiteral("PlayerScreen"));
    EXPECT_EQ(window.args().value(QStringLiteral("item")).value<MediaItemPtr>(), model->wall()->at(3));
    // The queue is as long as the whole wall; it does not start at the tapped channel.
    EXPECT_EQ(window.args().value(QStringLiteral("queue")).toList().size(), model->count());
    window.navigator().back();
    // Going back may take a while to finish, so the test waits for the depth to drop before it
    // opens the next page from the same stack.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.depth() == 1; }, 5000));

    // A new wall starts with nothing selected: its first tile is the one shown, and opens at once.
    const auto films = wall();
    films->setNavigator(&window.navigator());
    ASSERT_TRUE(films->tap(0));
    EXPECT_EQ(window.topPage(), QStringLiteral("DetailScreen"));
}

TEST_F(WallWithProvider, InTvModeTheFocusMovesThePaneAndOkOpens)
{
    m_settings.set(QStringLiteral("watchPage"), false);
    load();
    test::StackWindow window({.app = &state(), .settings = &m_settings});
    // At 600 this model would be narrow with a pointer, so the wide result below can come only
    // from TV mode.
    const auto model = wall(600);
    model->setTv(true);
    EXPECT_TRUE(model->wide()) << "TV mode is wide at any width";
    model->setNavigator(&window.navigator());
    model->choose(chipOf(MediaKind::series));
    model->focusItem(2);
    EXPECT_EQ(model->shownIndex(), 2);
    EXPECT_EQ(model->name(), model->wall()->at(2)->name);
    // The pane still shows tile 2 when tile 5 is tapped. A pointer would only select it; TV mode
    // opens it at once.
    ASSERT_TRUE(model->tap(5)) << "OK opens whatever has the focus";
    EXPECT_EQ(window.topPage(), QStringLiteral("SeriesScreen"));
}

TEST_F(WallWithProvider, DeadChannelsAreVeiledAndFiltersEmptyTheWall)
{
    // One channel and one film are both marked dead, so the checks can tell that the kind decides.
    // The record is written before the library loads and the model is built.
    m_ui.prefsHandle()->setString(QStringLiteral("deadStreams"),
                                  QStringLiteral(R"({"TV":{"dead":["live:1","movie:41"],"n":40}})"));
    load();
    const auto model = wall();
    // Finds the tile by key, so the test does not depend on the wall's order. It searches the wall
    // of the chosen kind, which is why the matching chip must be chosen before each call.
    const auto veiled = [&](const QString &key) {
        const auto found = std::ranges::find_if(*model->wall(), [&](const MediaItemPtr &i) { return i->key() == key; });
        EXPECT_NE(found, model->wall()->end()) << key.toStdString();
        return model->isOffline(static_cast<int>(found - model->wall()->begin()));
    };
    EXPECT_FALSE(veiled(QStringLiteral("movie:41"))) << "never for films";
    model->choose(chipOf(MediaKind::live));
    EXPECT_TRUE(veiled(QStringLiteral("live:1")));
    EXPECT_FALSE(veiled(model->wall()->at(1)->key()));

    model->choose(chipOf(MediaKind::movie));
    model->tap(4);
    // The key is copied now because shownItem() turns null once the filter has emptied the wall.
    const QString held = model->shownItem()->key();
    state().setVodFilter(QStringLiteral("movie"), VodFilter().copyWith({.text = QStringLiteral("zzqx-nothing")}));
    EXPECT_TRUE(model->empty());
    EXPECT_EQ(model->emptyText(), QStringLiteral("No titles match the filters."));
    EXPECT_EQ(model->shownItem(), nullptr);
    // The held selection comes back with the titles.
    state().setVodFilter(QStringLiteral("movie"), VodFilter());
    // The next line dereferences the shown title, so a wall that stayed empty has to end the test
    // here.
    ASSERT_FALSE(model->empty());
    EXPECT_EQ(model->shownItem()->key(), held);
    EXPECT_EQ(model->shownIndex(), 4);
}

TEST_F(WallWithProvider, TheNarrowHeartTogglesTheShownTitle)
{
    load();
    const auto model = wall(600);
    EXPECT_FALSE(model->wide());
    model->tap(2);
    EXPECT_FALSE(model->favorite());
    EXPECT_EQ(model->favoriteTip(), QStringLiteral("Add to My List"));
    model->toggleShownFavorite();
    EXPECT_TRUE(model->favorite());
    // The pane and the tile must agree: both read true after the heart of the shown title is
    // toggled. The last check asks the lists in the state directly.
    EXPECT_TRUE(model->isFavorite(2));
    EXPECT_EQ(model->favoriteTip(), QStringLiteral("Remove from My List"));
    model->toggleShownFavorite();
    EXPECT_FALSE(state().lists().isFavorite(*model->wall()->at(2)));
}

TEST_F(WallWithoutSeries, AnEmptyKindSaysNothingHereYet)
{
    // Built before load() on purpose: the same model has to go from the empty text to the films
    // when the library arrives.
    const auto model = wall();
    EXPECT_EQ(model->emptyText(), QStringLiteral("Nothing here yet.")) << "before the library loads";
    load();
    EXPECT_FALSE(model->empty());
    model->choose(1);
    EXPECT_EQ(model->kind(), MediaKind::series);
    EXPECT_TRUE(model->empty());
    // No filter is set here, so the text differs from the one a filtered-out wall gives.
    EXPECT_EQ(model->emptyText(), QStringLiteral("Nothing here yet."));
    EXPECT_EQ(model->shownItem(), nullptr);
}

TEST_F(WallWithMarkupPlot, APlotIsShownAsWrittenAndItsPictureNeverAsked)
{
    load();
    test::StackWindow window({.app = &state(), .settings = &m_settings});
    QQmlComponent component(window.view().engine());
    component.setData("import QtQuick\nimport Brintle\n"
                      "WallHome { anchors.fill: parent; appState: AppState; settings: SettingsState }\n",
                      QUrl(QStringLiteral("qrc:/wall_probe.qml")));
    // The test owns the created item. Locals are destroyed in reverse order, so it goes before the
    // component and the window whose engine it uses.
    std::unique_ptr<QObject> object(component.createWithInitialProperties({}, window.view().rootContext()));
    ASSERT_NE(object, nullptr) << component.errorString().toStdString();
    auto *home = qobject_cast<QQuickItem *>(object.get());
    // This sets only the visual parent, not the owner. It puts the item into the window's scene
    // and gives anchors.fill something to fill.
    home->setParentItem(window.page());
    auto *model = home->property("model").value<WallHomeModel *>();
    ASSERT_NE(model, nullptr);
    model->choose(1);
    ASSERT_EQ(model->plot(), plot()) << "the first series is shown";
    auto *details = home->property("details").value<QQuickItem *>();
    ASSERT_NE(details, nullptr);
    auto *text = details->property("plotText").value<QQuickItem *>();
    ASSERT_NE(text, nullptr);
    // The text must be visible and laid out first; a count taken earlier would be zero whatever
    // the text item does with markup.
    ASSERT_TRUE(QTest::qWaitFor([&] { return text->isVisible() && text->height() > 0; }, 5000));
    EXPECT_EQ(text->property("text").toString(), plot());
    // A picture request would be sent asynchronously, so it gets some time to arrive before the
    // count is read.
    QTest::qWait(300);
    EXPECT_EQ(targetRequests(), 0U) << "no request reached the address the markup names";
}
