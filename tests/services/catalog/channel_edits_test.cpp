/*
 * Checks how hiding, renaming and pinning change a channel list, and how these edits are kept as
 * JSON. Edits and pins refer to a channel by its key, which is the kind and the id, such as
 * live:5. applyChannelEdits takes a list and the edits and answers a list to show, leaving the
 * items it was given as they are. The later tests cover a single edit, then the ordered collection
 * of edits with its pins, including input that is damaged or of the wrong type.
 */
#include "services/catalog/channel_edits.h"

#include <nlohmann/json.hpp>

#include "support/media_builders.h"

#include <gtest/gtest.h>

using namespace brintle;
using brintle::test::idsOf;

namespace {

// Builds live channels named "Channel 1" and so on; id 1 gets the key live:1, which the edits
// below refer to.
MediaListPtr channels(std::initializer_list<const char *> ids)
{
    MediaList list;
    for (const char *id : ids)
        list.push_back(makeItem({.id = id,
                                 .name = QStringLiteral("Channel ") + QString::fromUtf8(id),
                                 .kind = MediaKind::live,
                                 .url = QStringLiteral("http://127.0.0.1/") + id}));
    return makeList(std::move(list));
}

ChannelEdit hiddenEdit()
{
    return {.providerName = QStringLiteral("Provider"), .hidden = true};
}

} // namespace

TEST(ApplyChannelEditsTest, NoEditsAnswerTheVeryList)
{
    const MediaListPtr list = channels({"1", "2"});
    // Compares the pointers, not the contents: with no edits the same list comes back and nothing
    // is copied.
    EXPECT_EQ(applyChannelEdits(list, ChannelEdits()), list);
}

TEST(ApplyChannelEditsTest, HidesRenamesAndPins)
{
    const MediaListPtr list = channels({"1", "2", "3", "4", "5", "6"});
    // Pins that can be shown come first in pin order, and the rest keep the list's order. For the
    // pins 4, 1, 4 the later 4 counts, so the list starts 1, 4. Keys that are hidden or not in the
    // list are skipped without leaving an empty place.
    const struct {
        const char *label;
        std::vector<std::pair<QString, ChannelEdit>> edits;
        QStringList pins;
        QStringList expected;
    } cases[] = {
        {"pins first in pin order, the rest in order", {}, {"live:5", "live:2"}, {"5", "2", "1", "3", "4", "6"}},
        {"a hidden pin leaves no gap", {{"live:5", hiddenEdit()}}, {"live:5", "live:2"}, {"2", "1", "3", "4", "6"}},
        {"a pin of a channel not listed leaves no gap", {}, {"live:9", "live:3"}, {"3", "1", "2", "4", "5", "6"}},
        {"a key pinned twice takes its later place",
         {},
         {"live:4", "live:1", "live:4"},
         {"1", "4", "2", "3", "5", "6"}},
        {"hidden channels are left out",
         {{"live:1", hiddenEdit()}, {"live:6", hiddenEdit()}},
         {},
         {"2", "3", "4", "5"}},
    };
    for (const auto &c : cases) {
        ChannelEdits edits;
        for (const auto &[key, edit] : c.edits)
            edits.put(key, edit);
        edits.pins() = c.pins;
        EXPECT_EQ(idsOf(applyChannelEdits(list, edits)), c.expected) << c.label;
    }
}

TEST(ApplyChannelEditsTest, RenamedChannelIsACopyWithTheSameKey)
{
    const MediaListPtr list = channels({"1", "2"});
    ChannelEdits edits;
    edits.put("live:2", {.name = QStringLiteral("Mine"), .providerName = QStringLiteral("Channel 2")});
    const MediaListPtr shown = applyChannelEdits(list, edits);
    ASSERT_EQ(shown->size(), 2u);
    // The untouched channel is the same shared item in both lists; only the renamed one is a new
    // object. Changing the name in place would also alter the source list, which the last check
    // rules out.
    EXPECT_EQ((*shown)[0], (*list)[0]);
    const MediaItemPtr &renamed = (*shown)[1];
    EXPECT_NE(renamed, (*list)[1]);
    EXPECT_EQ(renamed->name, "Mine");
    EXPECT_EQ(renamed->key(), "live:2");
    EXPECT_EQ(renamed->url, (*list)[1]->url);
    EXPECT_EQ((*list)[1]->name, "Channel 2");
}

TEST(ChannelEditTest, JsonForm)
{
    // An absent name is left out of the JSON, and so is hidden when it is false; hidden is written
    // as the number 1.
    EXPECT_EQ(hiddenEdit().toJson().dump(), R"({"o":"Provider","h":1})");
    EXPECT_EQ(ChannelEdit({.name = QStringLiteral("Mine"), .providerName = QStringLiteral("P")}).toJson().dump(),
              R"({"o":"P","n":"Mine"})");

    // Reading is more lenient than writing. h counts as set for true and for a number equal to 1,
    // so 1.0 hides but the text "1" does not. A numeric o is turned into text, and null reads as
    // absent.
    const struct {
        const char *label;
        const char *json;
        ChannelEdit expected;
    } reads[] = {
        {"only h true", R"({"h":true})", {.hidden = true}},
        {"h as the number 1.0", R"({"o":"P","h":1.0})", {.providerName = "P", .hidden = true}},
        {"h of 0", R"({"o":"P","h":0})", {.providerName = "P"}},
        {"h as the text 1", R"({"o":"P","h":"1"})", {.providerName = "P"}},
        {"h false", R"({"h":false})", {}},
        {"numeric provider name", R"({"o":42})", {.providerName = "42"}},
        {"null name and provider name", R"({"n":null,"o":null})", {}},
        {"every member",
         R"({"o":"P","n":"Mine","h":1})",
         {.name = QStringLiteral("Mine"), .providerName = "P", .hidden = true}},
    };
    for (const auto &c : reads)
        EXPECT_EQ(ChannelEdit::fromJson(Json::parse(c.json)), c.expected) << c.label;

    // Unlike o, a name that is a number is refused, as is a document that is not an object.
    EXPECT_THROW((void)ChannelEdit::fromJson(Json::parse(R"({"o":"P","n":5})")), RecordError);
    EXPECT_THROW((void)ChannelEdit::fromJson(Json::parse("[]")), RecordError);
}

TEST(ChannelEditTest, CopyWithTellsAnAbsentNameFromNone)
{
    const ChannelEdit edit{.name = QStringLiteral("Mine"), .providerName = QStringLiteral("P"), .hidden = true};
    // The first argument is hidden and the second the name. Leaving the name out keeps it, while
    // passing nullopt for it removes it; for hidden, nullopt means keep.
    EXPECT_EQ(edit.copyWith(), edit);
    EXPECT_EQ(edit.copyWith(false), ChannelEdit({.name = QStringLiteral("Mine"), .providerName = "P"}));
    EXPECT_EQ(edit.copyWith(std::nullopt, std::nullopt), ChannelEdit({.providerName = "P", .hidden = true}));
    EXPECT_EQ(edit.copyWith(std::nullopt, QStringLiteral("Other")),
              ChannelEdit({.name = QStringLiteral("Other"), .providerName = "P", .hidden = true}));
}

TEST(ChannelEditsTest, KeepsInsertionOrderAndStoresAsOneDocument)
{
    ChannelEdits edits;
    EXPECT_TRUE(edits.isEmpty());
    edits.put("live:b", hiddenEdit());
    edits.put("live:a", {.name = QStringLiteral("A"), .providerName = QStringLiteral("Old A")});
    edits.put("live:b", {.name = QStringLiteral("B"), .providerName = QStringLiteral("Old B")}); // keeps its place
    edits.pins() = {"live:c", "live:a"};
    EXPECT_EQ(
        edits.toJson().dump(),
        R"({"edits":{"live:b":{"o":"Old B","n":"B"},"live:a":{"o":"Old A","n":"A"}},"pins":["live:c","live:a"]})");

    // The equality covers the order of the edits and the pins too, since b was put before a.
    ChannelEdits read;
    read.readJson(edits.toJson());
    EXPECT_EQ(read, edits);

    EXPECT_TRUE(edits.remove("live:b"));
    EXPECT_FALSE(edits.remove("live:b"));
    EXPECT_EQ(edits.find("live:a")->name, "A");
    EXPECT_EQ(edits.find("live:b"), nullptr);
    // Removing a key gives up its place, so putting it again adds it at the end, unlike the
    // overwrite above.
    edits.put("live:b", hiddenEdit());
    EXPECT_EQ(edits.edits().back().first, "live:b");

    edits.clear();
    EXPECT_TRUE(edits.isEmpty());
    edits.pins().append("live:x");
    EXPECT_FALSE(edits.isEmpty()); // a pin alone is an edit
}

TEST(ChannelEditsTest, DamagedDocumentKeepsWhatWasReadBeforeIt)
{
    ChannelEdits edits;
    // The name 7 in live:2 stops the reading. live:1 was already taken over and stays, while
    // live:3 and the pins are not reached.
    const Json damaged =
        Json::parse(R"({"edits":{"live:1":{"o":"One","h":1},"live:2":{"n":7},"live:3":{"o":"Three","h":1}},
                                         "pins":["live:1"]})");
    EXPECT_THROW(edits.readJson(damaged), RecordError);
    ASSERT_EQ(edits.edits().size(), 1u);
    EXPECT_EQ(edits.edits()[0].first, "live:1");
    EXPECT_TRUE(edits.pins().isEmpty());

    // A number among the pins does no harm: 42 is read as the text "42".
    ChannelEdits numbers;
    numbers.readJson(Json::parse(R"({"edits":{},"pins":["live:1",42]})"));
    EXPECT_EQ(numbers.pins(), QStringList({"live:1", "42"}));
}
