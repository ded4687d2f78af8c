/*
 * Checks how sport is recognised in programme and category names, and how a day's TV guide becomes
 * a list of matches. Day stands in for the application: tests add channels, put programmes on them
 * with air(), then call build(), which hands buildMatchday callbacks for category, favourite and
 * guide. From the result they check which programmes count, how the same match on several channels
 * is merged, how channels and events are ordered, and how start times are written. Times are fixed
 * in UTC, so no result depends on the current date.
 */
#include "services/curated/matchday.h"

#include "support/media_builders.h"

#include <QHash>

#include <gtest/gtest.h>

using namespace brintle;
using namespace Qt::StringLiterals;
using brintle::test::channel;
using brintle::test::namesOf;
using brintle::test::nextId;

namespace {

// The day that at() counts from, so at(4, 0, 1) is 04:00 on 17 May.
const QDate kToday(2026, 5, 16);

QDateTime at(int hour, int minute, int days = 0)
{
    return QDateTime(kToday.addDays(days), QTime(hour, minute), QTimeZone::utc());
}

// Channels by category with their programmes, and the user's favourites.
struct Day {
    MediaList channels;
    // Filled by addChannel(). An id not in it gives an empty category name.
    QHash<QString, QString> categoryOf; // channel id -> category name
    // Holds names, not ids, so two channels of the same name would both be favourites.
    QSet<QString> favorites;            // channel names
    // Keyed by the address of the item, which stays valid because channels holds a shared pointer
    // to it.
    QHash<const MediaItem *, ProgrammeList> guide;

    // Returns the item so that the caller can pass it on to air(). Channels keep the order in
    // which they were added.
    MediaItemPtr addChannel(const QString &name, const QString &category)
    {
        MediaItemPtr item = channel(nextId(), name);
        categoryOf.insert(item->id, category);
        channels.push_back(item);
        return item;
    }

    // The stop time is worked out from the length: a start of 20:00 with 120 minutes stops at
    // 22:00. The first programme on a channel also creates its entry in guide.
    void air(const MediaItemPtr &on, const QString &title, const QDateTime &start, int minutes = 90)
    {
        guide[on.get()].push_back({title, start, start.addSecs(qint64(minutes) * 60), {}});
    }

    // The default end of the window is 04:00 on the next day, so late evening programmes fall
    // inside it.
    [[nodiscard]] MatchEventList build(const QDateTime &now, const QDateTime &until = at(4, 0, 1)) const
    {
        // The callbacks read this Day at the time of the call, so channels, favourites and
        // programmes can be changed up to the moment build() runs.
        return buildMatchday([this](const MediaItemPtr &item) { return categoryOf.value(item->id); }, channels,
                             [this](const MediaItemPtr &item) { return favorites.contains(item->name); }, now,
                             [this](const MediaItemPtr &item) {
                                 // constFind leaves guide as it is, where operator[] would add an
                                 // entry and could not be used in a const method. A channel
                                 // without programmes gives a null list, not an empty one.
                                 const auto found = guide.constFind(item.get());
                                 return found == guide.constEnd() ? ProgrammeListPtr()
                                                                  : std::make_shared<ProgrammeList>(*found);
                             },
                             until);
    }
};

// Keeps the order of the events, so comparing titles checks the sorting too.
QStringList titlesOf(const MatchEventList &events)
{
    QStringList titles;
    for (const MatchEvent &event : events)
        titles.append(event.title);
    return titles;
}

} // namespace

TEST(Sport, OrderLabelsAndPatterns)
{
    QStringList labels;
    // The order matters beyond display: when a text names two sports, the earlier one in this list
    // wins, with the catch-all at the end.
    for (const Sport sport : Sport::values())
        labels.append(sport.label());
    EXPECT_EQ(labels,
              (QStringList{"Football", "Basketball", "Tennis", "Racing", "Fighting", "American football", "Baseball",
                           "Hockey", "Other sport"}));
    // The accented spelling has to survive in the pattern as it stands, since the match on
    // "FÚTBOL" rests on it.
    EXPECT_TRUE(Sport(Sport::football).pattern().contains(u"fútbol"));
    EXPECT_TRUE(Sport(Sport::football).regex().isValid());
}

TEST(Sport, SportOfTitleAndContext)
{
    // Named sports are sought in the title, then in the context; the catch-all comes after both.
    // So "Golf Masters" on a soccer channel is football, while "NBA Finals" on a football channel
    // stays basketball. The word boundary is the ASCII one: "é" is no word character, so "NFL" in
    // "éNFLé" stands alone, but the "0" in "F10" is one and blocks "F1".
    const struct {
        const char *label;
        QString title;
        QString context;
        std::optional<Sport> sport;
    } cases[] = {
        {.label = "named in the title",
         .title = u"Premier League: Arsenal v Chelsea"_s,
         .context = {},
         .sport = Sport::football},
        {.label = "any letter case, accents", .title = u"FÚTBOL EN DIRECTO"_s, .context = {}, .sport = Sport::football},
        {.label = "two sports: the earlier in the table wins",
         .title = u"Tennis talk, then football"_s,
         .context = {},
         .sport = Sport::football},
        {.label = "a named sport in the context beats the catch-all in the title",
         .title = u"Golf Masters"_s,
         .context = u"Soccer Soccer TV"_s,
         .sport = Sport::football},
        {.label = "the title's sport beats the context's",
         .title = u"NBA Finals"_s,
         .context = u"Football Sky Football"_s,
         .sport = Sport::basketball},
        {.label = "the catch-all from the title", .title = u"Snooker Live"_s, .context = {}, .sport = Sport::other},
        {.label = "the catch-all from the context",
         .title = u"Match of the Week"_s,
         .context = u"Sports Atlas Sport HD"_s,
         .sport = Sport::other},
        {.label = "a team's names alone name no sport",
         .title = u"Arsenal v Chelsea"_s,
         .context = {},
         .sport = std::nullopt},
        {.label = "nothing of sport",
         .title = u"Evening News"_s,
         .context = u"News Atlas News"_s,
         .sport = std::nullopt},
        {.label = "words alone: \\bnba\\b", .title = u"Snbatv"_s, .context = {}, .sport = std::nullopt},
        {.label = "words alone: \\bf1\\b", .title = u"F1 Grand Prix"_s, .context = {}, .sport = Sport::racing},
        {.label = "no word boundary inside F10", .title = u"F10 review"_s, .context = {}, .sport = std::nullopt},
        {.label = "an ASCII word boundary after a letter beyond ASCII",
         .title = u"éNFLé"_s,
         .context = {},
         .sport = Sport::american},
        {.label = "ufc", .title = u"UFC 300"_s, .context = {}, .sport = Sport::fighting},
        {.label = "hockey", .title = u"NHL: Oilers at Flames"_s, .context = {}, .sport = Sport::hockey},
        {.label = "baseball", .title = u"MLB Tonight"_s, .context = {}, .sport = Sport::baseball},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sportOf(c.title, c.context), c.sport) << c.label;
}

TEST(Sport, SportCategories)
{
    // Both named sports and catch-all words make a sport category, so "USA NBA" and "Golf" pass
    // alike.
    const struct {
        QString name;
        bool sport;
    } cases[] = {
        {.name = u"UK | Sports"_s, .sport = true}, {.name = u"USA NBA"_s, .sport = true},
        {.name = u"Golf"_s, .sport = true},        {.name = u"UK | News"_s, .sport = false},
        {.name = u"Kids"_s, .sport = false},       {.name = u"LIGA 1"_s, .sport = true},
        {.name = u"Movies"_s, .sport = false},     {.name = u"EN | Drama"_s, .sport = false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isSportCategory(c.name), c.sport) << c.name.toStdString();
}

TEST(Matchday, WhichProgrammesAreEvents)
{
    Day day;
    const QDateTime now = at(18, 0);
    const MediaItemPtr general = day.addChannel(u"Atlas One"_s, u"UK | General"_s);
    const MediaItemPtr sports = day.addChannel(u"Atlas Sport"_s, u"UK | Sports"_s);
    const MediaItemPtr namedSport = day.addChannel(u"Eurosport 2"_s, u"UK | General"_s);
    // On a channel that says nothing of sport, a programme needs a sport and two sides.
    day.air(general, u"Premier League: Arsenal v Chelsea"_s, at(19, 0));
    // It names a sport but has no two sides, so on this channel it is left out. The next two have
    // two sides and name no sport, and are left out as well.
    day.air(general, u"Weekend Football Review"_s, at(20, 0));
    day.air(general, u"Arsenal v Chelsea"_s, at(21, 0));
    day.air(general, u"Kramer vs. Kramer"_s, at(22, 0));
    day.air(general, u"NBA: Lakers vs Celtics"_s, at(23, 0));
    // A sports channel by its category, and one by its name.
    day.air(sports, u"Snooker Live"_s, at(19, 30));
    // Nothing in this title speaks of sport; the channel's category alone lets it in, as
    // Sport::other.
    day.air(sports, u"Studio Talk"_s, at(20, 30));
    // The category is "UK | General", so it is the channel's name, "Eurosport 2", that makes this
    // one count.
    day.air(namedSport, u"Cycling: Giro"_s, at(21, 30));

    const MatchEventList events = day.build(now);
    // Sorted by start time across channels: 19:00, 19:30, 20:30, 21:30, 23:00. The programmes were
    // added channel by channel, so this is not the order they went in.
    EXPECT_EQ(titlesOf(events),
              (QStringList{"Premier League: Arsenal v Chelsea", "Snooker Live", "Studio Talk", "Cycling: Giro",
                           "NBA: Lakers vs Celtics"}));
    QList<Sport> found;
    for (const MatchEvent &event : events)
        found.append(event.sport);
    EXPECT_EQ(found, (QList<Sport>{Sport::football, Sport::other, Sport::other, Sport::other, Sport::basketball}));
}

TEST(Matchday, VersusMarks)
{
    // Each title begins with "Liga", which supplies the sport, so only the mark between the sides
    // decides. A mark needs white space on both sides, and a tab will do: "Betis - Sevilla" is a
    // match, "Betis-Sevilla" could be one name. Letters joined to the mark, as in "vsSevilla" or
    // "Xtra", rule it out.
    const struct {
        QString title;
        bool listed;
    } cases[] = {
        {.title = u"Liga: Betis v Sevilla"_s, .listed = true},
        {.title = u"Liga: Betis V Sevilla"_s, .listed = true},
        {.title = u"Liga: Betis vs Sevilla"_s, .listed = true},
        {.title = u"Liga: Betis vs. Sevilla"_s, .listed = true},
        {.title = u"Liga: Flamengo x Vasco"_s, .listed = true},
        {.title = u"Liga: Betis - Sevilla"_s, .listed = true},
        {.title = u"Liga: Betis – Sevilla"_s, .listed = true},
        {.title = u"Liga: Betis-Sevilla"_s, .listed = false},
        {.title = u"Liga: Betis–Sevilla"_s, .listed = false},
        {.title = u"Liga: Vasco Xtra"_s, .listed = false},
        {.title = u"Liga: Betis vsSevilla"_s, .listed = false},
        {.title = u"Liga:\tBetis\t-\tSevilla"_s, .listed = true},
    };
    for (const auto &c : cases) {
        // A new Day for each title, so that no earlier programme can be counted in the size below.
        Day day;
        day.air(day.addChannel(u"Atlas One"_s, u"General"_s), c.title, at(20, 0));
        EXPECT_EQ(day.build(at(18, 0)).size(), c.listed ? 1u : 0u) << c.title.toStdString();
    }
}

TEST(Matchday, OneEventPerTitleAndTenMinuteSlot)
{
    Day day;
    const MediaItemPtr a = day.addChannel(u"Sport A"_s, u"Sports"_s);
    const MediaItemPtr b = day.addChannel(u"Sport B"_s, u"Sports"_s);
    const MediaItemPtr c = day.addChannel(u"Sport C"_s, u"Sports"_s);
    day.air(a, u"Cup Final"_s, at(20, 0), 120);
    // Letter case, doubled blanks and punctuation do not set titles apart, so this joins "Cup
    // Final". Its own stop would be 21:49.
    day.air(b, u"CUP  final!"_s, at(20, 9), 100);
    // Only three minutes after the programme on Sport B, yet a group of its own: closeness to the
    // latest member does not stretch a group beyond its slot.
    day.air(c, u"Cup Final"_s, at(20, 12), 110);
    // The same channel listed twice counts once.
    day.channels.push_back(a);
    const MatchEventList events = day.build(at(18, 0));
    // ASSERT, because the lines below index both events and would read past the end of a shorter
    // list.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].title, u"Cup Final") << "title, start and stop of the group's first programme";
    EXPECT_EQ(events[0].start, at(20, 0));
    // 20:00 plus the 120 minutes of the first programme; the 100 minutes on Sport B play no part.
    EXPECT_EQ(events[0].stop, at(22, 0));
    EXPECT_EQ(namesOf(events[0].channels), (QStringList{"Sport A", "Sport B"}));
    EXPECT_EQ(events[1].start, at(20, 12));
    EXPECT_EQ(namesOf(events[1].channels), (QStringList{"Sport C"}));
}

TEST(Matchday, BestChannelFirst)
{
    Day day;
    // Added in an order unlike the expected one, so that a result left in the order of adding
    // would fail.
    for (const QString &name :
         {u"Sport SD"_s, u"Sport HD"_s, u"Sport Plain"_s, u"Sport 4K"_s, u"Sport Fav SD"_s, u"Sport FHD"_s})
        day.air(day.addChannel(name, u"Sports"_s), u"Grand Final"_s, at(20, 0));
    // The lowest quality is the favourite on purpose: being a favourite outweighs even 4K.
    day.favorites = {u"Sport Fav SD"_s};
    const MatchEventList events = day.build(at(18, 0));
    ASSERT_EQ(events.size(), 1u);
    // After the favourite, quality falls from 4K through FHD to HD. A name without a quality mark
    // ranks below HD but above SD.
    EXPECT_EQ(namesOf(events[0].channels),
              (QStringList{"Sport Fav SD", "Sport 4K", "Sport FHD", "Sport HD", "Sport Plain", "Sport SD"}));
}

TEST(Matchday, WindowAndOrder)
{
    Day day;
    const QDateTime now = at(20, 0);
    const MediaItemPtr sports = day.addChannel(u"Atlas Sport"_s, u"Sports"_s);
    const MediaItemPtr more = day.addChannel(u"Beacon Sport"_s, u"Sports"_s);
    // Stops at 19:59, one minute before now, and is dropped.
    day.air(sports, u"Ended a minute ago"_s, at(18, 29), 90);
    // Stops at 20:00 exactly, which still keeps it in the list.
    day.air(sports, u"Ends now"_s, at(18, 30), 90);
    day.air(sports, u"Later tonight"_s, at(21, 0));
    day.air(sports, u"Just before the end"_s, at(3, 59, 1));
    // Starts exactly at the end of the window and is left out, while 03:59 is still in: the end is
    // exclusive.
    day.air(sports, u"At the end"_s, at(4, 0, 1));
    day.air(more, u"On now"_s, at(19, 45), 120);
    day.air(more, u"Also on now"_s, at(19, 0), 120);
    const MatchEventList events = day.build(now, at(4, 0, 1));
    // Programmes now on come first, by start, then the rest, also by start. "Ends now" began at
    // 18:30, before both live ones, yet follows them because it is no longer live.
    EXPECT_EQ(titlesOf(events),
              (QStringList{"Also on now", "On now", "Ends now", "Later tonight", "Just before the end"}));
    EXPECT_TRUE(events[0].isLive(now));
    EXPECT_FALSE(events[2].isLive(now)) << "a programme ending at now is kept but no longer on";
    EXPECT_EQ(matchTimeLabel(events[0], now, true), u"NOW");
    // This event starts an hour after now, so the label is a clock time. Naming UTC settles which
    // clock it is read on.
    EXPECT_EQ(matchTimeLabel(events[3], now, true, QTimeZone::utc()), u"21:00");
}

TEST(Matchday, TimeLabels)
{
    const QTimeZone berlin("Europe/Berlin");
    // The zone comes from the system's time zone data. Without it the Berlin case would mean
    // nothing, so the test stops here.
    ASSERT_TRUE(berlin.isValid());
    const QDateTime now = at(12, 0);
    // Each start lies after now, 12:00, so no label turns into "NOW". The twelve-hour form has no
    // am or pm and no leading zero: 00:30 is "12:30" and 13:05 is "1:05". Berlin is two hours
    // ahead of UTC in May, so 19:00 UTC reads "21:00" or "9:00".
    const struct {
        const char *label;
        QDateTime start; // UTC
        QTimeZone zone;
        QString twelve;
        QString twentyFour;
    } cases[] = {
        {.label = "after midnight",
         .start = at(0, 30, 1),
         .zone = QTimeZone::utc(),
         .twelve = u"12:30"_s,
         .twentyFour = u"00:30"_s},
        {.label = "morning",
         .start = at(7, 5, 1),
         .zone = QTimeZone::utc(),
         .twelve = u"7:05"_s,
         .twentyFour = u"07:05"_s},
        {.label = "noon",
         .start = at(12, 0, 1),
         .zone = QTimeZone::utc(),
         .twelve = u"12:00"_s,
         .twentyFour = u"12:00"_s},
        {.label = "afternoon",
         .start = at(13, 5),
         .zone = QTimeZone::utc(),
         .twelve = u"1:05"_s,
         .twentyFour = u"13:05"_s},
        {.label = "late",
         .start = at(23, 59),
         .zone = QTimeZone::utc(),
         .twelve = u"11:59"_s,
         .twentyFour = u"23:59"_s},
        {.label = "the zone's clock",
         .start = at(19, 0),
         .zone = berlin,
         .twelve = u"9:00"_s,
         .twentyFour = u"21:00"_s},
    };
    for (const auto &c : cases) {
        // Only the start changes between cases; the stop is 90 minutes later.
        const MatchEvent event{.title = u"Match"_s,
                               .sport = Sport::football,
                               .start = c.start,
                               .stop = c.start.addSecs(5400),
                               .channels = {channel(nextId(), u"C"_s)}};
        // The third argument chooses the clock: false for twelve hours, true for twenty-four.
        EXPECT_EQ(matchTimeLabel(event, now, false, c.zone), c.twelve) << c.label;
        EXPECT_EQ(matchTimeLabel(event, now, true, c.zone), c.twentyFour) << c.label;
    }
}
