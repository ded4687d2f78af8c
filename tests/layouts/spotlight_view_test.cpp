// The spotlight layout's poster wall over a test provider's library on 127.0.0.1: the sections
// the Home tab and the browse tabs hand it, the title its pane shows, tile shapes and queues
// as the router receives them, the resume pills and bar, and the search field's tab switch.
#include "layouts/spotlight_view.h"

#include "layouts/shell_nav.h"
#include "layouts/wall_view.h"
#include "screens/browse/browse_screen.h"
#include "support/stack_window.h"
#include "support/ui_library_fixture.h"

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QFile>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

using namespace brintle;
using namespace std::chrono_literals;

// Checks the two pill texts on bare values, without a provider. A missing rating, an empty one and
// "0" all give no pill rather than a star with nothing useful after it.
TEST(SpotlightPills, RatingAndResumeInWholeMinutes)
{
    struct Rating {
        const char *name;
        std::optional<QString> rating;
        std::optional<QString> pill;
    };
    const Rating ratings[] = {
        {"a rating", QStringLiteral("7.4"), QStringLiteral("★ 7.4")},
        {"zero", QStringLiteral("0"), std::nullopt},
        {"empty", QString(), std::nullopt},
        {"none", std::nullopt, std::nullopt},
    };
    for (const Rating &c : ratings) {
        MediaItem item;
        item.rating = c.rating;
        EXPECT_EQ(SpotlightViewModel::ratingPill(item), c.pill) << c.name;
    }
    struct Resume {
        qint64 ms;
        const char *pill;
    };
    // Minutes are cut, not rounded: 95 * 60 + 50 is 5750 seconds, which is 95.8 minutes and reads
    // 95. Below one minute the pill still appears, with 0.
    const Resume resumes[] = {
        {qint64{95 * 60 + 50} * 1000, "Resume 95 min"},
        {qint64{59} * 1000, "Resume 0 min"},
        {qint64{60} * 1000, "Resume 1 min"},
    };
    for (const Resume &c : resumes)
        EXPECT_EQ(SpotlightViewModel::resumePill(c.ms), QString::fromUtf8(c.pill)) << c.ms;
}

namespace {

// Fixture for the wall's view model over the provider library. Its helpers obtain sections from
// the real Home and browse models, so the tests cover the hand-over between the models as well as
// the wall itself. Tests call load() themselves, which leaves room for one that runs with nothing
// loaded.
class SpotlightWithProvider : public test::UiLibraryFixture
{
protected:
    // Builds a model wired to the fixture's settings and state, but without sections: the caller
    // must hand those over before reading titles. `resume` stands for the Home tab's variant, and
    // the default width of 1280 is a wide one.
    std::unique_ptr<SpotlightViewModel> view(bool resume, double width = 1280)
    {
        auto model = std::make_unique<SpotlightViewModel>();
        model->setSettings(&m_settings);
        model->setAppState(&state());
        model->setResume(resume);
        model->setWidth(width);
        return model;
    }

    // The Home tab's sections as its model hands them to the view.
    QVariantList homeSections()
    {
        // The model is local and gone when the list returns, so the sections have to stand on
        // their own afterwards.
        HomeModel home;
        home.setAppState(&state());
        home.setSettings(&m_settings);
        home.setLayoutName(QStringLiteral("spotlight"));
        return home.sections();
    }

    // Browse reads the layout from the settings, so it is stored there before the model is asked
    // for its sections. The setting stays changed for the rest of the test.
    QVariantList browseSections(MediaKind kind)
    {
        m_settings.set(QStringLiteral("layout"), QStringLiteral("spotlight"));
        BrowseModel browse;
        browse.setAppState(&state());
        browse.setSettings(&m_settings);
        browse.setKind(kind);
        return browse.sections();
    }

    // A chip's position is also its section's index, which is what choose() takes. An unknown
    // title gives -1.
    static int sectionTitled(const SpotlightViewModel &model, const QString &title)
    {
        return static_cast<int>(model.chips().indexOf(title));
    }
};

} // namespace

TEST_F(SpotlightWithProvider, NothingLoadedShowsTheTextAndNoChips)
{
    // load() is not called here, so the sections come from an empty state. The accessors for the
    // selected title must cope with that: a null item and no pills.
    const auto home = view(true);
    home->setSections(homeSections());
    EXPECT_TRUE(home->nothing());
    EXPECT_EQ(home->nothingText(), QStringLiteral("Nothing here yet."));
    EXPECT_TRUE(home->chips().isEmpty());
    EXPECT_EQ(home->selectedItem(), nullptr);
    EXPECT_FALSE(home->showResume());
    EXPECT_TRUE(home->pills().isEmpty());
}

TEST_F(SpotlightWithProvider, SectionsShapeTilesAndQueues)
{
    m_settings.set(QStringLiteral("watchPage"), false);
    load();
    test::StackWindow window({.app = &state(), .settings = &m_settings});
    const auto home = view(true);
    // open() reports to this navigator, whose window records the pushed page and its arguments for
    // the checks below.
    home->setNavigator(&window.navigator());
    // Checks the item model's signals and indices on each change from here on, so the chip
    // switches in the loop are covered too. It is declared after the model's owner and is
    // therefore destroyed before it.
    QAbstractItemModelTester tester(home->items());
    const QVariantList sections = homeSections();
    // The Home tab hands its lists themselves, as the browse tabs do.
    ASSERT_FALSE(sections.isEmpty());
    EXPECT_TRUE(sections.front().toMap().value(QStringLiteral("items")).canConvert<MediaListPtr>());
    home->setSections(sections);
    EXPECT_FALSE(home->nothing());

    // What a chip must do to its section. `aspect` is width over height, so posters are 2:3 and
    // channels are wider than tall.
    struct Case {
        const char *chip;
        bool allLive;
        double aspect;
        // Read only when the second tile is a channel.
        int queue; // the router's queue for the second tile; -1: the section
    };
    const Case cases[] = {
        {"All", false, 2.0 / 3.0, 0},
        {"Movies", false, 2.0 / 3.0, 0},
        {"Live", true, 1.6, -1},
    };
    for (const Case &c : cases) {
        const int chip = sectionTitled(*home, QString::fromUtf8(c.chip));
        ASSERT_GE(chip, 0) << c.chip;
        // Moves the selection off the first title, on whichever chip was shown before. Without
        // this, the check that choosing a chip returns to the first title could pass by chance.
        home->focusItem(3);
        home->choose(chip);
        EXPECT_EQ(home->current(), chip) << c.chip;
        EXPECT_EQ(home->allLive(), c.allLive) << c.chip;
        EXPECT_DOUBLE_EQ(home->aspect(), c.aspect) << c.chip;
        EXPECT_EQ(home->selectedItem(), home->shownItems()->front()) << c.chip << ": a chip shows its first title";
        ASSERT_GE(home->count(), 2) << c.chip;
        // Taken before opening, to compare with the argument the router receives.
        const MediaItemPtr second = home->shownItems()->at(1);
        const int depth = window.depth();
        ASSERT_TRUE(home->open(1)) << c.chip;
        ASSERT_EQ(window.depth(), depth + 1) << c.chip;
        EXPECT_EQ(window.args().value(QStringLiteral("item")).value<MediaItemPtr>(), second) << c.chip;
        if (second->kind == MediaKind::live) {
            // A section of channels alone passes itself as the queue, so its size equals the tile
            // count. When the argument is missing, the conversion to a list gives an empty one,
            // which matches 0.
            const int expected = c.queue < 0 ? home->count() : 0;
            EXPECT_EQ(window.args().value(QStringLiteral("queue")).toList().size(), expected) << c.chip;
        }
        window.navigator().back();
        // Waits until the page has left the stack, because the next case measures its depth from
        // here.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.depth() == depth; }, 5000));
    }

    // A mixed section opens a channel with no queue.
    const int all = sectionTitled(*home, QStringLiteral("All"));
    home->choose(all);
    // The position of the channel in a mixed section depends on the library, so the first one is
    // searched for and its distance from the start becomes the tile index.
    const auto channel = std::ranges::find_if(*home->shownItems(),
                                              [](const MediaItemPtr &item) { return item->kind == MediaKind::live; });
    ASSERT_NE(channel, home->shownItems()->end());
    ASSERT_TRUE(home->open(static_cast<int>(channel - home->shownItems()->begin())));
    EXPECT_EQ(window.topPage(), QStringLiteral("PlayerScreen"));
    // Stricter than the size check in the loop: the key itself must be absent, not merely hold an
    // empty list.
    EXPECT_FALSE(window.args().contains(QStringLiteral("queue")));
}

TEST_F(SpotlightWithProvider, ThePaneFollowsFocusAndChipsAndSurvivesShrinking)
{
    load();
    const auto movies = view(false);
    movies->setSections(browseSections(MediaKind::movie));
    // Three are needed because the last chip is chosen later and the sections are then cut to two.
    // With fewer, the current index would still fit and the clamping would go untested.
    ASSERT_GE(movies->chips().size(), 3);
    EXPECT_EQ(movies->selectedIndex(), 0);
    movies->focusItem(4);
    // The pane reads the title through the selection, so focusing a tile is enough to change both
    // the item and the name.
    EXPECT_EQ(movies->selectedItem(), movies->shownItems()->at(4));
    EXPECT_EQ(movies->name(), movies->shownItems()->at(4)->name);
    // The same sections again, as a change elsewhere hands them: the title stays.
    movies->setSections(browseSections(MediaKind::movie));
    // Sections are built anew by a fresh browse model, so index 4 surviving shows that equal
    // content counts as unchanged, not the same list object.
    EXPECT_EQ(movies->selectedIndex(), 4);
    EXPECT_EQ(movies->kindWord(), QStringLiteral("Movie"));
    EXPECT_EQ(movies->playText(), QStringLiteral("Play"));
    EXPECT_TRUE(movies->plotMissing()) << "films come without a plot in the lists";
    EXPECT_EQ(movies->plot(), QStringLiteral("Press OK to open details."));

    const int last = static_cast<int>(movies->chips().size()) - 1;
    movies->choose(last);
    ASSERT_EQ(movies->current(), last);
    ASSERT_GT(movies->count(), 0);
    // Index 4 from the earlier section must not carry over to the new one.
    EXPECT_EQ(movies->selectedIndex(), 0);
    // Fewer sections than the index: the last one shows.
    QVariantList fewer = browseSections(MediaKind::movie).mid(0, 2);
    // The current chip was at least index 2, and two sections remain. The index is pulled back to
    // 1, and the selection returns to the first title of that section.
    movies->setSections(fewer);
    EXPECT_EQ(movies->current(), 1);
    EXPECT_EQ(movies->chips().size(), 2);
    EXPECT_EQ(movies->selectedItem(), movies->shownItems()->front());

    const auto series = view(false);
    series->setSections(browseSections(MediaKind::series));
    EXPECT_EQ(series->kindWord(), QStringLiteral("Series"));
    EXPECT_EQ(series->playText(), QStringLiteral("Episodes"));
    EXPECT_FALSE(series->plotMissing());
    // A series carries its plot in the list, unlike the films above, so the text comes from the
    // item and not from the hint.
    EXPECT_EQ(series->plot(), *series->selectedItem()->plot);
    EXPECT_EQ(series->listText(), QStringLiteral("My list"));
    // Works on the selected title, which is still index 0 here, so isFavorite(0) must agree with
    // the button's text.
    series->toggleSelectedFavorite();
    EXPECT_EQ(series->listText(), QStringLiteral("In My list"));
    EXPECT_TRUE(series->isFavorite(0));
}

TEST_F(SpotlightWithProvider, ResumePillBarAndSearchFieldByPlaceAndWidth)
{
    load();
    // The third film, so being first on Home later is due to its having been watched and not to
    // its place in the library.
    const MediaItemPtr film = state().views().shown()->movies->at(2);
    state().markWatched(film);
    // Stores 95 minutes 50 seconds out of 120 minutes. The cases after this rely on it: without a
    // film to resume there would be no bar to show or hide.
    state().savePosition(*film, 95min + 50s, 120min, true);

    struct Case {
        const char *name;
        bool home;
        double width;
        bool tv;
        bool search;
        bool bar;
    };
    // The search field needs a narrow wall and no TV mode, in either place. The resume bar needs
    // the same and also the Home tab, which is why the last row has a search field and no bar.
    const Case cases[] = {
        {"home wide", true, 1280, false, false, false},
        {"home narrow", true, 600, false, true, true},
        {"home narrow in TV mode", true, 600, true, false, false},
        {"browse wide", false, 1280, false, false, false},
        {"browse narrow", false, 600, false, true, false},
    };
    for (const Case &c : cases) {
        // The Home variant goes together with Home sections below; the pair must match, or the row
        // would test a mix of both places.
        const auto model = view(c.home, c.width);
        model->setTv(c.tv);
        model->setSections(c.home ? homeSections() : browseSections(MediaKind::movie));
        EXPECT_EQ(model->showSearch(), c.search) << c.name;
        EXPECT_EQ(model->showResume(), c.bar) << c.name;
    }

    const auto home = view(true, 600);
    home->setSections(homeSections());
    // The item travels as a QVariant, so a null pointer after the conversion would mean either no
    // item or a different type.
    ASSERT_NE(home->resumeItem().value<MediaItemPtr>(), nullptr);
    EXPECT_EQ(home->resumeItem().value<MediaItemPtr>()->key(), film->key());
    EXPECT_EQ(home->resumeLine(), QStringLiteral("Resume from 95 min"));
    EXPECT_EQ(home->resumeLabel(), QStringLiteral("Resume ") + film->name);
    // The recent film is the first of "All": its pill.
    ASSERT_EQ(home->selectedItem()->key(), film->key());
    // Needs the film to be the selected title, as asserted just before, because the pills describe
    // the selection and not the resume item.
    EXPECT_TRUE(home->pills().contains(QStringLiteral("Resume 95 min"))) << home->pills().join(',').toStdString();
    // Watched without a position left: the bar says so.
    state().removePosition(*film);
    // The sections were not handed over again after the position was removed, so both texts must
    // be read from the current state. The film itself remains in the bar because it is still
    // marked as watched.
    EXPECT_EQ(home->resumeLine(), QStringLiteral("Continue watching"));
    EXPECT_FALSE(home->pills().contains(QStringLiteral("Resume 95 min")));
}

TEST_F(SpotlightWithProvider, TileCapsFollowWidthShapeAndPosterSize)
{
    load();
    m_settings.set(QStringLiteral("posterSize"), 1.5);
    const auto home = view(true);
    home->setSections(homeSections());
    struct Case {
        const char *chip;
        double width;
        double cap;
    };
    // Caps scale with the poster size. At 1.5 a wide wall gives 210 * 1.5 = 315 for channels and
    // 150 * 1.5 = 225 for posters; a narrow one gives 260 * 1.5 = 390 and 190 * 1.5 = 285.
    const Case cases[] = {
        {"Live", 1280, 315},
        {"Movies", 1280, 225},
        {"Live", 600, 390},
        {"Movies", 600, 285},
    };
    for (const Case &c : cases) {
        home->setWidth(c.width);
        home->choose(sectionTitled(*home, QString::fromUtf8(c.chip)));
        EXPECT_DOUBLE_EQ(home->maxTile(), c.cap) << c.chip << " at " << c.width;
        // The cap is an upper limit: columns share the width, so tiles may come out smaller but
        // not larger.
        const QVariantMap grid = home->geometry(c.width);
        EXPECT_LE(grid.value(QStringLiteral("tileWidth")).toDouble(), c.cap) << c.chip << " at " << c.width;
    }
    // Gaps depend on the width as well. Rows and columns differ on a wide wall, 18 and 14, and are
    // equal at 12 on a narrow one.
    home->setWidth(1280);
    EXPECT_EQ(home->rowGap(), 18);
    EXPECT_EQ(home->columnGap(), 14);
    home->setWidth(600);
    EXPECT_EQ(home->rowGap(), 12);
    EXPECT_EQ(home->columnGap(), 12);
}

TEST_F(SpotlightWithProvider, TheSearchFieldSelectsTheSearchTabOfTheShellAround)
{
    const auto model = view(false, 600);
    // The items live on the stack with parents, so the parent is declared first. Destruction runs
    // in reverse, and each child detaches before its parent goes; the other way round the parent
    // would delete a stack object.
    QQuickItem shell;
    ShellNav nav(&shell);
    QQuickItem page(&shell);
    QQuickItem field(&page);
    QSignalSpy selected(&nav, &ShellNav::selectRequested);
    EXPECT_TRUE(model->search(&field));
    ASSERT_EQ(selected.size(), 1);
    // The signal carries the tab index, and 5 is Search. The field sits two levels below the
    // shell, so the request has to climb through the page.
    EXPECT_EQ(selected.front().front().toInt(), 5);

    QQuickItem outside;
    EXPECT_FALSE(model->search(&outside)) << "nothing happens without a shell";
}

namespace {

// Fixture with a library large enough that building a tile for each title would be plainly visible
// in the count.
class LargeLibrary : public test::UiLibraryFixture
{
protected:
    LargeLibrary() : UiLibraryFixture({20000, 100000, 15000, 7}) {}

    // Shows `body` (QML that reads `browse`, `app` and `settings`) on a 1280 x 720 window until its
    // first frame, then counts the tiles the grid named `grid` built: at least those in sight, at
    // most those within the grid's 600 pixels ahead, whatever the size of the list.
    void expectOnlyNearTiles(const char *what, const QByteArray &body, const QString &grid, int listed)
    {
        // Stored before the scene is created, so the browse model and the view both start in this
        // layout.
        m_settings.set(QStringLiteral("layout"), QStringLiteral("spotlight"));
        BrowseModel browse;
        browse.setAppState(&state());
        browse.setSettings(&m_settings);
        browse.setKind(MediaKind::movie);
        // Holds the scene file for the view to load. It outlives the view, which is declared
        // later, and removes the file at the end.
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("Scene.qml")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("import QtQuick\nimport Brintle\nItem {\n  id: root\n  required property BrowseModel browse\n"
                   "  required property AppState app\n  required property SettingsState settings\n"
                   + body + "\n}\n");
        file.close();
        QQuickView view;
        // Lets the scene resolve `import Brintle` from the modules compiled into the program's
        // resources.
        view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        // Required properties must have values when the root object is created, so they are set
        // before setSource. They are raw pointers to objects that outlive the view.
        view.setInitialProperties({{QStringLiteral("browse"), QVariant::fromValue(&browse)},
                                   {QStringLiteral("app"), QVariant::fromValue(&state())},
                                   {QStringLiteral("settings"), QVariant::fromValue(&m_settings)}});
        view.resize(1280, 720);
        QElapsedTimer clock;
        // Started before the source is set, so the reported time includes loading the QML and
        // building the first tiles. It is printed for information, and the wait of 20 seconds
        // below is the only limit on it.
        clock.start();
        view.setSource(QUrl::fromLocalFile(file.fileName()));
        ASSERT_NE(view.rootObject(), nullptr) << view.errors().value(0).toString().toStdString();
        // Connected before the window is shown, so the first frame can't slip past unseen.
        QSignalSpy swapped(&view, &QQuickWindow::frameSwapped);
        view.show();
        ASSERT_TRUE(swapped.wait(20000));
        std::printf("%s of %d titles: first frame after %lld ms\n", what, listed,
                    static_cast<long long>(clock.elapsed()));

        auto *tiles = view.rootObject()->findChild<QQuickItem *>(grid);
        ASSERT_NE(tiles, nullptr) << what;
        // The grid must know the full list before tiles are counted. Otherwise a small count could
        // simply mean that few titles had arrived.
        ASSERT_TRUE(QTest::qWaitFor([&] { return tiles->property("count").toInt() == listed; }, 5000)) << what;
        auto *content = tiles->property("contentItem").value<QQuickItem *>();
        int built = 0;
        // The content item may hold children that are not tiles, so a child counts when it is
        // visible and has a descendant named "tile".
        for (QQuickItem *child : content->childItems())
            if (child->isVisible() && child->findChild<QQuickItem *>(QStringLiteral("tile")))
                ++built;
        const double cellWidth = tiles->property("cellWidth").toDouble();
        const double cellHeight = tiles->property("cellHeight").toDouble();
        const double height = tiles->property("height").toDouble();
        ASSERT_GT(cellWidth, 0) << what;
        const int columns = static_cast<int>(std::floor(tiles->property("width").toDouble() / cellWidth));
        ASSERT_GT(columns, 1) << what;
        // Whole rows that fit, so a partly visible row does not raise the minimum. With 5 columns,
        // a height of 600 and cells 200 high, that is 5 * 3 = 15 tiles.
        const int inSight = columns * static_cast<int>(std::floor(height / cellHeight));
        // Adds the 600 pixels ahead, rounds up and allows one more row for a partial one. In the
        // same example, (600 + 600) / 200 gives 6 rows, plus one is 7, so at most 35 tiles may
        // exist.
        const int bound = columns * static_cast<int>(std::ceil((height + 600) / cellHeight) + 1);
        EXPECT_GE(built, inSight) << what;
        EXPECT_LE(built, bound) << what;
    }
};

} // namespace

TEST_F(LargeLibrary, SpotlightMoviesAndTheFilmWallBuildOnlyWhatIsNearlyInSight)
{
    load();
    // Both walls are expected to list this same number, since it is passed to each check as the
    // grid's count.
    const int films = static_cast<int>(state().views().shown()->movies->size());
    ASSERT_GT(films, 90000);
    expectOnlyNearTiles("Spotlight Movies",
                        "  SpotlightView { anchors.fill: parent; sections: root.browse.sections;"
                        " appState: root.app; settings: root.settings }",
                        QStringLiteral("tileGrid"), films);
    // A failed ASSERT in the helper leaves the helper and not the test, so the second wall is
    // checked even when the first fails.
    expectOnlyNearTiles("Film wall", "  WallHome { anchors.fill: parent; appState: root.app; settings: root.settings }",
                        QStringLiteral("wallGrid"), films);
}
