// The series page and its model over a real AppState with a test provider's library on 127.0.0.1:
// the episode to continue, season marks, the new-episode badge, the next-up line, the facts and
// chips, an episode list that fails or stalls, and what playing hands to the player pages.
#include "screens/details/series_screen.h"

#include "engine/plugins/url_launcher.h"
#include "navigation/navigator.h"
#include "provider_details.h"
#include "services/diagnostics/nav_guard.h"
#include "services/playback/watch_logic.h"
#include "state/settings_state.h"
#include "support/await_task.h"
#include "support/stack_window.h"
#include "support/ui_app_state.h"

#include <QJSEngine>
#include <QQmlEngine>

#include <gtest/gtest.h>

using namespace brintle;
using namespace std::chrono_literals;

namespace {

// Checks an item, then its children in order, and returns the first visible match. Since a hidden
// parent makes its children invisible, nullptr also means "on a tab that is not shown".
QQuickItem *findItem(QQuickItem *item, const QString &name)
{
    if (item->objectName() == name && item->isVisible())
        return item;
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children)
        if (QQuickItem *found = findItem(child, name))
            return found;
    return nullptr;
}

// The id is season times 100 plus number, so S1 E7 becomes "107"; ids stay unique while a season
// has fewer than 100 episodes. An address is filled in as well, so tests of an episode without one
// have to clear it.
Episode episode(int season, int number, const QString &title = {})
{
    Episode e;
    e.id = QString::number(season * 100 + number);
    e.season = season;
    e.episodeNum = number;
    e.title = title.isEmpty() ? QStringLiteral("S%1E%2").arg(season).arg(number) : title;
    e.url = QStringLiteral("http://127.0.0.1:9/ep/") + e.id;
    return e;
}

// Stands in for the user's browser, which has no local counterpart.
class RecordingLauncher : public UrlLauncher
{
public:
    bool openUrl(const QUrl &url) override
    {
        // Keeps the address and reports success, so the model behaves as if a browser had opened.
        opened.push_back(url);
        return true;
    }
    std::vector<QUrl> opened;
};

// Declaration order is part of the design: the settings are made from m_ui's handles, and the
// window holds pointers to the state and the settings, so it is declared last and destroyed first.
class SeriesPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_provider.started());
        test::awaitTask(m_ui.load(m_provider));
        QCoro::waitFor(m_settings->init());
        m_ui.state().bindSettings(m_settings.get());
        m_window.provide(&m_ui.state(), m_settings.get());
        // Time stands still until a test adds to m_now, which it does before each opening. The
        // lambda holds this fixture, so TearDown resets the guard.
        NavGuard::setClock([this] { return m_now; });
    }
    void TearDown() override { NavGuard::reset(); }

    AppState &state() { return m_ui.state(); }
    MediaItemPtr series(int id)
    {
        for (const MediaItemPtr &item : *state().views().shown()->series)
            if (item->id == QString::number(id))
                return item;
        ADD_FAILURE() << "no series " << id;
        return nullptr;
    }
    // The provider's series of two seasons, its newest episodes dated from today.
    MediaItemPtr fresh() { return series(testprovider::freshSeriesId(m_provider.server().catalog())); }
    // A model fed by hand, for lists the provider does not make.
    std::unique_ptr<SeriesModel> model(const std::vector<Episode> &episodes, TmdbInfoPtr info = nullptr)
    {
        // The model stands for the provider's two-season series but shows the episodes given here.
        // Without an info argument it behaves as if no details were known.
        auto out = std::make_unique<SeriesModel>(&state(), m_settings.get(), fresh(), m_window.page());
        out->setNavigator(&m_window.navigator());
        out->setInfo(std::move(info));
        out->setEpisodes(episodes);
        return out;
    }

    // The real page on the stack, both answers in.
    SeriesModel *push(const MediaItemPtr &item, bool wait = true)
    {
        m_now += 1000;
        EXPECT_TRUE(m_window.navigator().openDetails(item));
        auto *page = qobject_cast<SeriesModel *>(m_window.top()->property("series").value<QObject *>());
        EXPECT_TRUE(page);
        // With wait set to false the page is returned while it may still be loading; the test of a
        // held answer needs that, because waiting here would time out.
        if (page && wait) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !page->loading(); }, 10000));
        }
        return page;
    }
    void popAll()
    {
        // Takes one page off per round and waits until the depth has really dropped, so a pop
        // still under way is not followed by a second one. It ends at the bottom page; tests then
        // get a new model from push() instead of using the old one.
        while (m_window.depth() > 1) {
            const int depth = m_window.depth();
            QJSEngine *engine = qmlEngine(m_window.stack());
            // The stack view's pop is called as a script function, with the wrapped view passed in
            // as its "this".
            QJSValue view = engine->newQObject(m_window.stack());
            view.property("pop").callWithInstance(view);
            EXPECT_TRUE(QTest::qWaitFor([&] { return m_window.depth() < depth; }, 5000));
        }
    }
    QQuickItem *part(const QString &name) { return findItem(m_window.top(), name); }
    QString text(const QString &name)
    {
        // An item that is hidden or absent gives an empty string.
        QQuickItem *found = part(name);
        return found ? found->property("text").toString() : QString();
    }
    static QStringList labels(const SeriesModel &model)
    {
        QStringList out;
        for (const auto &button : model.buttonList())
            out << button.label;
        return out;
    }
    // The range includes from and leaves out to: 0 to 6 is season 1 and 6 to 10 is season 2.
    // Nothing checks the bounds, so tests assert the number of entries first. The list shares the
    // page's own item objects.
    static MediaList itemsOf(const SeriesModel &model, int from, int to)
    {
        MediaList out;
        for (int i = from; i < to; ++i)
            out.push_back(model.entries()[std::size_t(i)].item);
        return out;
    }
    QStringList names(const QVariant &list)
    {
        QStringList out;
        for (const QVariant &entry : list.toList())
            out << entry.value<MediaItemPtr>()->name;
        return out;
    }

    qint64 m_now = 1'000'000;
    // Seed 1 makes its first series of two seasons the ninth: six episodes, then four.
    test::InProcessProvider m_provider{[] {
        testprovider::ServerOptions options;
        options.catalog = {4, 6, 10, 1};
        return options;
    }()};
    // Has to stand before the settings, whose initialiser takes its handles.
    test::UiAppState m_ui;
    std::unique_ptr<SettingsState> m_settings = std::make_unique<SettingsState>(m_ui.prefsHandle(), m_ui.keysHandle());
    test::StackWindow m_window;
};

} // namespace

TEST_F(SeriesPage, TheEpisodeToContinueFollowsTheMarks)
{
    SeriesModel *page = push(fresh());
    ASSERT_TRUE(page);
    ASSERT_EQ(page->entries().size(), 10u);
    ASSERT_EQ(page->seasons(), (std::vector<int>{1, 2}));
    const MediaList first = itemsOf(*page, 0, 6);
    // A reference into first, which shares ownership of the items, so it stays usable after the
    // page they came from has been popped.
    const MediaItemPtr &fifth = first[4];

    // Nothing watched or started: the first episode, filled and focused.
    EXPECT_EQ(labels(*page).front(), "Continue S1 · E1");
    EXPECT_TRUE(page->buttonList().front().filled);
    EXPECT_TRUE(QTest::qWaitFor([&] { return part("detail_continue") && part("detail_continue")->hasActiveFocus(); }));
    EXPECT_EQ(labels(*page).mid(1), (QStringList{"My list", "Collection"})) << "no trailer without a key";

    // E1 to E4 watched and E5 left at ten minutes: E5, resumed there while "autoResume" is on.
    state().setWatched(itemsOf(*page, 0, 4), true);
    // Ten of 45 minutes leave the 35 shown in the next-up line, and the same ten minutes reach the
    // watch page as 600,000 ms.
    state().savePosition(*fifth, 10min, 45min, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return text("detail_continue") == "Continue S1 · E5"; }));
    EXPECT_EQ(page->nextLine(), page->entries()[4].episode.title + " · 35 min left");
    m_settings->set("autoResume", true);
    // activate() does not move the clock the way push() does, so the test does it before each
    // opening.
    m_now += 1000;
    page->activate("continue");
    ASSERT_EQ(m_window.topPage(), "WatchScreen");
    // Compares the objects themselves, which works because the item comes from the page that is
    // still open.
    EXPECT_EQ(m_window.args().value("item").value<MediaItemPtr>(), fifth);
    EXPECT_EQ(m_window.args().value("at").toLongLong(), 600000);
    popAll();

    // "autoResume" off: E5 from its beginning; the place stays.
    m_settings->set("autoResume", false);
    page = push(fresh());
    m_now += 1000;
    page->activate("continue");
    // With resuming off no start place is handed over at all; the stored ten minutes must still be
    // there for later.
    EXPECT_FALSE(m_window.args().value("at").isValid());
    EXPECT_EQ(state().resumeFor(*fifth), std::optional<std::chrono::milliseconds>(10min));
    popAll();

    // The last one watched: "Watch again from the start" clears every mark, keeps the places and
    // plays the first episode from zero.
    page = push(fresh());
    const MediaList all = itemsOf(*page, 0, 10);
    state().setWatched(all, true);
    // A place in the first episode makes the case sharper: starting again has to ignore it for
    // playing and still keep it stored.
    state().savePosition(*first[0], 5min, 45min, true);
    // With the last episode watched nothing follows it, so the "again" button takes the front
    // place and the next-up line is empty.
    ASSERT_TRUE(QTest::qWaitFor([&] { return text("detail_again") == "Watch again from the start"; }));
    EXPECT_TRUE(page->buttonList().front().filled);
    EXPECT_EQ(page->nextLine(), "");
    m_now += 1000;
    page->activate("again");
    for (const MediaItemPtr &item : all)
        EXPECT_FALSE(state().lists().isWatched(*item)) << item->name.toStdString();
    EXPECT_EQ(state().resumeFor(*first[0]), std::optional<std::chrono::milliseconds>(5min));
    ASSERT_EQ(m_window.topPage(), "WatchScreen");
    // Compared by key, not by object: first[0] was made for a page that has since been popped, and
    // the new page has made its own items.
    EXPECT_EQ(m_window.args().value("item").value<MediaItemPtr>()->key(), first[0]->key());
    EXPECT_EQ(m_window.args().value("at").toLongLong(), 0);
    popAll();

    // A list that starts with specials continues with the first special.
    auto specials = model({episode(0, 1, "Pilot"), episode(1, 1), episode(1, 2)});
    // The order of the list decides, not the season number: season 0 is first here, so it is the
    // one to continue. Its chip reads "Specials" while the button says S0.
    EXPECT_EQ(labels(*specials).front(), "Continue S0 · E1");
    EXPECT_EQ(specials->seasonLabels(), (QStringList{"Specials", "Season 1"}));
    EXPECT_EQ(specials->shownSeason(), 0);
}

TEST_F(SeriesPage, MarkingASeasonKeepsTheListOnIt)
{
    SeriesModel *page = push(fresh());
    ASSERT_TRUE(page);
    ASSERT_EQ(page->entries().size(), 10u);
    const MediaList first = itemsOf(*page, 0, 6);
    state().savePosition(*first[2], 12min, 45min, true);
    // An unfinished episode is the next one even though two unwatched episodes stand before it.
    // nextUp() counts from 0 through the whole list, so 2 is S1 E3.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->nextUp() == 2; }));
    EXPECT_EQ(text("summary"), "6 episodes · 0 watched");
    EXPECT_EQ(page->seasonIndex(), 0);
    EXPECT_TRUE(page->rows()[2].toMap().value("hasProgress").toBool()) << "the started episode's stripe";

    // The season is marked; the next episode moves on to season 2 but the list stays on season 1.
    QQuickItem *mark = part("markSeason");
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->property("text").toString(), "Mark season watched");
    QMetaObject::invokeMethod(mark, "clicked");
    EXPECT_FALSE(state().resumeFor(*first[2])) << "marking removes the season's places";
    // Index 6 is the first episode of season 2. The list must not jump there, or the user would
    // lose sight of the season just marked.
    EXPECT_EQ(page->nextUp(), 6);
    EXPECT_EQ(labels(*page).front(), "Continue S2 · E1");
    EXPECT_EQ(page->shownSeason(), 1);
    EXPECT_EQ(text("summary"), "6 episodes · 6 watched");
    // The same button now offers the opposite, because every episode of the shown season is
    // watched.
    EXPECT_EQ(mark->property("text").toString(), "Mark season not watched");
    EXPECT_TRUE(part("watchedCheck")) << "a watched row shows the check";
    for (const QVariant &row : page->rows())
        EXPECT_FALSE(row.toMap().value("hasProgress").toBool());

    // The other season by its chip, then a long press flips one mark.
    page->chooseSeason(1);
    // shownSeason() gives the season's number, while chooseSeason() takes its index; with seasons
    // 1 and 2 the two differ by one.
    EXPECT_EQ(page->shownSeason(), 2);
    EXPECT_EQ(text("summary"), "4 episodes · 0 watched");
    // The index counts through both seasons, so 6 is S2 E1 although it is the first row on show.
    page->flipWatched(6);
    EXPECT_EQ(text("summary"), "4 episodes · 1 watched");
    EXPECT_EQ(labels(*page).front(), "Continue S2 · E2");
    page->chooseSeason(0);
    QMetaObject::invokeMethod(mark, "clicked");
    EXPECT_EQ(text("summary"), "6 episodes · 0 watched") << "a watched season is unmarked";
    // Season 1 is now unwatched, yet the next episode stays in season 2: it follows the last
    // watched one, S2 E1, and does not go back to the first gap.
    EXPECT_EQ(labels(*page).front(), "Continue S2 · E2") << "the last mark decides";
}

TEST_F(SeriesPage, NewEpisodesByTheInjectedClock)
{
    // A fixed noon keeps the day limits independent of when the test runs.
    QDateTime now(QDate(2024, 5, 20), QTime(12, 0));
    struct Case {
        const char *label;
        std::optional<QString> aired;
        bool fresh;
    };
    // The limit of 14 days is inclusive: counted from 20 May, 6 May is still new and 5 May is not.
    // Dates in the future, absent dates and text that is no date give no badge.
    const Case cases[] = {
        {"today", "2024-05-20", true},     {"14 days ago", "2024-05-06", true}, {"15 days ago", "2024-05-05", false},
        {"tomorrow", "2024-05-21", false}, {"no date", std::nullopt, false},    {"unreadable", "soon", false},
    };
    std::vector<Episode> list;
    for (const Case &c : cases) {
        // Episodes are numbered from 1 in the order of the cases and share one season, so row i
        // belongs to case i.
        Episode e = episode(1, int(list.size()) + 1, QString::fromLatin1(c.label));
        e.airDate = c.aired;
        list.push_back(e);
    }
    auto page = model(list);
    // Set before rows() is read, so the freshness of each row is worked out against this time.
    page->setClock([now] { return now; });
    const QVariantList rows = page->rows();
    ASSERT_EQ(rows.size(), qsizetype(std::size(cases)));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(rows[qsizetype(i)].toMap().value("fresh").toBool(), cases[i].fresh) << cases[i].label;

    // The provider dates its fresh series from today: its last episode shows the badge on the page.
    SeriesModel *real = push(fresh());
    ASSERT_TRUE(real);
    // The newest episodes are in the last season, whose rows are not on show until it is chosen.
    real->chooseSeason(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return part("newBadge") != nullptr; }));
    EXPECT_TRUE(real->rows().back().toMap().value("fresh").toBool());
}

TEST_F(SeriesPage, TheNextUpLine)
{
    Episode e = episode(1, 1, "Arrival");
    e.minutes = 45;
    struct Case {
        const char *label;
        std::optional<std::chrono::milliseconds> resume;
        std::optional<qint64> duration;
        std::optional<int> minutes;
        QString line;
    };
    // More than a minute left is rounded to the nearest minute: 1,290,000 - 1,200,000 ms is 90 s
    // and reads "2 min left", 89 s reads "1 min left". At 60 s or less, or with no stored
    // duration, the running time stands in. This differs from the film page's remainingText(),
    // which rounds down and still shows exactly one minute.
    const Case cases[] = {
        {"90 s left", 20min, 1'290'000, 45, "Arrival · 2 min left"},
        {"89 s left", 20min, 1'289'000, 45, "Arrival · 1 min left"},
        {"30 s left: the running time", 20min, 1'230'000, 45, "Arrival · 45 min"},
        {"exactly a minute left", 20min, 1'260'000, 45, "Arrival · 45 min"},
        {"a place but no stored duration", 20min, std::nullopt, 45, "Arrival · 45 min"},
        {"nothing known", std::nullopt, std::nullopt, std::nullopt, "Arrival"},
    };
    for (const Case &c : cases) {
        Episode copy = e;
        copy.minutes = c.minutes;
        EXPECT_EQ(nextUpLine(copy, c.resume, c.duration), c.line) << c.label;
    }

    // On the page, from what the player stored: 30 s left of a 15-minute episode.
    SeriesModel *page = push(fresh());
    ASSERT_TRUE(page);
    const SeriesEntry &entry = page->entries()[0];
    // 900 s minus 870 s leaves 30 s, too little for "left", so the page must fall back to the
    // episode's own running time.
    state().savePosition(*entry.item, 870s, 15min, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return state().resumeFor(*entry.item).has_value(); }));
    const QString minutes = QString::number(entry.episode.minutes.value_or(0)) + " min";
    // The text on the page is waited for separately, since the state having the place does not
    // mean the line has been redrawn.
    EXPECT_TRUE(QTest::qWaitFor([&] { return text("nextLine") == entry.episode.title + " · " + minutes; }))
        << text("nextLine").toStdString();
}

TEST_F(SeriesPage, FactsAndChips)
{
    std::vector<Episode> list = {episode(1, 1), episode(1, 2), episode(2, 1), episode(2, 2)};
    // 50 + 45 + 0 + 30 minutes make 125, shown as "2h 5m"; the episode without a running time does
    // not spoil the sum.
    list[0].minutes = 50;
    list[1].minutes = 45;
    list[3].minutes = 30; // the third has none and counts 0
    list[0].airDate = "2021-03-09";
    list[1].airDate = "2021-10-01";
    // As text, the longer "2021-10-01 20:00" sorts after "2021-10-01", and "2021-09-30" before
    // both, so the third episode counts as the latest although it is not the last in the list.
    list[2].airDate = "2021-10-01 20:00";
    list[3].airDate = "2021-09-30";
    auto info = std::make_shared<TmdbInfo>();
    info->year = "2021";
    info->voteAverage = 8.44;
    info->certification = "TV-MA";
    info->status = "Returning Series";
    info->network = "HBX";
    info->genres = {"Drama", "Mystery"};
    info->countries = {"United Kingdom"};
    auto page = model(list, info);
    using Rows = FactRows;
    const Rows rows = page->factRows();
    ASSERT_EQ(rows.size(), 12u);
    // Tells two failures apart: "-" is a row that is there without a value, "missing" is a label
    // that has no row.
    const auto value = [&](const QString &label) {
        for (const auto &[l, v] : rows)
            if (l == label)
                return v.value_or("-");
        return QString("missing");
    };
    EXPECT_EQ(value("Seasons"), "2");
    EXPECT_EQ(value("Episodes"), "4");
    EXPECT_EQ(value("Total running time"), "2h 5m");
    EXPECT_EQ(value("Latest episode aired"), "2021-10-01 20:00") << "by plain text comparison";
    EXPECT_EQ(value("Genre"), "Drama · Mystery");
    EXPECT_EQ(value("Network"), "HBX");
    EXPECT_EQ(value("Status"), "Returning Series");
    EXPECT_EQ(value("Year"), "2021");
    // Only the first six chips are compared; any that follow depend on the series itself and not
    // on these details.
    EXPECT_EQ(page->chips().mid(0, 6),
              (QStringList{"2021", "2 seasons", "4 episodes", "★ 8.4", "TV-MA", "Returning Series"}));

    // One season of one episode: no chips for seasons, "1 season", "1 episodes", nothing to sum.
    Episode lone = episode(3, 1);
    // A running time of 0, not an absent one: it must be treated as nothing to sum.
    lone.minutes = 0;
    auto one = model({lone});
    EXPECT_TRUE(one->seasonLabels().isEmpty());
    EXPECT_EQ(one->chips().mid(0, 2), (QStringList{"1 season", "1 episodes"}));
    const Rows oneRows = one->factRows();
    // The row keeps its place when its value is absent, so the checks here and below can go by
    // index.
    EXPECT_FALSE(oneRows[3].second) << "a total of 0 minutes is left out";
    EXPECT_FALSE(oneRows[4].second) << "no air date";

    // No episodes: no count chips, no rows of counts.
    auto none = model({});
    EXPECT_FALSE(none->factRows()[1].second);
    EXPECT_FALSE(none->factRows()[2].second);
    EXPECT_FALSE(none->chips().contains("0 episodes"));
}

TEST_F(SeriesPage, EntriesAreMadeOncePerListAndKeyedByTheEpisode)
{
    MediaItem extra = *fresh();
    // A different source, to show that the source does not enter the key of an episode.
    extra.src = "Second";
    const MediaItemPtr other = makeItem(std::move(extra));
    Episode e = episode(1, 7, "The Way Back");
    e.url.clear();
    const std::vector<SeriesEntry> entries = seriesEntries(*other, {e});
    ASSERT_EQ(entries.size(), 1u);
    const MediaItem &item = *entries[0].item;
    // The key is the kind, then "ep" and the episode's id: 1 * 100 + 7 gives "movie:ep107". Marks
    // and places are therefore tied to the episode itself.
    EXPECT_EQ(item.key(), "movie:ep107") << "whatever the source";
    EXPECT_EQ(item.name, other->name + " – The Way Back");
    // The poster is taken from the series; the category, rating, plot and source are not. The
    // emptied address becomes an unset one instead of an empty string.
    EXPECT_EQ(item.poster, other->poster);
    EXPECT_EQ(item.cat, "");
    EXPECT_EQ(item.arch, 0);
    EXPECT_FALSE(item.url);
    EXPECT_FALSE(item.rating || item.plot || item.epg || item.hdr || item.src);

    // The same item objects across the state's announcements.
    SeriesModel *page = push(fresh());
    ASSERT_TRUE(page);
    const MediaItemPtr before = page->entries()[3].item;
    state().toggleFavorite(*fresh());
    // The favourite makes the state announce a change. The same pointer afterwards shows that the
    // entries were not made anew, and the changed label below shows that the page did take the
    // change in.
    EXPECT_EQ(page->entries()[3].item, before);
    EXPECT_EQ(labels(*page)[1], "In My list");
}

TEST_F(SeriesPage, PlayingHandsOverEveryEpisodeOfBothSeasons)
{
    SeriesModel *page = push(fresh());
    ASSERT_TRUE(page);
    QStringList all;
    for (const SeriesEntry &entry : page->entries())
        all << entry.item->name;
    ASSERT_EQ(all.size(), 10);

    // The watch page gets the series and the episodes as they are.
    page->chooseSeason(1);
    QQuickItem *row = part("episode_1");
    ASSERT_TRUE(row);
    m_now += 1000;
    QMetaObject::invokeMethod(row, "tap");
    ASSERT_EQ(m_window.topPage(), "WatchScreen");
    // Row "episode_1" of season 2 stands for index 6 of the whole list, behind the six episodes of
    // season 1.
    EXPECT_EQ(m_window.args().value("item").value<MediaItemPtr>(), page->entries()[6].item);
    EXPECT_EQ(m_window.args().value("series").value<MediaItemPtr>(), fresh());
    QStringList handed;
    // The season is joined to the name, so an item paired with the wrong episode record would show
    // up as well as a wrong order.
    for (const WatchEpisode &entry : m_window.args().value("episodes").value<QList<WatchEpisode>>())
        handed << entry.item->name + " / " + QString::number(entry.episode.season);
    QStringList expected;
    for (const SeriesEntry &entry : page->entries())
        expected << entry.item->name + " / " + QString::number(entry.episode.season);
    EXPECT_EQ(handed, expected);
    popAll();

    // The full-screen player gets the episodes' items in the same order.
    m_settings->set("watchPage", false);
    // A new page is needed because popAll() has taken the last one off the stack.
    page = push(fresh());
    m_now += 1000;
    // playEntry() counts through all episodes, so it reaches season 2 while the new page still
    // shows season 1.
    ASSERT_TRUE(page->playEntry(6));
    ASSERT_EQ(m_window.topPage(), "PlayerScreen");
    EXPECT_EQ(names(m_window.args().value("episodes")), all);
    popAll();

    // An episode without an address: the routing's notice, nothing opens.
    Episode e = episode(1, 1);
    e.url.clear();
    auto bare = model({e});
    m_now += 1000;
    // The refusal comes back as false at once; the notice may appear later and is waited for.
    // Depth 1 then shows that no player page was pushed.
    EXPECT_FALSE(bare->playEntry(0));
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_window.notice() == "This item has no stream address."; }, 5000));
    EXPECT_EQ(m_window.depth(), 1);
}

TEST_F(SeriesPage, AnEpisodeListThatFailsOrStalls)
{
    // The series information fails: no episodes, no continue button, the series' own face.
    ASSERT_TRUE(test::setFault(m_provider.server(), "get_series_info", "500"));
    const MediaItemPtr item = fresh();
    SeriesModel *page = push(item);
    // push() waits for loading to end, so a failed answer has to end it just as a good one does.
    ASSERT_TRUE(page);
    EXPECT_EQ(text("episodesNote"), "No episodes listed by your provider.");
    // With no episode to continue, that button is left out and "favorite" moves to the front.
    EXPECT_EQ(page->buttonList().front().id, "favorite");
    EXPECT_EQ(page->name(), item->name);
    EXPECT_EQ(page->plot(), item->plot.value_or("")) << "the provider's own plot";
    EXPECT_FALSE(part("seasonChips"));
    EXPECT_FALSE(part("summary"));
    popAll();

    // Held: the page waits, saying so; let go, the list arrives.
    ASSERT_TRUE(test::setFault(m_provider.server(), "get_series_info", "hold"));
    // Not waited for, because the held answer would keep loading() true until the time ran out.
    page = push(item, false);
    ASSERT_TRUE(page);
    // Gives a page that stops loading too early the time to do so before the checks.
    QTest::qWait(300);
    EXPECT_TRUE(page->loading());
    EXPECT_EQ(text("episodesNote"), "Loading episodes…");
    EXPECT_TRUE(part("detailsLoading"));
    EXPECT_EQ(page->buttonList().front().id, "favorite");
    // Clearing the faults releases the held answer, and the same page must then fill itself
    // without being opened again.
    m_provider.server().clearFaults();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->loading(); }, 10000));
    EXPECT_EQ(page->entries().size(), 10u);
    EXPECT_EQ(text("episodesNote"), "");
    popAll();

    // The metadata service failing takes nothing from the provider's side.
    m_settings->set("tmdbKey", "test-metadata-key");
    // The key is stored first so that there is a metadata service to ask; its failure must leave
    // the episodes, name and plot from the provider in place.
    ASSERT_TRUE(test::setFault(m_provider.server(), "metadata", "500"));
    page = push(item);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->entries().size(), 10u);
    EXPECT_EQ(text("detail_continue"), "Continue S1 · E1");
    EXPECT_EQ(page->name(), item->name);
    EXPECT_EQ(page->plot(), item->plot.value_or(""));
}

TEST_F(SeriesPage, TheOtherTabs)
{
    SeriesModel *page = push(fresh());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->tabs(), (QStringList{"Episodes", "Overview", "Cast", "More like this", "Details"}));
    // Tab numbers are positions in the list checked above, so 1 is "Overview" and 4 is "Details".
    page->setTab(1);
    EXPECT_EQ(text("plot"), page->plot());
    page->setTab(2);
    EXPECT_EQ(page->people().size(), 3) << "the provider's cast";
    EXPECT_TRUE(part("people"));
    EXPECT_FALSE(part("castHint"));
    // Dropping the details also drops the cast, which came with them, so the hint takes the place
    // of the people.
    page->setInfo(nullptr);
    EXPECT_EQ(text("castHint"), "No cast listed. Add a TMDB key in Settings for photos and roles.");
    page->setTab(3);
    const MediaListPtr similar = page->similarList();
    // The list may be empty, and the loop then checks nothing; the later comparison covers that
    // case by tying the "nothing similar" text to it.
    for (const MediaItemPtr &other : *similar) {
        EXPECT_EQ(other->kind, MediaKind::series);
        EXPECT_EQ(other->cat, fresh()->cat);
        EXPECT_NE(other->key(), fresh()->key());
    }
    EXPECT_EQ(part("nothingSimilar") != nullptr, similar->empty());
    page->setTab(4);
    EXPECT_TRUE(part("facts"));
    EXPECT_FALSE(part("episodesTab")) << "one tab at a time";
}

TEST_F(SeriesPage, TrailerOpensOneHttpsAddress)
{
    auto info = std::make_shared<TmdbInfo>();
    // Both "&" and "=" are in the key. Escaped as %26 and %3D they stay part of the value of "v";
    // left raw they would add a "list" parameter to the address.
    info->trailer = "winter&list=1";
    auto page = model({episode(1, 1)}, info);
    auto launcher = std::make_shared<RecordingLauncher>();
    // Has to be set before the button is used, so the address is recorded and no browser is
    // started.
    page->setLauncher(launcher);
    EXPECT_EQ(labels(*page), (QStringList{"Continue S1 · E1", "My list", "Collection", "Trailer"}));
    page->activate("trailer");
    ASSERT_EQ(launcher->opened.size(), 1u);
    EXPECT_EQ(launcher->opened[0].scheme(), "https");
    EXPECT_EQ(launcher->opened[0].path(), "/watch");
    EXPECT_EQ(launcher->opened[0].query(QUrl::FullyEncoded), "v=winter%26list%3D1")
        << "the key cannot add to the query";
}
