/*
 * Checks the suggestions that buildTonight draws from a programme guide and the user's lists, for
 * the choices now, tonight, tomorrow and catch-up. The list tests fill an Evening with channels,
 * programmes and lists, and its build method hands these over with a current time the test picks.
 * titlesOf and reasonsOf then turn the answer into plain strings, so that one comparison covers
 * order, number and content. An Evening can be added to and built again, since build reads its
 * fields afresh at every call. The title key, the time label and the end of the night are also
 * tested directly.
 */
#include "services/curated/tonight.h"

#include "support/media_builders.h"

#include <QHash>

#include <cstdint>

#include <gtest/gtest.h>

using namespace brintle;
using namespace Qt::StringLiterals;
using brintle::test::channel;
using brintle::test::film;
using brintle::test::nextId;
using brintle::test::show;

namespace {

// A winter date, so London is on UTC and Berlin one hour ahead of it; the clock change cases bring
// dates of their own.
const QDate kToday(2026, 1, 10);

// A time on the test's clock, UTC unless a zone is given.
QDateTime at(int hour, int minute, int days = 0, const QTimeZone &zone = QTimeZone::utc())
{
    // The offset moves the calendar date before the time is set: at(0, 0, 1) is the midnight that
    // ends kToday, and at(20, 29, -1) is 20:29 on the day before.
    return QDateTime(kToday.addDays(days), QTime(hour, minute), zone);
}

// Channels with programmes, the user's lists and positions: what the tonight home passes.
struct Evening {
    MediaList channels;
    MediaList favorites;
    MediaList recent;
    QSet<QString> started;  // keys with a resume position
    QSet<QString> archived; // programme titles the provider can replay
    // Keyed by the item's address, not by its id or name: a programme belongs to the very object
    // it was aired on. Keep that item in one of the lists or in a local variable for as long as
    // the guide is used.
    QHash<const MediaItem *, ProgrammeList> guide;
    QTimeZone zone = QTimeZone::utc();

    // Returns the same pointer that goes into the channel list, so that a test can put this very
    // item into favorites or recent as well and air programmes on it.
    MediaItemPtr addChannel(const QString &name = {})
    {
        const QString id = nextId();
        MediaItemPtr item = channel(id, name.isEmpty() ? u"Channel "_s + id : name);
        channels.push_back(item);
        return item;
    }

    // Appends in the order of the calls, which need not be the order of time. The end is counted
    // in elapsed seconds from the UTC start, so a clock change in between does not alter a
    // programme's length.
    void air(const MediaItemPtr &on, const QString &title, const QDateTime &start, int minutes)
    {
        guide[on.get()].push_back({title, start.toUTC(), start.toUTC().addSecs(qint64(minutes) * 60), {}});
    }

    // Answers the three questions buildTonight asks through callbacks from the fields above: can
    // this programme be replayed, what is the guide of this channel, and how far did the user get
    // with this item.
    [[nodiscard]] TonightList build(TonightDay day, const QDateTime &now) const
    {
        return buildTonight(
            [this](const MediaItemPtr &, const Programme &programme) { return archived.contains(programme.title); },
            channels, day, favorites, now,
            [this](const MediaItemPtr &item) {
                // A channel on which nothing was aired gives a null pointer, not an empty list.
                // The tests thereby also cover channels that have no guide.
                const auto found = guide.constFind(item.get());
                return found == guide.constEnd() ? ProgrammeListPtr() : std::make_shared<ProgrammeList>(*found);
            },
            recent,
            [this](const MediaItemPtr &item) -> std::optional<std::chrono::milliseconds> {
                // Every started item has the same position of 12 minutes. The tests here only tell
                // having a position from having none.
                if (started.contains(item->key()))
                    return std::chrono::minutes(12);
                return std::nullopt;
            },
            zone);
    }
};

// An entry without a programme shows its item's name in square brackets, so a saved film cannot
// pass for a programme of the same title in the expected lists.
QStringList titlesOf(const TonightList &entries)
{
    QStringList titles;
    for (const TonightEntry &entry : entries)
        titles.append(entry.programme ? entry.programme->title : u"["_s + entry.item->name + u"]"_s);
    return titles;
}

QStringList reasonsOf(const TonightList &entries)
{
    QStringList reasons;
    for (const TonightEntry &entry : entries)
        reasons.append(entry.reason);
    return reasons;
}

} // namespace

// The labels pin the order of the days. The number of the archive kind is pinned too, so adding or
// moving a kind ahead of it fails here.
TEST(TonightDay, OrderAndLabels)
{
    QStringList labels;
    for (const TonightDay day : TonightDay::values())
        labels.append(day.label());
    EXPECT_EQ(labels, (QStringList{"Now", "Tonight", "Tomorrow", "Catch-up"}));
    EXPECT_EQ(int(TonightKind::archive), 4);
}

// Five sure picks fill all but the last place; two rivals compete for it. Each rival is on a
// channel of its own, so only the score (and then the earlier start) decides.
TEST(Tonight, ScoreDecidesTheLastPlace)
{
    // What ties a rival's channel to the user. The loop below turns it into membership of
    // favorites or recent; none leaves the channel in neither list.
    enum Weight : std::uint8_t { none, recentChannel, favoriteChannel };
    struct Rival {
        Weight weight;
        QDateTime start;
        int minutes;
    };
    // The winner is mostly the rival that starts later, so it cannot have won on the tie rule and
    // must have the higher score. For example, 74 minutes at 21:00 on a favourite make 3 + 0.5 +
    // 0.5 = 4, and 75 minutes at 22:00 make 3 + 1.5 + 0.5 = 5. With 24 minutes the favourite is
    // down to 3 - 1 + 0.5 = 2.5, which the recent channel has to exceed.
    const struct {
        const char *label;
        QDateTime now;
        Rival a;
        Rival b;
        // The letter of the rival expected in the list; the other one must be missing.
        char winner;
    } cases[] = {
        // 3 + 1.5 + 0.5 + 0.5 = 5.5 against 3 + 1.5 + 0.5 = 5 for the same programme later.
        {.label = "a favourite's 75 minutes on now at 20:00 scores 5.5",
         .now = at(20, 30),
         .a = {.weight = favoriteChannel, .start = at(20, 0), .minutes = 75},
         .b = {.weight = favoriteChannel, .start = at(21, 0), .minutes = 75},
         .winner = 'a'},
        {.label = "5.5 against 5.5: the earlier start",
         .now = at(20, 30),
         .a = {.weight = favoriteChannel, .start = at(20, 0), .minutes = 75},
         .b = {.weight = favoriteChannel, .start = at(19, 0), .minutes = 100},
         .winner = 'b'},
        {.label = "75 minutes earn 1.5, 74 only 0.5",
         .now = at(20, 30),
         .a = {.weight = favoriteChannel, .start = at(21, 0), .minutes = 74},
         .b = {.weight = favoriteChannel, .start = at(22, 0), .minutes = 75},
         .winner = 'b'},
        {.label = "under 25 minutes costs 1",
         .now = at(20, 30),
         .a = {.weight = favoriteChannel, .start = at(21, 0), .minutes = 24},
         .b = {.weight = recentChannel, .start = at(22, 0), .minutes = 25},
         .winner = 'b'},
        {.label = "a favourite channel over a recent one",
         .now = at(20, 30),
         .a = {.weight = recentChannel, .start = at(21, 0), .minutes = 75},
         .b = {.weight = favoriteChannel, .start = at(22, 0), .minutes = 75},
         .winner = 'b'},
        {.label = "a recent channel over any other",
         .now = at(20, 30),
         .a = {.weight = none, .start = at(21, 0), .minutes = 75},
         .b = {.weight = recentChannel, .start = at(22, 0), .minutes = 75},
         .winner = 'b'},
        // 1.5 + 0.5 live against 1.5 + 0.5 prime time: equal, so the earlier start.
        {.label = "being on now earns 0.5",
         .now = at(20, 30),
         .a = {.weight = none, .start = at(17, 0), .minutes = 240},
         .b = {.weight = none, .start = at(21, 0), .minutes = 75},
         .winner = 'a'},
        {.label = "prime time starts at 18:00",
         .now = at(17, 0),
         .a = {.weight = none, .start = at(17, 30), .minutes = 30},
         .b = {.weight = none, .start = at(18, 0), .minutes = 30},
         .winner = 'b'},
        {.label = "prime time runs to 23:59",
         .now = at(17, 0),
         .a = {.weight = none, .start = at(17, 30), .minutes = 30},
         .b = {.weight = none, .start = at(23, 59), .minutes = 30},
         .winner = 'b'},
        {.label = "midnight is past prime time",
         .now = at(17, 0),
         .a = {.weight = none, .start = at(17, 30), .minutes = 30},
         .b = {.weight = none, .start = at(0, 0, 1), .minutes = 30},
         .winner = 'a'},
    };
    for (const auto &c : cases) {
        Evening evening;
        // Sure picks: on favourite channels, on now, long, starting before both rivals; in the
        // afternoon 3 + 1.5 + 0.5 = 5 beats every rival that starts later.
        for (int i = 0; i < 5; ++i) {
            const MediaItemPtr sure = evening.addChannel();
            evening.favorites.push_back(sure);
            // Runs from 150 minutes before now to 150 minutes after it. With now at 20:30 it
            // starts at 18:00, in prime time, and scores 3 + 1.5 + 0.5 + 0.5 = 5.5. A rival can
            // equal that but starts later, so the sure pick keeps its place.
            evening.air(sure, u"Sure %1"_s.arg(i), c.now.addSecs(-150LL * 60), 300);
        }
        // The titles A and B stand for the two rivals from here on, and the winner's letter refers
        // to them.
        for (const auto &[title, rival] : {std::pair{u"A"_s, c.a}, std::pair{u"B"_s, c.b}}) {
            const MediaItemPtr on = evening.addChannel();
            if (rival.weight == favoriteChannel)
                evening.favorites.push_back(on);
            if (rival.weight == recentChannel)
                evening.recent.push_back(on);
            evening.air(on, title, rival.start, rival.minutes);
        }
        const QStringList titles = titlesOf(evening.build(TonightDay::tonight, c.now));
        // Five sure picks and one rival make six. Were both rivals in or both out, the two checks
        // below would say little about the score, so the case stops here on any other number.
        ASSERT_EQ(titles.size(), 6) << c.label << ": " << titles.join(u", ").toStdString();
        EXPECT_TRUE(titles.contains(c.winner == 'a' ? u"A"_s : u"B"_s)) << c.label;
        EXPECT_FALSE(titles.contains(c.winner == 'a' ? u"B"_s : u"A"_s)) << c.label;
    }
}

// Sets programmes on both sides of each limit. A programme belongs to the window in which it
// starts, even if it runs on past the limit; one that has begun and not yet ended counts as on
// now, and for the archive it is the end that counts.
TEST(Tonight, DaysAndTheirWindows)
{
    Evening evening;
    const QDateTime now = at(20, 30);
    // The programmes are spread over three channels so that no day expects more than two from one
    // of them. Otherwise the limit of two picks a channel would hide what the windows do.
    const MediaItemPtr one = evening.addChannel();
    const MediaItemPtr two = evening.addChannel();
    const MediaItemPtr three = evening.addChannel();
    // Runs 19:30 to 20:30, so it ends at the very moment of now. It is no longer on and already
    // belongs to the archive.
    evening.air(one, u"Ended at now"_s, at(19, 30), 60);
    evening.air(one, u"Starts at now"_s, at(20, 30), 30);
    // Starts five minutes before the night ends at 04:00 and runs until 04:55. It is tonight's all
    // the same.
    evening.air(one, u"Before the night ends"_s, at(3, 55, 1), 60);
    evening.air(two, u"Started a day ago"_s, at(20, 29, -1), 30);
    // Ended at 20:30 the day before, exactly 24 hours before now: the oldest end that the archive
    // still takes.
    evening.air(two, u"Ended at the day's edge"_s, at(20, 0, -1), 30);
    // Ended today, but its title is missing from the archived set below, so catch-up must leave it
    // out.
    evening.air(two, u"Not in the archive"_s, at(18, 0), 60);
    // The limit itself belongs to the next day: 04:00 is the first start of tomorrow, and 04:00 a
    // day later is the first start that is in no window.
    evening.air(two, u"As the night ends"_s, at(4, 0, 1), 60);
    evening.air(three, u"Last of tomorrow"_s, at(3, 59, 2), 60);
    evening.air(three, u"The night after"_s, at(4, 0, 2), 60);
    // This programme and the next are both on at 20:30 and differ only in length, 4 against 5
    // minutes. The longer one has just 3 minutes left, so it is the whole length that counts and
    // not the rest.
    evening.air(three, u"Too short"_s, at(20, 28), 4);
    evening.air(three, u"Just long enough"_s, at(20, 28), 5);
    evening.archived = {u"Ended at now"_s, u"Started a day ago"_s, u"Ended at the day's edge"_s};

    // What is on now is part of tonight as well, so these two titles open the next list too,
    // sorted by start.
    EXPECT_EQ(titlesOf(evening.build(TonightDay::now, now)), (QStringList{"Just long enough", "Starts at now"}));
    EXPECT_EQ(titlesOf(evening.build(TonightDay::tonight, now)),
              (QStringList{"Just long enough", "Starts at now", "Before the night ends"}));
    EXPECT_EQ(titlesOf(evening.build(TonightDay::tomorrow, now)),
              (QStringList{"As the night ends", "Last of tomorrow"}));
    // The archive counts back a day from now, latest first; "Started a day ago" ended within it.
    EXPECT_EQ(titlesOf(evening.build(TonightDay::catchUp, now)),
              (QStringList{"Ended at now", "Started a day ago", "Ended at the day's edge"}));
}

// For a programme that is on, the reason says so and adds the channel if it is one of the user's.
// For a later one, a favourite or recent channel takes the place of the countdown, which appears
// only for other channels. The archive's text ignores the channel: its case is a favourite and
// gets no mention of it.
TEST(Tonight, ReasonsByKindAndChannel)
{
    const QDateTime now = at(20, 30);
    const struct {
        const char *label;
        int weight; // 3 favourite, 2 recent, 0 neither
        QDateTime start;
        int minutes;
        TonightDay day;
        // Countdown texts follow whole minutes from now. From 20:30 to 22:35:59 are 125 full
        // minutes, hence 2 h 5 min; below 60 the hours are left out, and from 1,440 on the text
        // gives no time.
        QString reason;
    } cases[] = {
        {.label = "on now, favourite",
         .weight = 3,
         .start = at(20, 0),
         .minutes = 60,
         .day = TonightDay::now,
         .reason = "It is on now, on a channel in your favorites."},
        {.label = "on now, recent",
         .weight = 2,
         .start = at(20, 0),
         .minutes = 60,
         .day = TonightDay::now,
         .reason = "It is on now, on a channel you watched lately."},
        {.label = "on now",
         .weight = 0,
         .start = at(20, 0),
         .minutes = 60,
         .day = TonightDay::now,
         .reason = "It is on now."},
        {.label = "later, favourite",
         .weight = 3,
         .start = at(22, 0),
         .minutes = 60,
         .day = TonightDay::tonight,
         .reason = "On a channel in your favorites."},
        {.label = "later, recent",
         .weight = 2,
         .start = at(22, 0),
         .minutes = 60,
         .day = TonightDay::tonight,
         .reason = "On a channel you watched lately."},
        {.label = "59 minutes ahead",
         .weight = 0,
         .start = at(21, 29),
         .minutes = 60,
         .day = TonightDay::tonight,
         .reason = "Starts in 59 min."},
        {.label = "an hour ahead",
         .weight = 0,
         .start = at(21, 30),
         .minutes = 60,
         .day = TonightDay::tonight,
         .reason = "Starts in 1 h 0 min."},
        {.label = "125 minutes ahead",
         .weight = 0,
         .start = at(22, 35),
         .minutes = 60,
         .day = TonightDay::tonight,
         .reason = "Starts in 2 h 5 min."},
        {.label = "minutes are truncated",
         .weight = 0,
         .start = at(22, 35).addSecs(59),
         .minutes = 60,
         .day = TonightDay::tonight,
         .reason = "Starts in 2 h 5 min."},
        {.label = "1,439 minutes ahead",
         .weight = 0,
         .start = at(20, 29, 1),
         .minutes = 60,
         .day = TonightDay::tomorrow,
         .reason = "Starts in 23 h 59 min."},
        {.label = "1,440 minutes ahead",
         .weight = 0,
         .start = at(20, 30, 1),
         .minutes = 60,
         .day = TonightDay::tomorrow,
         .reason = "Starts tomorrow."},
        {.label = "1,500 minutes ahead",
         .weight = 0,
         .start = at(21, 30, 1),
         .minutes = 60,
         .day = TonightDay::tomorrow,
         .reason = "Starts tomorrow."},
        {.label = "archive",
         .weight = 3,
         .start = at(18, 0),
         .minutes = 60,
         .day = TonightDay::catchUp,
         .reason = "You can watch it from the provider's archive."},
    };
    for (const auto &c : cases) {
        Evening evening;
        const MediaItemPtr on = evening.addChannel();
        if (c.weight == 3)
            evening.favorites.push_back(on);
        if (c.weight == 2)
            evening.recent.push_back(on);
        evening.air(on, u"Show"_s, c.start, c.minutes);
        // The programme can be replayed in every case, which shows that this alone does not bring
        // the archive's text to one that is on or still to come.
        evening.archived = {u"Show"_s};
        const TonightList entries = evening.build(c.day, now);
        // Comparing with a list of one also proves that the programme was picked, and only once.
        EXPECT_EQ(reasonsOf(entries), QStringList{c.reason}) << c.label;
    }
}

TEST(Tonight, PoolTakesTheUsersChannelsAndFillsUpToEighty)
{
    Evening evening;
    const QDateTime now = at(20, 30);
    // 100 channels, none of the user's: the first 80 are looked at, so the long programmes
    // on the last 20 never win over the short ones of the first 80.
    for (int i = 0; i < 100; ++i) {
        const MediaItemPtr on = evening.addChannel();
        // All start at the same time on channels of equal weight, so length is what sets them
        // apart. A programme of 120 minutes would win if its channel were looked at.
        evening.air(on, u"Show %1"_s.arg(i), at(21, 0), i < 80 ? 30 : 120);
    }
    for (const TonightEntry &entry : evening.build(TonightDay::tonight, now)) {
        const QString title = entry.programme ? entry.programme->title : QString();
        // Skips the five characters of "Show " and reads the channel's place in the list, which
        // has to be one of the first 80.
        EXPECT_LT(title.mid(5).toInt(), 80) << title.toStdString();
    }

    // The user's channels are pooled wherever they stand: one played lately at place 95, and a
    // favourite live item that is not in the channel list at all. Their weight lifts them.
    evening.recent.push_back(evening.channels[95]);
    const MediaItemPtr elsewhere = channel(nextId(), u"From another list"_s);
    evening.favorites.push_back(elsewhere);
    // The guide finds this programme although its channel was never added to the channel list,
    // because it is looked up by item alone.
    evening.air(elsewhere, u"Elsewhere"_s, at(21, 0), 30);
    const QStringList titles = titlesOf(evening.build(TonightDay::tonight, now));
    EXPECT_TRUE(titles.contains(u"Show 95"_s)) << titles.join(u", ").toStdString();
    EXPECT_TRUE(titles.contains(u"Elsewhere"_s)) << titles.join(u", ").toStdString();
}

// Checks how the two limits work together: how many picks one channel may have, and that a title
// counts once even if two channels show it.
TEST(Tonight, TwoPicksAChannelAndATitleOnce)
{
    Evening evening;
    const QDateTime now = at(20, 30);
    const MediaItemPtr busy = evening.addChannel();
    const MediaItemPtr other = evening.addChannel();
    const MediaItemPtr third = evening.addChannel();
    evening.favorites = {busy};
    evening.recent = {other};
    // Three good programmes on one favourite channel: two are taken.
    evening.air(busy, u"Good One"_s, at(20, 0), 90);
    evening.air(busy, u"Good Two"_s, at(21, 30), 90);
    evening.air(busy, u"Good Three"_s, at(23, 0), 90);
    // The same film on two channels: only the copy on the better channel, whatever its spelling;
    // the skipped copy does not use up a place of its channel.
    evening.air(busy, u"THE FILM!"_s, at(18, 30), 150);
    evening.air(other, u"The  Film"_s, at(21, 0), 120);
    evening.air(other, u"Other One"_s, at(22, 0), 60);
    evening.air(other, u"Other Two"_s, at(23, 0), 60);
    evening.air(third, u"Third"_s, at(22, 0), 30);
    // The film on the favourite channel is on now and scores 5.5, like Good One, and starts
    // earlier. These two fill the channel's places, so Good Two and Good Three drop out with 5
    // each. The copy on the other channel has the same title key and is skipped, which leaves room
    // there for both Other One and Other Two. The list is then in order of start, not of score.
    EXPECT_EQ(titlesOf(evening.build(TonightDay::tonight, now)),
              (QStringList{"THE FILM!", "Good One", "Other One", "Third", "Other Two"}));
}

TEST(Tonight, TitlesInOtherScriptsAreTitlesToo)
{
    const QDateTime now = at(20, 30);
    {
        // If letters outside ASCII were dropped from the key, these three titles would all come
        // out alike and only one would be left.
        Evening evening;
        evening.air(evening.addChannel(), u"Новини"_s, at(21, 0), 60);
        evening.air(evening.addChannel(), u"Погода"_s, at(21, 30), 60);
        evening.air(evening.addChannel(), u"Ειδήσεις"_s, at(22, 0), 60);
        EXPECT_EQ(titlesOf(evening.build(TonightDay::tonight, now)),
                  (QStringList{u"Новини"_s, u"Погода"_s, u"Ειδήσεις"_s}));
    }
    {
        // Here the titles differ only in case, so they are one programme to the list. The scores
        // are equal and the earlier start stays, in its own spelling.
        Evening evening;
        evening.air(evening.addChannel(), u"Кіно вечора"_s, at(21, 0), 60);
        evening.air(evening.addChannel(), u"КІНО ВЕЧОРА"_s, at(22, 0), 60);
        EXPECT_EQ(titlesOf(evening.build(TonightDay::tonight, now)), (QStringList{u"Кіно вечора"_s}));
    }
}

// Two titles count as the same when their keys are equal. Letters are lowered, and each run of
// other characters becomes one blank, with none left at either end: "Top_40 (2024)" gives "top 40
// 2024".
TEST(Tonight, TitleKeys)
{
    // Two rows need more than a test for letters on single UTF-16 units. Devanagari vowel signs
    // are marks, not letters, and would split a word if they counted as separators. Letters beyond
    // the first plane take two units each, neither of which is a letter by itself; these bold
    // capitals have no lower case, so they stay as they are.
    const struct {
        const char *label;
        QString title;
        QString key;
    } cases[] = {
        {.label = "ASCII: lower case, runs of others one blank",
         .title = u"  The Film: Part II!! "_s,
         .key = u"the film part ii"_s},
        {.label = "ASCII underscores and digits", .title = u"Top_40 (2024)"_s, .key = u"top 40 2024"_s},
        {.label = "nothing but punctuation", .title = u"*** !!! ***"_s, .key = u""_s},
        {.label = "Cyrillic", .title = u"Кіно Вечора"_s, .key = u"кіно вечора"_s},
        {.label = "Greek", .title = u"Ο Καιρός"_s, .key = u"ο καιρός"_s},
        {.label = "Arabic", .title = u"الفجر - مباشر"_s, .key = u"الفجر مباشر"_s},
        {.label = "Japanese", .title = u"アニメの時間"_s, .key = u"アニメの時間"_s},
        {.label = "Devanagari vowel signs stay in their word", .title = u"भारत, आज"_s, .key = u"भारत आज"_s},
        {.label = "accented Latin letters", .title = u"Météo à la une"_s, .key = u"météo à la une"_s},
        {.label = "letters beyond the first plane", .title = u"𝐀𝐁 𝐂"_s, .key = u"𝐀𝐁 𝐂"_s},
        {.label = "dashes and quotes of other scripts", .title = u"«Новини» — 24/7"_s, .key = u"новини 24 7"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(tonightTitleKey(c.title), c.key) << c.label;
}

// Covers the entries that do not come from the guide: recently played items and saved ones.
TEST(Tonight, ContinueAndSavedEntries)
{
    const QDateTime now = at(20, 30);
    Evening evening;
    const MediaItemPtr watchedChannel = evening.addChannel();
    const MediaItemPtr halfFilm = film(nextId(), u"Half Film"_s);
    const MediaItemPtr unstarted = film(nextId(), u"Unstarted"_s);
    const MediaItemPtr halfShow = show(nextId(), u"Half Show"_s);
    const MediaItemPtr third = film(nextId(), u"Third Recent"_s);
    const MediaItemPtr savedA = film(nextId(), u"Saved A"_s);
    const MediaItemPtr savedB = show(nextId(), u"Saved B"_s);
    const MediaItemPtr savedC = film(nextId(), u"Saved C"_s);
    // Holds a live channel and a repeated item on purpose. Tonight must pass over the channel,
    // name the repeated film once and stop after two, so Half Show and Third Recent are not
    // reached.
    evening.recent = {watchedChannel, unstarted, halfFilm, unstarted, halfShow, third};
    // Half Film is already listed as a recent item and must not return as a saved one, and the
    // channel is passed over here too. That makes Saved A and Saved B the two saved entries, with
    // Saved C beyond the limit.
    evening.favorites = {halfFilm, watchedChannel, savedA, savedB, savedC};
    evening.started = {halfFilm->key(), halfShow->key()};

    // No guide at all: only the extras, and none for tomorrow or the archive.
    EXPECT_EQ(titlesOf(evening.build(TonightDay::tonight, now)),
              (QStringList{"[Unstarted]", "[Half Film]", "[Saved A]", "[Saved B]"}));
    // Now is stricter than tonight: Unstarted has no position and drops out, and saved items do
    // not appear at all. Half Show is missing too, although it has a position.
    EXPECT_EQ(titlesOf(evening.build(TonightDay::now, now)), (QStringList{"[Half Film]"}));
    EXPECT_TRUE(evening.build(TonightDay::tomorrow, now).empty());
    EXPECT_TRUE(evening.build(TonightDay::catchUp, now).empty());

    // The recent items take places 0 and 1 and the saved ones 2 and 3, so the checks below look at
    // the first of the two saved ones.
    const TonightList tonight = evening.build(TonightDay::tonight, now);
    EXPECT_EQ(tonight[0].kind, TonightKind::resume);
    EXPECT_EQ(tonight[0].reason, u"You are partway through this.");
    EXPECT_EQ(tonight[2].kind, TonightKind::saved);
    EXPECT_EQ(tonight[2].reason, u"You saved this to My List.");
    EXPECT_FALSE(tonight[2].programme);

    // Picks come first, extras after them.
    evening.air(watchedChannel, u"Live Show"_s, at(20, 0), 60);
    EXPECT_EQ(titlesOf(evening.build(TonightDay::now, now)), (QStringList{"Live Show", "[Half Film]"}));
}

// The caller supplies the format, so the label follows its clock style. An entry without a
// programme has no start to format and gets a fixed text instead.
TEST(Tonight, TimeLabel)
{
    const auto format = [](const QDateTime &time) { return time.toString(u"HH:mm"_s); };
    EXPECT_EQ(tonightTimeLabel({TonightKind::resume, film(nextId(), u"F"_s), std::nullopt, {}}, format), u"Any time");
    const Programme programme{.title = u"P"_s, .start = at(21, 15), .stop = at(22, 0), .desc = {}};
    EXPECT_EQ(tonightTimeLabel({TonightKind::upcoming, channel(nextId(), u"C"_s), programme, {}}, format), u"21:15");
}

// The night ends 28 hours of elapsed time after the day began: a programme at 04:30 local
// time is still tonight when the clocks went forward in the night, and one at 03:30 is already
// tomorrow's when they went back.
TEST(Tonight, ClockChangesMoveTheEndOfTheNight)
{
    const QTimeZone london("Europe/London");
    // The zone rules come from the system's time zone data. Without them the local times below
    // mean nothing, so the test stops here.
    ASSERT_TRUE(london.isValid());
    const struct {
        const char *label;
        QDate day;
        // Counted from local midnight, 28 elapsed hours are 04:00 on an ordinary night. With one
        // hour skipped the clock shows 05:00 by then, and with one hour repeated only 03:00. The
        // times inside and outside avoid the hour from 01:00 to 02:00 that is skipped or repeated,
        // so each of them names a single moment.
        QTime end; // local
        QTime inside;
        QTime outside;
    } cases[] = {
        {.label = "an ordinary night",
         .day = QDate(2026, 1, 10),
         .end = QTime(4, 0),
         .inside = QTime(3, 59),
         .outside = QTime(4, 0)},
        {.label = "clocks go forward",
         .day = QDate(2026, 3, 28),
         .end = QTime(5, 0),
         .inside = QTime(4, 30),
         .outside = QTime(5, 0)},
        {.label = "clocks go back",
         .day = QDate(2026, 10, 24),
         .end = QTime(3, 0),
         .inside = QTime(2, 59),
         .outside = QTime(3, 30)},
    };
    for (const auto &c : cases) {
        const QDateTime now(c.day, QTime(20, 30), london);
        const QDateTime end = nightEnd(now, london);
        // Converted to London time before it is read, so the check holds whichever zone the
        // returned time is expressed in.
        EXPECT_EQ(end.toTimeZone(london).date(), c.day.addDays(1)) << c.label;
        EXPECT_EQ(end.toTimeZone(london).time(), c.end) << c.label;

        Evening evening;
        evening.zone = london;
        const MediaItemPtr on = evening.addChannel();
        evening.air(on, u"Inside"_s, QDateTime(c.day.addDays(1), c.inside, london), 30);
        evening.air(on, u"Outside"_s, QDateTime(c.day.addDays(1), c.outside, london), 30);
        // The two programmes lie on either side of the limit, and each must turn up on exactly one
        // of the two days. This ties the windows of the list to the same end that nightEnd gives.
        EXPECT_EQ(titlesOf(evening.build(TonightDay::tonight, now)), QStringList{"Inside"}) << c.label;
        EXPECT_EQ(titlesOf(evening.build(TonightDay::tomorrow, now)), QStringList{"Outside"}) << c.label;
    }
    // Prime time is read on the zone's clock: 17:30 UTC is 18:30 in Berlin, 23:30 UTC is 00:30.
    Evening berlin;
    berlin.zone = QTimeZone("Europe/Berlin");
    const auto utcAt = [](int hour, int minute) { return QDateTime(kToday, QTime(hour, minute), QTimeZone::utc()); };
    berlin.air(berlin.addChannel(), u"Early"_s, utcAt(17, 30), 30);
    berlin.air(berlin.addChannel(), u"Late"_s, utcAt(23, 30), 30);
    // Five long programmes that are on at 17:00 UTC take all but the last place, for which Early
    // and Late compete. Read in UTC, 17:30 would be too early for prime time and 23:30 within it,
    // so Late would win; on Berlin's clock it is the other way round. Late is still before 04:00
    // there, so it loses on score and not on the window.
    for (int i = 0; i < 5; ++i)
        berlin.air(berlin.addChannel(), u"Filler %1"_s.arg(i), utcAt(16, 0), 240);
    const QStringList titles = titlesOf(berlin.build(TonightDay::tonight, utcAt(17, 0)));
    EXPECT_TRUE(titles.contains(u"Early"_s)) << titles.join(u", ").toStdString();
    EXPECT_FALSE(titles.contains(u"Late"_s)) << titles.join(u", ").toStdString();
}
