/*
 * Checks how AnimeModel sorts a loaded library's anime into kinds and categories, which titles it
 * marks or opens, and what it offers when there is no anime. The catalog is fixed by the fixture
 * class, so the expected counts and names follow from the numbers given there. A test calls load()
 * first, then takes a model bound to that state from anime() and works it by chip index. With all
 * three kinds present, 0 is series, 1 films and 2 channels; when a kind is missing, the later ones
 * move up.
 */
#include "screens/anime/anime_screen.h"

#include "layouts/shell_nav.h"
#include "state/settings_state.h"
#include "support/stack_window.h"
#include "support/ui_library_fixture.h"

#include <QAbstractItemModelTester>
#include <QQuickItem>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

using namespace brintle;

namespace {

// The provider's anime come after its generated titles: `series` groups of three shows ("Anime
// Series", "Shonen"), films in "Anime Movies" and channels in the live group "Anime".
testprovider::CatalogSpec withAnime(int series, int films, int channels)
{
    testprovider::CatalogSpec spec{40, 60, 12, 5};
    spec.animeSeries = series;
    spec.animeFilms = films;
    spec.animeChannels = channels;
    return spec;
}

// Googletest creates fixtures without arguments, so the catalog cannot be chosen in a test: each
// library needs a subclass that passes its own.
class AnimeFixture : public test::UiLibraryFixture
{
protected:
    explicit AnimeFixture(testprovider::CatalogSpec catalog) : UiLibraryFixture(catalog) {}

    // The test owns the model, which is destroyed at the end of the test body, before the
    // fixture's settings and state that it points to.
    std::unique_ptr<AnimeModel> anime()
    {
        auto model = std::make_unique<AnimeModel>();
        model->setSettings(&m_settings);
        model->setAppState(&state());
        return model;
    }

    static QStringList names(const MediaListPtr &items)
    {
        QStringList out;
        for (const auto &item : *items)
            out.append(item->name);
        return out;
    }
};

// Two series groups of three shows make 6 series, beside 4 films and 3 channels; these are the
// numbers the chips show.
class AnimeEveryKind : public AnimeFixture
{
protected:
    AnimeEveryKind() : AnimeFixture(withAnime(2, 4, 3)) {}
};

// A single group of three shows, so there is nothing to choose between, neither kinds nor
// categories.
class AnimeOnlySeries : public AnimeFixture
{
protected:
    AnimeOnlySeries() : AnimeFixture(withAnime(1, 0, 0)) {}
};

class AnimeNone : public AnimeFixture
{
protected:
    AnimeNone() : AnimeFixture(withAnime(0, 0, 0)) {}
};

} // namespace

TEST_F(AnimeOnlySeries, OneKindInOneGroupShowsNoChips)
{
    load();
    const auto model = anime();
    QAbstractItemModelTester tester(model->items());
    EXPECT_FALSE(model->none());
    EXPECT_EQ(model->kindName(), QStringLiteral("series"));
    EXPECT_TRUE(model->kindChips().isEmpty());
    EXPECT_TRUE(model->categoryChips().isEmpty());
    EXPECT_EQ(names(model->titles()),
              (QStringList{QStringLiteral("Blade of Spring"), QStringLiteral("Moon Academy"),
                           QStringLiteral("Paper Dragons")}));
    EXPECT_DOUBLE_EQ(model->maxTile(), 160);
    EXPECT_DOUBLE_EQ(model->aspect(), 2.0 / 3.0);
}

TEST_F(AnimeEveryKind, KindsInTheirOrderWithCategoriesAndTheAnimeFilter)
{
    load();
    const auto model = anime();
    // Checks the model's signals and rows for as long as it lives, so it has to be in place before
    // the choices below change the rows.
    QAbstractItemModelTester tester(model->items());
    // Channels come first in the catalog, yet the kinds read series, films, channels.
    EXPECT_EQ(model->kinds(), (std::vector{MediaKind::series, MediaKind::movie, MediaKind::live}));
    EXPECT_EQ(model->kindChips(),
              (QStringList{QStringLiteral("Series  6"), QStringLiteral("Movies  4"), QStringLiteral("Channels  3")}));
    EXPECT_EQ(model->kindChip(), 0);
    EXPECT_EQ(model->categoryChips(),
              (QStringList{QStringLiteral("All"), QStringLiteral("Anime Series"), QStringLiteral("Shonen")}));
    EXPECT_EQ(model->count(), 6);

    // Chip 0 is "All", so 2 is "Shonen", and the second group's three of the six shows remain.
    model->chooseCategory(2);
    EXPECT_EQ(model->categoryChip(), 2);
    EXPECT_EQ(names(model->titles()),
              (QStringList{QStringLiteral("Star Courier 2"), QStringLiteral("Tide Hunters 2"),
                           QStringLiteral("Lantern Road 2")}));

    // Another kind clears the category; one group of films means no category chips.
    model->chooseKind(1);
    EXPECT_EQ(model->kindName(), QStringLiteral("movie"));
    EXPECT_FALSE(model->category().has_value());
    EXPECT_TRUE(model->categoryChips().isEmpty());
    EXPECT_EQ(model->count(), 4);

    // The "anime" filter narrows the titles, not the kind chips' counts.
    state().setVodFilter(QStringLiteral("anime"), VodFilter().copyWith({.text = QStringLiteral("Spirit Garden 3")}));
    // The filter text is only part of the name, which also has the year.
    EXPECT_EQ(names(model->titles()), QStringList{QStringLiteral("Spirit Garden 3 (2003)")});
    EXPECT_EQ(model->kindChips().value(1), QStringLiteral("Movies  4"));
    // Lifted before the kind changes, so that the count of channels below depends on the kind
    // alone.
    state().setVodFilter(QStringLiteral("anime"), VodFilter());

    model->chooseKind(2);
    EXPECT_EQ(model->kindName(), QStringLiteral("live"));
    EXPECT_EQ(model->count(), 3);
    // The tile measures follow the kind: 160 and 2:3 for the series above, 220 and 1.6 for
    // channels.
    EXPECT_DOUBLE_EQ(model->maxTile(), 220);
    EXPECT_DOUBLE_EQ(model->aspect(), 1.6);
}

TEST_F(AnimeEveryKind, OnlyChannelsCarryTheOfflineMark)
{
    load();
    const auto model = anime();
    model->chooseKind(1);
    // Taken while films are the chosen kind, because titles() lists channels after the next
    // choice.
    const MediaItemPtr film = model->titles()->at(0);
    model->chooseKind(2);
    const MediaItemPtr channel = model->titles()->at(0);
    state().views().setDeadStreams({{QStringLiteral("TV"), {film->key(), channel->key()}}});
    // Proves that the mark reached the film. Without this, the last expectation would also pass if
    // the key had simply not matched.
    ASSERT_TRUE(state().views().isDead(*film));

    EXPECT_TRUE(model->isOffline(0));
    EXPECT_FALSE(model->isOffline(1));
    model->chooseKind(1);
    EXPECT_FALSE(model->isOffline(0)) << "a film is never marked offline";
}

TEST_F(AnimeEveryKind, AChannelOpensWithEveryTitleShownAsItsQueue)
{
    load();
    // Declared before the model, so the model goes first and its navigator outlives it.
    test::StackWindow window(states());
    const auto model = anime();
    model->setNavigator(&window.navigator());
    model->chooseKind(2);
    // Row 1 and not 0, so that the test would notice if the first title were opened whatever the
    // row.
    ASSERT_TRUE(model->open(1));
    ASSERT_TRUE(window.pageReaches(QStringLiteral("WatchScreen")));
    EXPECT_EQ(window.args().value(QStringLiteral("item")).value<MediaItemPtr>(), model->titles()->at(1));
    QStringList queue;
    for (const QVariant &entry : window.args().value(QStringLiteral("channels")).toList())
        queue.append(entry.value<MediaItemPtr>()->name);
    EXPECT_EQ(queue, names(model->titles()));
}

TEST_F(AnimeEveryKind, AKindThatLostItsAnimeFallsBackAndItsCategoryGoes)
{
    load();
    const auto model = anime();
    model->chooseKind(0);
    model->chooseCategory(2);
    ASSERT_TRUE(model->category().has_value());

    // Without series categories no series is anime any more.
    ASSERT_TRUE(test::setFault(m_provider.server(), "get_series_categories", "array"));
    // The same model stays bound over the reload, so it has to notice by itself that its chosen
    // kind is gone. The kinds shrink from three to two and films move from chip 1 to chip 0, which
    // is why the kind's name is checked as well as its index.
    reload();
    EXPECT_EQ(model->kinds(), (std::vector{MediaKind::movie, MediaKind::live}));
    EXPECT_EQ(model->kindName(), QStringLiteral("movie"));
    EXPECT_EQ(model->kindChip(), 0);
    EXPECT_FALSE(model->category().has_value());
    EXPECT_EQ(model->count(), 4);
}

TEST_F(AnimeNone, NoAnimeExplainsAndBrowseSeriesSelectsTheSeriesTab)
{
    load();
    const auto model = anime();
    EXPECT_TRUE(model->none());
    EXPECT_TRUE(model->kindName().isEmpty());
    EXPECT_EQ(model->count(), 0);

    // Inside a shell: its ShellNav is asked for the Series tab.
    QQuickItem shell;
    // Owned by `shell` as its QObject parent, so it needs no delete.
    auto *nav = new ShellNav(&shell);
    QQuickItem body;
    // This sets the visual parent only, not the QObject parent, so the shell has to be found by
    // way of the item tree.
    body.setParentItem(&shell);
    QSignalSpy selected(nav, &ShellNav::selectRequested);
    EXPECT_TRUE(model->browseSeries(&body));
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.at(0).at(0).toInt(), tab::series);

    // Outside any shell nothing happens.
    QQuickItem alone;
    EXPECT_FALSE(model->browseSeries(&alone));
    // The spy counts from its creation, so still 1 means that the second call asked for nothing.
    EXPECT_EQ(selected.count(), 1);
}
