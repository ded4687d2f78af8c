// The shown catalog and its derived views over hand-made catalogs: what is rebuilt when, and
// what each view answers.
#include "state/shown_views.h"

#include "support/media_builders.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

using namespace brintle;
using brintle::test::channel;
using brintle::test::film;
using brintle::test::idsOf;
using brintle::test::show;

namespace {

// The views ask for their inputs through callbacks, so a test changes the members below and reads
// again, without telling the views.
class ShownViewsTest : public ::testing::Test
{
protected:
    ShownViewsTest()
    {
        // Category 10 exists for films and for series under different names, BBC One and BBC One
        // HD are two copies of one channel, three items count as anime, and two names carry a
        // language prefix.
        m_inputs.catalog = makeCatalog(
            {{"1", "News"}, {"2", "Anime TV"}}, {{"10", "Action"}, {"11", "Anime Movies"}},
            {{"20", "Drama"}, {"10", "Series Action"}},
            {channel("1", "BBC One", "1"), channel("2", "BBC One HD", "1"), channel("3", "Otaku TV", "2"),
             channel("4", "FR: TF1", "1")},
            {film("100", "Heat (1995)", "10"), film("101", "Akira", "11"), film("102", "DE: Das Boot", "10")},
            {show("200", "Lost", "20"), show("201", "Naruto [Anime]", "10")});
        m_inputs.activeSource = QStringLiteral("Mine");
    }

    // The callbacks read members that are declared, and so constructed, after m_views. This holds
    // only as long as ShownViews does not call them in its constructor.
    ShownViews m_views{ShownViews::Context{
        [this] { return m_inputs; },
        [this]() -> const ChannelEdits & { return m_edits; },
        [this](const MediaItemPtr &item) { return m_favorites.contains(item->key()); },
        [this](const MediaItemPtr &item) { return m_started.contains(item->key()); },
        [](const MediaItemPtr &) { return false; },
    }};
    ShownInputs m_inputs;
    ChannelEdits m_edits;
    QSet<QString> m_favorites;
    QSet<QString> m_started;
};

TEST_F(ShownViewsTest, WithEveryRuleOffTheShownCatalogIsTheLoadedOne)
{
    // Compares pointers: with no rule on, the loaded catalog itself is handed out and not an equal
    // copy.
    EXPECT_EQ(m_views.shown(), m_inputs.catalog);
    EXPECT_EQ(m_views.builds(), 1);
    // The dead filter without dead channels is no rule either.
    m_inputs.hideDead = true;
    EXPECT_EQ(m_views.shown(), m_inputs.catalog);
    EXPECT_EQ(m_views.builds(), 1);
}

TEST_F(ShownViewsTest, RebuildsOnlyWhenAnInputChanges)
{
    // Catalogs are told apart by pointer, so an equal copy still rebuilds. Dead marks count only
    // when the filter is on and they belong to the active source; in the other cases they cannot
    // alter the result and must not cost a rebuild.
    const struct {
        const char *label;
        std::function<void(ShownInputs &, ShownViews &)> change;
        int builds;
    } cases[] = {
        {"nothing", [](ShownInputs &, ShownViews &) {}, 1},
        {"adult hiding", [](ShownInputs &in, ShownViews &) { in.hideAdult = true; }, 2},
        {"A-Z", [](ShownInputs &in, ShownViews &) { in.sortAz = true; }, 2},
        {"kids", [](ShownInputs &in, ShownViews &) { in.kids = true; }, 2},
        {"merging", [](ShownInputs &in, ShownViews &) { in.mergeDuplicates = true; }, 2},
        {"generation", [](ShownInputs &in, ShownViews &) { ++in.generation; }, 2},
        {"an equal but other catalog",
         [](ShownInputs &in, ShownViews &) { in.catalog = std::make_shared<const Catalog>(*in.catalog); }, 2},
        {"dead marks without the filter",
         [](ShownInputs &in, ShownViews &views) {
             views.setDeadStreams({{in.activeSource, {QStringLiteral("live:1")}}});
         },
         1},
        {"the dead filter with dead marks",
         [](ShownInputs &in, ShownViews &views) {
             views.setDeadStreams({{in.activeSource, {QStringLiteral("live:1")}}});
             in.hideDead = true;
         },
         2},
        {"dead marks of another source",
         [](ShownInputs &in, ShownViews &views) {
             views.setDeadStreams({{QStringLiteral("Other"), {QStringLiteral("live:1")}}});
             in.hideDead = true;
         },
         1},
    };
    for (const auto &c : cases) {
        // The cases change the shared inputs, so each one puts them back at its end.
        ShownInputs saved = m_inputs;
        // New views for each case start the build counter from zero, and their callbacks leave out
        // the fixture's favourites and started items.
        ShownViews views(
            ShownViews::Context{[&] { return m_inputs; }, [this]() -> const ChannelEdits & { return m_edits; },
                                [](const MediaItemPtr &) { return false; }, [](const MediaItemPtr &) { return false; },
                                [](const MediaItemPtr &) { return false; }});
        // This read is build one. A count of 1 then means the change caused no rebuild, and 2
        // means that both reads after it shared a single one.
        const CatalogPtr first = views.shown();
        c.change(m_inputs, views);
        (void)views.shown();
        (void)views.shown();
        EXPECT_EQ(views.builds(), c.builds) << c.label;
        m_inputs = saved;
    }
}

TEST_F(ShownViewsTest, DerivedViewsAreKeptUntilTheShownCatalogIsAnother)
{
    // Addresses are kept to tell an unchanged view from one that was computed again with equal
    // content.
    const SearchIndex *index = &m_views.searchIndex();
    const LanguageCounts *live = &m_views.languagesFor("live");
    const MediaListPtr anime = m_views.animeFor(MediaKind::movie).items;
    EXPECT_EQ(m_views.byKey("movie:101")->name, "Akira");

    // Read again: the very same objects.
    EXPECT_EQ(&m_views.searchIndex(), index);
    EXPECT_EQ(&m_views.languagesFor("live"), live);
    EXPECT_EQ(m_views.animeFor(MediaKind::movie).items, anime);

    // A new catalog object replaces every view.
    m_inputs.catalog = makeCatalog({}, {}, {}, {channel("9", "Only")}, {}, {});
    // Each lookup first checks the inputs, so replacing the catalog is enough. The addresses taken
    // above belong to the old views and must not be used from here on.
    EXPECT_EQ(m_views.byKey("movie:101"), nullptr);
    EXPECT_EQ(m_views.byKey("live:9")->name, "Only");
    EXPECT_EQ(m_views.searchIndex().length(), 1);
    // Accepts both answers for a name without a language mark: not counted at all, or counted
    // once.
    EXPECT_TRUE(m_views.languagesFor("live").empty() || m_views.languagesFor("live").front().second == 1);
    // A kind without anime still has a list, an empty one, so callers can read its size without a
    // null check.
    EXPECT_EQ(m_views.animeFor(MediaKind::movie).items->size(), 0u);
}

TEST_F(ShownViewsTest, CategoryNamesByKind)
{
    // Only the kind and the category id matter; the item does not have to be in the catalog.
    EXPECT_EQ(m_views.liveCategoryName(*channel("x", "x", "2")), "Anime TV");
    EXPECT_EQ(m_views.liveCategoryName(*channel("x", "x", "99")), "");
    // Films and series share ids but not names.
    EXPECT_EQ(m_views.vodCategoryName(*film("x", "x", "10")), "Action");
    EXPECT_EQ(m_views.vodCategoryName(*show("x", "x", "10")), "Series Action");
    // Category 11 exists for films only, so a series with that id finds no name.
    EXPECT_EQ(m_views.vodCategoryName(*show("x", "x", "11")), "");
}

TEST_F(ShownViewsTest, AlternatesComeFromTheCurrentBuild)
{
    const MediaItemPtr one = m_inputs.catalog->live->front();
    EXPECT_TRUE(m_views.alternatesFor(*one).empty());
    m_inputs.mergeDuplicates = true;
    const CatalogPtr shown = m_views.shown();
    // Four channels become three, as BBC One is merged into BBC One HD.
    ASSERT_EQ(shown->live->size(), 3u);
    const MediaItemPtr kept = shown->live->front();
    // The HD copy leads and the other is its alternate. A lead is not listed among its own
    // alternates.
    EXPECT_EQ(idsOf(m_views.alternatesFor(*kept)), QStringList({"1"}));
    EXPECT_TRUE(m_views.alternatesFor(*m_inputs.catalog->live->back()).empty());
}

TEST_F(ShownViewsTest, AMergedCopysKeyFindsTheChannelItIsShownThrough)
{
    EXPECT_EQ(m_views.shownFor("live:1"), m_inputs.catalog->live->front()) << "unmerged: the copy itself";
    m_inputs.mergeDuplicates = true;
    const MediaItemPtr kept = m_views.shown()->live->front();
    ASSERT_EQ(kept->id, "2");
    // Both copies lead to the one that is shown, and a channel without copies leads to itself. An
    // unknown id or a key of another kind finds nothing.
    const struct {
        const char *key;
        MediaItemPtr found;
    } cases[] = {
        {"live:1", kept},     {"live:2", kept},     {"live:3", m_views.byKey("live:3")},
        {"live:99", nullptr}, {"movie:1", nullptr},
    };
    for (const auto &c : cases)
        EXPECT_EQ(m_views.shownFor(c.key), c.found) << c.key;

    // The lead hidden: its copies are not shown through anything.
    m_edits.put("live:2", ChannelEdit{.providerName = "BBC One HD", .hidden = true});
    // The raised generation is what makes the next read rebuild with the new edit.
    ++m_inputs.generation;
    // The copy does not step in for its hidden lead, so the key finds nothing instead of bringing
    // the channel back.
    EXPECT_EQ(m_views.shownFor("live:1"), nullptr);
}

TEST_F(ShownViewsTest, VodFiltersByScope)
{
    const VodFilter byName = VodFilter::empty().copyWith({.sort = VodSort::name});
    // The result says whether the filter changed, so setting the empty filter on a scope that has
    // none gives false, as does the same filter a second time.
    EXPECT_FALSE(m_views.setVodFilter("movie", VodFilter::empty()));
    EXPECT_TRUE(m_views.setVodFilter("movie", byName));
    EXPECT_FALSE(m_views.setVodFilter("movie", byName));
    EXPECT_EQ(m_views.vodFilter("movie"), byName);
    // Each scope has its own filter; the one for films must not show up for series.
    EXPECT_EQ(m_views.vodFilter("series"), VodFilter::empty());

    const MediaListPtr films = m_inputs.catalog->movies;
    const MediaListPtr sorted = m_views.filterVod("movie", films);
    // By name: Akira, DE: Das Boot, Heat.
    EXPECT_EQ(idsOf(sorted), QStringList({"101", "102", "100"}));
    EXPECT_EQ(m_views.filterVod("movie", films), sorted) << "the same list and filter answer the memo";
    // Without a filter the list itself comes back, not a copy.
    EXPECT_EQ(m_views.filterVod("series", m_inputs.catalog->series), m_inputs.catalog->series);

    // Favourites change without a new list: never kept.
    const VodFilter favourites = byName.copyWith({.favoritesOnly = true});
    m_views.setVodFilter("movie", favourites);
    // Nothing is marked yet. The same list and filter give another answer two lines on, so a memo
    // here would hide the new favourite.
    EXPECT_TRUE(m_views.filterVod("movie", films)->empty());
    m_favorites.insert("movie:100");
    EXPECT_EQ(idsOf(m_views.filterVod("movie", films)), QStringList({"100"}));

    // Going back to the empty filter counts as a change as well.
    EXPECT_TRUE(m_views.setVodFilter("movie", VodFilter::empty()));
    EXPECT_EQ(m_views.vodFilter("movie"), VodFilter::empty());
    EXPECT_EQ(m_views.filterVod("movie", films), films);
}

TEST_F(ShownViewsTest, AnimeLanguagesCombineAllThreeKinds)
{
    int anime = 0;
    for (const MediaKind kind : {MediaKind::live, MediaKind::movie, MediaKind::series})
        anime += static_cast<int>(m_views.animeFor(kind).items->size());
    EXPECT_EQ(anime, 3);
    EXPECT_EQ(m_views.animeCount(), 3);
    int counted = 0;
    for (const auto &[language, count] : m_views.languagesFor("anime"))
        counted += count;
    // An upper bound only, since an item whose language is not recognised need not be counted.
    EXPECT_LE(counted, 3);
    // A film scope is any scope that names no other list.
    EXPECT_EQ(&m_views.languagesFor("movie"), &m_views.languagesFor("movie"));
}

TEST_F(ShownViewsTest, RecommendationIsKeyedByItsSignature)
{
    const MediaList recents{m_inputs.catalog->movies->front()};
    const auto &first = m_views.recommendation({"movie:100"}, {}, recents);
    // A copy, because the method returns a reference to what it keeps and a later call may
    // overwrite it. The copy shares the same items pointer, so the comparisons below can still
    // tell a kept list from a new one.
    const std::optional<Recommendation> kept = first;
    // Another favourite set of the same size: the signature is the same, so is the answer.
    ASSERT_TRUE(kept) << "a film of the same category is there";
    // Swaps the favourite but keeps their number at one.
    const auto &second = m_views.recommendation({"movie:102"}, {}, recents);
    ASSERT_TRUE(second);
    EXPECT_EQ(kept->items, second->items) << "the very list: not computed again";
    // A new shown catalog computes it again.
    m_inputs.catalog = std::make_shared<const Catalog>(*m_inputs.catalog);
    const auto &third = m_views.recommendation({"movie:100"}, {}, recents);
    ASSERT_TRUE(third);
    // The new catalog has the same content, so only the pointer can show that the list was
    // computed again.
    EXPECT_NE(kept->items, third->items);
}

TEST_F(ShownViewsTest, DeadKeysBelongToTheActiveSource)
{
    // Both sources have marks, so taking those of the wrong one would show.
    m_views.setDeadStreams({{"Mine", {"live:1"}}, {"Other", {"live:2"}}});
    EXPECT_EQ(m_views.deadKeys(), QSet<QString>({"live:1"}));
    EXPECT_TRUE(m_views.isDead(*m_inputs.catalog->live->at(0)));
    EXPECT_FALSE(m_views.isDead(*m_inputs.catalog->live->at(1)));
    // Without an active source no marks apply, although they are still stored.
    m_inputs.activeSource.clear();
    EXPECT_TRUE(m_views.deadKeys().isEmpty());
    EXPECT_FALSE(m_views.isDead(*m_inputs.catalog->live->at(0)));
}

// Items whose free is recorded with the thread it happened on.
class FreedItems
{
public:
    MediaItemPtr make(MediaKind kind, const QString &id, const QString &name, const QString &cat)
    {
        // The deleter refers to this object, so it must outlive every item it made.
        return {new MediaItem{.id = id, .name = name, .kind = kind, .cat = cat}, [this](const MediaItem *item) {
                    // With a release the deleter runs on another thread than the test that reads
                    // the records.
                    const std::scoped_lock lock(m_mutex);
                    // The key is read before the delete, while the item still exists.
                    m_freed.insert(item->key(), std::this_thread::get_id());
                    delete item;
                }};
    }
    [[nodiscard]] QHash<QString, std::thread::id> freed()
    {
        // Returns a copy made under the lock, so the caller can go through it while further items
        // are freed.
        const std::scoped_lock lock(m_mutex);
        return m_freed;
    }

private:
    std::mutex m_mutex;
    QHash<QString, std::thread::id> m_freed;
};

// A library whose every view refers to its items: merged copies, anime, categories in use.
CatalogPtr recordedCatalog(FreedItems &items)
{
    // Seven items in all: three channels, two of them copies of one, three films and a series.
    return makeCatalog(
        {{"1", "News"}, {"2", "Anime TV"}}, {{"10", "Action"}, {"11", "Anime Movies"}}, {{"20", "Drama"}},
        {items.make(MediaKind::live, "1", "BBC One", "1"), items.make(MediaKind::live, "2", "BBC One HD", "1"),
         items.make(MediaKind::live, "3", "Otaku TV", "2")},
        {items.make(MediaKind::movie, "100", "Heat", "10"), items.make(MediaKind::movie, "101", "Akira", "11"),
         items.make(MediaKind::movie, "102", "Ronin", "10")},
        {items.make(MediaKind::series, "200", "Lost", "20")});
}

// Reads every view the screens use, so that each holds the shown catalog's items.
void readEveryView(ShownViews &views)
{
    // Holding the shown catalog keeps the items passed to the calls below alive until the function
    // ends.
    const CatalogPtr shown = views.shown();
    (void)views.alternatesFor(*shown->live->front());
    (void)views.byKey(QStringLiteral("movie:100"));
    (void)views.searchIndex();
    (void)views.liveCategoryName(*shown->live->front());
    (void)views.vodCategoryName(*shown->movies->front());
    (void)views.languagesFor(QStringLiteral("live"));
    (void)views.languagesFor(QStringLiteral("anime"));
    (void)views.animeCount();
    (void)views.recommendation({QStringLiteral("movie:100")}, {}, {});
    (void)views.filterVod(QStringLiteral("movie"), shown->movies);
}

TEST(ShownViewsReleaseTest, AReplacedCatalogAndItsViewsAreFreedWhereTheyAreHandedOver)
{
    // With a release the old library is freed on its thread; without one, here as before.
    for (const bool withRelease : {true, false}) {
        SCOPED_TRACE(withRelease ? "with a release" : "without one");
        // Declared first so that it is destroyed last: the items held by the views and the inputs
        // report to it when they are freed.
        FreedItems items;
        // Declared before the views, which keep its address, so that it outlives them.
        BackgroundRelease release;
        // Sorting and merging make the shown catalog an object of its own, so both it and the
        // loaded one have to be let go.
        ShownInputs inputs{.catalog = recordedCatalog(items), .sortAz = true, .mergeDuplicates = true};
        ShownViews views(ShownViews::Context{
                             [&inputs] { return inputs; },
                             []() -> const ChannelEdits & {
                                 // The callback returns a reference, so the empty edits have to
                                 // live on after the call.
                                 static const ChannelEdits none;
                                 return none;
                             },
                             [](const MediaItemPtr &) { return false; },
                             [](const MediaItemPtr &) { return false; },
                             [](const MediaItemPtr &) { return false; },
                         },
                         withRelease ? &release : nullptr);
        // Without a filter filterVod hands back the list it was given, and there would be no
        // filtered list to release.
        views.setVodFilter(QStringLiteral("movie"), VodFilter::empty().copyWith({.sort = VodSort::name}));
        readEveryView(views);
        ASSERT_NE(views.shown(), inputs.catalog) << "the rules make a view of its own";
        ASSERT_TRUE(views.recommendation({QStringLiteral("movie:100")}, {}, {}));

        // Nothing replaced: every view stays as it is.
        const int builds = views.builds();
        const SearchIndex *index = &views.searchIndex();
        // The inputs are the same, so this must leave each view in place and free nothing.
        views.releaseOutdated();
        // Waits for the release thread, so that the checks after it do not depend on timing.
        release.flush();
        EXPECT_EQ(views.builds(), builds);
        EXPECT_EQ(&views.searchIndex(), index);
        EXPECT_TRUE(items.freed().isEmpty());

        // A new library, one film of the old one still on screen.
        const MediaItemPtr onScreen = views.byKey(QStringLiteral("movie:101"));
        // A weak pointer, so the test itself does not keep the old catalog alive.
        const std::weak_ptr<const Catalog> old = inputs.catalog;
        inputs.catalog = makeCatalog({}, {}, {}, {}, {film("100", "Heat (new)", "10")}, {});
        // No view has been read since the catalog changed, so it is this call that lets the old
        // ones go.
        views.releaseOutdated();
        release.flush();

        EXPECT_TRUE(old.expired());
        const QHash<QString, std::thread::id> freed = items.freed();
        // Seven items less Akira, which onScreen still holds. A smaller number would mean that
        // some view kept the old library.
        EXPECT_EQ(freed.size(), 6) << "every old item but the one on screen";
        EXPECT_FALSE(freed.contains(QStringLiteral("movie:101")));
        // With a release no item may be freed on this thread; without one, each must be.
        for (auto gone = freed.cbegin(); gone != freed.cend(); ++gone)
            EXPECT_EQ(gone.value() == std::this_thread::get_id(), !withRelease) << gone.key().toStdString();
        EXPECT_EQ(onScreen->name, "Akira");

        // The views answer for the new library.
        EXPECT_EQ(views.byKey(QStringLiteral("movie:100"))->name, "Heat (new)");
        EXPECT_EQ(views.byKey(QStringLiteral("movie:101")), nullptr);
        EXPECT_EQ(views.searchIndex().length(), 1);
        EXPECT_EQ(views.animeCount(), 0);
        // The new library costs one build, shared by the release and all the reads after it.
        EXPECT_EQ(views.builds(), builds + 1);
        // The name filter set at the start is still in place, but the answer comes from the new
        // library and not from a kept list.
        EXPECT_EQ(idsOf(views.filterVod(QStringLiteral("movie"), views.shown()->movies)), QStringList({"100"}));
    }
}

} // namespace
