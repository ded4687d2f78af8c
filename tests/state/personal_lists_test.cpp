// One profile's lists over a real preferences file: the rules of each list, what is stored
// where, and what survives damage.
#include "state/personal_lists.h"

#include "platform/json_preferences_store.h"
#include "support/media_builders.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace brintle;
using brintle::test::channel;
using brintle::test::film;
using brintle::test::idsOf;
using brintle::test::show;

namespace {

// Positions, durations and the test clock are all in milliseconds.
constexpr qint64 kSecond = 1000;
constexpr qint64 kMinute = 60 * kSecond;

// Runs the lists against a preferences file in a temporary directory, with hashes in place of the
// shown catalog and its merged copies and with a clock the tests set. A test edits the lists,
// checks them in memory and often calls reopen() to check what was stored. Items and copies have
// to be put into the hashes before the lists can resolve them. The lists work on one profile at a
// time, so a change of profile is setProfileId() followed by load().
class PersonalListsTest : public ::testing::Test
{
protected:
    PersonalListsTest() { reopen(); }

    // A new run over the same file.
    void reopen()
    {
        // Pending writes have to reach the file before a second store reads it. On the first call,
        // from the constructor, there is no store yet.
        if (m_prefs)
            m_prefs->flush();
        m_prefs = std::make_shared<JsonPreferencesStore>(m_dir.filePath("preferences.json"));
        m_prefs->open();
        m_lists = std::make_unique<PersonalLists>(m_prefs, context());
        m_lists->load();
    }

    PersonalLists::Context context()
    {
        // The callbacks read the fixture's members at the moment they are called, so items, copies
        // and time can change after the lists are built. A key that was not registered resolves to
        // a null item, and an item without copies gets an empty list.
        return {
            [this](const QString &key) { return m_catalog.value(key); },
            [this](const MediaItem &item) { return m_alternates.value(item.key()); },
            [](const MediaItem &) { return QString(); },
            [this] { return m_now; },
        };
    }

    // Items the lists can resolve.
    MediaItemPtr known(MediaItemPtr item)
    {
        // Registering makes a key resolvable and stores nothing in the lists. Tests leave an item
        // out of here to have a key that is stored but not shown.
        m_catalog.insert(item->key(), item);
        return item;
    }

    // Declared first and so destroyed last: the store is gone before the directory is deleted.
    QTemporaryDir m_dir;
    std::shared_ptr<JsonPreferencesStore> m_prefs;
    std::unique_ptr<PersonalLists> m_lists;
    QHash<QString, MediaItemPtr> m_catalog;
    QHash<QString, MediaList> m_alternates;
    // Time stands still unless a test adds to it, so age limits can be checked to the millisecond.
    qint64 m_now = 1'800'000'000'000;
};

TEST_F(PersonalListsTest, SavedPositionsFollowTheThresholds)
{
    // Lengths and positions count in whole seconds for the lower limits: 59,999 ms is 59 s and
    // stores nothing, and 10,900 ms is 10 s, which is not past 10. The upper limit is exact: of
    // 100,000 ms, 97,000 is still a position and 97,001 is watched.
    const struct {
        const char *label;
        qint64 position;
        qint64 duration;
        std::optional<qint64> stored;
        bool watched;
        bool durationStored;
    } cases[] = {
        {"59 s film stores nothing", 30 * kSecond, 59 * kSecond + 999, std::nullopt, false, false},
        {"60 s film from 11 s on", 11 * kSecond, 60 * kSecond, 11 * kSecond, false, true},
        {"10.9 s is not past 10 whole seconds", 10 * kSecond + 900, 60 * kSecond, std::nullopt, false, true},
        {"exactly 97 % is a position", 97 * kSecond, 100 * kSecond, 97 * kSecond, false, true},
        {"above 97 % is watched", 97 * kSecond + 1, 100 * kSecond, std::nullopt, true, true},
    };
    for (const auto &c : cases) {
        reopen();
        // The label serves as the id, so each case has a key of its own and what earlier cases
        // left in the same file does not count.
        const MediaItemPtr item = film(QString::fromLatin1(c.label), "Film");
        // The result tells whether anything was stored, not whether a position was: the 10.9 s
        // case returns true for its duration alone.
        EXPECT_EQ(m_lists->savePosition(*item, c.position, c.duration), c.durationStored) << c.label;
        EXPECT_EQ(m_lists->resumeFor(*item), c.stored) << c.label;
        EXPECT_EQ(m_lists->isWatched(*item), c.watched) << c.label;
        EXPECT_EQ(m_lists->durations().contains(item->key()), c.durationStored) << c.label;
        reopen();
        EXPECT_EQ(m_lists->resumeFor(*item), c.stored) << c.label << " after a restart";
        EXPECT_EQ(m_lists->isWatched(*item), c.watched) << c.label << " after a restart";
    }
}

TEST_F(PersonalListsTest, AShortPositionNeverReplacesALongOne)
{
    const MediaItemPtr item = film("1", "Long film");
    m_lists->savePosition(*item, 30 * kMinute, 120 * kMinute);
    // Ten seconds is not past the lower limit. Such a save is ignored and does not clear the
    // place, so briefly opening a film keeps its 30 minutes.
    m_lists->savePosition(*item, 10 * kSecond, 120 * kMinute);
    EXPECT_EQ(m_lists->resumeFor(*item), 30 * kMinute);
    // 30 of 120 minutes. The fallback of -1 turns a missing value into a failed comparison.
    EXPECT_DOUBLE_EQ(m_lists->progressOf(*item).value_or(-1), 0.25);
    // Live channels keep no place.
    EXPECT_FALSE(m_lists->savePosition(*channel("1", "News"), 30 * kMinute, 120 * kMinute));
    EXPECT_FALSE(m_lists->resumeFor(*channel("1", "News")));
}

TEST_F(PersonalListsTest, DurationsKeepTheNewest3000)
{
    QStringList members;
    // Written as text, which is quicker than 3000 saves. The order in the text is the order of
    // age: movie:0 with 60 s is the oldest, movie:2999 the newest.
    for (int i = 0; i < PersonalLists::kMaxDurations; ++i)
        members.append(QStringLiteral("\"movie:%1\":%2").arg(i).arg((60 + i) * kSecond));
    m_prefs->setString("durations", "{" + members.join(',') + "}");
    reopen();
    ASSERT_EQ(m_lists->durations().size(), 3000);
    EXPECT_EQ(m_lists->durationOrder().back(), "movie:2999");
    // An unchanged duration does not move its entry to the newest end.
    m_lists->savePosition(*film("0", "F"), 0, 60 * kSecond);
    EXPECT_EQ(m_lists->durationOrder().front(), "movie:0");
    // The 3001st entry pushes out the one at the front. That is movie:0, although it was saved
    // just before, because an unchanged save does not renew it.
    m_lists->savePosition(*film("new", "F"), 0, 90 * kMinute);
    EXPECT_EQ(m_lists->durations().size(), 3000);
    EXPECT_FALSE(m_lists->durations().contains("movie:0"));
    EXPECT_EQ(m_lists->durationOrder().front(), "movie:1");
    EXPECT_EQ(m_lists->durationOrder().back(), "movie:new");
    // A changed duration moves to the newest end, and the order survives a restart.
    m_lists->savePosition(*film("1", "F"), 0, 61 * kSecond + 1);
    reopen();
    EXPECT_EQ(m_lists->durationOrder().front(), "movie:2");
    EXPECT_EQ(m_lists->durationOrder().back(), "movie:1");
}

TEST_F(PersonalListsTest, ClearingPositionsKeepsDurations)
{
    const MediaItemPtr item = film("1", "Film");
    m_lists->savePosition(*item, 20 * kMinute, 100 * kMinute);
    m_lists->clearPositions();
    // The key itself is removed; no empty object is left in the preferences.
    EXPECT_FALSE(m_prefs->contains("positions"));
    // Progress needs a position as well as a duration. The duration remains, so the next saved
    // position gives a fraction again.
    EXPECT_FALSE(m_lists->progressOf(*item));
    EXPECT_EQ(m_lists->durations().value(item->key()), 100 * kMinute);
    m_lists->savePosition(*item, 50 * kMinute, 100 * kMinute);
    EXPECT_DOUBLE_EQ(m_lists->progressOf(*item).value_or(-1), 0.5);
}

TEST_F(PersonalListsTest, SearchesAreTrimmedUniqueIgnoringCaseAndAtMostEight)
{
    // Searches are said from left to right and kept newest first. A repeat replaces the earlier
    // entry and its spelling, so News remains of news and News. The ninth search pushes out s1.
    const struct {
        const char *label;
        QStringList said;
        QStringList kept;
    } cases[] = {
        {"too short once trimmed", {" a "}, {}},
        {"same ignoring case", {"news", "News"}, {"News"}},
        {"trimmed", {"  drama "}, {"drama"}},
        {"newest first, eight kept",
         {"s1", "s2", "s3", "s4", "s5", "s6", "s7", "s8", "s9"},
         {"s9", "s8", "s7", "s6", "s5", "s4", "s3", "s2"}},
    };
    for (const auto &c : cases) {
        reopen();
        // All cases share one file, so searches from the case before would otherwise be loaded
        // again.
        m_lists->clearSearches();
        for (const QString &text : c.said)
            m_lists->rememberSearch(text);
        EXPECT_EQ(m_lists->searches(), c.kept) << c.label;
        reopen();
        EXPECT_EQ(m_lists->searches(), c.kept) << c.label << " after a restart";
    }
}

TEST_F(PersonalListsTest, RecentsMoveToTheFrontAndKeepTwenty)
{
    for (int i = 0; i < 20; ++i)
        m_lists->markWatched(film(QString::number(i), "F"));
    // The same id under another name: the entry moves to the front with the new item's data and
    // the list does not grow. The order is now 5, 19 down to 6, then 4 down to 0, which puts 0
    // next in line to go.
    m_lists->markWatched(film("5", "F again"));
    ASSERT_EQ(m_lists->recents().size(), 20u);
    EXPECT_EQ(m_lists->recents().front()->name, "F again");
    EXPECT_EQ(idsOf(m_lists->recents()).count("5"), 1);
    m_lists->markWatched(film("new", "F"));
    ASSERT_EQ(m_lists->recents().size(), 20u);
    EXPECT_EQ(m_lists->recents().front()->id, "new");
    EXPECT_EQ(m_lists->recents().back()->id, "1") << "the oldest, 0, went";
    // Being started follows from the recents and is looked up by key, so a newly built item with
    // the same id will do. Film 0 lost it when it dropped out.
    EXPECT_TRUE(m_lists->isStarted(*film("1", "F")));
    EXPECT_FALSE(m_lists->isStarted(*film("0", "F")));
    reopen();
    EXPECT_EQ(m_lists->recents().size(), 20u);
    EXPECT_EQ(m_lists->recents().front()->id, "new");
}

TEST_F(PersonalListsTest, MovesSkipKeysThatAreNotShown)
{
    const QSet<QString> visible{"A", "C", "D"};
    const QStringList keys{"A", "B", "C", "D"};
    // Steps count visible keys only. A moved down by one passes the hidden B and lands behind C; C
    // moved up by one lands before A, not between A and B. No result means that the order stays,
    // so there is nothing to store.
    const struct {
        const char *label;
        QString key;
        int steps;
        bool toTop;
        std::optional<QStringList> result;
    } cases[] = {
        {"one step over a hidden key", "A", 1, false, QStringList{"B", "C", "A", "D"}},
        {"last visible stays", "D", 1, false, std::nullopt},
        {"first visible stays", "A", -1, false, std::nullopt},
        {"two steps", "A", 2, false, QStringList{"B", "C", "D", "A"}},
        {"more steps than places stop at the end", "C", 5, false, QStringList{"A", "B", "D", "C"}},
        {"up over a hidden key", "C", -1, false, QStringList{"C", "A", "B", "D"}},
        {"to the top", "D", 0, true, QStringList{"D", "A", "B", "C"}},
        {"the top one to the top", "A", 0, true, std::nullopt},
        {"no steps", "C", 0, false, std::nullopt},
        {"unknown key", "X", 1, false, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PersonalLists::moved(keys, c.key, c.steps, c.toTop, &visible), c.result) << c.label;
    // Without a set of visible keys every key counts, so the same step now takes A just past B.
    EXPECT_EQ(PersonalLists::moved(keys, "A", 1, false), QStringList({"B", "A", "C", "D"})) << "nothing hidden";
}

TEST_F(PersonalListsTest, FavouritesMoveAmongTheShownOnes)
{
    const MediaItemPtr a = known(film("a", "A"));
    const MediaItemPtr b = film("b", "B"); // not in the shown catalog
    const MediaItemPtr c = known(film("c", "C"));
    // All three are stored, including b, which the shown items then leave out.
    for (const auto &item : {a, b, c})
        m_lists->toggleFavorite(*item);
    EXPECT_EQ(idsOf(m_lists->favoriteItems()), QStringList({"a", "c"}));
    // The stored order is a, b, c and b is hidden, so one step takes a past both b and c. That
    // leaves it last among the visible ones, and the next step is refused.
    EXPECT_TRUE(m_lists->moveFavorite("movie:a", 1, false));
    EXPECT_EQ(m_lists->favorites(), QStringList({"movie:b", "movie:c", "movie:a"}));
    EXPECT_FALSE(m_lists->moveFavorite("movie:a", 1, false)) << "the last visible one";
    reopen();
    EXPECT_EQ(m_lists->favorites(), QStringList({"movie:b", "movie:c", "movie:a"}));
}

TEST_F(PersonalListsTest, AFavouriteThroughAMergedCopyGoesWithOneToggle)
{
    const MediaItemPtr kept = channel("1", "BBC One HD");
    const MediaItemPtr copy = channel("2", "BBC One");
    // Only the kept channel knows its copy; the copy's own list of alternates stays empty. The
    // lookup therefore has to start from the kept channel.
    m_alternates.insert(kept->key(), {copy});
    m_lists->toggleFavorite(*copy);
    // An unrelated favourite, to show that the toggle below removes only the channel's entry.
    m_lists->toggleFavorite(*film("9", "Other"));
    ASSERT_TRUE(m_lists->isFavorite(*kept));
    m_lists->toggleFavorite(*kept);
    EXPECT_FALSE(m_lists->isFavorite(*kept));
    EXPECT_EQ(m_lists->favorites(), QStringList({"movie:9"}));
    // And back: the channel's own key.
    m_lists->toggleFavorite(*kept);
    EXPECT_EQ(m_lists->favorites(), QStringList({"movie:9", "live:1"}));
}

// A channel kept through one of its merged copies: the copy's stored key resolves to the channel
// that leads now, the channel is listed once whichever of its keys are stored, moves take the
// stored key, and a collection removes the copy's key rather than adding the shown one.
TEST_F(PersonalListsTest, ListsKeptThroughAMergedCopyShowTheLeadOnce)
{
    const MediaItemPtr lead = known(channel("1", "BBC One HD"));
    const MediaItemPtr copy = channel("2", "BBC One");
    m_alternates.insert(lead->key(), {copy});
    m_catalog.insert(copy->key(), lead); // what the shown views answer for the copy's key
    const MediaItemPtr film1 = known(film("9", "Other"));

    m_lists->toggleFavorite(*copy);
    m_lists->toggleFavorite(*film1);
    // The key is stored as it was toggled, under the copy, and is not rewritten to the lead's key.
    ASSERT_EQ(m_lists->favorites(), QStringList({"live:2", "movie:9"}));
    // An entry pairs the stored key with the item it resolves to. Moves have to be given that key,
    // since the item's own key, live:1, is not in the list.
    const PersonalLists::Entries entries = m_lists->favoriteEntries();
    ASSERT_EQ(entries.size(), 2U);
    EXPECT_EQ(entries[0].key, "live:2");
    EXPECT_EQ(entries[0].item, lead);
    EXPECT_TRUE(m_lists->moveFavorite("live:2", 1, false)) << "the stored key moves";
    EXPECT_EQ(m_lists->favorites(), QStringList({"movie:9", "live:2"}));

    ASSERT_TRUE(m_lists->createCollection("News"));
    const auto stored = [this] { return m_lists->collections().front().second; };
    // Toggles the copy, so the collection stores live:2 while the items list shows the lead, id 1.
    m_lists->toggleInCollection("News", *copy);
    m_lists->toggleInCollection("News", *film1);
    EXPECT_EQ(idsOf(m_lists->collectionItems("News")), QStringList({"1", "9"}));
    m_lists->toggleInCollection("News", *lead);
    EXPECT_EQ(stored(), QStringList({"movie:9"})) << "the shown channel's toggle takes the copy's key out";

    // Neither key is stored at this point, so this adds live:1. The copy has no alternates of its
    // own, so its toggle finds nothing to remove and adds live:2 beside it.
    m_lists->toggleInCollection("News", *lead);
    m_lists->toggleInCollection("News", *copy);
    EXPECT_EQ(stored(), QStringList({"movie:9", "live:1", "live:2"}));
    EXPECT_EQ(idsOf(m_lists->collectionItems("News")), QStringList({"9", "1"})) << "listed once, at its first key";
    // Shown are 9 and 1, so one step up puts live:1 before movie:9. The second key, live:2, keeps
    // its place.
    EXPECT_TRUE(m_lists->moveInCollection("News", "live:1", -1, false));
    EXPECT_EQ(stored(), QStringList({"live:1", "movie:9", "live:2"}));
    m_lists->toggleInCollection("News", *lead);
    EXPECT_EQ(m_lists->collections().front().second, QStringList({"movie:9"})) << "every copy goes";
}

TEST_F(PersonalListsTest, CollectionNamesAreUniqueIgnoringCase)
{
    EXPECT_FALSE(m_lists->createCollection("  "));
    // The name is stored without its outer spaces, so KIDS below clashes with it, and the item is
    // added under the trimmed name.
    EXPECT_TRUE(m_lists->createCollection(" Kids "));
    EXPECT_FALSE(m_lists->createCollection("KIDS"));
    EXPECT_TRUE(m_lists->createCollection("Films"));
    EXPECT_TRUE(m_lists->createCollection("Later"));
    m_lists->toggleInCollection("Kids", *known(film("1", "One")));

    const auto names = [this] {
        QStringList out;
        for (const auto &collection : m_lists->collections())
            out.append(collection.first);
        return out;
    };
    EXPECT_EQ(names(), QStringList({"Kids", "Films", "Later"}));

    // The check for a taken name has to leave out the collection being renamed, or a mere change
    // of case would be refused.
    EXPECT_TRUE(m_lists->renameCollection("Kids", "kids")) << "the same name in another case";
    // A renamed collection moves to the end and keeps its items.
    EXPECT_EQ(names(), QStringList({"Films", "Later", "kids"}));
    EXPECT_EQ(idsOf(m_lists->collectionItems("kids")), QStringList({"1"}));
    EXPECT_FALSE(m_lists->renameCollection("kids", "FILMS"));
    EXPECT_FALSE(m_lists->renameCollection("kids", " "));
    EXPECT_FALSE(m_lists->renameCollection("Nothing", "New"));
    // An unknown name gives an empty list and is no error.
    EXPECT_TRUE(m_lists->collectionItems("Nothing").empty());

    reopen();
    EXPECT_EQ(names(), QStringList({"Films", "Later", "kids"}));
    EXPECT_EQ(idsOf(m_lists->collectionItems("kids")), QStringList({"1"}));
}

TEST_F(PersonalListsTest, DeckSkipsCountForThirtyDays)
{
    m_lists->skipForDeck(*film("old", "Old"));
    m_now += PersonalLists::kDeckSkipMs;
    m_lists->skipForDeck(*film("new", "New"));
    // The first skip is now exactly kDeckSkipMs old and still counts. One millisecond later it is
    // past the limit, while the second skip is only 1 ms old.
    EXPECT_EQ(m_lists->deckSkippedKeys(), QSet<QString>({"movie:old", "movie:new"}));
    m_now += 1;
    EXPECT_EQ(m_lists->deckSkippedKeys(), QSet<QString>({"movie:new"}));
    EXPECT_EQ(m_lists->deckSkips().size(), 2) << "old entries are only ignored";
}

TEST_F(PersonalListsTest, EachProfileHasItsOwnKeysAndForgettingOneLeavesTheOthers)
{
    m_lists->toggleFavorite(*film("1", "Main's"));
    // The id decides which keys are read and written, so it is set before load(). Loading then
    // replaces the lists in memory with those of the new profile.
    m_lists->setProfileId("p2");
    m_lists->load();
    EXPECT_TRUE(m_lists->favorites().isEmpty());
    m_lists->toggleFavorite(*film("2", "Second's"));
    m_lists->rememberSearch("news");
    m_lists->createCollection("Mine");
    EXPECT_EQ(m_prefs->getStringList("favorites:p2"), QStringList({"movie:2"}));
    EXPECT_EQ(m_prefs->getStringList("favorites"), QStringList({"movie:1"}));

    // The profile to be forgotten is no longer the loaded one, so the last check can show that the
    // lists in memory were left alone.
    m_lists->setProfileId("main");
    m_lists->load();
    m_lists->forgetProfile("p2");
    for (const QString &key : m_prefs->keys())
        EXPECT_FALSE(key.endsWith(":p2")) << key.toStdString();
    EXPECT_EQ(m_prefs->getStringList("favorites"), QStringList({"movie:1"}));
    EXPECT_EQ(m_lists->favorites(), QStringList({"movie:1"}));
}

TEST_F(PersonalListsTest, ForgettingAProfileRemovesEveryListItStoredAlsoForTheDefaultOne)
{
    // Every list of a profile, stored under its keys; the edits and reminders are written by
    // their own parts, so they are written here directly.
    auto fill = [this](const QString &id) {
        // The id has to be set before anything is written: the edits below, and k() as well, store
        // under the keys of the profile that is current.
        m_lists->setProfileId(id);
        m_lists->load();
        m_lists->toggleFavorite(*film("1", "Film"));
        m_lists->markWatched(film("2", "Started"));
        m_lists->rememberSearch("news");
        m_lists->savePosition(*film("3", "Half"), 30 * kMinute, 120 * kMinute);
        m_lists->setWatched({film("4", "Seen")}, true);
        m_lists->createCollection("Mine");
        m_lists->rememberIntro("series:1", IntroWindow{Micros{1'000'000}, Micros{60'000'000}});
        m_lists->skipForDeck(*film("5", "Skipped"));
        m_prefs->setString(m_lists->k("channelEdits"), R"({"edits": {}})");
        // One minute ahead of the test clock, since a reminder whose time is long past is dropped
        // on loading.
        m_prefs->setStringList(m_lists->k("reminders"),
                               {R"({"ch":"live:1","title":"Soon","at":)" + QString::number(m_now + kMinute) + "}"});
        m_prefs->setString("profileSettings:" + id, "{}");
    };
    const QStringList lists{"favorites",   "recents",    "searches",  "positions",    "durations", "watched",
                            "collections", "introSkips", "deckSkips", "channelEdits", "reminders"};
    auto keysOf = [&](const QString &id) {
        QStringList keys{"profileSettings:" + id};
        // List keys of the main profile are bare and others end in the id, such as favorites:p2.
        // The settings key carries the id for both, so it is profileSettings:main for the main
        // one.
        for (const QString &list : lists)
            keys << (id == "main" ? list : list + ":" + id);
        return keys;
    };

    struct Case {
        const char *forgotten;
        const char *kept;
    };
    // Both directions are needed: p2's keys can be told by their suffix, but the main profile's
    // lists have none and have to be removed by name without touching those of p2.
    for (const Case c : {Case{"p2", "main"}, Case{"main", "p2"}}) {
        SCOPED_TRACE(c.forgotten);
        // Each round starts with an empty store, so keys left from the first cannot satisfy the
        // checks of the second.
        for (const QString &key : m_prefs->keys())
            m_prefs->remove(key);
        fill("main");
        fill("p2");
        // Every key has to exist beforehand, or its absence after forgetting would prove nothing.
        for (const QString &key : keysOf("main") + keysOf("p2"))
            ASSERT_TRUE(m_prefs->keys().contains(key)) << "stored before: " << key.toStdString();

        m_lists->setProfileId(c.kept);
        m_lists->load();
        m_lists->forgetProfile(c.forgotten);
        for (const QString &key : keysOf(c.forgotten))
            EXPECT_FALSE(m_prefs->keys().contains(key)) << key.toStdString();
        for (const QString &key : keysOf(c.kept))
            EXPECT_TRUE(m_prefs->keys().contains(key)) << key.toStdString();
        EXPECT_EQ(m_lists->favorites(), QStringList({"movie:1"})) << "what is in memory stays";
    }
}

TEST_F(PersonalListsTest, DamagedValuesKeepWhatCanBeRead)
{
    // The text breaks off inside the object, so the whole value is lost, including the complete
    // entry for movie:1.
    m_prefs->setString("positions", R"({"movie:1": 5000, "movie:2": )");
    // Each recent is a JSON text of its own, so damage costs only that element: the unreadable one
    // and the one without an id go, the other two stay in order.
    m_prefs->setStringList("recents",
                           {R"({"id":"1","name":"Good","kind":"movie"})", "not json", R"({"name":"no id"})",
                            R"({"id":"2","name":"Also good","kind":"live"})"});
    // The object itself can be read, so its entries are judged one by one: the text and the 5 are
    // dropped and movie:1 remains.
    m_prefs->setString("durations", R"({"movie:1": 100000, "movie:2": "long", "movie:3": 5})");
    m_prefs->setString("collections", "[1, 2");
    m_prefs->setString("introSkips", R"({"series:1": {"f": 1000, "t": 9000}, "series:2": {"f": "x"}})");
    m_prefs->setString("deckSkips", "not json");
    // The pins have the wrong type, which must not cost the edits next to them.
    m_prefs->setString("channelEdits", R"({"edits": {"live:1": {"o": "One", "h": 1}}, "pins": 5})");
    m_prefs->setStringList("favorites", {"movie:1"});
    m_prefs->setStringList("watched", {"movie:9"});
    m_prefs->setStringList("searches", {"news"});
    // Of the three only the first is kept: the second names no channel and the third lies far
    // before the test clock.
    m_prefs->setStringList("reminders",
                           {R"({"ch":"live:1","title":"Soon","at":)" + QString::number(m_now + 60000) + "}",
                            R"({"title":"no channel"})", R"({"ch":"live:1","title":"Long ago","at":1})"});

    reopen();
    EXPECT_TRUE(m_lists->positions().isEmpty());
    EXPECT_EQ(idsOf(m_lists->recents()), QStringList({"1", "2"}));
    EXPECT_EQ(m_lists->durationOrder(), QStringList({"movie:1"}));
    EXPECT_TRUE(m_lists->collections().empty());
    EXPECT_EQ(m_lists->introSkips().size(), 1);
    EXPECT_TRUE(m_lists->deckSkips().isEmpty());
    EXPECT_NE(m_lists->channelEdits().find("live:1"), nullptr);
    EXPECT_EQ(m_lists->favorites(), QStringList({"movie:1"}));
    EXPECT_EQ(m_lists->watched(), QSet<QString>({"movie:9"}));
    EXPECT_EQ(m_lists->searches(), QStringList({"news"}));
    ASSERT_EQ(m_lists->reminders().size(), 1u);
    EXPECT_EQ(m_lists->reminders().front().title, "Soon");
}

TEST_F(PersonalListsTest, ContinueWatchingLeavesOutWatchedAndUnstarted)
{
    MediaItem started = *film("1", "Started");
    started.url = "http://127.0.0.1/movie/u/p/1.mp4";
    MediaItem done = *film("2", "Done");
    done.url = "http://127.0.0.1/movie/u/p/2.mp4";
    // markWatched() records the item among the recents, which makes it started. Marking it as
    // finished is what setWatched() does.
    m_lists->markWatched(makeItem(started));
    m_lists->markWatched(makeItem(done));
    // Both films get the same position, so the watched mark below is the only thing that sets them
    // apart.
    m_lists->savePosition(started, 20 * kMinute, 90 * kMinute);
    m_lists->savePosition(done, 20 * kMinute, 90 * kMinute);
    m_lists->setWatched({makeItem(done)}, true);
    const ContinueList entries = m_lists->continueWatching();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.front().item->id, "1");
    EXPECT_EQ(entries.front().position, 20 * kMinute);
    // Unwatching brings no position back.
    m_lists->setWatched({makeItem(done)}, false);
    EXPECT_FALSE(m_lists->resumeFor(done));
}

} // namespace
