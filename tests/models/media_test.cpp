/*
 * Checks the JSON form of media items and sources, the text names of their enums, and the way a
 * catalog hands out its lists. Expected JSON is compared as exact text, so member order, left-out
 * members and unescaped UTF-8 all count. Reading is tested from two sides: loose values that turn
 * into a default or a converted value, and malformed maps that must end in a RecordError. The
 * catalog tests compare item pointers and list addresses, so a copy with equal contents would not
 * pass.
 */
#include "models/media.h"
#include "models/media_lists.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace brintle;

namespace {

// Field-wise comparison for tests only: the records themselves compare by identity.
void expectSameFields(const MediaItem &a, const MediaItem &b)
{
    // One expectation per field makes a failure name the field that differs. A field added to
    // MediaItem needs a line here too, or the round trip notices its loss only if it shows up in
    // the dumped text.
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.url, b.url);
    EXPECT_EQ(a.poster, b.poster);
    EXPECT_EQ(a.cat, b.cat);
    EXPECT_EQ(a.rating, b.rating);
    EXPECT_EQ(a.plot, b.plot);
    EXPECT_EQ(a.epg, b.epg);
    EXPECT_EQ(a.hdr, b.hdr);
    EXPECT_EQ(a.arch, b.arch);
    EXPECT_EQ(a.src, b.src);
}

// Sets every field that expectSameFields compares. The texts mix umlauts, CJK, an emoji and a
// newline, and the two headers are not in alphabetical order, so a reader or writer that sorts
// them would be noticed. The exact JSON in the field order test repeats these values and has to
// change with them.
MediaItem fullItem()
{
    // Designated initializers must follow the declaration order of MediaItem, so moving a field
    // there breaks the build here.
    return MediaItem{
        .id = QStringLiteral("1234"),
        .name = QStringLiteral("Das Erste HD – Ärger 東京 🎬"),
        .kind = MediaKind::live,
        .url = QStringLiteral("http://tv.example/live/1234.ts"),
        .poster = QStringLiteral("http://tv.example/logo.png"),
        .cat = QStringLiteral("Backup:7"),
        .rating = QStringLiteral("7.0"),
        .plot = QStringLiteral("Nachrichten\nund „mehr“"),
        .epg = QStringLiteral("daserste.de"),
        .hdr = HeaderList{{QStringLiteral("User-Agent"), QStringLiteral("VLC/3.0")},
                          {QStringLiteral("Referer"), QStringLiteral("http://ref.example/ü")}},
        .arch = 3,
        .src = QStringLiteral("Backup"),
    };
}

} // namespace

TEST(MediaItemTest, KeyCarriesTheSourceTagWhenSet)
{
    const struct {
        MediaKind kind;
        const char *id;
        std::optional<QString> src;
        const char *key;
    } cases[] = {
        {MediaKind::live, "7", std::nullopt, "live:7"},
        {MediaKind::live, "7", QStringLiteral("A"), "live:A:7"},
        {MediaKind::movie, "ep55", std::nullopt, "movie:ep55"},
        {MediaKind::series, "9", QStringLiteral("Zweite Quelle"), "series:Zweite Quelle:9"},
        {MediaKind::live, "", std::nullopt, "live:"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        // The key joins kind name, optional source and id with colons: live, "A" and "7" give
        // "live:A:7", while no source gives "live:7" without an empty segment. An empty id still
        // keeps its colon, as in "live:".
        const MediaItem item{.id = QString::fromUtf8(c.id), .name = QStringLiteral("x"), .kind = c.kind, .src = c.src};
        EXPECT_EQ(item.key(), QString::fromUtf8(c.key));
    }
}

TEST(MediaItemTest, ToJsonWritesFieldsInOrderAndOmitsEmptyExtras)
{
    // The header list is present but empty and the archive is 0. Both have to vanish from the
    // output, unlike the unset url, poster, rating, plot and epg, which are written as null, and
    // cat, which is written as an empty text.
    const MediaItem bare{.id = QStringLiteral("7"),
                         .name = QStringLiteral("One"),
                         .kind = MediaKind::movie,
                         .hdr = HeaderList{},
                         .arch = 0};
    EXPECT_EQ(bare.toJson().dump(),
              R"({"id":"7","name":"One","kind":"movie","url":null,"poster":null,"cat":"","rating":null,"plot":null,)"
              R"("epg":null})");
    // Leaving out the empty header list loses the difference between "empty" and "none", so this
    // item does not come back field for field and cannot join the round trip cases.
    const MediaItem read = MediaItem::fromJson(bare.toJson());
    EXPECT_FALSE(read.hdr.has_value()) << "an empty header map comes back as none";
    EXPECT_EQ(read.arch, 0);

    EXPECT_EQ(fullItem().toJson().dump(),
              R"({"id":"1234","name":"Das Erste HD – Ärger 東京 🎬","kind":"live",)"
              R"("url":"http://tv.example/live/1234.ts","poster":"http://tv.example/logo.png","cat":"Backup:7",)"
              R"("rating":"7.0","plot":"Nachrichten\nund „mehr“","epg":"daserste.de",)"
              R"("hdr":{"User-Agent":"VLC/3.0","Referer":"http://ref.example/ü"},"arch":3,"src":"Backup"})");
}

TEST(MediaItemTest, RoundTripsThroughJsonText)
{
    // Besides the full item, these cover fields left unset, a present but empty epg, and
    // characters JSON must escape: tab, quote and backslash. QString() is null while the value
    // read back may be merely empty; Qt compares the two as equal, so the field check holds either
    // way.
    const MediaItem cases[] = {
        fullItem(),
        MediaItem{.id = QStringLiteral("s1"), .name = QStringLiteral("Série “Noël”"), .kind = MediaKind::series},
        MediaItem{.id = QStringLiteral("catchup_12_1700000000"),
                  .name = QStringLiteral("Новости"),
                  .kind = MediaKind::movie,
                  .url = QStringLiteral("http://x/timeshift/u/p/60/a/12.ts"),
                  .cat = QString(),
                  .arch = 0},
        MediaItem{.id = QStringLiteral("tab\there"),
                  .name = QStringLiteral("\"quoted\" \\ back"),
                  .kind = MediaKind::live,
                  .epg = QString()},
    };
    for (const MediaItem &item : cases) {
        SCOPED_TRACE(item.name.toStdString());
        const std::string text = item.toJson().dump();
        const MediaItem back = MediaItem::fromJson(Json::parse(text));
        expectSameFields(back, item);
        // Writing the item a second time must give the same text, which also catches a changed
        // header order or a member that appears only after reading.
        EXPECT_EQ(back.toJson().dump(), text);
    }
}

TEST(MediaItemTest, FromJsonCoercesLooseValues)
{
    // Holds the three required members without braces. Each extra text therefore starts with its
    // own comma, or is empty, and the loop below adds the braces around both.
    const std::string base = R"("id":"7","name":"N","kind":"live")";
    const struct {
        const char *label;
        std::string extra;
        std::function<void(const MediaItem &)> check;
    } cases[] = {
        {"absent optionals give none", "",
         [](const MediaItem &i) {
             // On an optional, the condition asks whether a value is present and not whether the
             // text is empty, so an empty url would fail here.
             EXPECT_FALSE(i.url || i.poster || i.rating || i.plot || i.epg || i.hdr || i.src);
             EXPECT_EQ(i.cat, QString());
             EXPECT_EQ(i.arch, 0);
         }},
        {"nulls give none",
         R"(,"url":null,"poster":null,"cat":null,"rating":null,"plot":null,"epg":null,"hdr":null,"arch":null,"src":null)",
         [](const MediaItem &i) {
             EXPECT_FALSE(i.url || i.poster || i.rating || i.plot || i.epg || i.hdr || i.src);
             // cat is a plain text without a "none" state, so null and absent both end as the
             // empty text.
             EXPECT_EQ(i.cat, QString());
             EXPECT_EQ(i.arch, 0);
         }},
        {"fractional archive truncated", R"(,"arch":2.9)", [](const MediaItem &i) { EXPECT_EQ(i.arch, 2); }},
        {"negative archive means none", R"(,"arch":-2.5)", [](const MediaItem &i) { EXPECT_EQ(i.arch, 0); }},
        {"huge archive held in range", R"(,"arch":1e300)",
         [](const MediaItem &i) { EXPECT_EQ(i.arch, std::numeric_limits<int>::max()); }},
        {"header values become texts", R"(,"hdr":{"A":1,"B":null,"C":true,"D":1.5,"E":"e","F":[1,"x"]})",
         [](const MediaItem &i) {
             // A failed ASSERT leaves only this lambda, which is enough to keep the dereference
             // below from touching an empty optional.
             ASSERT_TRUE(i.hdr.has_value());
             // A text value is taken as it is, without quotes, while other values take their JSON
             // spelling: null becomes "null" and the array becomes [1,"x"]. Numbers, booleans and
             // arrays are thus no reason to refuse a header, in contrast to the other text fields.
             const HeaderList expected{{"A", "1"},   {"B", "null"}, {"C", "true"},
                                       {"D", "1.5"}, {"E", "e"},    {"F", R"([1,"x"])"}};
             EXPECT_EQ(*i.hdr, expected);
         }},
        {"empty header map gives none", R"(,"hdr":{})", [](const MediaItem &i) { EXPECT_FALSE(i.hdr.has_value()); }},
        {"empty texts stay texts", R"(,"url":"","src":"")",
         [](const MediaItem &i) {
             // An optional without a value never equals a QString, so this passes only if the
             // empty text was kept. The kept empty source then adds its own segment to the key:
             // "live::7" instead of "live:7".
             EXPECT_EQ(i.url, QString());
             EXPECT_EQ(i.src, QString());
             EXPECT_EQ(i.key(), QStringLiteral("live::7"));
         }},
        {"unknown members ignored", R"(,"extra":{"deep":[1,2]})", [](const MediaItem &i) { EXPECT_EQ(i.id, "7"); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        c.check(MediaItem::fromJson(Json::parse("{" + base + c.extra + "}")));
    }
}

TEST(MediaItemTest, MalformedMapsAreRefused)
{
    // Every text here is valid JSON, so parsing succeeds and the error has to come from fromJson.
    // The cases mark the limit of the loose reading: a number such as 2.9 is a valid archive, but
    // "3" and true are not, and kind names must match in letter case.
    const struct {
        const char *label;
        const char *json;
    } cases[] = {
        {"array", R"([{"id":"7","name":"N","kind":"live"}])"},
        {"text", R"("live:7")"},
        {"null", "null"},
        {"missing id", R"({"name":"N","kind":"live"})"},
        {"number id", R"({"id":7,"name":"N","kind":"live"})"},
        {"null name", R"({"id":"7","name":null,"kind":"live"})"},
        {"missing kind", R"({"id":"7","name":"N"})"},
        {"unknown kind", R"({"id":"7","name":"N","kind":"radio"})"},
        {"kind in other letter case", R"({"id":"7","name":"N","kind":"Live"})"},
        {"kind as index", R"({"id":"7","name":"N","kind":0})"},
        {"number url", R"({"id":"7","name":"N","kind":"live","url":5})"},
        {"object poster", R"({"id":"7","name":"N","kind":"live","poster":{}})"},
        {"number category", R"({"id":"7","name":"N","kind":"live","cat":3})"},
        {"boolean rating", R"({"id":"7","name":"N","kind":"live","rating":true})"},
        {"array headers", R"({"id":"7","name":"N","kind":"live","hdr":["a"]})"},
        {"text headers", R"({"id":"7","name":"N","kind":"live","hdr":"User-Agent: x"})"},
        {"text archive", R"({"id":"7","name":"N","kind":"live","arch":"3"})"},
        {"boolean archive", R"({"id":"7","name":"N","kind":"live","arch":true})"},
        {"number source", R"({"id":"7","name":"N","kind":"live","src":1})"},
        {"non-ASCII kind", R"({"id":"7","name":"Ärger","kind":"lïve"})"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_THROW((void)MediaItem::fromJson(Json::parse(c.json)), RecordError);
    }
}

TEST(MediaItemTest, BrokenUtf8InABuiltMapDoesNotThrowOtherErrors)
{
    // Maps built in code (not parsed) can hold bytes that are not UTF-8.
    Json json = {{"id", "7\xff"}, {"name", "N\xc3"}, {"kind", "live"}, {"hdr", {{"A", Json::array({"\xfe"})}}}};
    // Must not throw although id, name and a header hold invalid bytes. The header value is an
    // array, so it has to be serialized to become text, and nlohmann's dump throws its own error
    // type on invalid UTF-8 by default.
    const MediaItem item = MediaItem::fromJson(json);
    // The invalid byte turns into one replacement character and the valid "7" before it survives.
    EXPECT_EQ(item.id, QStringLiteral("7\uFFFD"));
    ASSERT_TRUE(item.hdr.has_value());
    EXPECT_EQ(item.hdr->first().second, QStringLiteral("[\"\uFFFD\"]"));
}

TEST(SourceTest, JsonFormsAndDefaults)
{
    const Source source{.name = QStringLiteral("Wohnzimmer ☂"),
                        .type = SourceType::xtream,
                        .url = QStringLiteral("http://tv.example:8080"),
                        .user = QStringLiteral("jürgen"),
                        .pass = QStringLiteral("p@ss")};
    EXPECT_EQ(
        source.toJson().dump(),
        R"({"name":"Wohnzimmer ☂","type":"xtream","url":"http://tv.example:8080","user":"jürgen","pass":"p@ss"})");
    const Source back = Source::fromJson(Json::parse(source.toJson().dump()));
    EXPECT_EQ(back.name, source.name);
    EXPECT_EQ(back.type, source.type);
    EXPECT_EQ(back.url, source.url);
    EXPECT_EQ(back.user, source.user);
    EXPECT_EQ(back.pass, source.pass);

    // Only name and type are required. The other three are plain texts, so absent and null both
    // read as empty, with no separate "none" as in MediaItem.
    const Source minimal = Source::fromJson(Json::parse(R"({"name":"Lists","type":"m3u"})"));
    EXPECT_EQ(minimal.type, SourceType::m3u);
    EXPECT_TRUE(minimal.url.isEmpty() && minimal.user.isEmpty() && minimal.pass.isEmpty());
    const Source nulls =
        Source::fromJson(Json::parse(R"({"name":"D","type":"demo","url":null,"user":null,"pass":null})"));
    EXPECT_EQ(nulls.type, SourceType::demo);
    EXPECT_TRUE(nulls.url.isEmpty() && nulls.user.isEmpty() && nulls.pass.isEmpty());
}

TEST(SourceTest, MalformedMapsAreRefused)
{
    // A wrong type in an optional member is refused as well: null would pass for url or pass, but
    // 7 and false do not.
    const char *cases[] = {
        R"([])",
        R"({"type":"m3u"})",
        R"({"name":1,"type":"m3u"})",
        R"({"name":"A"})",
        R"({"name":"A","type":"ftp"})",
        R"({"name":"A","type":"M3U"})",
        R"({"name":"A","type":"m3u","url":7})",
        R"({"name":"A","type":"xtream","pass":false})",
    };
    for (const char *json : cases) {
        SCOPED_TRACE(json);
        EXPECT_THROW((void)Source::fromJson(Json::parse(json)), RecordError);
    }
}

TEST(EnumTextTest, NamesAndTextForms)
{
    // There are two text forms: toString puts the enum's name in front, while the bare name is the
    // one used in JSON and in keys.
    EXPECT_EQ(toString(MediaKind::series), QStringLiteral("MediaKind.series"));
    EXPECT_EQ(toString(SourceType::m3u), QStringLiteral("SourceType.m3u"));
    // The values are listed by hand, so a new kind or source type is covered only once it is added
    // to these loops.
    for (MediaKind kind : {MediaKind::live, MediaKind::movie, MediaKind::series})
        EXPECT_EQ(mediaKindFromName(mediaKindName(kind)), kind);
    for (SourceType type : {SourceType::xtream, SourceType::m3u, SourceType::demo})
        EXPECT_EQ(sourceTypeFromName(sourceTypeName(type)), type);
    // The prefixed form is not accepted as a name, and an unknown name yields nullopt here instead
    // of an exception.
    EXPECT_EQ(mediaKindFromName(QStringLiteral("MediaKind.live")), std::nullopt);
}

TEST(CatalogTest, AllListsLiveThenFilmsThenSeriesAsANewList)
{
    const auto item = [](const char *id, MediaKind kind) {
        return makeItem(MediaItem{.id = QString::fromLatin1(id), .name = QStringLiteral("x"), .kind = kind});
    };
    const MediaItemPtr l1 = item("l1", MediaKind::live), l2 = item("l2", MediaKind::live);
    const MediaItemPtr m1 = item("m1", MediaKind::movie), s1 = item("s1", MediaKind::series);
    const CatalogPtr catalog =
        makeCatalog({{"1", "News"}}, {}, {}, {l1, l2}, {m1}, {s1}, QStringLiteral("http://g/x.xml"));

    MediaList all = catalog->all();
    EXPECT_EQ(all, (MediaList{l1, l2, m1, s1})) << "the very same item objects, in order";
    all.clear();
    EXPECT_EQ(catalog->all().size(), 4u) << "changing the returned list leaves the catalog alone";
    // Both temporary lists live until the end of the check, so the second cannot reuse a freed
    // buffer of the first. Equal addresses would mean shared storage.
    EXPECT_NE(catalog->all().data(), catalog->all().data());

    EXPECT_EQ(emptyCatalog(), emptyCatalog()) << "one shared empty catalog";
    EXPECT_TRUE(emptyCatalog()->all().empty());
    EXPECT_EQ(emptyCatalog()->size(), 0u);
    EXPECT_FALSE(emptyCatalog()->guideUrl.has_value());
    // Even the empty catalog holds a category list that can be dereferenced without a null check.
    EXPECT_TRUE(emptyCatalog()->liveCategories->empty());
}

TEST(CatalogTest, ListsByKindAreTheCatalogsOwnLists)
{
    const auto item = [](const char *id, MediaKind kind) {
        return makeItem(MediaItem{.id = QString::fromLatin1(id), .name = QStringLiteral("x"), .kind = kind});
    };
    const CatalogPtr catalog =
        makeCatalog({{"1", "News"}}, {{"2", "Drama"}}, {{"3", "Crime"}}, {item("l1", MediaKind::live)},
                    {item("m1", MediaKind::movie)}, {item("s1", MediaKind::series)});
    // Each row stores the address of the catalog's own member, so the loop can tell a returned
    // reference to that member from a reference to any other pointer, even one to the same list.
    const struct {
        MediaKind kind;
        const MediaListPtr *items;
        const CategoryListPtr *categories;
    } rows[] = {
        {MediaKind::live, &catalog->live, &catalog->liveCategories},
        {MediaKind::movie, &catalog->movies, &catalog->movieCategories},
        {MediaKind::series, &catalog->series, &catalog->seriesCategories},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(mediaKindName(row.kind).toStdString());
        EXPECT_EQ(&itemsOf(*catalog, row.kind), row.items) << "no copy: screens memo on the list's identity";
        EXPECT_EQ(&categoriesOf(*catalog, row.kind), row.categories);
    }
}

TEST(CatalogTest, MediaVariantsKeepOrderAndTheSameItems)
{
    const MediaItemPtr a = makeItem(MediaItem{.id = QStringLiteral("a"), .name = QStringLiteral("A")});
    const MediaItemPtr b = makeItem(MediaItem{.id = QStringLiteral("b"), .name = QStringLiteral("B")});
    const QVariantList variants = mediaVariants({b, a, b});
    ASSERT_EQ(variants.size(), 3);
    // value() gives a default-constructed pointer when the variant holds another type, so equality
    // with b proves both the stored type and the item. The repeated b must stay, as nothing is
    // deduplicated.
    EXPECT_EQ(variants[0].value<MediaItemPtr>(), b);
    EXPECT_EQ(variants[1].value<MediaItemPtr>(), a);
    EXPECT_EQ(variants[2].value<MediaItemPtr>(), b);
    EXPECT_TRUE(mediaVariants({}).isEmpty());
}
