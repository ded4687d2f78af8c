/*
 * Runs sentences of four words (kind, mood, rating, era) over a small fixed catalogue and compares
 * the titles they pick, in order. The first tests pin the word lists, their patterns and minimums,
 * and how a sentence is copied with changes. The others go through Library, whose callback names
 * an item's category and counts how often it is asked. That count shows names being kept from one
 * sentence to the next, so the order of calls within such a test matters. A memo used on another
 * thread and a swapped catalogue check that kept facts never change an answer.
 */
#include "services/curated/madlib.h"

#include "support/media_builders.h"

#include <QHash>

#include <gtest/gtest.h>

#include <thread>

using namespace brintle;
using namespace Qt::StringLiterals;
using brintle::test::namesOf;
using brintle::test::nextId;

namespace {

// Ratings go in as text and on either scale: "6.5" is out of ten, "85" out of a hundred. A missing
// rating or plot is nullopt, which keeps it apart from an empty string.
MediaItemPtr titled(MediaKind kind, const QString &name, const QString &cat, std::optional<QString> rating,
                    std::optional<QString> plot = std::nullopt)
{
    return makeItem(
        {.id = nextId(), .name = name, .kind = kind, .cat = cat, .rating = std::move(rating), .plot = std::move(plot)});
}

// Films, series and channels whose category ids repeat across kinds: a series category "1" is
// comedy while the film category "1" is horror.
struct Library {
    CatalogPtr catalog = makeCatalog(
        {{.id = "1", .name = "News"}},
        {{.id = "1", .name = "Horror Movies"}, {.id = "3", .name = "Drama"}, {.id = "4", .name = "Films"}},
        {{.id = "1", .name = "Comedy Series"}},
        {
            titled(MediaKind::live, u"News 24"_s, u"1"_s, u"9"_s),
            titled(MediaKind::live, u"Horror Channel"_s, u"1"_s, std::nullopt),
        },
        {
            titled(MediaKind::movie, u"Silent Night (1984)"_s, u"1"_s, u"6.5"_s),
            titled(MediaKind::movie, u"The Warrior (2012)"_s, u"4"_s, u"7.5"_s, u"A young man trains hard."_s),
            titled(MediaKind::movie, u"Cold War (2018)"_s, u"4"_s, u"8.1"_s),
            titled(MediaKind::movie, u"Laugh Track"_s, u"4"_s, u"85"_s),
            titled(MediaKind::movie, u"Space Drama 2015"_s, u"3"_s, u"7"_s),
            titled(MediaKind::movie, u"Ghost Story (2001)"_s, u"4"_s, std::nullopt, u"A haunted house."_s),
            titled(MediaKind::movie, u"Plotless (2011)"_s, u"4"_s, u"7.9"_s),
            titled(MediaKind::movie, u"The Quiet Year (2016)"_s, u"4"_s, u"5"_s, u"A TRUE STORY of one town."_s),
        },
        {
            titled(MediaKind::series, u"Office Days (2010)"_s, u"1"_s, u"8.0"_s),
            titled(MediaKind::series, u"Mystery Lane"_s, u"1"_s, u"6.5"_s),
        });
    // Calls made to the callback, not titles matched. A test that measures a second sentence sets
    // it back to 0 first.
    int lookups = 0;

    // The callback captures this, so it must not outlive the Library. It reads catalog when
    // called, which is why a catalogue swapped in later is seen at once.
    CategoryNameOf names()
    {
        return [this](const MediaItemPtr &item) {
            ++lookups;
            // The id is looked up only in the list of the item's own kind. For cat "1" a film gets
            // "Horror Movies", a series "Comedy Series" and a channel "News".
            const CategoryListPtr &categories = item->kind == MediaKind::live ? catalog->liveCategories
                : item->kind == MediaKind::movie                              ? catalog->movieCategories
                                                                              : catalog->seriesCategories;
            for (const Category &category : *categories) {
                if (category.id == item->cat)
                    return category.name;
            }
            // An id absent from its kind's list gives a null string; the lists of the other kinds
            // are not tried.
            return QString();
        };
    }

    // Each call makes a new callback, yet all of them count into the same lookups. The names keep
    // the order of the matches, so a comparison checks ranking as well as content.
    QStringList match(const MadSentence &sentence) { return namesOf(madlibMatches(sentence, *catalog, names())); }
};

} // namespace

TEST(MadWords, OrderLabelsAndPatterns)
{
    QStringList kinds;
    // The labels are compared as an ordered list, so moving a word fails the test just as renaming
    // it does.
    for (const MadKind kind : MadKind::values())
        kinds.append(kind.label());
    EXPECT_EQ(kinds, (QStringList{"movie", "series", "live channel", "anything"}));
    QStringList moods;
    for (const MadMood mood : MadMood::values())
        moods.append(mood.label());
    EXPECT_EQ(
        moods,
        (QStringList{"anything", "funny", "exciting", "scary", "moving", "mind-bending", "family friendly", "true"}));
    QStringList ratings;
    QList<double> minimums;
    // Labels and minimums are gathered in one pass, so position ties them together: "well rated"
    // goes with 7 and "top rated" with 8.
    for (const MadRating rating : MadRating::values()) {
        ratings.append(rating.label());
        minimums.append(rating.minimum());
    }
    EXPECT_EQ(ratings, (QStringList{"any rating", "well rated", "top rated"}));
    EXPECT_EQ(minimums, (QList<double>{0, 7, 8}));

    // The word for any mood has no expression at all: regex() gives a null pointer, which a caller
    // must test before use.
    EXPECT_EQ(MadMood(MadMood::any).regex(), nullptr);
    EXPECT_TRUE(MadMood(MadMood::any).pattern().isEmpty());
    for (const MadMood mood : MadMood::values()) {
        if (mood != MadMood::any) {
            // ASSERT rather than EXPECT, because the next line dereferences the pointer and must
            // not run on null.
            ASSERT_NE(mood.regex(), nullptr) << mood.label().toStdString();
            EXPECT_TRUE(mood.regex()->isValid()) << mood.label().toStdString();
        }
    }
}

TEST(MadWords, SentenceCopyWith)
{
    // A default sentence has the "any" value in all four places, so the tables below can name only
    // the words they change.
    const MadSentence any;
    EXPECT_EQ(any, MadSentence(MadKind::any, MadMood::any, MadRating::any, Era::any));
    const MadSentence scary = any.copyWith({.kind = MadKind::movie, .mood = MadMood::scary});
    EXPECT_EQ(scary, MadSentence(MadKind::movie, MadMood::scary, MadRating::any, Era::any));
    // The fields left out, kind and mood, keep their values. Era stands before rating here
    // although the constructor takes rating first, because C++20 wants designated initialisers in
    // the order the fields are declared.
    EXPECT_EQ(scary.copyWith({.era = Era::older, .rating = MadRating::great}),
              MadSentence(MadKind::movie, MadMood::scary, MadRating::great, Era::older));
    EXPECT_EQ(scary.copyWith(), scary);
    // Copying left the source alone and equality does look at the fields: the two sentences differ
    // in kind and mood.
    EXPECT_FALSE(scary == any);
}

TEST(Madlib, SentencesAndTheirTitles)
{
    Library library;
    const MadSentence any;
    // Expected names are in ranking order. "Laugh Track" with "85" counts as 8.5 and so falls
    // between 9 and 8.1; "Silent Night (1984)" and "Mystery Lane" tie at 6.5 and the film goes
    // first; titles without a rating come last. Minimums are inclusive: "Space Drama 2015" at 7 is
    // well rated and "Office Days (2010)" at 8.0 is top rated, while 7.9 is not.
    const struct {
        const char *label;
        MadSentence sentence;
        QStringList names;
    } cases[] = {
        {.label = "everything, best rated first; equal ratings films, series, then channels",
         .sentence = any,
         .names = {"News 24", "Laugh Track", "Cold War (2018)", "Office Days (2010)", "Plotless (2011)",
                   "The Warrior (2012)", "Space Drama 2015", "Silent Night (1984)", "Mystery Lane",
                   "The Quiet Year (2016)", "Ghost Story (2001)", "Horror Channel"}},
        {.label = "a rating word keeps no channel, even a rated one",
         .sentence = any.copyWith({.rating = MadRating::good}),
         .names = {"Laugh Track", "Cold War (2018)", "Office Days (2010)", "Plotless (2011)", "The Warrior (2012)",
                   "Space Drama 2015"}},
        {.label = "top rated from 8, ratings out of 100 read out of 10",
         .sentence = any.copyWith({.rating = MadRating::great}),
         .names = {"Laugh Track", "Cold War (2018)", "Office Days (2010)"}},
        {.label = "channels with a rating word",
         .sentence = any.copyWith({.kind = MadKind::live, .rating = MadRating::good}),
         .names = {}},
        {.label = "the 2010s need a year in the name",
         .sentence = any.copyWith({.era = Era::y2010}),
         .names = {"Cold War (2018)", "Office Days (2010)", "Plotless (2011)", "The Warrior (2012)", "Space Drama 2015",
                   "The Quiet Year (2016)"}},
        {.label = "older", .sentence = any.copyWith({.era = Era::older}), .names = {"Silent Night (1984)"}},
        {.label = "the 2000s", .sentence = any.copyWith({.era = Era::y2000}), .names = {"Ghost Story (2001)"}},
        {.label = "the 2020s", .sentence = any.copyWith({.era = Era::y2020}), .names = {}},
        {.label = "scary through the category, the name or the plot",
         .sentence = any.copyWith({.mood = MadMood::scary}),
         .names = {"Silent Night (1984)", "Ghost Story (2001)", "Horror Channel"}},
        {.label = "exciting: war as a word, not inside warrior",
         .sentence = any.copyWith({.kind = MadKind::movie, .mood = MadMood::exciting}),
         .names = {"Cold War (2018)"}},
        {.label = "funny: a series category of the same id as a horror one",
         .sentence = any.copyWith({.mood = MadMood::funny}),
         .names = {"Laugh Track", "Office Days (2010)", "Mystery Lane"}},
        {.label = "moving through the category, mind-bending through the name",
         .sentence = any.copyWith({.mood = MadMood::moving}),
         .names = {"Space Drama 2015"}},
        {.label = "mind-bending",
         .sentence = any.copyWith({.mood = MadMood::mindBending}),
         .names = {"Space Drama 2015", "Mystery Lane"}},
        {.label = "true through the plot, in any letter case",
         .sentence = any.copyWith({.kind = MadKind::movie, .mood = MadMood::true_}),
         .names = {"The Quiet Year (2016)"}},
        {.label = "all four words",
         .sentence = MadSentence(MadKind::series, MadMood::funny, MadRating::great, Era::y2010),
         .names = {"Office Days (2010)"}},
        {.label = "series only",
         .sentence = any.copyWith({.kind = MadKind::series}),
         .names = {"Office Days (2010)", "Mystery Lane"}},
    };
    // One library serves every case, so the later sentences also run on facts gathered for the
    // earlier ones.
    for (const auto &c : cases) {
        EXPECT_EQ(library.match(c.sentence), c.names) << c.label;
        // The count has to agree with the length of the list for the same sentence, including the
        // sentences that match nothing.
        EXPECT_EQ(madlibCount(c.sentence, *library.catalog, library.names()), std::size_t(c.names.size())) << c.label;
    }
}

TEST(Madlib, CategoryNamesAskedOncePerCategory)
{
    Library library;
    // Twelve titles are matched but the callback is asked once per pair of kind and category id,
    // not once per title.
    EXPECT_EQ(library.match({}).size(), 12);
    // Film categories 1, 3 and 4, series category 1, channel category 1.
    EXPECT_EQ(library.lookups, 5);
    // The facts are kept with the lists: the next sentence asks nothing.
    library.lookups = 0;
    // A mood sentence needs the category names, so getting its three titles with no lookups shows
    // that the names were kept and not merely left unread.
    EXPECT_EQ(library.match(MadSentence().copyWith({.mood = MadMood::scary})).size(), 3);
    EXPECT_EQ(library.lookups, 0);
}

// What a home does away from the interface's thread, with a memo of its own, answers as the
// interface's call does, for every word the home offers.
TEST(Madlib, AMemoOnAnotherThreadAgrees)
{
    Library library;
    std::vector<MadSentence> offered;
    // The sentence that the loops vary one word at a time. By itself it picks only "Office Days
    // (2010)", so changing a word can widen the answer, narrow it or leave it alone.
    const MadSentence base(MadKind::any, MadMood::funny, MadRating::any, Era::y2010);
    for (const MadKind kind : MadKind::values())
        offered.push_back(base.copyWith({.kind = kind}));
    for (const MadMood mood : MadMood::values())
        offered.push_back(base.copyWith({.mood = mood}));
    for (const MadRating rating : MadRating::values())
        offered.push_back(base.copyWith({.rating = rating}));
    for (const Era era : {Era::any, Era::y2020, Era::y2010, Era::y2000, Era::older})
        offered.push_back(base.copyWith({.era = era}));
    // 4 kinds, 8 moods, 3 ratings and 5 eras. A word added to one of the lists changes this sum.
    ASSERT_EQ(offered.size(), 20u);

    // Only the worker writes these two lists, and they are read only after join(), so they need no
    // lock.
    std::vector<QStringList> away;
    std::vector<std::size_t> counted;
    std::thread worker([&] {
        MadlibMemo memo;
        // This callback raises library.lookups, a plain int. That is no race here because the main
        // thread does nothing but wait in join() while the worker runs.
        const CategoryNameOf names = library.names();
        for (const MadSentence &sentence : offered) {
            away.push_back(namesOf(memo.matches(sentence, *library.catalog, names)));
            counted.push_back(memo.count(sentence, *library.catalog, names));
        }
    });
    worker.join();
    // The reference answers are worked out here, after the worker is done, so the two ways of
    // matching never use the library at the same time.
    for (std::size_t i = 0; i < offered.size(); ++i) {
        EXPECT_EQ(away[i], library.match(offered[i])) << "word " << i;
        EXPECT_EQ(counted[i], std::size_t(away[i].size())) << "word " << i;
    }
}

TEST(Madlib, NewListsAreMatchedAfresh)
{
    Library library;
    // Run before the swap so that facts about the first lists already exist and could wrongly be
    // reused.
    EXPECT_EQ(library.match(MadSentence().copyWith({.mood = MadMood::familyFriendly})), QStringList());
    // A reload: new items in new lists, one film now in a family category.
    const CatalogPtr reloaded = makeCatalog({}, {{.id = "7", .name = "Family Films"}}, {}, {},
                                            {titled(MediaKind::movie, u"Harbour Days"_s, u"7"_s, u"6"_s)}, {});
    // Both the lists to match and the names the callback finds change with this one assignment,
    // since match() and names() read the same member.
    library.catalog = reloaded;
    EXPECT_EQ(library.match(MadSentence().copyWith({.mood = MadMood::familyFriendly})), QStringList{"Harbour Days"});
    // The new catalogue has no channels, so "News 24" or "Horror Channel" appearing here would
    // come from the old lists.
    EXPECT_EQ(library.match(MadSentence().copyWith({.kind = MadKind::live})), QStringList());
}
