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

    CatalogPtr catalog = makeCatalog({{"30", "Kids TV"}, {"31", "News"}},
                                     {{"10", "Kids"}, {"11", "Kids Music"}, {"12", "Action"}, {"13", "Kids XXX"}},
                                     {{"20", "Junior Calm Time"}}, {kidsChannel, newsChannel},
                                     {cartoonFilm, musicFilm, learningFilm, grownUpFilm, adultFilm, crossKind},
                                     {plainSeries, lullabySeries});
};

QDateTime at(int hour, int minute, int days = 0)
{
    return QDateTime(QDate(2026, 2, 20).addDays(days), QTime(hour, minute), QTimeZone::utc());
}

} // namespace

TEST(PlayTile, HowTheTilesLook)
{
    const struct {
        PlayTile tile;
        QString label;
        QRgb color;
        bool darkText;
        QString icon;
    } cases[] = {
        {PlayTile::cartoons, u"Cartoons"_s, 0xFFFF5A5F, false, u"animation"_s},
        {PlayTile::movies, u"Movies"_s, 0xFF7C5CFF, false, u"movie_outlined"_s},
        {PlayTile::songs, u"Songs"_s, 0xFF2FB8CC, false, u"music_note"_s},
        {PlayTile::learn, u"Learn"_s, 0xFF3FC46A, false, u"auto_awesome"_s},
        {PlayTile::favorites, u"Favorites"_s, 0xFFFFD23F, true, u"favorite"_s},
        {PlayTile::sleepy, u"Sleepy time"_s, 0xFFFF9F45, false, u"bedtime"_s},
    };
    ASSERT_EQ(std::size(cases), PlayTile::values().size());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        EXPECT_EQ(PlayTile::values()[i], c.tile);
        EXPECT_EQ(c.tile.label(), c.label);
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
    const CatalogPtr grownUp = makeCatalog({}, {{"12", "Action"}}, {}, {}, {nursery.grownUpFilm}, {});
    EXPECT_TRUE(kidsItems(*grownUp).empty());
    EXPECT_TRUE(kidsItems(*emptyCatalog()).empty());
}

TEST(Playground, TilesFillTheirShelves)
{
    const Nursery nursery;
    const QSet<QString> favorites{nursery.musicFilm->key(), nursery.kidsChannel->key(), nursery.grownUpFilm->key()};
    const struct {
        PlayTile tile;
        QStringList names;
    } cases[] = {
        // Cartoon words in the category or the name, and every series.
        {PlayTile::cartoons, {"Robot Cartoon Movie", "Harbour Friends", "Bedtime Stories", "Toon Time"}},
        {PlayTile::movies, {"Robot Cartoon Movie", "Little Explorers", "ABC Party", "Island Tales"}},
        // "Kids Music": a kids film listed under songs and under movies.
        {PlayTile::songs, {"Little Explorers"}},
        {PlayTile::learn, {"ABC Party"}},
        // Only kids titles, even when a grown-up film is in My List.
        {PlayTile::favorites, {"Little Explorers", "Toon Time"}},
        {PlayTile::sleepy, {"Bedtime Stories"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(namesOf(playgroundItems(c.tile, *nursery.catalog, favorites)), c.names)
            << c.tile.label().toStdString();
}

// A category id used by two kinds takes the name of the later list (live, film, then series).
TEST(Playground, RepeatedCategoryIdTakesTheLaterName)
{
    const MediaItemPtr kidsFilm = film(nextId(), u"Pebbles"_s, u"5"_s);
    const CatalogPtr catalog =
        makeCatalog({{"5", "Kids Songs"}}, {{"5", "Kids"}}, {{"5", "Cartoon Classics"}}, {}, {kidsFilm}, {});
    EXPECT_EQ(namesOf(playgroundItems(PlayTile::cartoons, *catalog, {})), QStringList{"Pebbles"});
    EXPECT_TRUE(playgroundItems(PlayTile::songs, *catalog, {}).empty());
}

TEST(Bedtime, PastAndUntil)
{
    using std::chrono::minutes;
    const QTimeZone berlin("Europe/Berlin");
    ASSERT_TRUE(berlin.isValid());
    const struct {
        const char *label;
        QDateTime now;
        QString bedtime;
        QTimeZone zone;
        bool past;
        std::optional<minutes> until;
    } cases[] = {
        {"a minute before", at(19, 29), u"19:30"_s, QTimeZone::utc(), false, minutes(1)},
        {"at bedtime", at(19, 30), u"19:30"_s, QTimeZone::utc(), true, std::nullopt},
        {"in the night after", at(2, 0, 1), u"19:30"_s, QTimeZone::utc(), true, std::nullopt},
        {"the small hours end at 05:00", at(5, 0, 1), u"19:30"_s, QTimeZone::utc(), false, minutes(14 * 60 + 30)},
        {"04:59", at(4, 59, 1), u"19:30"_s, QTimeZone::utc(), true, std::nullopt},
        {"one hour digit", at(6, 0), u"7:05"_s, QTimeZone::utc(), false, minutes(65)},
        {"no bedtime", at(23, 0), u"off"_s, QTimeZone::utc(), false, std::nullopt},
        {"no bedtime in the small hours", at(2, 0), u"off"_s, QTimeZone::utc(), false, std::nullopt},
        {"empty", at(2, 0), u""_s, QTimeZone::utc(), false, std::nullopt},
        {"three hour digits", at(12, 0), u"019:30"_s, QTimeZone::utc(), false, std::nullopt},
        {"one minute digit", at(12, 0), u"19:3"_s, QTimeZone::utc(), false, std::nullopt},
        {"a trailing blank", at(12, 0), u"19:30 "_s, QTimeZone::utc(), false, std::nullopt},
        {"digits of another script", at(12, 0), u"١٩:٣٠"_s, QTimeZone::utc(), false, std::nullopt},
        {"minutes roll into the next hour", at(20, 0), u"19:75"_s, QTimeZone::utc(), false, minutes(15)},
        {"hours roll into the next day", at(20, 0), u"25:00"_s, QTimeZone::utc(), false, minutes(5 * 60)},
        {"the zone's clock", at(18, 0), u"19:30"_s, berlin, false, minutes(30)},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(pastBedtime(c.now, c.bedtime, c.zone), c.past) << c.label;
        const std::optional<std::chrono::milliseconds> until = untilBedtime(c.now, c.bedtime, c.zone);
        EXPECT_EQ(until.has_value(), c.until.has_value()) << c.label;
        if (until && c.until)
            EXPECT_EQ(*until, std::chrono::milliseconds(*c.until)) << c.label;
    }
    EXPECT_EQ(bedtimeLabel(*untilBedtime(at(19, 29), u"19:30"_s, QTimeZone::utc())), u"Bedtime in 1 min");
}

TEST(Bedtime, Labels)
{
    using namespace std::chrono;
    const struct {
        milliseconds duration;
        QString label;
    } cases[] = {
        {minutes(125), u"Bedtime in 2 h 5 min"_s},
        {minutes(60), u"Bedtime in 1 h 0 min"_s},
        {minutes(59) + seconds(59), u"Bedtime in 59 min"_s},
        {minutes(1), u"Bedtime in 1 min"_s},
        {seconds(59), u"Bedtime now"_s},
        {milliseconds(0), u"Bedtime now"_s},
        {-minutes(3), u"Bedtime now"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(bedtimeLabel(c.duration), c.label) << c.label.toStdString();
}
