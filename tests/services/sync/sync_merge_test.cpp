#include "services/sync/sync_merge.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using namespace brintle;

namespace {

// A value written as JSON: 1 is a whole number, 1.0 a real one.
Json v(const char *json)
{
    return Json::parse(json);
}

// A value stored as one text (map values, byId values in one text).
Json text(const char *stored)
{
    return Json(stored);
}

// A byId value stored as one text per object.
Json texts(const std::vector<std::string> &stored)
{
    return Json(stored);
}

const Json absent;

// Whole and real numbers and member order show in the text, so a wrong type or order fails.
std::string shown(const Json &value)
{
    return value.dump();
}

} // namespace

TEST(SyncMergeTest, EncodesEachPreferenceType)
{
    const struct {
        const char *label;
        Json value;
        const char *envelope;
    } cases[] = {
        {"whole number", v("5"), R"({"t":"i","v":5})"},
        {"negative whole number", v("-7"), R"({"t":"i","v":-7})"},
        {"largest whole number", Json(std::numeric_limits<std::int64_t>::max()),
         R"({"t":"i","v":9223372036854775807})"},
        {"real number with nothing after the point", Json(36.0), R"({"t":"d","v":36.0})"},
        {"real number", Json(0.25), R"({"t":"d","v":0.25})"},
        {"text with quotes and non-ASCII", Json("say \"hi\" — ünï 📺"), R"({"t":"s","v":"say \"hi\" — ünï 📺"})"},
        {"empty text", Json(""), R"({"t":"s","v":""})"},
        {"true", Json(true), R"({"t":"b","v":true})"},
        {"false", Json(false), R"({"t":"b","v":false})"},
        {"list", v(R"(["live:1","a \"b\""])"), R"({"t":"l","v":["live:1","a \"b\""]})"},
        {"empty list", v("[]"), R"({"t":"l","v":[]})"},
    };
    for (const auto &c : cases) {
        const auto envelope = encodeValue(c.value);
        ASSERT_TRUE(envelope) << c.label;
        EXPECT_EQ(*envelope, c.envelope) << c.label;
        EXPECT_EQ(shown(decodeValue(envelope)), shown(c.value)) << c.label << ": does not come back the same";
    }
    EXPECT_FALSE(encodeValue(absent));
    EXPECT_TRUE(decodeValue(std::nullopt).is_null());
}

TEST(SyncMergeTest, RefusesAValueWithoutAnEnvelope)
{
    try {
        (void)encodeValue(v(R"({"a":1})"));
        FAIL() << "a map was wrapped";
    } catch (const SyncValueError &error) {
        EXPECT_STREQ(error.what(), "Cannot sync a map");
    }
}

TEST(SyncMergeTest, DecodesByTag)
{
    const struct {
        const char *label;
        const char *envelope;
        Json value;
    } cases[] = {
        {"a real number written whole", R"({"t":"d","v":5})", Json(5.0)},
        {"a whole number written real is cut", R"({"t":"i","v":5.9})", Json(5)},
        {"cut towards zero", R"({"t":"i","v":-5.9})", Json(-5)},
        {"too large for 64 bits", R"({"t":"i","v":1e30})", Json(std::numeric_limits<std::int64_t>::max())},
        {"list elements that are not texts become their text", R"({"t":"l","v":["a",1,2.5,true,null,{"k":1}]})",
         v(R"(["a","1","2.5","true","null","{\"k\":1}"])")},
        {"a text tag holding a number is handed on", R"({"t":"s","v":12})", Json(12)},
        {"an unknown tag hands on its value", R"({"t":"x","v":{"a":[1]}})", v(R"({"a":[1]})")},
        {"a real tag without a number is handed on", R"({"t":"d","v":"5"})", Json("5")},
        {"no value is absent", R"({"t":"s"})", absent},
        {"members in another order", R"({"v":true,"t":"b"})", Json(true)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(shown(decodeValue(std::string(c.envelope))), shown(c.value)) << c.label;

    for (const char *bad : {"[1,2]", "5", "\"text\"", "null", "not json", "", R"({"t":"s","v":1)"})
        EXPECT_THROW((void)decodeValue(std::string(bad)), SyncValueError) << bad;
}

TEST(SyncMergeTest, MergesEachKind)
{
    const struct {
        const char *label;
        SyncKind kind;
        const char *key;
        bool hasBase;
        Json base;
        Json local;
        Json remote;
        Json merged;
    } cases[] = {
        // scalar
        {"no base: the server's value", SyncKind::scalar, "speed", false, absent, Json(1.0), Json(1.5), Json(1.5)},
        {"no base, nothing on the server: ours", SyncKind::scalar, "speed", false, absent, Json(1.0), absent,
         Json(1.0)},
        {"unchanged here, deleted there: deleted", SyncKind::scalar, "aspect", true, Json("a"), Json("a"), absent,
         absent},
        {"changed here wins", SyncKind::scalar, "aspect", true, Json("a"), Json("b"), Json("c"), Json("b")},
        {"unchanged here takes the server's", SyncKind::scalar, "aspect", true, Json("a"), Json("a"), Json("c"),
         Json("c")},
        {"1.0 here is a change from 1", SyncKind::scalar, "speed", true, Json(1), Json(1.0), Json(2), Json(1.0)},
        {"known as absent, added there", SyncKind::scalar, "active", true, absent, absent, Json("S"), Json("S")},
        // set
        {"no base: theirs, then ours", SyncKind::set, "favorites", false, absent, v(R"(["a","b"])"), v(R"(["b","c"])"),
         v(R"(["b","c","a"])")},
        {"additions on both sides survive", SyncKind::set, "favorites", true, v(R"(["x","y"])"), v(R"(["x","y","z"])"),
         v(R"(["y","w"])"), v(R"(["y","w","z"])")},
        {"a removal here wins", SyncKind::set, "watched:kid", true, v(R"(["a","b"])"), v(R"(["a"])"), v(R"(["a","b"])"),
         v(R"(["a"])")},
        {"a removal there wins", SyncKind::set, "watched", true, v(R"(["a","b"])"), v(R"(["a","b","c"])"),
         v(R"(["b"])"), v(R"(["b","c"])")},
        {"the server's order is kept", SyncKind::set, "searches", true, v(R"(["a","b"])"), v(R"(["a","b"])"),
         v(R"(["b","a"])"), v(R"(["b","a"])")},
        {"added on both sides once", SyncKind::set, "favorites", true, v("[]"), v(R"(["n","n"])"), v(R"(["n"])"),
         v(R"(["n"])")},
        {"nothing on the server", SyncKind::set, "favorites", false, absent, v(R"(["a"])"), absent, v(R"(["a"])")},
        {"a set that is no list counts as empty", SyncKind::set, "favorites", false, absent, Json("a"), v(R"(["b"])"),
         v(R"(["b"])")},
        {"both absent", SyncKind::set, "favorites", true, v(R"(["a"])"), absent, absent, absent},
        // map
        {"no base: ours, theirs written over", SyncKind::map, "positions", false, absent, text(R"({"a":1,"b":2})"),
         text(R"({"b":3,"c":4})"), text(R"({"a":1,"b":3,"c":4})")},
        {"added here, changed there", SyncKind::map, "positions", true, text(R"({"p":1})"), text(R"({"p":1,"q":2})"),
         text(R"({"p":3})"), text(R"({"p":3,"q":2})")},
        {"deleted here", SyncKind::map, "positions:kid", true, text(R"({"p":1})"), text("{}"), text(R"({"p":1})"),
         text("{}")},
        {"changed here wins", SyncKind::map, "durations", true, text(R"({"p":1})"), text(R"({"p":2})"),
         text(R"({"p":3})"), text(R"({"p":2})")},
        {"1.0 here is a change from 1", SyncKind::map, "positions", true, text(R"({"p":1,"z":0.0})"),
         text(R"({"p":1.0,"z":-0.0})"), text(R"({"p":3,"z":5})"), text(R"({"p":1.0,"z":-0.0})")},
        {"an unchanged member takes the server's", SyncKind::map, "channelEdits", true,
         text(R"({"edits":{"a":{"name":"A"}},"pins":[]})"), text(R"({"edits":{"a":{"name":"A"}},"pins":[]})"),
         text(R"({"edits":{"a":{"name":"B"}},"pins":["live:1"]})"),
         text(R"({"edits":{"a":{"name":"B"}},"pins":["live:1"]})")},
        {"a result is text when the server has none", SyncKind::map, "collections", false, absent,
         text(R"({"Films":["movie:1"]})"), absent, text(R"({"Films":["movie:1"]})")},
        {"a result is text when we have none", SyncKind::map, "collections", true, absent, absent, text(R"({"x":1})"),
         text(R"({"x":1})")},
        {"a repeated name keeps its place and its last value", SyncKind::map, "deckSkips", false, absent,
         text(R"({"a":1,"b":{"k":1,"k":2},"a":3})"), absent, text(R"({"a":3,"b":{"k":2}})")},
        {"text that is no object is empty", SyncKind::map, "positions", false, absent, text("not json"), text("[1,2]"),
         text("{}")},
        {"a list is no map", SyncKind::map, "introSkips", true, text("{"), v(R"(["{}"])"), text(""), text("{}")},
        {"both absent", SyncKind::map, "positions", false, absent, absent, absent, absent},
        // byId
        {"no base: theirs, then ours they lack", SyncKind::byId, "profiles", false, absent,
         text(R"([{"id":"a","name":"A"},{"id":"b","name":"B"}])"), text(R"([{"id":"b","name":"B2"},{"id":"c"}])"),
         text(R"([{"id":"b","name":"B2"},{"id":"c"},{"id":"a","name":"A"}])")},
        {"changed and deleted here, added there", SyncKind::byId, "profiles", true,
         text(R"([{"id":"a","n":1},{"id":"b","n":1}])"), text(R"([{"id":"a","n":2}])"),
         text(R"([{"id":"a","n":1},{"id":"b","n":1},{"id":"c","n":1}])"),
         text(R"([{"id":"a","n":2},{"id":"c","n":1}])")},
        {"unchanged here takes the server's", SyncKind::byId, "profiles", true, text(R"([{"id":"a","n":1}])"),
         text(R"([{"id":"a","n":1}])"), text(R"([{"id":"a","n":5}])"), text(R"([{"id":"a","n":5}])")},
        {"the list form stays a list", SyncKind::byId, "sources", false, absent,
         texts({R"({"name":"S","type":"m3u"})"}), absent, texts({R"({"name":"S","type":"m3u"})"})},
        {"the server's form wins", SyncKind::byId, "sources", false, absent, texts({R"({"name":"S"})"}),
         text(R"([{"name":"T"}])"), text(R"([{"name":"T"},{"name":"S"}])")},
        {"reminders on one channel at two starts stay two", SyncKind::byId, "reminders:kid", false, absent,
         texts({R"({"ch":"live:1","at":1000,"title":"A"})", R"({"ch":"live:1","at":2000,"title":"B"})"}),
         texts({R"({"ch":"live:1","at":1000,"title":"A"})"}),
         texts({R"({"ch":"live:1","at":1000,"title":"A"})", R"({"ch":"live:1","at":2000,"title":"B"})"})},
        {"two profiles with one id: one, at the first one's place", SyncKind::byId, "profiles", false, absent,
         text(R"([{"id":"a","n":1},{"id":"b"},{"id":"a","n":2}])"), absent, text(R"([{"id":"a","n":2},{"id":"b"}])")},
        {"unreadable elements and objects without an id are dropped", SyncKind::byId, "sources", false, absent,
         v(R"(["{\"name\":\"S\"}", "not json", 5, "[1]", "{\"type\":\"m3u\"}", "", "{\"name\":null}"])"), absent,
         texts({R"({"name":"S"})"})},
        {"unreadable text holds no objects", SyncKind::byId, "profiles", true, text("{"), text(R"({"id":"a"})"),
         text("not json"), text("[]")},
        {"both absent", SyncKind::byId, "profiles", false, absent, absent, absent, absent},
    };
    for (const auto &c : cases) {
        const QString key = QString::fromLatin1(c.key);
        Json merged;
        ASSERT_NO_THROW(merged = mergeValue(c.kind, key, c.base, c.hasBase, c.local, c.remote)) << c.label;
        EXPECT_EQ(shown(merged), shown(c.merged)) << c.label;
    }
}

// After the server went back to older data: without a base, this device's values win and nothing
// is deleted on either side.
TEST(SyncMergeTest, TheDeviceFirstWhenTheServerWentBack)
{
    const struct {
        const char *label;
        SyncKind kind;
        const char *key;
        Json local;
        Json remote;
        Json merged;
    } cases[] = {
        {"ours over theirs", SyncKind::scalar, "speed", Json(1.5), Json(1.25), Json(1.5)},
        {"theirs where we have none", SyncKind::scalar, "subLang", absent, Json("fr"), Json("fr")},
        {"both members kept", SyncKind::set, "watched", v(R"(["a","c"])"), v(R"(["a","b"])"), v(R"(["a","b","c"])")},
        {"our members over theirs, theirs kept", SyncKind::map, "positions", text(R"({"a":90,"b":2})"),
         text(R"({"a":10,"c":4})"), text(R"({"a":90,"c":4,"b":2})")},
        {"our objects over theirs, theirs kept", SyncKind::byId, "profiles", text(R"([{"id":"a","n":2}])"),
         text(R"([{"id":"a","n":1},{"id":"b"}])"), text(R"([{"id":"a","n":2},{"id":"b"}])")},
    };
    for (const auto &c : cases) {
        const QString key = QString::fromLatin1(c.key);
        EXPECT_EQ(shown(mergeValue(c.kind, key, absent, false, c.local, c.remote, true)), shown(c.merged)) << c.label;
    }
}

TEST(SyncMergeTest, TellsTheSameValueByKind)
{
    const struct {
        const char *label;
        SyncKind kind;
        const char *key;
        Json a;
        Json b;
        bool same;
    } cases[] = {
        {"both absent", SyncKind::scalar, "speed", absent, absent, true},
        {"one absent", SyncKind::scalar, "marvikUrl", Json(""), absent, false},
        {"whole 1 is not real 1.0", SyncKind::scalar, "speed", Json(1), Json(1.0), false},
        {"same text", SyncKind::scalar, "language", Json("es"), Json("es"), true},
        {"a set in another order", SyncKind::set, "favorites", v(R"(["a","b"])"), v(R"(["b","a"])"), false},
        {"members in another order", SyncKind::map, "channelEdits", text(R"({"a":1,"b":{"x":1,"y":[1,2]}})"),
         text(R"({"b":{"y":[1,2],"x":1},"a":1})"), true},
        {"a list inside in another order", SyncKind::map, "collections", text(R"({"l":[1,2]})"), text(R"({"l":[2,1]})"),
         false},
        {"a member more", SyncKind::map, "positions", text(R"({"a":1})"), text(R"({"a":1,"b":2})"), false},
        {"whole and real inside", SyncKind::map, "positions", text(R"({"a":1})"), text(R"({"a":1.0})"), false},
        {"malformed is the empty map", SyncKind::map, "positions", text("oops"), text("{}"), true},
        {"absent is not the empty map", SyncKind::map, "positions", absent, text("{}"), false},
        {"one text or one per object", SyncKind::byId, "profiles", text(R"([{"id":"a"},{"id":"b"}])"),
         texts({R"({"id":"a"})", R"({"id":"b"})"}), true},
        {"objects in another order", SyncKind::byId, "profiles", text(R"([{"id":"a"},{"id":"b"}])"),
         text(R"([{"id":"b"},{"id":"a"}])"), false},
        {"an object changed", SyncKind::byId, "reminders", texts({R"({"ch":"c","at":1,"title":"A"})"}),
         texts({R"({"ch":"c","at":1,"title":"B"})"}), false},
    };
    for (const auto &c : cases) {
        const QString key = QString::fromLatin1(c.key);
        EXPECT_EQ(sameValue(c.kind, key, c.a, c.b), c.same) << c.label;
        EXPECT_EQ(sameValue(c.kind, key, c.b, c.a), c.same) << c.label << " (swapped)";
    }
}

// The engine writes a merged set back when it is not the same as ours, and only then.
TEST(SyncMergeTest, AReorderedSetCountsAsAChange)
{
    const Json local = v(R"(["a","b"])");
    const Json merged = mergeValue(SyncKind::set, "favorites", local, true, local, v(R"(["b","a"])"));
    EXPECT_EQ(shown(merged), R"(["b","a"])");
    EXPECT_FALSE(sameValue(SyncKind::set, "favorites", merged, local));
}
