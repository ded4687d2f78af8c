// The watch page's panels on the test display with real libmpv and the test provider on
// 127.0.0.1: a related series opens its page over the playing episode, a related film replaces
// what plays, "Details" pauses and opens the film's page, a long description folds to four lines
// and unfolds, markup in a plot stays text that fetches nothing, and the episode rows on screen
// follow the playing episode. With BRINTLE_SHOT_DIR set
// the episode page is also saved there.
#include "l10n/l10n.h"
#include "screens/watch/watch_info.h"
#include "screens/watch/watch_screen.h"
#include "screens/watch/watch_side.h"
#include "services/playback/engine_setup.h"
#include "services/playback/mpv_engine.h"
#include "state/settings_state.h"
#include "support/gl_shots.h"
#include "support/media_builders.h"
#include "support/mpv_test_util.h"
#include "support/popup_scene.h"
#include "support/stack_window.h"
#include "support/test_playback.h"
#include "support/ui_library_fixture.h"

#include <QJSValue>
#include <QQmlEngine>
#include <QQuickItem>

#include <gtest/gtest.h>

using namespace brintle;
using namespace std::chrono_literals;

namespace {

// The tests drive real pages: they play an item through the window's navigator, take the models
// out of the page's QML items with watchOf and panelOf, and compare these with the tiles on screen
// or with the provider's request log.
class WatchPanelsOnScreen : public test::UiLibraryFixture
{
protected:
    void SetUp() override
    {
        UiLibraryFixture::SetUp();
        test::useTheme(UiLayout::marquee, false);
        m_settings.set("tvMode", QStringLiteral("off"));
        m_settings.set("watchPage", true);
        load();
        m_playback = std::make_unique<Playback>(test::testEngines(true), &m_settings, &state());
        setEngineReady(true);
    }

    void TearDown() override
    {
        // The Playback holds pointers to the settings and the state, so it goes before the base
        // fixture takes those down.
        m_playback.reset();
        UiLibraryFixture::TearDown();
    }

    // A page carries its screen object in its "model" property. Null comes back for no page and
    // for a page with another kind of model, so a test can assert once.
    static WatchScreen *watchOf(QQuickItem *page)
    {
        return page ? qobject_cast<WatchScreen *>(page->property("model").value<QObject *>()) : nullptr;
    }
    // Finds a QML item by name inside the page and reads the model bound to one of its properties.
    // A missing item, an empty property and a model of another type all give null.
    template<typename Model>
    static Model *panelOf(QQuickItem *page, const char *item, const char *property)
    {
        QQuickItem *found = test::findItem(page, QString::fromLatin1(item));
        return found ? qobject_cast<Model *>(found->property(property).value<QObject *>()) : nullptr;
    }

    QList<WatchEpisode> episodesOf(const MediaItemPtr &series)
    {
        QList<WatchEpisode> out;
        // Blocks until the details service has answered, so the list is complete when the test
        // goes on.
        for (const Episode &episode : test::awaitTask(state().details().episodes(*series))) {
            MediaItem item;
            // Episodes play as movie items of their own, with the "ep" prefix on the id and the
            // series' name before the title.
            item.id = QStringLiteral("ep") + episode.id;
            item.name = series->name + QStringLiteral(" – ") + episode.title;
            item.kind = MediaKind::movie;
            item.url = episode.url;
            item.poster = series->poster;
            out.append({episode, makeItem(std::move(item))});
        }
        return out;
    }

    int getsOf(const MediaItemPtr &item)
    {
        // Only the path is compared. The query is dropped, so items that differ in nothing but
        // their query are counted together. The item must have an address.
        const std::string path = QUrl(*item->url).path().toStdString();
        int n = 0;
        // The comparison adds 1 or 0, so requests of another method, such as HEAD, do not count.
        for (const auto &request : m_provider.server().requests())
            n += request.method == "GET" && request.path == path;
        return n;
    }

    // A series with two seasons or more and three episodes in its first, and its episodes.
    std::pair<MediaItemPtr, QList<WatchEpisode>> seriesOfSeasons()
    {
        for (const MediaItemPtr &show : *state().views().shown()->series) {
            QList<WatchEpisode> episodes = episodesOf(show);
            // Tests take the entries at index 1 and 2 of the first season, hence three episodes at
            // least; two seasons are needed for the season picker. If no series fits, the pair is
            // empty and the callers' ASSERT_TRUE(series) stops the test.
            if (watchSeasons(episodes).size() >= 2 && inSeason(episodes, 1).size() >= 3)
                return {show, episodes};
        }
        return {};
    }

    MediaItemPtr filmWithPlot(const QString &id, const QString &plot)
    {
        // All these films share one media address, so it is the id that tells two of them apart.
        return makeItem({.id = id,
                         .name = QStringLiteral("Folded Film"),
                         .kind = MediaKind::movie,
                         .url = m_provider.baseUrl() + "/media/long.mp4",
                         .plot = plot});
    }

    std::unique_ptr<Playback> m_playback;
};

TEST_F(WatchPanelsOnScreen, RelatedSeriesOpensOverThePlayingEpisode)
{
    test::StackWindow root{states(m_playback.get())};
    root.view().resize(1300, 900);
    const auto [series, listed] = seriesOfSeasons();
    ASSERT_TRUE(series);
    // The provider's episodes are a six-second clip, which a loaded machine plays to its end (and
    // so to a pause) before the page above has opened: these play the 90-second film instead.
    QList<WatchEpisode> episodes = listed;
    for (WatchEpisode &entry : episodes) {
        // A changed copy is wrapped as a new item, which leaves the entries in the first list as
        // they were. The id in the query keeps the addresses distinct although they all lead to
        // the same film.
        MediaItem item = *entry.item;
        item.url = m_provider.baseUrl() + "/media/long.mp4?e=" + item.id;
        entry.item = makeItem(item);
    }
    // Index 2 is the third episode, which is why the subtitle below starts with S1 · E3.
    const WatchEpisode third = inSeason(episodes, 1)[2];
    ASSERT_TRUE(root.navigator().play(third.item, std::nullopt, {}, episodes, series));
    WatchScreen *watch = watchOf(root.top());
    ASSERT_TRUE(watch);
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch->started() && watch->playing(); }, 20000));
    auto *side = panelOf<WatchSideModel>(root.top(), "watchSidePanel", "side");
    auto *info = panelOf<WatchInfoModel>(root.top(), "watchInfo", "info");
    ASSERT_TRUE(side && info);
    EXPECT_EQ(info->subtitle(), QStringLiteral("S1 · E3 · ") + third.episode.title.trimmed());
    EXPECT_FALSE(side->seasonLabels().isEmpty()) << "two seasons: a picker";
    // Tiles are numbered from zero, so this is the playing third episode. The tile and the loaded
    // details are both awaited, so that the saved picture shows the finished page.
    ASSERT_TRUE(QTest::qWaitFor([&] { return test::findItem(root.top(), "episode_2"); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !info->loading(); }, 10000));
    test::saveShot(test::grabSettled(root.view()), QStringLiteral("watch-episode"));

    ASSERT_GT(side->relatedCount(), 0);
    // A related series opens a page of its own on top, unlike a related film, which is switched to
    // in place.
    side->openRelated(0);
    ASSERT_TRUE(root.pageReaches("SeriesScreen"));
    EXPECT_EQ(root.args().value("item").value<MediaItemPtr>()->key(), side->relatedItems().front()->key());
    // The position is read after the series page has opened, so half a second of progress from
    // here can only come from playing below it. The pause flag alone would not show that the film
    // moves.
    const double at = watch->engine()->position();
    EXPECT_TRUE(QTest::qWaitFor([&] { return watch->engine()->position() > at + 0.5; }, 10000))
        << "the episode plays on below";
    EXPECT_FALSE(watch->engine()->paused())
        << "at " << watch->engine()->position() << " of " << watch->engine()->duration()
        << (watch->engine()->eofReached() ? ", ended" : "");
}

TEST_F(WatchPanelsOnScreen, RelatedFilmReplacesWhatPlaysAndDetailsPauses)
{
    test::StackWindow root{states(m_playback.get())};
    root.view().resize(1300, 900);
    const MediaItemPtr first = state().views().shown()->movies->front();
    ASSERT_TRUE(root.navigator().play(first, std::nullopt));
    WatchScreen *watch = watchOf(root.top());
    ASSERT_TRUE(watch);
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch->started(); }, 20000));
    auto *side = panelOf<WatchSideModel>(root.top(), "watchSidePanel", "side");
    auto *info = panelOf<WatchInfoModel>(root.top(), "watchInfo", "info");
    ASSERT_TRUE(side && info);
    ASSERT_GT(side->relatedCount(), 0);
    // Taken before openRelated, because the list belongs to the film playing now and that film is
    // about to change.
    const MediaItemPtr related = side->relatedItems().front();

    side->openRelated(0);
    // Read at once, without a wait: the start page and the watch page are still the only two, and
    // the current item has already changed.
    EXPECT_EQ(root.depth(), 2) << "no page opens for a film";
    EXPECT_EQ(watch->current()->key(), related->key());
    EXPECT_EQ(info->title(), related->name);

    // "Details" while the film is still opening: it opens paused, and stays so below the page.
    info->openDetails();
    ASSERT_TRUE(root.pageReaches("DetailScreen"));
    EXPECT_EQ(root.args().value("item").value<MediaItemPtr>()->key(), related->key());
    // A request for the related film's path shows that the switch reached the engine and did not
    // stop at the page's texts.
    EXPECT_TRUE(QTest::qWaitFor([&] { return getsOf(related) > 0; }, 10000)) << "the film plays in place";
    // A known duration means the film has opened. Only then is the pause worth checking, and the
    // half second after it gives a late start the chance to show.
    EXPECT_TRUE(QTest::qWaitFor([&] { return watch->engine()->duration() > 0; }, 20000));
    QTest::qWait(500);
    EXPECT_TRUE(watch->engine()->paused());
}

TEST_F(WatchPanelsOnScreen, LongDescriptionFoldsAndMarkupStaysText)
{
    test::StackWindow root{states(m_playback.get())};
    // Narrow: the text runs past four lines.
    root.view().resize(520, 900);
    QString words;
    // Each round adds five characters, so the loop stops at 265 and the cut leaves 261, one more
    // than the longest text that counts as short.
    while (words.size() < 261)
        words += QStringLiteral("word ");
    words.truncate(261);
    ASSERT_TRUE(root.navigator().play(filmWithPlot("8611", words), std::nullopt));
    auto *info = panelOf<WatchInfoModel>(root.top(), "watchInfo", "info");
    ASSERT_TRUE(info);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !info->loading(); }, 10000));
    QQuickItem *text = test::findItem(root.top(), "watchDescription");
    QQuickItem *more = test::findItem(root.top(), "watchMore");
    ASSERT_TRUE(text && more);
    // The view works out the truncation when it lays the text out, so it is waited for and not
    // read straight away.
    EXPECT_TRUE(QTest::qWaitFor([&] { return text->property("truncated").toBool(); }, 5000));
    EXPECT_EQ(text->property("lineCount").toInt(), 4);
    EXPECT_EQ(more->property("text").toString(), "Show more");
    // Raises the button's signal directly, so the check does not depend on where the button lies
    // in the narrow window.
    QMetaObject::invokeMethod(more, "clicked");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !text->property("truncated").toBool(); }, 5000));
    EXPECT_GT(text->property("lineCount").toInt(), 4);
    EXPECT_EQ(more->property("text").toString(), "Show less");

    // Markup from the provider is shown as it is and names no picture to fetch.
    const QString picture = QStringLiteral("/images/movie/4242.png");
    const QString plot =
        QStringLiteral("<img src=\"") + m_provider.baseUrl() + picture + QStringLiteral("\"> <b>bold</b>");
    // The stack's pop is a QML method, so it is called through the engine with the stack itself as
    // the "this" object.
    QJSValue view = root.view().engine()->newQObject(root.stack());
    view.property(QStringLiteral("pop")).callWithInstance(view);
    // The old page has to be gone before the next film is played; otherwise the new page would
    // make the depth three and the wait for two below would not tell them apart.
    ASSERT_TRUE(QTest::qWaitFor([&] { return root.depth() == 1; }, 5000));
    ASSERT_TRUE(root.navigator().play(filmWithPlot("8612", plot), std::nullopt));
    ASSERT_TRUE(QTest::qWaitFor([&] { return root.depth() == 2; }, 5000));
    QQuickItem *shown = nullptr;
    // Waits for the description item to exist and to hold the whole plot, tags included. The
    // assignment inside the condition keeps the item that was found.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (shown = test::findItem(root.top(), "watchDescription")) && shown->property("text") == plot; },
        10000));
    EXPECT_FALSE(test::findItem(root.top(), "watchMore")->isVisible()) << "a short text has no button";
    (void)test::grabSettled(root.view());
    // A fetch that must not happen can only be ruled out after a while. The page has been drawn by
    // now, and this leaves time for a picture request to reach the provider's log.
    QTest::qWait(500);
    for (const auto &request : m_provider.server().requests())
        EXPECT_NE(request.path, picture.toStdString()) << "the plot's picture was fetched";
}

} // namespace

TEST_F(WatchPanelsOnScreen, ThePlayingMarkMovesAlongTheShownEpisodes)
{
    // Another episode starting (chosen, or the next one after the countdown) changes the rows in
    // place: the tiles on screen must follow, not only the panel behind them.
    test::StackWindow root{states(m_playback.get())};
    root.view().resize(1300, 900);
    const auto [series, episodes] = seriesOfSeasons();
    ASSERT_TRUE(series);
    const QList<WatchEpisode> first = inSeason(episodes, 1);
    ASSERT_TRUE(root.navigator().play(first[2].item, std::nullopt, {}, episodes, series));
    WatchScreen *watch = watchOf(root.top());
    ASSERT_TRUE(watch);
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch->started() && watch->playing(); }, 20000));
    // Reads the mark from the tile's own "entry" property and not from the side model, so a tile
    // that was not refreshed is noticed. A missing tile counts as unmarked.
    const auto marked = [&](int row) {
        QQuickItem *tile = test::findItem(root.top(), QStringLiteral("episode_%1").arg(row));
        return tile && tile->property("entry").toMap().value("current").toBool();
    };
    EXPECT_TRUE(marked(2));
    // Moves from the third episode back to the second, so the mark has to go from row 2 to row 1.
    watch->switchTo(first[1].item);
    EXPECT_TRUE(QTest::qWaitFor([&] { return marked(1); }, 5000));
    // Row 1 is marked by now, so a mark still on row 2 would mean two playing episodes on screen.
    EXPECT_FALSE(marked(2));
}

TEST_F(WatchPanelsOnScreen, HeadingsAreTranslatedAgainInPlace)
{
    // Texts bound through L10n follow a language change without the page being built again.
    test::StackWindow root{states(m_playback.get())};
    root.view().resize(1300, 900);
    const auto [series, episodes] = seriesOfSeasons();
    ASSERT_TRUE(series);
    ASSERT_TRUE(root.navigator().play(inSeason(episodes, 1)[2].item, std::nullopt, {}, episodes, series));
    QQuickItem *heading = test::findItem(root.top(), QStringLiteral("episodesHeading"));
    // The text sits in the heading's first child, so there has to be one before the helper below
    // reads it.
    ASSERT_TRUE(heading && !heading->childItems().isEmpty());
    // Looks the child up again at each call and reads its current text.
    const auto text = [&] { return heading->childItems().first()->property("text").toString(); };
    EXPECT_EQ(text(), "Episodes");
    // The new text is expected as soon as use returns, with no wait in between.
    L10n::use(QStringLiteral("es"));
    EXPECT_EQ(text(), "Episodios");
    // Also puts the language back for later tests, since this fixture's TearDown does not.
    L10n::use(QStringLiteral("en"));
    EXPECT_EQ(text(), "Episodes");
}
