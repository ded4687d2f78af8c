/*
 * Checks how the browse tabs choose their body, narrow their lists, open pages and build tiles.
 * Two plain tests call the layout table and the grid arithmetic directly. The others load a
 * library from a test provider server through a fixture, then drive BrowseModel objects that share
 * its settings and app state. A test changes a setting or filter there and reads the models
 * straight after, without waiting. A provider fault has to be set before the load or reload that
 * is to meet it. The last test puts the grid in a real window and counts the tiles it builds.
 */
#include "screens/browse/browse_screen.h"

#include "services/diagnostics/nav_guard.h"
#include "state/settings_state.h"
#include "support/await_task.h"
#include "support/stack_window.h"
#include "support/ui_library_fixture.h"

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <future>
#include <map>
#include <memory>
#include <utility>

using namespace brintle;

TEST(BrowseViewTable, EveryLayoutAndTab)
{
    // Live | Movies and Series, per layout in index order.
    const std::map<QString, std::pair<BrowseView, BrowseView>> expected = {
        {QStringLiteral("marquee"), {BrowseView::grid, BrowseView::grid}},
        {QStringLiteral("control"), {BrowseView::control, BrowseView::control}},
        {QStringLiteral("spotlight"), {BrowseView::spotlight, BrowseView::spotlight}},
        {QStringLiteral("prime"), {BrowseView::control, BrowseView::grid}},
        {QStringLiteral("hub"), {BrowseView::grid, BrowseView::grid}},
        {QStringLiteral("daylight"), {BrowseView::grid, BrowseView::grid}},
        {QStringLiteral("cable"), {BrowseView::control, BrowseView::grid}},
        {QStringLiteral("indexList"), {BrowseView::control, BrowseView::grid}},
        {QStringLiteral("glass"), {BrowseView::grid, BrowseView::grid}},
        {QStringLiteral("bento"), {BrowseView::control, BrowseView::grid}},
        {QStringLiteral("mosaic"), {BrowseView::control, BrowseView::grid}},
        {QStringLiteral("tonight"), {BrowseView::control, BrowseView::grid}},
        {QStringLiteral("globe"), {BrowseView::control, BrowseView::grid}},
        {QStringLiteral("playground"), {BrowseView::grid, BrowseView::grid}},
        {QStringLiteral("console"), {BrowseView::control, BrowseView::grid}},
        {QStringLiteral("deck"), {BrowseView::grid, BrowseView::grid}},
        {QStringLiteral("lounge"), {BrowseView::control, BrowseView::grid}},
        {QStringLiteral("madlib"), {BrowseView::grid, BrowseView::grid}},
        {QStringLiteral("matchday"), {BrowseView::control, BrowseView::grid}},
        {QStringLiteral("easy"), {BrowseView::grid, BrowseView::grid}},
        {QStringLiteral("wall"), {BrowseView::grid, BrowseView::grid}},
    };
    // The sizes must match before the loop starts: a layout added without a row here stops the
    // test at this line. With equal sizes but a different name, at() throws std::out_of_range,
    // which GoogleTest also reports as a failure.
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(UiLayout::count));
    for (const UiLayout layout : UiLayout::values()) {
        const auto &[live, vod] = expected.at(layout.name());
        EXPECT_EQ(browseView(layout, MediaKind::live), live) << layout.name().toStdString();
        EXPECT_EQ(browseView(layout, MediaKind::movie), vod) << layout.name().toStdString();
        EXPECT_EQ(browseView(layout, MediaKind::series), vod) << layout.name().toStdString();
    }
}

TEST(BrowseGrid, TilesNeverGrowPastTheirWidest)
{
    // 330 is 220 times 1.5 and 240 is 160 times 1.5; series at 1.0 give 160, the film width
    // without scaling.
    EXPECT_DOUBLE_EQ(gridMaxTile(MediaKind::live, 1.5), 330);
    EXPECT_DOUBLE_EQ(gridMaxTile(MediaKind::movie, 1.5), 240);
    EXPECT_DOUBLE_EQ(gridMaxTile(MediaKind::series, 1.0), 160);
    struct Case {
        const char *name;
        double width, maxTile, aspect;
        int columns;
        double tileWidth;
    };
    // With a gap of 12, four tiles of 160 and three gaps take 640 + 36 = 676. At 677 four columns
    // would need tiles of 160.25, past the limit, so a fifth comes in and the width falls to (677
    // - 48) / 5 = 125.8. A width of 100 still gets one column, its tile shrunk to 100. At 1256
    // three columns would give about 410.7, so there are four of 305.
    const Case cases[] = {
        {"exact fit", 4 * 160 + 3 * 12, 160, 2.0 / 3.0, 4, 160},
        {"one pixel more adds a column", 4 * 160 + 3 * 12 + 1, 160, 2.0 / 3.0, 5,
         (4 * 160 + 3 * 12 + 1 - 4 * 12) / 5.0},
        {"narrower than one tile", 100, 220, 1.6, 1, 100},
        {"live tiles", 1256, 330, 1.6, 4, (1256 - 3 * 12) / 4.0},
    };
    for (const Case &c : cases) {
        const GridGeometry grid = gridGeometry(c.width, c.maxTile, c.aspect, 12);
        EXPECT_EQ(grid.columns, c.columns) << c.name;
        EXPECT_DOUBLE_EQ(grid.tileWidth, c.tileWidth) << c.name;
        EXPECT_LE(grid.tileWidth, c.maxTile) << c.name;
        // Aspect is width over height: a width of 160 at 2/3 gives a height of 240, and 305 at 1.6
        // gives 190.625.
        EXPECT_DOUBLE_EQ(grid.tileHeight, grid.tileWidth / c.aspect) << c.name;
    }
}

namespace {

// The second and third numbers of the catalog are its films and series, which the tests count as
// 60 and 12. The tests keep their models as locals, so these are gone before the settings and
// state they point to.
class BrowseWithProvider : public test::UiLibraryFixture
{
protected:
    explicit BrowseWithProvider(testprovider::CatalogSpec catalog = {40, 60, 12, 5})
        : UiLibraryFixture(std::move(catalog))
    {}

    std::unique_ptr<BrowseModel> browse(MediaKind kind)
    {
        // Two models in one test are wired to the same settings and app state, so both react to
        // one change of layout, poster size or library. The navigator is left out: a test that
        // opens pages sets it itself.
        auto model = std::make_unique<BrowseModel>();
        model->setSettings(&m_settings);
        model->setAppState(&m_ui.state());
        model->setKind(kind);
        return model;
    }
};

} // namespace

TEST_F(BrowseWithProvider, FilmsWithoutCategoriesShowOnlyAll)
{
    // Set before load(), so the first library already comes without film categories, while its 60
    // films still arrive.
    ASSERT_TRUE(test::setFault(m_provider.server(), "get_vod_categories", "array"));
    load();
    const auto movies = browse(MediaKind::movie);
    // The tester checks the item model now and again on the changes it signals. Declared after the
    // model, it is destroyed first.
    QAbstractItemModelTester tester(movies->items());
    EXPECT_FALSE(movies->nothing());
    EXPECT_EQ(movies->chips(), QStringList{QStringLiteral("All")});
    EXPECT_EQ(movies->chip(), 0);
    EXPECT_EQ(movies->count(), 60);
    EXPECT_EQ(movies->view(), BrowseView::grid);
    // While nothing narrows it, the grid shows the shown catalog's own list.
    EXPECT_EQ(movies->shownItems(), m_ui.state().views().shown()->movies);
}

TEST_F(BrowseWithProvider, FilterChipsAndNoMatch)
{
    load();
    const auto movies = browse(MediaKind::movie);
    const auto series = browse(MediaKind::series);
    const CategoryListPtr categories = m_ui.state().views().shown()->movieCategories;
    ASSERT_GE(categories->size(), 2U);
    EXPECT_EQ(movies->chips().size(), static_cast<qsizetype>(categories->size() + 1));
    // Chip 0 is All, so chip n stands for category n - 1: chip 2 carries the name at index 1. That
    // is why at least two categories are needed.
    EXPECT_EQ(movies->chips().value(2), categories->at(1).name);

    // The chip follows the choice, and the grid keeps that category's films in their order.
    movies->choose(2);
    EXPECT_EQ(movies->chip(), 2);
    ASSERT_GT(movies->count(), 0);
    MediaList expected;
    for (const auto &item : *m_ui.state().views().shown()->movies)
        if (item->cat == categories->at(1).id)
            expected.push_back(item);
    // The items are compared as pointers, so the grid has to hold the catalog's own objects in the
    // catalog's order, not equal copies.
    EXPECT_EQ(*movies->shownItems(), expected);
    movies->choose(0);
    EXPECT_EQ(movies->chip(), 0);
    EXPECT_FALSE(movies->category().has_value());
    EXPECT_EQ(movies->count(), 60);

    // A film filter that matches nothing: count 0, the chips stay, the no-match text; the series
    // list keeps its own filter.
    m_ui.state().setVodFilter(QStringLiteral("movie"), VodFilter().copyWith({.text = QStringLiteral("zzqx-nothing")}));
    EXPECT_EQ(movies->count(), 0);
    // This tells of the library, not of the filter: films are still loaded, so it stays false
    // while the count is 0.
    EXPECT_FALSE(movies->nothing());
    EXPECT_EQ(movies->chips().size(), static_cast<qsizetype>(categories->size() + 1));
    EXPECT_EQ(movies->noMatchText(), QStringLiteral("No titles match the filters."));
    EXPECT_EQ(series->count(), 12);
}

TEST_F(BrowseWithProvider, RemovedCategoryIsClearedAfterAReload)
{
    load();
    const auto movies = browse(MediaKind::movie);
    movies->choose(1);
    ASSERT_TRUE(movies->category().has_value());
    const int chosenCount = movies->count();
    // The category has to hold fewer than 60 films, or a kept choice and a dropped one would give
    // the same count below.
    ASSERT_LT(chosenCount, 60);

    // The same categories again: the choice stays.
    reload();
    EXPECT_EQ(movies->chip(), 1);
    EXPECT_EQ(movies->count(), chosenCount);

    ASSERT_TRUE(test::setFault(m_provider.server(), "get_vod_categories", "array"));
    reload();
    EXPECT_FALSE(movies->category().has_value());
    EXPECT_EQ(movies->chip(), 0);
    EXPECT_EQ(movies->count(), 60) << "the grid is not left empty under a highlighted All";
}

TEST_F(BrowseWithProvider, AReloadedLibraryLeavesTheOldOneToTheReleaseThread)
{
    load();
    const auto movies = browse(MediaKind::movie);
    const auto live = browse(MediaKind::live);
    // The two models hold the library in different ways: films go through a category and a name
    // sort, live channels are not narrowed at all. Both have to let go of it after the reload.
    movies->choose(1);
    m_ui.state().setVodFilter(QStringLiteral("movie"), VodFilter().copyWith({.sort = VodSort::name}));
    ASSERT_GT(movies->count(), 0);
    ASSERT_GT(live->count(), 0);
    // A weak pointer watches the old catalog without keeping it alive; a shared one would make the
    // last expiry check fail. The film taken next is held on purpose, as an open page would hold
    // it.
    const std::weak_ptr<const Catalog> old = m_ui.state().library().catalog();
    const MediaItemPtr opened = movies->shownItems()->front();

    // The release thread is busy: a library handed to it waits there.
    std::promise<void> open;
    std::shared_future<void> gate = open.get_future().share();
    // The release thread runs this deleter and stands in it until the gate opens. A shared pointer
    // needs a copyable deleter, so the lambda captures a shared_future, as a plain future can't be
    // copied.
    m_ui.state().release().release(std::shared_ptr<const int>(new int(0), [gate](const int *busy) {
        gate.wait();
        delete busy;
    }));
    reload();
    EXPECT_FALSE(old.expired()) << "freed on the interface's thread";
    // The grids show the new library at once.
    const CatalogPtr shown = m_ui.state().views().shown();
    // Looks for the first shown item in the new list by pointer, so one left from the old library
    // does not match even under the same name. An empty grid answers false before front() is
    // reached.
    const auto fromShown = [](const BrowseModel &model, const MediaList &list) {
        return model.count() > 0 && std::ranges::find(list, model.shownItems()->front()) != list.end();
    };
    EXPECT_TRUE(fromShown(*movies, *shown->movies));
    EXPECT_TRUE(fromShown(*live, *shown->live));

    // The gate has to open before flush(): the old catalog waits behind the blocked deleter, and
    // the check right after needs it to be freed.
    open.set_value();
    m_ui.state().release().flush();
    EXPECT_TRUE(old.expired()) << "a grid still holds the old library";
    EXPECT_FALSE(opened->name.isEmpty()) << "what a page still shows lives on";
}

TEST_F(BrowseWithProvider, TilesOpenTheirPages)
{
    m_settings.set(QStringLiteral("watchPage"), false);
    load();
    test::StackWindow window;
    window.navigator().setRoute(RouteEnv::of(&m_settings, &m_ui.state()));
    const auto live = browse(MediaKind::live);
    live->setNavigator(&window.navigator());
    // A category narrows the queue the same way it narrows the grid.
    for (int chip = 1; chip < live->chips().size(); ++chip) {
        // Stops at the first category with two or more channels, so that open(1) has a valid index
        // and the queue has an order to compare. If there is none, the check after the loop fails.
        live->choose(chip);
        if (live->count() >= 2)
            break;
    }
    ASSERT_GE(live->count(), 2);
    // Fewer than the 40 channels loaded, so a queue of this size can't be the whole catalog.
    ASSERT_LT(live->count(), 40);
    ASSERT_TRUE(live->open(1));
    ASSERT_EQ(window.depth(), 2);
    EXPECT_EQ(window.topPage(), QStringLiteral("PlayerScreen"));
    EXPECT_EQ(window.args().value(QStringLiteral("item")).value<MediaItemPtr>(), live->shownItems()->at(1));
    const QVariantList queue = window.args().value(QStringLiteral("queue")).toList();
    ASSERT_EQ(queue.size(), live->count());
    for (qsizetype i = 0; i < queue.size(); ++i)
        EXPECT_EQ(queue.at(i).value<MediaItemPtr>(), live->shownItems()->at(static_cast<std::size_t>(i)));

    const auto movies = browse(MediaKind::movie);
    movies->setNavigator(&window.navigator());
    ASSERT_TRUE(movies->open(0));
    EXPECT_EQ(window.topPage(), QStringLiteral("DetailScreen"));
    const auto series = browse(MediaKind::series);
    series->setNavigator(&window.navigator());
    ASSERT_TRUE(series->open(0));
    EXPECT_EQ(window.topPage(), QStringLiteral("SeriesScreen"));
    EXPECT_FALSE(series->open(999)) << "past the end";
}

TEST_F(BrowseWithProvider, LayoutPicksTheBody)
{
    load();
    const auto live = browse(MediaKind::live);
    const auto movies = browse(MediaKind::movie);
    // Chosen first, so that there is grid state to lose when the layout changes the body.
    live->choose(1);
    QSignalSpy viewChanged(live.get(), &BrowseModel::viewChanged);
    m_settings.set(QStringLiteral("layout"), QStringLiteral("cable"));
    EXPECT_EQ(live->view(), BrowseView::control);
    EXPECT_EQ(movies->view(), BrowseView::grid);
    EXPECT_EQ(viewChanged.count(), 1);
    EXPECT_FALSE(live->category().has_value()) << "another body drops the grid's state";

    m_settings.set(QStringLiteral("layout"), QStringLiteral("spotlight"));
    const QVariantList sections = movies->sections();
    // One section for All and one for each category. The list of All is then compared by pointer:
    // it has to be the catalog's own, not a copy.
    ASSERT_EQ(sections.size(), static_cast<qsizetype>(m_ui.state().views().shown()->movieCategories->size() + 1));
    EXPECT_EQ(sections.at(0).toMap().value(QStringLiteral("title")), QStringLiteral("All"));
    EXPECT_EQ(sections.at(0).toMap().value(QStringLiteral("count")), 60);
    EXPECT_EQ(sections.at(0).toMap().value(QStringLiteral("items")).value<MediaListPtr>(),
              m_ui.state().views().shown()->movies);

    // Spotlight on Live ignores the channel filter.
    m_ui.state().setChannelFilter(ChannelFilter().copyWith({.text = QStringLiteral("zzqx-nothing")}));
    EXPECT_EQ(live->sections().at(0).toMap().value(QStringLiteral("count")),
              static_cast<int>(m_ui.state().views().shown()->live->size()));
}

TEST_F(BrowseWithProvider, PosterSizeScalesTheTiles)
{
    load();
    const auto live = browse(MediaKind::live);
    const auto movies = browse(MediaKind::movie);
    QSignalSpy looks(live.get(), &BrowseModel::looksChanged);
    m_settings.set(QStringLiteral("posterSize"), 1.5);
    EXPECT_EQ(looks.count(), 1);
    EXPECT_DOUBLE_EQ(live->maxTile(), 330);
    EXPECT_DOUBLE_EQ(movies->maxTile(), 240);
}

class NoFilms : public BrowseWithProvider
{
protected:
    // No films beside four series: the empty state belongs to one tab, not to the library as a
    // whole.
    NoFilms() : BrowseWithProvider({20, 0, 4, 3}) {}
};

TEST_F(NoFilms, OnlyNothingHereYet)
{
    load();
    const auto movies = browse(MediaKind::movie);
    EXPECT_TRUE(movies->nothing());
    EXPECT_EQ(movies->nothingText(), QStringLiteral("Nothing here yet."));
    EXPECT_FALSE(browse(MediaKind::series)->nothing());
}

// The size of a real provider's library: the grid builds the rows in sight and 1000 pixels
// ahead, whatever the list's length.
class LargeLibrary : public BrowseWithProvider
{
protected:
    LargeLibrary() : BrowseWithProvider({20000, 100000, 15000, 7}) {}
};

TEST_F(LargeLibrary, MoviesGridBuildsOnlyWhatIsNearlyInSight)
{
    load();
    const int films = static_cast<int>(m_ui.state().views().shown()->movies->size());
    ASSERT_GT(films, 90000);
    const auto movies = browse(MediaKind::movie);

    // Declared after the model, so the window and its QML are gone before the model they show.
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    // Has to come before setSource(), which creates the root object with these values.
    view.setInitialProperties({{QStringLiteral("browse"), QVariant::fromValue(movies.get())}});
    view.resize(1280, 720);
    QElapsedTimer clock;
    clock.start();
    view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Brintle/screens/browse/MarqueeBrowse.qml")));
    ASSERT_NE(view.rootObject(), nullptr) << view.errors().value(0).toString().toStdString();
    // In place before show(), so the first frame can't slip past. The clock started before the QML
    // was loaded, so the printed time covers loading as well; it is reported, not checked.
    QSignalSpy swapped(&view, &QQuickWindow::frameSwapped);
    view.show();
    ASSERT_TRUE(swapped.wait(20000));
    const qint64 firstFrameMs = clock.elapsed();
    std::printf("Movies grid of %d films: first frame after %lld ms\n", films, static_cast<long long>(firstFrameMs));

    auto *grid = view.rootObject()->findChild<QQuickItem *>(QStringLiteral("tileGrid"));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->property("count").toInt(), films);
    // Counts the tiles that exist in the scroll area, in sight or not. Hidden children and those
    // without a tile inside are left out.
    const auto built = [&] {
        int tiles = 0;
        auto *content = grid->property("contentItem").value<QQuickItem *>();
        for (QQuickItem *child : content->childItems())
            if (child->isVisible() && child->findChild<QQuickItem *>(QStringLiteral("tile")))
                ++tiles;
        return tiles;
    };
    const int columns = grid->property("width").toInt() / grid->property("cellWidth").toInt();
    const double cellHeight = grid->property("cellHeight").toDouble();
    const double height = grid->property("height").toDouble();
    ASSERT_GT(columns, 1);
    // With 6 columns, a height of 720 and cells of 300, ceil(2.4) = 3 rows are in sight, so at
    // least 18 tiles. The upper bound takes ceil(1720 / 300) = 6 rows and one spare, so 42.
    const int inSight = columns * static_cast<int>(std::ceil(height / cellHeight));
    const int bound = columns * static_cast<int>(std::ceil((height + 1000) / cellHeight) + 1);
    EXPECT_GE(built(), inSight);
    EXPECT_LE(built(), bound);

    // Far down the list it is the same.
    grid->setProperty("contentY", 500 * cellHeight);
    // Lets the event loop run, so that the view can lay out the rows around its new position
    // before they are counted.
    QTest::qWait(50);
    EXPECT_GE(built(), inSight);
    // Away from the top there are rows above the view too. With cells of 300 another 1000 pixels
    // add ceil(3.33) = 4 rows, which at 6 columns raises the bound from 42 to 66.
    EXPECT_LE(built(), bound + columns * static_cast<int>(std::ceil(1000 / cellHeight)));
}
