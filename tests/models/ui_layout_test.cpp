/*
 * Pins the fixed table of layouts and their groups: index, name, label, group and description. A
 * layout is reached by index or by exact name, and anything unknown falls back to marquee instead
 * of failing. The group tests then check from the other side that the groups split up all layouts
 * without overlap.
 */
#include "models/ui_layout.h"

#include <gtest/gtest.h>

#include <set>

using namespace brintle;

namespace {

// One expected row, kept as plain literals so that the check does not depend on the lookups it
// tests.
struct LayoutCase {
    int index;
    const char *name;
    LayoutGroup::Value group;
    const char *label;
};

// Rows are matched to layouts by the index column. Names and labels are independent: "control"
// shows as "Control Room", and "indexList" as "Index". Adding a layout needs a row here and an
// entry in the group lists further down.
const LayoutCase kTable[] = {
    {0, "marquee", LayoutGroup::everyday, "Marquee"},
    {1, "control", LayoutGroup::everyday, "Control Room"},
    {2, "spotlight", LayoutGroup::everyday, "Spotlight"},
    {3, "prime", LayoutGroup::liveTv, "Prime Time"},
    {4, "hub", LayoutGroup::simple, "Hub"},
    {5, "daylight", LayoutGroup::everyday, "Daylight"},
    {6, "cable", LayoutGroup::liveTv, "Cable Box"},
    {7, "indexList", LayoutGroup::simple, "Index"},
    {8, "glass", LayoutGroup::everyday, "Glass"},
    {9, "bento", LayoutGroup::everyday, "Bento"},
    {10, "mosaic", LayoutGroup::liveTv, "Mosaic"},
    {11, "tonight", LayoutGroup::suggest, "Tonight"},
    {12, "globe", LayoutGroup::liveTv, "Globe"},
    {13, "playground", LayoutGroup::simple, "Playground"},
    {14, "console", LayoutGroup::suggest, "Console"},
    {15, "deck", LayoutGroup::suggest, "Deck"},
    {16, "lounge", LayoutGroup::liveTv, "Lounge"},
    {17, "madlib", LayoutGroup::suggest, "Madlib"},
    {18, "matchday", LayoutGroup::liveTv, "Matchday"},
    {19, "easy", LayoutGroup::simple, "Easy"},
    {20, "wall", LayoutGroup::everyday, "Wall"},
};

} // namespace

TEST(UiLayoutTest, EveryValueHasItsIndexNameGroupAndLabel)
{
    // Stops the test on a size mismatch, because the loop uses the row's index to access values()
    // and could otherwise read past its end.
    ASSERT_EQ(UiLayout::values().size(), std::size(kTable));
    for (const LayoutCase &row : kTable) {
        SCOPED_TRACE(row.name);
        const UiLayout layout = UiLayout::values()[static_cast<std::size_t>(row.index)];
        EXPECT_EQ(layout.index(), row.index);
        EXPECT_EQ(layout.name(), QLatin1String(row.name));
        EXPECT_EQ(layout.group(), row.group);
        EXPECT_EQ(layout.label(), QLatin1String(row.label));
        EXPECT_EQ(layout.toString(), QStringLiteral("UiLayout.") + QLatin1String(row.name));
        EXPECT_TRUE(layout.description().endsWith(QLatin1Char('.'))) << layout.description().toStdString();
        // Every name resolves back to its own value.
        EXPECT_EQ(UiLayout::fromKey(QLatin1String(row.name)), layout);
        EXPECT_EQ(UiLayout::fromIndex(row.index), layout);
    }
}

TEST(UiLayoutTest, DescriptionsKeepTheirPunctuation)
{
    // The descriptions hold quotes, apostrophes, a hyphen and commas, so they are compared in
    // full; the table test looks only at the final full stop.
    EXPECT_EQ(UiLayout(UiLayout::madlib).description(),
              "Home is one sentence you fill in: \"Tonight I feel like a movie that is funny, under 2 hours.\" "
              "Matching titles appear underneath.");
    EXPECT_EQ(UiLayout(UiLayout::matchday).description(),
              "Sport by kick-off. Today's events from the guide in time order, each with the channels that carry it.");
    EXPECT_EQ(UiLayout(UiLayout::marquee).description(),
              "Cinematic. One big feature on Home, a slim icon rail, rows of posters.");
}

TEST(UiLayoutTest, FromKeyFallsBackToMarqueeForAnyOtherText)
{
    // Matching is exact: only "indexList" finds its layout. "WALL" shows that the fallback is
    // marquee and not a match that ignores case, which the "Marquee" row alone could not tell
    // apart.
    const struct {
        const char *label;
        QString key;
        UiLayout expected;
    } cases[] = {
        {"exact camel-case name", QStringLiteral("indexList"), UiLayout::indexList},
        {"other letter case", QStringLiteral("Marquee"), UiLayout::marquee},
        {"other letter case of a later layout", QStringLiteral("WALL"), UiLayout::marquee},
        {"label instead of name", QStringLiteral("index"), UiLayout::marquee},
        {"empty text", QString(), UiLayout::marquee},
        {"name from another release", QStringLiteral("cinema"), UiLayout::marquee},
        {"surrounding blanks", QStringLiteral(" glass"), UiLayout::marquee},
        {"enum text form", QStringLiteral("UiLayout.glass"), UiLayout::marquee},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(UiLayout::fromKey(c.key), c.expected);
    }
    // The valid indices run from 0 to 20, so 21 and -1 are the nearest values outside on either
    // side.
    EXPECT_EQ(UiLayout::fromIndex(21), UiLayout::marquee);
    EXPECT_EQ(UiLayout::fromIndex(-1), UiLayout::marquee);
    EXPECT_EQ(UiLayout(), UiLayout::marquee);
}

TEST(UiLayoutTest, GroupsListTheirMembersInIndexOrderAndCoverEveryLayout)
{
    using L = UiLayout;
    // The outer order follows the group index: everyday, liveTv, suggest, simple. Inside a group
    // the layouts go by rising index, so wall (20) comes last in the first list although it
    // belongs with the posters.
    const std::vector<std::vector<UiLayout>> expected = {
        {L::marquee, L::control, L::spotlight, L::daylight, L::glass, L::bento, L::wall},
        {L::prime, L::cable, L::mosaic, L::globe, L::lounge, L::matchday},
        {L::tonight, L::console, L::deck, L::madlib},
        {L::hub, L::indexList, L::playground, L::easy},
    };
    // Collects the indices of all members. insert() reports false in second for an index already
    // present, which reveals a layout listed in two groups.
    std::set<int> seen;
    ASSERT_EQ(LayoutGroup::values().size(), expected.size());
    for (LayoutGroup group : LayoutGroup::values()) {
        SCOPED_TRACE(group.toString().toStdString());
        EXPECT_EQ(group.members(), expected[static_cast<std::size_t>(group.index())]);
        for (UiLayout layout : group.members())
            EXPECT_TRUE(seen.insert(layout.index()).second) << "in two groups: " << layout.name().toStdString();
    }
    // With duplicates ruled out above, reaching the full count (7 + 6 + 4 + 4 = 21) means that no
    // layout is left without a group.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(UiLayout::count));
}

TEST(LayoutGroupTest, NamesLabelsAndDescriptions)
{
    // A row's position is its expected group index, so the rows must stay in this order.
    const struct {
        LayoutGroup group;
        const char *text;
        const char *label;
        const char *description;
    } cases[] = {
        {LayoutGroup::everyday, "LayoutGroup.everyday", "Everyday", "Rows of posters and a menu. The safe choices."},
        {LayoutGroup::liveTv, "LayoutGroup.liveTv", "Live TV", "Built around channels and what is on now."},
        {LayoutGroup::suggest, "LayoutGroup.suggest", "Decide for me",
         "Start from a suggestion or a question instead of a menu."},
        {LayoutGroup::simple, "LayoutGroup.simple", "Simple and family", "Few things on screen, easy to learn."},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.group.index(), static_cast<int>(i));
        EXPECT_EQ(c.group.toString(), QLatin1String(c.text));
        EXPECT_EQ(c.group.label(), QLatin1String(c.label));
        EXPECT_EQ(c.group.description(), QLatin1String(c.description));
    }
}
