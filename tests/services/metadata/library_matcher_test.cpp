/*
 * Checks how a title from a discovery list is matched to a copy in the user's library. The matcher
 * is built once from the films and the series, and each lookup goes to one of the two by the
 * title's tv flag. Names must agree after clean-up, and the year then decides which copy wins.
 */
#include "services/metadata/library_matcher.h"

#include "support/media_builders.h"

#include <gtest/gtest.h>

using namespace brintle;
using brintle::test::film;
using brintle::test::show;

namespace {

DiscoverTitle discover(const QString &title, std::optional<int> year, bool tv = false)
{
    return DiscoverTitle{.title = title, .year = year, .poster = {}, .voteAverage = {}, .overview = {}, .isTv = tv};
}

// Turns a missing match into "none", so the table can expect a miss in the same column as an id.
QString idOf(const MediaItemPtr &item)
{
    return item ? item->id : QStringLiteral("none");
}

} // namespace

TEST(LibraryMatcherTest, SameTitleAndTheClosestYear)
{
    // Order matters here, since the first copy wins when no year is asked for. "[HD]" has no words
    // left once cleaned, and the empty title in the table must not find it.
    const MediaList films{
        film("m99", "The Mummy (1999)"), film("m00", "The Mummy 2000 [4K]"), film("mnone", "The Mummy"),
        film("a90", "FR - Alien 1990"),  film("a00", "Alien (2000) HEVC"),   film("tag", "[HD]"),
        film("amel", "Amélie (2001)"),
    };
    const MediaList series{show("s1", "The Office (2005)"), show("s2", "The Mummy (2000)")};
    const LibraryMatcher matcher(films, series);

    struct Case {
        const char *label;
        DiscoverTitle title;
        const char *id;
    };
    // A copy may be one year off: 2001 finds the film of 2000, but not that of 1999. For 2010 both
    // dated copies are too far away, and the undated one remains. Library names lose their year
    // before comparison but list titles do not, so "Alien (2000)" fails to match "Alien".
    const Case cases[] = {
        {"the exact year even when another copy comes first", discover("The Mummy", 2000), "m00"},
        {"exact year 1999", discover("The Mummy", 1999), "m99"},
        {"one year apart: the first not skipped", discover("The Mummy", 2001), "m00"},
        {"years far apart are skipped, a copy without year is kept", discover("The Mummy", 2010), "mnone"},
        {"no year asked: the first copy", discover("The Mummy", std::nullopt), "m99"},
        {"copies from 1990 and 2000, title of 1995: nothing", discover("Alien", 1995), "none"},
        {"one year apart, the other far", discover("Alien", 1991), "a90"},
        {"tv titles look among series", discover("The Mummy", 2000, true), "s2"},
        {"a film title never finds a series", discover("The Office", 2005), "none"},
        {"the list title is normalised, not cleaned", discover("AMÉLIE!", 2001), "amel"},
        {"the list title is not cleaned of its year", discover("Alien (2000)", 2000), "none"},
        {"unknown title", discover("Heat", 1995), "none"},
        {"empty title", discover("", std::nullopt), "none"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(idOf(matcher.find(c.title)), c.id) << c.label;
}

TEST(LibraryMatcherTest, EmptyLibraryFindsNothing)
{
    const LibraryMatcher matcher({}, {});
    EXPECT_EQ(matcher.find(discover("Alien", 1979)), nullptr);
}
