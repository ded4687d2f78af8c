/*
 * Checks the children's screens: which titles count as kids titles, which tile shows them, and
 * when bedtime comes. Nursery builds one catalogue of titles inside and outside kids categories;
 * kidsItems picks the kids titles from it and playgroundItems spreads them over the tiles, where
 * one title may appear on several. The bedtime tests pass the current time, the setting as text
 * and the zone, then compare whether bedtime is past, how long is left and how that time is
 * worded.
 */
#include "services/curated/playground.h"

#include "support/media_builders.h"

#include <gtest/gtest.h>

using namespace brintle;
using namespace Qt::StringLiterals;
using brintle::test::channel;
using brintle::test::film;
using brintle::test::namesOf;
using brintle::test::nextId;
using brintle::test::show;

namespace {

// Kids categories of every kind, one that only looks like one, and titles in and out of them.
// Live category "30" shares its id with no other kind; film category "10" is also a series id.
struct Nursery {
    // The items are declared before catalog because members are initialised in the order of
    // declaration, and catalog copies these pointers when it is built.
    MediaItemPtr cartoonFilm = film(nextId(), u"Robot Cartoon Movie"_s, u"10"_s);
    MediaItemPtr musicFilm = film(nextId(), u"Little Explorers"_s, u"11"_s);
    MediaItemPtr learningFilm = film(nextId(), u"ABC Party"_s, u"10"_s);
    MediaItemPtr grownUpFilm = film(nextId(), u"Heat"_s, u"12"_s);
    MediaItemPtr adultFilm = film(nextId(), u"Late Night"_s, u"13"_s);
    MediaItemPtr plainSeries = show(nextId(), u"Harbour Friends"_s, u"10"_s);
    MediaItemPtr lullabySeries = show(nextId(), u"Bedtime Stories"_s, u"20"_s);
    MediaItemPtr kidsChannel = channel(nextId(), u"Toon Time"_s, u"30"_s);
    MediaItemPtr newsChannel = channel(nextId(), u"World News"_s, u"31"_s);
    // A film whose category id is a kids id only among the live categories.
    MediaItemPtr crossKind = film(nextId(), u"Island Tales"_s, u"30"_s);

    // "Kids XXX" holds a kids word and an adult one, and "Junior Calm Time" is a kids name without
    // the word "Kids", so the tests cover both sides of the name check.
    CatalogPtr catalog = makeCatalog({{.id = "30", .name = "Kids TV"}, {.id = "31", .name = "News"}},
                                     {{.id = "10", .name = "Kids"},
                                      {.id = "11", .name = "Kids Music"},
                                      {.id = "12", .name = "Action"},
                                      {.id = "13", .name = "Kids XXX"}},
                                     {{.id = "20", .name = "Junior Calm Time"}}, {kidsChannel, newsChannel},
                                     {cartoonFilm, musicFilm, learningFilm, grownUpFilm, adultFilm, crossKind},
                                     {plainSeries, lullabySeries});
};

// Days count from 20 February 2026, in UTC. In that month Berlin is one hour ahead.
QDateTime at(int hour, int minute, int days = 0)
{
    return QDateTime(QDate(2026, 2, 20).addDays(days), QTime(hour, minute), QTimeZone::utc());
}

} // namespace

TEST(PlayTile, HowTheTilesLook)
{
    // The rows stand in the order of PlayTile::values(), which the loop relies on. Favorites, the
    // bright yellow tile, is the only one with dark text.
    const struct {
        PlayTile tile;
        QString label;
        QRgb color;
        bool darkText;
        QString icon;
    } cases[] = {
        {.tile = PlayTile::cartoons,
         .label = u"Cartoons"_s,
         .color = 0xFFFF5A5F,
         .darkText = false,
         .icon = u"animation"_s},
        {.tile = PlayTile::movies,
         .label = u"Movies"_s,
         .color = 0xFF7C5CFF,
         .darkText = false,
         .icon = u"movie_outlined"_s},
        {.tile = PlayTile::songs, .label = u"Songs"_s, .color = 0xFF2FB8CC, .darkText = false, .icon = u"music_note"_s},
        {.tile = PlayTile::learn,
         .label = u"Learn"_s,
         .color = 0xFF3FC46A,
         .darkText = false,
         .icon = u"auto_awesome"_s},
        {.tile = PlayTile::favorites,
         .label = u"Favorites"_s,
         .color = 0xFFFFD23F,
         .darkText = true,
         .icon = u"favorite"_s},
        {.tile = PlayTile::sleepy,
         .label = u"Sleepy time"_s,
         .color = 0xFFFF9F45,
         .darkText = false,
         .icon = u"bedtime"_s},
    };
    // Equal sizes keep the index below inside both lists, and make a tile without a row here fail.
    ASSERT_EQ(std::size(cases), PlayTile::values().size());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        EXPECT_EQ(PlayTile::values()[i], c.tile);
        EXPECT_EQ(c.tile.label(), c.label);
        // The value is 0xAARRGGBB and is read with its alpha, so the leading FF means fully
        // opaque.
        EXPECT_EQ(c.tile.color(), QColor::fromRgba(c.color)) << c.label.toStdString();
        EXPECT_EQ(c.tile.darkText(), c.darkText) << c.label.toStdString();
        EXPECT_EQ(c.tile.icon(), c.icon) << c.label.toStdString();
    }
}

TEST(Playground, KidsItems)
{
    const Nursery nursery;
    // Films, then series, then channels; "Kids XXX" is no kids category; ids match across kinds.
    EXPECT_EQ(namesOf(kidsItems(*nursery.catalog)),
              (QStringList{"Robot Cartoon Movie", "Little Explorers", "ABC Party", "Island Tales", "Harbour Friends",
                           "Bedtime Stories", "Toon Time"}));
    // Two ways to come out empty: a catalogue with titles but no kids category, and one with
    // nothing in it.
    const CatalogPtr grownUp = makeCatalog({}, {{.id = "12", .name = "Action"}}, {}, {}, {nursery.grownUpFilm}, {});
    EXPECT_TRUE(kidsItems(*grownUp).empty());
    EXPECT_TRUE(kidsItems(*emptyCatalog()).empty());
}

TEST(Playground, TilesFillTheirShelves)
{
    const Nursery nursery;
    // Favourites are given by key. "Heat" is among them on purpose, to show that the tile takes
    // favourites only from the kids titles.
    const QSet<QString> favorites{nursery.musicFilm->key(), nursery.kidsChannel->key(), nursery.grownUpFilm->key()};
    // Tiles overlap, so the lists are not a division of the kids titles. "Robot Cartoon Movie" is
    // in cartoons by its name and in movies as a kids film; "Harbour Friends" is in cartoons
    // merely for being a series; "Toon Time" gets there by name though it is a channel. "ABC
    // Party" reaches learn by its name, since its category is plain "Kids".
    const struct {
        PlayTile tile;
        QStringList names;
    } cases[] = {
        // Cartoon words in the category or the name, and every series.
        {.tile = PlayTile::cartoons,
         .names = {"Robot Cartoon Movie", "Harbour Friends", "Bedtime Stories", "Toon Time"}},
        {.tile = PlayTile::movies, .names = {"Robot Cartoon Movie", "Little Explorers", "ABC Party", "Island Tales"}},
        // "Kids Music": a kids film listed under songs and under movies.
        {.tile = PlayTile::songs, .names = {"Little Explorers"}},
        {.tile = PlayTile::learn, .names = {"ABC Party"}},
        // Only kids titles, even when a grown-up film is in My List.
        {.tile = PlayTile::favorites, .names = {"Little Explorers", "Toon Time"}},
        {.tile = PlayTile::sleepy, .names = {"Bedtime Stories"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(namesOf(playgroundItems(c.tile, *nursery.catalog, favorites)), c.names)
            << c.tile.label().toStdString();
}

// A category id used by two kinds takes the name of the later list (live, film, then series).
TEST(Playground, RepeatedCategoryIdTakesTheLaterName)
{
    // The film's own list calls category "5" "Kids", which has neither a cartoon word nor a music
    // word. Whatever tile it lands on therefore shows which of the three names was used.
    const MediaItemPtr kidsFilm = film(nextId(), u"Pebbles"_s, u"5"_s);
    const CatalogPtr catalog = makeCatalog({{.id = "5", .name = "Kids Songs"}}, {{.id = "5", .name = "Kids"}},
                                           {{.id = "5", .name = "Cartoon Classics"}}, {}, {kidsFilm}, {});
    // The series list comes last, so the film is filed under "Cartoon Classics". The live name
    // "Kids Songs" has been replaced, which leaves the songs tile empty.
    EXPECT_EQ(namesOf(playgroundItems(PlayTile::cartoons, *catalog, {})), QStringList{"Pebbles"});
    EXPECT_TRUE(playgroundItems(PlayTile::songs, *catalog, {}).empty());
}

TEST(Bedtime, PastAndUntil)
{
    using std::chrono::minutes;
    const QTimeZone berlin("Europe/Berlin");
    // Fails early where the system has no data for the zone, since the last case depends on it.
    ASSERT_TRUE(berlin.isValid());
    // Before 05:00 the clock still belongs to the night before, so 02:00 and 04:59 are past a
    // bedtime of 19:30, and at 05:00 there are 14 h 30 min to go. The text needs one or two ASCII
    // hour digits, a colon and two minute digits, with nothing after; other text means no bedtime.
    // Numbers past the clock roll over: "19:75" is 20:15, 15 minutes after 20:00, and "25:00" is
    // 01:00 the next day, five hours after it.
    const struct {
        const char *label;
        QDateTime now;
        QString bedtime;
        QTimeZone zone;
        bool past;
        // Empty both when bedtime is past and when none is set; only the past field tells these
        // two apart.
        std::optional<minutes> until;
    } cases[] = {
        {.label = "a minute before",
         .now = at(19, 29),
         .bedtime = u"19:30"_s,
         .zone = QTimeZone::utc(),
         .past = false,
         .until = minutes(1)},
        {.label = "at bedtime",
         .now = at(19, 30),
         .bedtime = u"19:30"_s,
         .zone = QTimeZone::utc(),
         .past = true,
         .until = std::nullopt},
        {.label = "in the night after",
         .now = at(2, 0, 1),
         .bedtime = u"19:30"_s,
         .zone = QTimeZone::utc(),
         .past = true,
         .until = std::nullopt},
        {.label = "the small hours end at 05:00",
         .now = at(5, 0, 1),
         .bedtime = u"19:30"_s,
         .zone = QTimeZone::utc(),
         .past = false,
         .until = minutes(14 * 60 + 30)},
        {.label = "04:59",
         .now = at(4, 59, 1),
         .bedtime = u"19:30"_s,
         .zone = QTimeZone::utc(),
         .past = true,
         .until = std::nullopt},
        {.label = "one hour digit",
         .now = at(6, 0),
         .bedtime = u"7:05"_s,
         .zone = QTimeZone::utc(),
         .past = false,
         .until = minutes(65)},
        {.label = "no bedtime",
         .now = at(23, 0),
         .bedtime = u"off"_s,
         .zone = QTimeZone::utc(),
         .past = false,
         .until = std::nullopt},
        {.label = "no bedtime in the small hours",
         .now = at(2, 0),
         .bedtime = u"off"_s,
         .zone = QTimeZone::utc(),
         .past = false,
         .until = std::nullopt},
        {.label = "empty",
         .now = at(2, 0),
         .bedtime = u""_s,
         .zone = QTimeZone::utc(),
         .past = false,
         .until = std::nullopt},
        {.label = "three hour digits",
         .now = at(12, 0),
         .bedtime = u"019:30"_s,
         .zone = QTimeZone::utc(),
         .past = false,
         .until = std::nullopt},
        {.label = "one minute digit",
         .now = at(12, 0),
         .bedtime = u"19:3"_s,
         .zone = QTimeZone::utc(),
         .past = false,
         .until = std::nullopt},
        {.label = "a trailing blank",
         .now = at(12, 0),
         .bedtime = u"19:30 "_s,
         .zone = QTimeZone::utc(),
         .past = false,
         .until = std::nullopt},
        {.label = "digits of another script",
         .now = at(12, 0),
         .bedtime = u"١٩:٣٠"_s,
         .zone = QTimeZone::utc(),
         .past = false,
         .until = std::nullopt},
        {.label = "minutes roll into the next hour",
         .now = at(20, 0),
         .bedtime = u"19:75"_s,
         .zone = QTimeZone::utc(),
         .past = false,
         .until = minutes(15)},
        {.label = "hours roll into the next day",
         .now = at(20, 0),
         .bedtime = u"25:00"_s,
         .zone = QTimeZone::utc(),
         .past = false,
         .until = minutes(5 * 60)},
        {.label = "the zone's clock",
         .now = at(18, 0),
         .bedtime = u"19:30"_s,
         .zone = berlin,
         .past = false,
         .until = minutes(30)},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(pastBedtime(c.now, c.bedtime, c.zone), c.past) << c.label;
        // Comes back in milliseconds, finer than the table's minutes, so the expected value is
        // converted before the comparison.
        const std::optional<std::chrono::milliseconds> until = untilBedtime(c.now, c.bedtime, c.zone);
        // Compared first, so that a value on one side only is reported; the check below would skip
        // that case in silence.
        EXPECT_EQ(until.has_value(), c.until.has_value()) << c.label;
        if (until && c.until)
            EXPECT_EQ(*until, std::chrono::milliseconds(*c.until)) << c.label;
    }
    // Joins the two functions as a caller would. The fallback of nine hours would read "Bedtime in
    // 9 h 0 min", so an empty result cannot pass by accident.
    EXPECT_EQ(bedtimeLabel(untilBedtime(at(19, 29), u"19:30"_s, QTimeZone::utc()).value_or(std::chrono::hours(9))),
              u"Bedtime in 1 min");
}

TEST(Bedtime, Labels)
{
    using namespace std::chrono;
    // Part minutes are cut off, not rounded: 59 min 59 s reads "59 min". Hours appear from 60
    // minutes on, with the minutes shown even when they are 0. Less than one whole minute, zero
    // and negative times all read "Bedtime now".
    const struct {
        milliseconds duration;
        QString label;
    } cases[] = {
        {.duration = minutes(125), .label = u"Bedtime in 2 h 5 min"_s},
        {.duration = minutes(60), .label = u"Bedtime in 1 h 0 min"_s},
        {.duration = minutes(59) + seconds(59), .label = u"Bedtime in 59 min"_s},
        {.duration = minutes(1), .label = u"Bedtime in 1 min"_s},
        {.duration = seconds(59), .label = u"Bedtime now"_s},
        {.duration = milliseconds(0), .label = u"Bedtime now"_s},
        {.duration = -minutes(3), .label = u"Bedtime now"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(bedtimeLabel(c.duration), c.label) << c.label.toStdString();
}
