/*
 * Exercises the helpers behind a title's details page: finding other copies of it, naming their
 * quality, suggesting similar titles, formatting the runtime and picking episodes. Titles are
 * first reduced to a key without quality words, and copies are then matched on that key and ranked
 * by quality. Most helpers are covered by tables of labelled rows, while the list helpers run on
 * small libraries whose order differs from the expected one, so that sorting shows.
 */
#include "services/metadata/details_logic.h"

#include "support/media_builders.h"

#include <gtest/gtest.h>

using namespace brintle;
using namespace Qt::StringLiterals;
using brintle::test::film;
using brintle::test::namesOf;
using brintle::test::nextId;
using brintle::test::show;

TEST(TitleKey, CopiesOfOneTitleShareTheirKey)
{
    // Quality words, country tags, accents, case and punctuation disappear, but the year stays as
    // a last word after a blank. A name holding only a year therefore gives " 1995" with the blank
    // in front, not an empty key.
    const struct {
        const char *label;
        const char *name;
        const char *key;
    } cases[] = {
        {"year in brackets, quality word", "Heat (1995) 1080p", "heat 1995"},
        {"upper case, bare year, 4K", "HEAT 1995 4K", "heat 1995"},
        {"country tag and accents", "FR: Amélie", "amelie"},
        {"punctuation", "Mission: Impossible - Fallout", "mission impossible fallout"},
        {"nothing left but the year", "(1995)", " 1995"},
        {"nothing at all", "4K", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(titleKeyOf(film(nextId(), c.name, "1")), QString::fromUtf8(c.key)) << c.label;
}

TEST(VersionsOf, OtherCopiesBestQualityFirst)
{
    const MediaItemPtr item = film(nextId(), "Title", "1");
    // A second object with the same fields has the same key as the item. It must drop out too,
    // which a comparison of pointers would miss.
    const MediaItemPtr sameKey = makeItem(*item);
    // The library starts with the 720p copy and has the 4K one near the end, so library order
    // cannot pass for quality order. The FHD copy has another source and category and still
    // counts, whereas the 2019 one has a different title key.
    const MediaListPtr library = makeList({
        film(nextId(), "Title 720p", "1"),
        item,
        sameKey,
        film(nextId(), "Title SD", "1"),
        film(nextId(), "Title (2019) 4K", "1"),
        show(nextId(), "Title", "1"),
        film(nextId(), "Titles 4K", "1"),
        film(nextId(), "Other Title", "1"),
        film(nextId(), "TITLE [4K]", "1"),
        makeItem({.id = nextId(), .name = "Title FHD", .kind = MediaKind::movie, .cat = "9", .src = u"2"_s}),
        film(nextId(), "Title HEVC", "1"),
    });
    EXPECT_EQ(namesOf(versionsOf(item, library)),
              (QStringList{u"TITLE [4K]"_s, u"Title FHD"_s, u"Title 720p"_s, u"Title SD"_s, u"Title HEVC"_s}))
        << "same kind and key, not the item's own key; another year, kind or title stays out";

    // The key of "4K" is empty, and so are those of the other two films. Without a special case
    // for empty keys, unrelated titles would be taken for copies of each other.
    const MediaItemPtr qualityOnly = film(nextId(), "4K", "1");
    EXPECT_EQ(versionsOf(qualityOnly, makeList({qualityOnly, film(nextId(), "4K", "1"), film(nextId(), "HD", "1")})),
              emptyList())
        << "a name with no words left matches nothing";
    EXPECT_TRUE(versionsOf(film(nextId(), "Alone", "1"), library)->empty());
}

TEST(QualityTagOf, Table)
{
    // Quality words count only as whole words, so "HDR" and "HD2" give nothing, while a dash or
    // bracket ends a word. Different spellings share one tag: 2160p, UHD and 4K all become "4K",
    // and both 480p and 360p become "SD".
    const struct {
        const char *label;
        const char *name;
        std::optional<QString> tag;
    } cases[] = {
        {"HD", "Film HD", u"720p"_s},
        {"FHD", "Film FHD", u"1080p"_s},
        {"HDR alone", "HDR", std::nullopt},
        {"HD glued to a digit", "Film HD2", std::nullopt},
        {"2160p", "Film 2160p", u"4K"_s},
        {"UHD", "Film uhd", u"4K"_s},
        {"4K in brackets", "Film [4K]", u"4K"_s},
        {"the best word wins, not the first", "Film HD UHD", u"4K"_s},
        {"1080i", "Film 1080i", u"1080p"_s},
        {"upper-case 720P", "Film 720P", u"720p"_s},
        {"after a dash", "Film-HD", u"720p"_s},
        {"480p", "Film 480p", u"SD"_s},
        {"360p", "Film 360p", u"SD"_s},
        {"SD", "Film SD", u"SD"_s},
        {"no quality word", "Film", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(qualityTagOf(QString::fromUtf8(c.name)), c.tag) << c.label;
}

TEST(SimilarTo, SameKindAndCategoryBestRatedFirst)
{
    const MediaItemPtr item = film(nextId(), "Item", "1", u"9"_s);
    // A rating of 85 is read on a scale of 100 and ranks as 8.5, above the two sevens. "7" and
    // "7.0" are equal as numbers, so they keep their library order, and an unrated title comes
    // last.
    const MediaListPtr library = makeList({
        film(nextId(), "Low", "1", u"5"_s),
        item,
        film(nextId(), "Other category", "2", u"10"_s),
        test::item(MediaKind::series, nextId(), "Series", "1", u"10"_s),
        film(nextId(), "High on 100", "1", u"85"_s),
        film(nextId(), "Unrated", "1"),
        film(nextId(), "Tie first", "1", u"7"_s),
        film(nextId(), "Tie second", "1", u"7.0"_s),
    });
    EXPECT_EQ(namesOf(similarTo(item, library)),
              (QStringList{u"High on 100"_s, u"Tie first"_s, u"Tie second"_s, u"Low"_s, u"Unrated"_s}));
    // The limit cuts the list after sorting. Cutting first would lose "High on 100", which stands
    // behind "Low" in the library.
    EXPECT_EQ(namesOf(similarTo(item, library, 2)), (QStringList{u"High on 100"_s, u"Tie first"_s}));

    const MediaItemPtr uncategorised = show(nextId(), "No category", "");
    // An empty category is matched like any other value: A shares it, B has category 1, and C is a
    // film.
    const MediaListPtr mixed =
        makeList({show(nextId(), "A", ""), show(nextId(), "B", "1"), film(nextId(), "C", ""), uncategorised});
    EXPECT_EQ(namesOf(similarTo(uncategorised, mixed)), QStringList{u"A"_s});

    MediaList many;
    // The item itself is left out, so 29 of the 30 are candidates for the 18 places.
    for (int i = 0; i < 30; ++i)
        many.push_back(film(nextId(), "Many", "1"));
    EXPECT_EQ(similarTo(many.front(), makeList(many))->size(), 18u) << "the default limit";
}

TEST(FormatRuntime, Table)
{
    // Zero parts are left out, so 120 gives "2h" and 45 gives "45m". Hours are not turned into
    // days, and zero or negative minutes give an empty text.
    const struct {
        int minutes;
        const char *text;
    } cases[] = {{-5, ""},   {0, ""},       {1, "1m"},   {45, "45m"},    {59, "59m"},
                 {60, "1h"}, {61, "1h 1m"}, {120, "2h"}, {125, "2h 5m"}, {1440, "24h"}};
    for (const auto &c : cases)
        EXPECT_EQ(formatRuntime(c.minutes), QString::fromLatin1(c.text)) << c.minutes;
}

TEST(IsRecentEpisode, AiredZeroToFourteenWholeDaysAgo)
{
    const QDateTime now(QDate(2024, 5, 20), QTime(12, 0));
    // A negative argument gives a time in the future: stamp(-60) is 12:01 on the same day.
    const auto stamp = [&now](qint64 secondsAgo) {
        return now.addSecs(-secondsAgo).toString(u"yyyy-MM-dd HH:mm:ss"_s);
    };
    const qint64 day = 86400;
    // Age counts in whole days: 14 days and 23 hours are 1292400 seconds, which divided by 86400
    // gives 14 and still passes. A minute ahead would also truncate to 0 days, so future times
    // have to be ruled out separately.
    const struct {
        const char *label;
        std::optional<QString> airDate;
        bool recent;
    } cases[] = {
        {"none", std::nullopt, false},
        {"empty", u""_s, false},
        {"unreadable", u"next week"_s, false},
        {"impossible date", u"2024-02-30"_s, false},
        {"just now", stamp(0), true},
        {"14 days and 23 hours ago", stamp(14 * day + 23LL * 3600), true},
        {"15 days ago", stamp(15 * day), false},
        {"a minute ahead", stamp(-60), false},
        {"a date alone is local midnight: 14.5 days", u"2024-05-06"_s, true},
        {"a date alone: 15.5 days", u"2024-05-05"_s, false},
        {"today's date", u"2024-05-20"_s, true},
        {"tomorrow's date", u"2024-05-21"_s, false},
        {"blanks around", u"  2024-05-19 "_s, true},
        {"ISO time with T", u"2024-05-19T10:00:00"_s, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isRecentEpisode(c.airDate, now), c.recent) << c.label;
}

TEST(NextUpIndex, Table)
{
    // The last episode that was watched or started decides. If it was watched, the next one
    // follows, or nothing at the end of the list; if it was only started, it is offered again.
    // With {true, false, true, false} watched, index 2 is the last, so the answer is 3 and the gap
    // at 1 is passed over.
    const struct {
        const char *label;
        // The lists may differ in length: an episode beyond the end of the started list counts as
        // not started.
        std::vector<bool> watched, started;
        std::optional<int> next;
    } cases[] = {
        {"no episodes", {}, {}, std::nullopt},
        {"nothing seen: the first", {false, false}, {false, false}, 0},
        {"two watched: the third", {true, true, false}, {false, false, false}, 2},
        {"last watched: done", {false, true}, {true, false}, std::nullopt},
        {"last started: continue it", {false, false}, {false, true}, 1},
        {"started and watched counts as watched", {false, true, false}, {false, true, false}, 2},
        {"an earlier gap is not revisited", {true, false, true, false}, {false, false, false, false}, 3},
        {"a started episode before a watched one", {false, true, false}, {true, false, false}, 2},
        {"a shorter started list", {true, false, false}, {true}, 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(nextUpIndex(c.watched, c.started), c.next) << c.label;
}
