/*
 * Holds the fixed tables of names, texts and groups behind LayoutGroup and UiLayout, and answers
 * their lookups from them. Both classes carry only an enumerator, which serves directly as the row
 * number, so each table must follow the order of its enum. Going the other way, fromKey searches
 * the table by name and fromIndex checks the range, and both fall back to marquee. Membership is
 * stored once, in the layout rows; a group finds its members by scanning the layouts.
 */
#include "models/ui_layout.h"

namespace brintle {

namespace {

// The name is an identifier that goes into toString; label and description are the English texts
// for the picker.
struct GroupRow {
    const char *name;
    const char *label;
    const char *description;
};

// Rows are matched to LayoutGroup::Value by position alone. An extra row does not compile, but a
// missing one would leave null pointers at the end and so empty texts.
constexpr GroupRow kGroups[LayoutGroup::count] = {
    {"everyday", "Everyday", "Rows of posters and a menu. The safe choices."},
    {"liveTv", "Live TV", "Built around channels and what is on now."},
    {"suggest", "Decide for me", "Start from a suggestion or a question instead of a menu."},
    {"simple", "Simple and family", "Few things on screen, easy to learn."},
};

// The name doubles as the key that fromKey looks for, so changing one makes a stored setting with
// the old name fall back to marquee. Label and description can be reworded freely.
struct LayoutRow {
    const char *name;
    LayoutGroup::Value group;
    const char *label;
    const char *description;
};

// Row i describes the layout with index i.
constexpr LayoutRow kLayouts[UiLayout::count] = {
    {"marquee", LayoutGroup::everyday, "Marquee",
     "Cinematic. One big feature on Home, a slim icon rail, rows of posters."},
    {"control", LayoutGroup::everyday, "Control Room",
     "Channel-first. Categories, a numbered channel list with what is on now, and a details pane."},
    {"spotlight", LayoutGroup::everyday, "Spotlight",
     "A poster wall. The focused title gets a details panel; navigation is one pill."},
    {"prime", LayoutGroup::liveTv, "Prime Time",
     "The TV guide is Home: details of the highlighted show above a time grid of every channel."},
    {"hub", LayoutGroup::simple, "Hub",
     "A launcher of big colored tiles, with what you were watching underneath. Nothing to learn."},
    {"daylight", LayoutGroup::everyday, "Daylight",
     "The light layout. White cards on soft grey, one green accent, a feature card and what is live."},
    {"cable", LayoutGroup::liveTv, "Cable Box",
     "Opens on a channel with a banner like a cable box. Up and Down change channel, OK plays."},
    {"indexList", LayoutGroup::simple, "Index",
     "Big type and almost no posters. A list of words that opens what is inside. Light to run."},
    {"glass", LayoutGroup::everyday, "Glass",
     "Frosted panels floating over a soft colored backdrop, with a small dock at the bottom."},
    {"bento", LayoutGroup::everyday, "Bento",
     "Home is a board of flat colored tiles: continue, live now, a guide strip, your list and search."},
    {"mosaic", LayoutGroup::liveTv, "Mosaic",
     "Four channel tiles at once with the sound on one of them. Made for sport and news days."},
    {"tonight", LayoutGroup::suggest, "Tonight",
     "An evening planner. One timeline of what is on now, what starts later, what you are halfway through and "
     "what you saved."},
    {"globe", LayoutGroup::liveTv, "Globe",
     "Live TV by country. A dotted world map with a pin on every country that has channels; pick one to see its "
     "channels."},
    {"playground", LayoutGroup::simple, "Playground",
     "Made for a Kids profile. Big colored tiles, a keep-watching card, a bedtime timer and no menu. Grown-ups "
     "asks for the PIN."},
    {"console", LayoutGroup::suggest, "Console",
     "A prompt. Type to find channels, movies and series as you type, or start with a slash for a command. Plain "
     "and fast."},
    {"deck", LayoutGroup::suggest, "Deck",
     "A deck of picks for tonight. Skip, save or play with four keys, or swipe on a phone."},
    {"lounge", LayoutGroup::liveTv, "Lounge",
     "A live channel playing in the top half and a strip of channels under it. Move along the strip to surf; OK "
     "goes full screen."},
    {"madlib", LayoutGroup::suggest, "Madlib",
     "Home is one sentence you fill in: \"Tonight I feel like a movie that is funny, under 2 hours.\" Matching "
     "titles appear underneath."},
    {"matchday", LayoutGroup::liveTv, "Matchday",
     "Sport by kick-off. Today's events from the guide in time order, each with the channels that carry it."},
    {"easy", LayoutGroup::simple, "Easy",
     "Three huge buttons, high contrast and plain words: Watch TV, Movies and shows, Find. Nothing else on "
     "screen."},
    {"wall", LayoutGroup::everyday, "Wall",
     "One big poster wall you move across. The focused poster grows and shows its details; hold OK to zoom out."},
};

} // namespace

QString LayoutGroup::name() const
{
    // The value indexes the table without a range check, which holds as long as a group is made
    // from one of its enumerators and not from a cast number.
    return QString::fromLatin1(kGroups[m_value].name);
}

QString LayoutGroup::label() const
{
    return QString::fromUtf8(kGroups[m_value].label);
}

QString LayoutGroup::description() const
{
    return QString::fromUtf8(kGroups[m_value].description);
}

QString LayoutGroup::toString() const
{
    return QStringLiteral("LayoutGroup.") + name();
}

// Builds a new vector on each call by testing all layouts in index order. For suggest it gives
// tonight, console, deck and madlib, the indexes 11, 14, 15 and 17. Moving a layout to another
// group therefore needs only a change in its row.
std::vector<UiLayout> LayoutGroup::members() const
{
    std::vector<UiLayout> result;
    for (UiLayout layout : UiLayout::values()) {
        if (layout.group() == m_value)
            result.push_back(layout);
    }
    return result;
}

const std::array<LayoutGroup, LayoutGroup::count> &LayoutGroup::values()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. The array starts out filled with everyday, and the loop then gives each slot
    // the value of its own index.
    static const std::array<LayoutGroup, count> all = [] {
        std::array<LayoutGroup, count> list{};
        for (int i = 0; i < count; ++i)
            list[static_cast<std::size_t>(i)] = static_cast<Value>(i);
        return list;
    }();
    return all;
}

UiLayout UiLayout::fromKey(const QString &key)
{
    for (UiLayout layout : values()) {
        // The comparison is case-sensitive and looks at the name, not the label: "indexList" is
        // found, while "Index" or "indexlist" runs through the loop and ends at marquee.
        if (key == QLatin1String(kLayouts[layout.m_value].name))
            return layout;
    }
    return marquee;
}

UiLayout UiLayout::fromIndex(int index)
{
    // The range check must come before the cast, because the other methods use the value as an
    // array index unchecked. With 21 layouts, 20 gives wall, while 21 and -1 give marquee.
    return index >= 0 && index < count ? static_cast<Value>(index) : marquee;
}

const std::array<UiLayout, UiLayout::count> &UiLayout::values()
{
    // The loop relies on the enumerators running from 0 to count - 1 without gaps; a new layout
    // needs count and the table extended along with the enum.
    static const std::array<UiLayout, count> all = [] {
        std::array<UiLayout, count> list{};
        for (int i = 0; i < count; ++i)
            list[static_cast<std::size_t>(i)] = static_cast<Value>(i);
        return list;
    }();
    return all;
}

QString UiLayout::name() const
{
    // Passing this name to fromKey gives the same layout back, provided the names in the table
    // stay unique.
    return QString::fromLatin1(kLayouts[m_value].name);
}

QString UiLayout::label() const
{
    return QString::fromUtf8(kLayouts[m_value].label);
}

QString UiLayout::description() const
{
    return QString::fromUtf8(kLayouts[m_value].description);
}

LayoutGroup UiLayout::group() const
{
    // The enumerator from the row converts implicitly to a LayoutGroup, so callers can ask it for
    // its texts at once.
    return kLayouts[m_value].group;
}

QString UiLayout::toString() const
{
    return QStringLiteral("UiLayout.") + name();
}

} // namespace brintle
