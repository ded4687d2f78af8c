/*
 * Checks the decisions behind the watch screen: what plays next, how the item is titled, which
 * qualities and channels are listed, what the guide shows now, and whether leaving the app pauses
 * playback. The functions under test take what they need as arguments, the current time and window
 * state included, so no player, window or clock is involved. The small builders make episodes and
 * guide entries, and the tests share no state, so their order does not matter.
 */
#include "services/playback/next_episode.h"
#include "services/playback/watch_logic.h"

#include "support/media_builders.h"

#include <gtest/gtest.h>

using namespace brintle;
using brintle::test::film;

namespace {

// The id serves as episode id and title, and with "ep" in front as the film's id. entry(3, 2,
// "32") is thus found below under the key "movie:ep32".
WatchEpisode entry(int season, int number, const QString &id)
{
    return {Episode{.id = id, .season = season, .episodeNum = number, .title = id}, film("ep" + id, "ep" + id)};
}

// One fixed date in UTC, so the results do not depend on the machine's time zone or on daylight
// saving.
QDateTime at(int hour, int minute)
{
    return {QDate(2026, 12, 16), QTime(hour, minute), Qt::UTC};
}

EpgEntry programme(const QString &title, QDateTime start, QDateTime stop)
{
    return {title, std::move(start), std::move(stop)};
}

} // namespace

// The list holds "a" twice. Looking up "a" finds the first one and gives "b", while "b" is
// followed by the second "a".
TEST(NextEpisodeTest, FollowsPlayOrder)
{
    const MediaListPtr list = makeList({film("a", "a"), film("b", "b"), film("a", "a"), film("c", "c")});
    EXPECT_EQ(nextEpisodeAfter(list, *film("a", "a"))->id, "b") << "first occurrence counts";
    EXPECT_EQ(nextEpisodeAfter(list, *film("b", "b"))->id, "a");
    EXPECT_EQ(nextEpisodeAfter(list, *film("c", "c")), nullptr) << "last one";
    EXPECT_EQ(nextEpisodeAfter(list, *film("x", "x")), nullptr) << "not listed";
    EXPECT_EQ(nextEpisodeAfter(nullptr, *film("a", "a")), nullptr) << "no list";
}

TEST(WatchLogicTest, HeadingsAndSeasons)
{
    const MediaItemPtr show = makeItem(MediaItem{.id = "9", .name = "The Show", .kind = MediaKind::series});
    const MediaItemPtr current = film("ep3", "Episode file");
    EXPECT_EQ(episodeTag(Episode{.season = 12, .episodeNum = 103}), "S12 · E103");

    // A title of spaces counts as none, so the line ends after the tag without a trailing
    // separator. With an episode the heading's title is the show's name; without one, as in the
    // plain case below, it is the item's own name even though a show is given.
    const Heading blankTitle = watchHeading(Episode{.season = 2, .episodeNum = 3, .title = "   "}, *current, show);
    EXPECT_EQ(blankTitle.episodeLine, "S2 · E3");
    EXPECT_EQ(blankTitle.title, "The Show");
    const Heading titled = watchHeading(Episode{.season = 1, .episodeNum = 5, .title = " Pilot "}, *current, show);
    EXPECT_EQ(titled.episodeLine, "S1 · E5 · Pilot");
    const Heading plain = watchHeading(std::nullopt, *current, show);
    EXPECT_FALSE(plain.episodeLine);
    EXPECT_EQ(plain.title, "Episode file");

    // Out of order and with season 3 twice, so the result shows both sorting and removal of
    // duplicates. The fallback season is then the lowest, 2, not the 3 of the first entry; with no
    // entries it is 1.
    const QList<WatchEpisode> entries = {entry(3, 1, "31"), entry(2, 1, "21"), entry(3, 2, "32")};
    EXPECT_EQ(watchSeasons(entries), (QList<int>{2, 3}));
    EXPECT_EQ(seasonOfItem(entries, "movie:ep32"), 3);
    EXPECT_EQ(seasonOfItem(entries, "movie:other"), 2) << "first season when the item is not listed";
    EXPECT_EQ(seasonOfItem({}, "movie:other"), 1);
    EXPECT_EQ(inSeason(entries, 3).size(), 2);
}

TEST(WatchLogicTest, QualityMenuKeepsTheBestTrackPerHeight)
{
    // The "auto" track has the highest bitrate but must not win 1080p: track 2 does, with 6000000
    // against 4000000. Track 3 has no bitrate and still stands for 720p, being alone there. Tracks
    // 4 and 5 have no usable height and are dropped.
    const QList<VideoTrack> tracks = {
        {"auto", 1920, 1080, 9000000},  {"1", 1920, 1080, 4000000},  {"2", 1920, 1080, 6000000},
        {"3", 1280, 720, std::nullopt}, {"4", 640, std::nullopt, 1}, {"5", 640, 0, 1},
    };
    const QList<QualityChoice> choices = qualityChoices(tracks);
    ASSERT_EQ(choices.size(), 3);
    EXPECT_EQ(choices[0].label, "Auto");
    // The Auto choice carries no track, so code that reads the track must check for it first.
    EXPECT_FALSE(choices[0].track);
    EXPECT_EQ(choices[1].label, "1080p");
    EXPECT_EQ(choices[1].track->id, "2");
    EXPECT_EQ(choices[2].label, "720p");

    EXPECT_TRUE(qualityChoices({{"1", 1920, 1080, 1}, {"2", 1920, 1080, 2}}).isEmpty()) << "one height: no menu";
    // Either side can make a track 4K: here the width of 3840 despite 1600 lines, in the next
    // check the height of 2160. Index 1 is the first choice after Auto.
    EXPECT_EQ(qualityChoices({{"1", 3840, 1600, 1}, {"2", 1280, 720, 1}})[1].label, "4K");
    EXPECT_EQ(qualityChoices({{"1", 1920, 2160, 1}, {"2", 1280, 720, 1}})[1].label, "4K");
}

TEST(WatchLogicTest, NowAndNextFromTheGuide)
{
    // The later programme is listed first, so the guide need not come sorted. At 20:30 the news
    // has run 30 of its 60 minutes, hence a progress of 0.5.
    const QList<EpgEntry> guide = {programme("Later", at(21, 0), at(22, 0)), programme("News", at(20, 0), at(21, 0))};
    const NowAndNext evening = nowAndNext(guide, at(20, 30));
    EXPECT_EQ(evening.current->title, "News");
    EXPECT_EQ(evening.next->title, "Later");
    EXPECT_DOUBLE_EQ(evening.progress, 0.5);

    const NowAndNext late = nowAndNext(guide, at(23, 0));
    EXPECT_FALSE(late.current);
    EXPECT_FALSE(late.next);
    EXPECT_EQ(late.progress, 0);
}

// At most 100 channels are shown, starting 8 before the current one: index 500 gives 492 to 592.
// Near the ends the window is shifted, not shortened: 3 - 8 is raised to 0, and 995 - 8 is lowered
// to 1000 - 100 = 900.
TEST(WatchLogicTest, ChannelPanelWindow)
{
    const struct {
        int count, index, start, end;
    } cases[] = {{50, 40, 0, 50}, {1000, 3, 0, 100}, {1000, 500, 492, 592}, {1000, 995, 900, 1000}};
    for (const auto &c : cases) {
        const auto [end, start] = channelWindow(c.count, c.index);
        EXPECT_EQ(start, c.start) << c.count << "@" << c.index;
        EXPECT_EQ(end, c.end) << c.count << "@" << c.index;
    }
}

// Playback resumes only if the screen itself had paused it, so a pause made by the viewer outlasts
// a trip away. Losing focus alone does nothing, and with the setting off a hidden window plays on.
TEST(WatchLogicTest, LeavingAndComingBack)
{
    using S = LifecycleState;
    using A = LeaveAction;
    const struct {
        S state;
        bool setting, playing, pausedByScreen;
        A expected;
    } cases[] = {
        {S::hidden, true, true, false, A::pause},  {S::paused, true, true, false, A::pause},
        {S::paused, true, false, false, A::none},  {S::resumed, true, false, true, A::resume},
        {S::resumed, true, false, false, A::none}, {S::inactive, true, true, false, A::none},
        {S::detached, true, true, true, A::none},  {S::hidden, false, true, false, A::none},
    };
    for (const auto &c : cases)
        EXPECT_EQ(leaveAction(c.state, c.setting, c.playing, c.pausedByScreen), c.expected)
            << static_cast<int>(c.state);
}

// The default standing is shown and active, and a row names just what differs. Where several flags
// apply, the stronger one decides: minimised beats lost focus, and quitting beats not exposed.
TEST(WatchLogicTest, WindowStandingToLifecycle)
{
    const struct {
        const char *name;
        AppStanding standing;
        LifecycleState state;
    } cases[] = {
        {"shown and active", {}, LifecycleState::resumed},
        {"focus elsewhere", {.active = false}, LifecycleState::inactive},
        {"minimised", {.minimised = true, .active = false}, LifecycleState::hidden},
        {"not exposed", {.exposed = false}, LifecycleState::hidden},
        {"suspended by the system", {.suspended = true}, LifecycleState::paused},
        {"quitting while hidden", {.exposed = false, .quitting = true}, LifecycleState::detached},
    };
    for (const auto &c : cases)
        EXPECT_EQ(lifecycleStateOf(c.standing), c.state) << c.name;
}
