/*
 * Checks the navigation tables and the lookup of the shell's nav object. The pure functions take a
 * layout and a few switches (width, anime shown, companion shown, TV mode) and return tab indices,
 * labels, icons or the kind of chrome, and most tests walk a table of cases against them. Tab
 * indices are fixed numbers from 0 to 8, while the order on screen differs per bar, so expected
 * lists hold indices in display order. A highlight is a position in such a list rather than a tab
 * index. The last test builds a small QML tree and looks up the nearest nav object from items
 * inside and outside it.
 */
#include "layouts/shell_nav.h"

#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

#include <set>
#include <vector>

using namespace brintle;

namespace {

using Tabs = std::vector<int>;

// One exception to the shared names: the label and both glyphs that a layout gives a single tab.
// Fifteen layouts rename tab 0, and cable renames tab 1 as well, so the pair of layout and tab is
// the key.
struct Named {
    UiLayout::Value layout;
    int tab;
    const char *label;
    const char *selected;
    const char *plain;
};

// Every layout's own names and glyphs; the rest must come from the Dest table.
const std::vector<Named> kNamed{
    {UiLayout::prime, 0, "Guide", "view_list", "view_list_outlined"},
    {UiLayout::hub, 0, "Hub", "apps", "apps_outlined"},
    {UiLayout::indexList, 0, "Index", "format_list_bulleted", "format_list_bulleted"},
    {UiLayout::mosaic, 0, "Mosaic", "grid_view_rounded", "grid_view"},
    {UiLayout::tonight, 0, "Tonight", "event_note", "event_note_outlined"},
    {UiLayout::globe, 0, "Globe", "public", "public_outlined"},
    {UiLayout::playground, 0, "Playground", "child_care", "child_care_outlined"},
    {UiLayout::console, 0, "Console", "terminal", "terminal"},
    {UiLayout::deck, 0, "Picks", "style", "style_outlined"},
    {UiLayout::lounge, 0, "Lounge", "weekend", "weekend_outlined"},
    {UiLayout::madlib, 0, "Madlib", "edit_note", "edit_note"},
    {UiLayout::matchday, 0, "Matchday", "sports_soccer", "sports_soccer_outlined"},
    {UiLayout::easy, 0, "Easy", "accessibility_new", "accessibility_new"},
    {UiLayout::wall, 0, "Wall", "grid_view_rounded", "grid_view"},
    {UiLayout::cable, 0, "Live", "live_tv", "live_tv_outlined"},
    {UiLayout::cable, 1, "Channels", "list", "list"},
};

// Scans kNamed for the pair and returns a pointer into that constant vector, which stays valid for
// the whole run. Null means the layout has no name of its own for the tab, and the caller then
// expects the shared table's values.
const Named *namedFor(UiLayout layout, int tab)
{
    for (const auto &n : kNamed)
        if (n.layout == layout && n.tab == tab)
            return &n;
    return nullptr;
}

} // namespace

TEST(DestTable, LabelsAndGlyphsForEveryLayoutAndTab)
{
    // Position is the tab index, so the order must match the tab numbering: 5 is Search, 6
    // Settings, 7 Anime and 8 the companion tab.
    const char *labels[] = {"Home", "Live", "Guide", "Movies", "Series", "Search", "Settings", "Anime", "Marvik"};
    for (UiLayout layout : UiLayout::values()) {
        for (int t = 0; t < tab::count; ++t) {
            SCOPED_TRACE(layout.name().toStdString() + " tab " + std::to_string(t));
            const Dest &dest = dests().at(static_cast<size_t>(t));
            if (const Named *n = namedFor(layout, t)) {
                EXPECT_EQ(destLabel(layout, t), QString::fromLatin1(n->label));
                EXPECT_EQ(destIcon(layout, t, true), QString::fromLatin1(n->selected));
                EXPECT_EQ(destIcon(layout, t, false), QString::fromLatin1(n->plain));
            } else {
                EXPECT_EQ(destLabel(layout, t), QString::fromLatin1(labels[t]));
                EXPECT_EQ(destIcon(layout, t, true), QString::fromLatin1(dest.filled));
                // The call without a third argument must give the unselected glyph, which covers
                // the default as well.
                EXPECT_EQ(destIcon(layout, t), QString::fromLatin1(dest.outlined));
            }
        }
    }
    // The loop compares icons with the very table they are read from, so it can't notice a wrong
    // entry there. These literals pin a few entries independently. Search has the same glyph in
    // both states.
    EXPECT_STREQ(dests()[5].outlined, "search");
    EXPECT_STREQ(dests()[5].filled, "search");
    EXPECT_STREQ(dests()[8].outlined, "explore_outlined");
}

TEST(TopTabs, PrimeHasNoGuideTabAndHiddenTabsDrop)
{
    // Anime (7) sits before Search (5), and the companion tab (8) comes last. Settings (6) appears
    // in none of the lists. Prime lacks 2 because its tab 0 is already labelled Guide.
    for (UiLayout layout : UiLayout::values()) {
        SCOPED_TRACE(layout.name().toStdString());
        const bool prime = layout == UiLayout::prime;
        EXPECT_EQ(topTabs(layout, true, true), prime ? Tabs({0, 1, 3, 4, 7, 5, 8}) : Tabs({0, 1, 2, 3, 4, 7, 5, 8}));
        EXPECT_EQ(topTabs(layout, false, true), prime ? Tabs({0, 1, 3, 4, 5, 8}) : Tabs({0, 1, 2, 3, 4, 5, 8}));
        EXPECT_EQ(topTabs(layout, true, false), prime ? Tabs({0, 1, 3, 4, 7, 5}) : Tabs({0, 1, 2, 3, 4, 7, 5}));
        EXPECT_EQ(topTabs(layout, false, false), prime ? Tabs({0, 1, 3, 4, 5}) : Tabs({0, 1, 2, 3, 4, 5}));
    }
}

TEST(PhoneTabs, EveryLayoutWithAndWithoutTheExtraTabs)
{
    // Layouts that share one split of the tabs between the phone bar and its More list. The lists
    // are written for anime shown and companion hidden, and the loop derives the other
    // combinations from them.
    struct Row {
        std::vector<UiLayout::Value> layouts;
        Tabs bar;
        Tabs more;
    };
    const std::vector<Row> rows{
        {{UiLayout::marquee, UiLayout::globe, UiLayout::console, UiLayout::matchday}, {0, 1, 2, 3}, {4, 7, 5, 6}},
        {{UiLayout::control}, {0, 1, 2, 5}, {3, 4, 7, 6}},
        {{UiLayout::prime}, {0, 1, 3, 4}, {7, 5, 6}},
        {{UiLayout::hub, UiLayout::indexList, UiLayout::playground, UiLayout::easy}, {0, 5, 6}, {}},
        {{UiLayout::daylight, UiLayout::glass, UiLayout::bento, UiLayout::mosaic}, {0, 1, 3}, {2, 4, 7, 5, 6}},
        {{UiLayout::cable}, {0, 2, 3}, {1, 4, 7, 5, 6}},
        {{UiLayout::lounge}, {0, 2, 3, 4}, {1, 7, 5, 6}},
        {{UiLayout::spotlight, UiLayout::tonight, UiLayout::deck, UiLayout::madlib, UiLayout::wall},
         {0, 1, 3, 4},
         {2, 7, 5, 6}},
    };
    // Collects distinct layout indices, so that the size check after the loop fails when a layout
    // is left out of the rows. A layout listed twice would count once.
    std::set<int> covered;
    for (const Row &row : rows) {
        for (UiLayout layout : row.layouts) {
            SCOPED_TRACE(layout.name().toStdString());
            covered.insert(layout.index());
            EXPECT_EQ(phoneTabs(layout, true, false), (PhoneTabs{row.bar, row.more}));
            // Hiding anime must remove 7 and keep the order of the rest: {4, 7, 5, 6} becomes {4,
            // 5, 6}. For hub and its like the list is empty and stays so.
            Tabs noAnime = row.more;
            std::erase(noAnime, 7);
            EXPECT_EQ(phoneTabs(layout, false, false).more, noAnime);
            // The companion tab goes just before Settings, and only where there is a More list.
            Tabs withCompanion = row.more;
            // Inserting one before the end puts 8 ahead of the closing 6: {4, 7, 5, 6} becomes {4,
            // 7, 5, 8, 6}. The check for an empty list is needed because end() - 1 is not a valid
            // position there.
            if (!withCompanion.empty())
                withCompanion.insert(withCompanion.end() - 1, 8);
            EXPECT_EQ(phoneTabs(layout, true, true), (PhoneTabs{row.bar, withCompanion}));
        }
    }
    EXPECT_EQ(covered.size(), static_cast<size_t>(UiLayout::count));
}

TEST(PhoneTabs, CasesAsTheBarsReadThem)
{
    // Turns indices into the words a user reads, joined by commas, so a wrong order or a wrong
    // per-layout name shows in one string comparison.
    auto labels = [](UiLayout layout, const Tabs &tabs) {
        QStringList out;
        for (int t : tabs)
            out << destLabel(layout, t);
        return out.join(QLatin1Char(','));
    };
    // Cable is the confusing case: its tab 0 is labelled Live and its tab 1 Channels. The bar {0,
    // 2, 3} therefore reads "Live,Guide,Movies", while tab::live itself sits in the More list
    // under the name Channels.
    const PhoneTabs cable = phoneTabs(UiLayout::cable, true, true);
    EXPECT_EQ(labels(UiLayout::cable, cable.bar), QStringLiteral("Live,Guide,Movies"));
    EXPECT_EQ(labels(UiLayout::cable, cable.more), QStringLiteral("Channels,Series,Anime,Search,Marvik,Settings"));
    EXPECT_EQ(cable.more.front(), tab::live);

    for (bool anime : {false, true})
        for (bool companion : {false, true})
            EXPECT_EQ(labels(UiLayout::hub, phoneTabs(UiLayout::hub, anime, companion).bar),
                      QStringLiteral("Hub,Search,Settings"));
    // Movies is not in the hub bar and there is no More entry to light up, so the highlight falls
    // back to position 0.
    EXPECT_EQ(NavTables::phoneHighlight(QStringLiteral("hub"), true, true, tab::movies), 0) << "no More entry";

    EXPECT_EQ(labels(UiLayout::control, phoneTabs(UiLayout::control, true, true).more),
              QStringLiteral("Movies,Series,Anime,Marvik,Settings"));
    EXPECT_EQ(labels(UiLayout::prime, topTabs(UiLayout::prime, true, true)),
              QStringLiteral("Guide,Live,Movies,Series,Anime,Search,Marvik"));
    // A tab in the More list highlights More, one past the bar.
    EXPECT_EQ(NavTables::phoneHighlight(QStringLiteral("cable"), true, true, tab::live), 3);
    // Guide is tab 2 but stands second in cable's bar {0, 2, 3}, hence position 1.
    EXPECT_EQ(NavTables::phoneHighlight(QStringLiteral("cable"), true, true, tab::guide), 1);
}

TEST(ShellTables, RailOrderAndItsHighlight)
{
    // Unlike the top tabs, the rail includes Settings (6) and keeps it last, after the companion
    // tab.
    EXPECT_EQ(railOrder(true, true), Tabs({0, 1, 2, 3, 4, 7, 5, 8, 6}));
    EXPECT_EQ(railOrder(false, false), Tabs({0, 1, 2, 3, 4, 5, 6}));
    // The anime tab still current after it was hidden: the first destination lights up.
    EXPECT_EQ(NavTables::railHighlight(false, false, tab::anime), 0);
    // With anime shown and the companion hidden the rail is {0, 1, 2, 3, 4, 7, 5, 6}, so Settings,
    // tab 6, lights position 7.
    EXPECT_EQ(NavTables::railHighlight(true, false, tab::settings), 7);
}

TEST(ShellTables, StartTab)
{
    struct Case {
        const char *name;
        int startTab;
        int lastTab;
        bool anime;
        bool companion;
        int expected;
    };
    // A start tab of -1 means the remembered tab. Values are first held within 0 to 8, so 12
    // becomes 8 and 30 becomes 8. If the resulting page is hidden, the answer is 0 rather than a
    // neighbouring tab, as with 12 when the companion is off.
    const Case cases[] = {
        {"remembered tab clamped to the companion page", -1, 12, true, true, 8},
        {"clamped to a hidden companion page", -1, 12, true, false, 0},
        {"remembered below range", -1, -5, true, true, 0},
        {"anime hidden", 7, 0, false, true, 0},
        {"anime shown", 7, 0, true, false, 7},
        {"fixed start ignores the last tab", 2, 5, true, true, 2},
        {"fixed start above range", 30, 1, true, true, 8},
    };
    for (const Case &c : cases)
        EXPECT_EQ(shellStartTab(c.startTab, c.lastTab, c.anime, c.companion), c.expected) << c.name;
}

TEST(ShellTables, ChromeByWidthLayoutAndTab)
{
    // The width limit is inclusive at 800. The second argument makes the shell wide at any of
    // these widths, even 320.
    EXPECT_FALSE(shellIsWide(799, false));
    EXPECT_TRUE(shellIsWide(800, false));
    EXPECT_TRUE(shellIsWide(320, true));

    struct Case {
        UiLayout::Value layout;
        bool wide;
        int tab;
        ShellChrome expected;
    };
    // Layouts that open on an index differ between tab 0 and the rest: wide hub shows nothing on
    // tab 0 and hubBar on tab 1. Narrow hub keeps phoneNav, whereas narrow easy gets indexBackBar,
    // so the same layout family must be checked at both widths.
    const Case cases[] = {
        {UiLayout::marquee, true, 0, ShellChrome::rail},       {UiLayout::marquee, false, 0, ShellChrome::phoneNav},
        {UiLayout::hub, true, 0, ShellChrome::none},           {UiLayout::hub, true, 1, ShellChrome::hubBar},
        {UiLayout::mosaic, true, 3, ShellChrome::hubBar},      {UiLayout::cable, false, 1, ShellChrome::phoneNav},
        {UiLayout::hub, false, 1, ShellChrome::phoneNav},      {UiLayout::indexList, false, 0, ShellChrome::none},
        {UiLayout::easy, false, 4, ShellChrome::indexBackBar}, {UiLayout::playground, true, 4, ShellChrome::hubBar},
        {UiLayout::glass, true, 2, ShellChrome::glassDock},    {UiLayout::glass, false, 2, ShellChrome::glassPhoneNav},
        {UiLayout::bento, true, 0, ShellChrome::topNav},       {UiLayout::spotlight, true, 6, ShellChrome::topNav},
        {UiLayout::wall, false, 6, ShellChrome::phoneNav},
    };
    for (const Case &c : cases)
        EXPECT_EQ(shellChrome(c.layout, c.wide, c.tab), c.expected)
            << UiLayout(c.layout).name().toStdString() << " wide=" << c.wide << " tab=" << c.tab;
}

TEST(ShellTables, BackGuard)
{
    // TV mode on Live goes Home; on Home back passes on.
    EXPECT_TRUE(shellBlocksBack(UiLayout::marquee, tab::live, true));
    EXPECT_FALSE(shellBlocksBack(UiLayout::marquee, tab::home, true));
    EXPECT_FALSE(shellBlocksBack(UiLayout::marquee, tab::live, false));
    // These layouts hold back outside TV mode too, on a tab other than Home. Hub is the contrast
    // below: it lets back pass on from Search.
    for (UiLayout layout : {UiLayout::indexList, UiLayout::cable, UiLayout::easy, UiLayout::playground}) {
        EXPECT_TRUE(shellBlocksBack(layout, tab::search, false)) << layout.name().toStdString();
        EXPECT_FALSE(shellBlocksBack(layout, tab::home, false)) << layout.name().toStdString();
    }
    EXPECT_FALSE(shellBlocksBack(UiLayout::hub, tab::search, false));
}

TEST(ShellNavOf, TheNearestShellAroundAnItemAndNoneOutside)
{
    // Built from QML as the shell declares it, so the test sees the parent QML gives the object.
    QQmlEngine engine;
    QQmlComponent component(&engine);
    // Two shells are nested so that the lookup has a nearer and a farther candidate. "deep" is two
    // levels below the outer one, and "inInner" lies inside both.
    component.setData("import QtQuick\nimport Brintle\n"
                      "Item {\n"
                      "  readonly property ShellNav nav: ShellNav { objectName: 'outer' }\n"
                      "  Item { Item { objectName: 'deep' } }\n"
                      "  Item { objectName: 'inner'\n"
                      "    readonly property ShellNav nav: ShellNav { objectName: 'innerNav' }\n"
                      "    Item { objectName: 'inInner' } }\n"
                      "}\n",
                      QUrl());
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    auto *rootItem = qobject_cast<QQuickItem *>(root.get());
    // Searches the whole QObject tree under the root by objectName, so it still finds an item
    // after its visual parent has changed.
    const auto named = [&](const char *name) { return root->findChild<QQuickItem *>(QString::fromLatin1(name)); };

    ASSERT_NE(ShellNav::maybeOf(named("deep")), nullptr);
    EXPECT_EQ(ShellNav::maybeOf(named("deep"))->objectName(), "outer");
    // The lookup starts at the item itself, since the root has no shell above it and still finds
    // its own.
    EXPECT_EQ(ShellNav::maybeOf(rootItem)->objectName(), "outer");
    EXPECT_EQ(ShellNav::maybeOf(named("inInner"))->objectName(), "innerNav");

    QQuickItem outside;
    EXPECT_EQ(ShellNav::maybeOf(&outside), nullptr);
    EXPECT_EQ(ShellNav::maybeOf(nullptr), nullptr);
    // An item taken out of the shell no longer reaches it.
    named("deep")->setParentItem(&outside);
    // setParentItem changes the visual parent and leaves QObject ownership with the root. The null
    // result shows that the lookup follows the visual tree.
    EXPECT_EQ(ShellNav::maybeOf(named("deep")), nullptr);
}
