/*
 * Decides which tabs a layout offers, how they are labelled and drawn, which bar surrounds them
 * and which one opens first. Tables keyed by tab number feed free functions for C++, and NavTables
 * wraps these for QML, turning a layout key into a UiLayout and a vector into a QVariantList. A
 * layout's label or icon is looked up among the overrides first and then in the shared table.
 * ShellNav holds the current tab, and code below a shell finds it by walking up the item parents.
 */
#include "shell_nav.h"

#include "l10n/l10n.h"
#include "services/guide/time_format.h"

#include <QQuickItem>

#include <algorithm>

namespace brintle {

namespace {

// A tab that one layout renames. The selected icon comes before the plain one here, while Dest
// lists outlined before filled, so rows can't be copied between the two tables unchanged.
struct LayoutDest {
    UiLayout layout;
    int tab;
    const char *label;
    const char *selectedIcon;
    const char *icon; // the same glyph when both are one
};

// Tabs a layout names and draws its own way; everything else comes from the Dest table.
constexpr std::array<LayoutDest, 16> kOverrides{{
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
}};

// Null means the layout has no entry of its own for the tab: cable with tab 1 gives "Channels",
// cable with tab 2 gives null and the callers fall back to "Guide".
const LayoutDest *overrideFor(UiLayout layout, int tab)
{
    const auto *it =
        std::ranges::find_if(kOverrides, [&](const LayoutDest &d) { return d.layout == layout && d.tab == tab; });
    return it == kOverrides.end() ? nullptr : it;
}

// Clamps, so a number out of range still gets an entry: -1 reads as Home and 12 as tab 8.
const Dest &destOf(int tab)
{
    return dests().at(static_cast<size_t>(std::clamp(tab, 0, tab::count - 1)));
}

void dropHidden(std::vector<int> &tabs, bool animeVisible, bool companionVisible)
{
    std::erase_if(
        tabs, [&](int t) { return (t == tab::anime && !animeVisible) || (t == tab::companion && !companionVisible); });
}

UiLayout layoutOf(const QString &name)
{
    return UiLayout::fromKey(name);
}

QVariantList toVariants(const std::vector<int> &tabs)
{
    QVariantList out;
    out.reserve(static_cast<qsizetype>(tabs.size()));
    for (int t : tabs)
        out.append(t);
    return out;
}

} // namespace

const std::array<Dest, tab::count> &dests()
{
    // The position in this array is the tab number, so the rows must keep the order of the
    // constants in namespace tab.
    static constexpr std::array<Dest, tab::count> kDests{{
        {"home_outlined", "home", "Home"},
        {"live_tv_outlined", "live_tv", "Live"},
        {"view_list_outlined", "view_list", "Guide"},
        {"movie_outlined", "movie", "Movies"},
        {"tv_outlined", "tv", "Series"},
        {"search", "search", "Search"},
        {"settings_outlined", "settings", "Settings"},
        {"auto_awesome_outlined", "auto_awesome", "Anime"},
        {"explore_outlined", "explore", "Marvik"},
    }};
    return kDests;
}

QString destLabel(UiLayout layout, int tab)
{
    return tr(englishDestLabel(layout, tab));
}

QString englishDestLabel(UiLayout layout, int tab)
{
    if (const auto *o = overrideFor(layout, tab))
        return QString::fromLatin1(o->label);
    return QString::fromLatin1(destOf(tab).label);
}

QString destIcon(UiLayout layout, int tab, bool selected)
{
    if (const auto *o = overrideFor(layout, tab))
        return QString::fromLatin1(selected ? o->selectedIcon : o->icon);
    const Dest &d = destOf(tab);
    return QString::fromLatin1(selected ? d.filled : d.outlined);
}

std::vector<int> topTabs(UiLayout layout, bool animeVisible, bool companionVisible)
{
    // In prime Home is the guide, so there is no Guide tab of its own.
    std::vector<int> tabs =
        layout == UiLayout::prime ? std::vector<int>{0, 1, 3, 4, 7, 5, 8} : std::vector<int>{0, 1, 2, 3, 4, 7, 5, 8};
    dropHidden(tabs, animeVisible, companionVisible);
    return tabs;
}

// Splits the tabs between the phone's bar and its More entry. With both optional tabs visible, a
// layout in the default case gets bar 0, 1, 3, 4 and more 2, 7, 5, 8, 6.
PhoneTabs phoneTabs(UiLayout layout, bool animeVisible, bool companionVisible)
{
    PhoneTabs tabs;
    switch (layout) {
    case UiLayout::marquee:
    case UiLayout::globe:
    case UiLayout::console:
    case UiLayout::matchday:
        tabs = {{0, 1, 2, 3}, {4, 7, 5, 6}};
        break;
    case UiLayout::control:
        tabs = {{0, 1, 2, 5}, {3, 4, 7, 6}};
        break;
    case UiLayout::prime:
        tabs = {{0, 1, 3, 4}, {7, 5, 6}};
        break;
    case UiLayout::hub:
    case UiLayout::indexList:
    case UiLayout::playground:
    case UiLayout::easy:
        tabs = {{0, 5, 6}, {}};
        break;
    case UiLayout::daylight:
    case UiLayout::glass:
    case UiLayout::bento:
    case UiLayout::mosaic:
        tabs = {{0, 1, 3}, {2, 4, 7, 5, 6}};
        break;
    case UiLayout::cable:
        tabs = {{0, 2, 3}, {1, 4, 7, 5, 6}};
        break;
    case UiLayout::lounge:
        tabs = {{0, 2, 3, 4}, {1, 7, 5, 6}};
        break;
    default:
        tabs = {{0, 1, 3, 4}, {2, 7, 5, 6}};
        break;
    }
    // The lists above don't hold the companion tab yet, so there is nothing of it to drop; it is
    // added below when visible.
    dropHidden(tabs.bar, animeVisible, true);
    dropHidden(tabs.more, animeVisible, true);
    // Launcher layouts carry the extra tabs as tiles on their home pages instead.
    if (companionVisible && !tabs.more.empty()) {
        // Companion goes just before Settings, which stands last in each non-empty list above.
        auto settings = std::ranges::find(tabs.more, tab::settings);
        tabs.more.insert(settings, tab::companion);
    }
    return tabs;
}

std::vector<int> railOrder(bool animeVisible, bool companionVisible)
{
    // Display order, not number order: Anime sits after Series, and Settings closes the rail. With
    // both optional tabs hidden this leaves 0, 1, 2, 3, 4, 5, 6.
    std::vector<int> tabs{0, 1, 2, 3, 4, 7, 5, 8, 6};
    dropHidden(tabs, animeVisible, companionVisible);
    return tabs;
}

bool shellIsWide(qreal width, bool tv)
{
    return tv || width >= 800;
}

// Layouts without a case of their own get the common bar for their width, so hub, cable and mosaic
// have a bare Home when wide but the phone navigation on each tab when narrow.
ShellChrome shellChrome(UiLayout layout, bool wide, int tab)
{
    const bool home = tab == tab::home;
    if (wide) {
        switch (layout) {
        case UiLayout::marquee:
            return ShellChrome::rail;
        case UiLayout::hub:
        case UiLayout::indexList:
        case UiLayout::cable:
        case UiLayout::easy:
        case UiLayout::playground:
        case UiLayout::mosaic:
            return home ? ShellChrome::none : ShellChrome::hubBar;
        case UiLayout::glass:
            return ShellChrome::glassDock;
        default:
            return ShellChrome::topNav;
        }
    }
    switch (layout) {
    case UiLayout::indexList:
    case UiLayout::easy:
    case UiLayout::playground:
        return home ? ShellChrome::none : ShellChrome::indexBackBar;
    case UiLayout::glass:
        return ShellChrome::glassPhoneNav;
    default:
        return ShellChrome::phoneNav;
    }
}

// Width plays no part: off Home and without TV mode, hub lets the back request through while cable
// turns it into going Home.
bool shellBlocksBack(UiLayout layout, int tab, bool tv)
{
    if (tab == tab::home)
        return false;
    return tv || layout == UiLayout::indexList || layout == UiLayout::cable || layout == UiLayout::easy
        || layout == UiLayout::playground;
}

int shellStartTab(int startTab, int lastTab, bool animeVisible, bool companionVisible)
{
    // Clamped before the visibility test, so a stored 12 becomes 8 and is then checked as the
    // companion tab. With startTab -1, lastTab 7 and anime hidden, the result is Home.
    const int wanted = std::clamp(startTab < 0 ? lastTab : startTab, 0, tab::count - 1);
    if ((wanted == tab::anime && !animeVisible) || (wanted == tab::companion && !companionVisible))
        return tab::home;
    return wanted;
}

void ShellNav::setTab(int tab)
{
    // Setting the same tab again stays silent, which also ends a two-way binding instead of
    // letting it loop.
    if (tab == m_tab)
        return;
    m_tab = tab;
    Q_EMIT tabChanged();
}

ShellNav *ShellNav::maybeOf(const QQuickItem *item)
{
    for (const QQuickItem *at = item; at != nullptr; at = at->parentItem()) {
        // Direct children only: a deep search could pick up the ShellNav of another shell nested
        // somewhere below this item.
        if (auto *nav = at->findChild<ShellNav *>(QString(), Qt::FindDirectChildrenOnly))
            return nav;
    }
    return nullptr;
}

ShellNav *NavTables::shellNavOf(QQuickItem *item)
{
    return ShellNav::maybeOf(item);
}

QString NavTables::label(const QString &layout, int tab)
{
    return brintle::destLabel(layoutOf(layout), tab);
}

QString NavTables::englishLabel(const QString &layout, int tab)
{
    return brintle::englishDestLabel(layoutOf(layout), tab);
}

// Takes no layout, so it gives the shared name: tab 0 is "Home" here even where a layout calls it
// something else.
QString NavTables::englishDestLabel(int tab)
{
    return QString::fromLatin1(destOf(tab).label);
}

QString NavTables::icon(const QString &layout, int tab, bool selected)
{
    return brintle::destIcon(layoutOf(layout), tab, selected);
}

QString NavTables::destLabel(int tab)
{
    return brintle::tr(QString::fromLatin1(destOf(tab).label));
}

QString NavTables::outlinedIcon(int tab)
{
    return QString::fromLatin1(destOf(tab).outlined);
}

QString NavTables::filledIcon(int tab)
{
    return QString::fromLatin1(destOf(tab).filled);
}

QVariantList NavTables::topTabs(const QString &layout, bool anime, bool companion)
{
    // The namespace is needed because the member of the same name hides the free function.
    return toVariants(brintle::topTabs(layoutOf(layout), anime, companion));
}

QVariantList NavTables::phoneBar(const QString &layout, bool anime, bool companion)
{
    return toVariants(phoneTabs(layoutOf(layout), anime, companion).bar);
}

QVariantList NavTables::phoneMore(const QString &layout, bool anime, bool companion)
{
    return toVariants(phoneTabs(layoutOf(layout), anime, companion).more);
}

QVariantList NavTables::railOrder(bool anime, bool companion)
{
    return toVariants(brintle::railOrder(anime, companion));
}

// For a layout in the default case the bar is 0, 1, 3, 4: tab 3 gives 2, and tab 5 gives 4, the
// More entry. In hub, which has no More, tab 1 gives 0.
int NavTables::phoneHighlight(const QString &layout, bool anime, bool companion, int tab)
{
    const PhoneTabs tabs = phoneTabs(layoutOf(layout), anime, companion);
    const auto at = std::ranges::find(tabs.bar, tab);
    if (at != tabs.bar.end())
        return static_cast<int>(at - tabs.bar.begin());
    return tabs.more.empty() ? 0 : static_cast<int>(tabs.bar.size());
}

// The flags must match the rail on screen, since hidden tabs shift the rest: tab 5 is at 6 with
// anime shown and at 5 without it.
int NavTables::railHighlight(bool anime, bool companion, int tab)
{
    const auto order = brintle::railOrder(anime, companion);
    const auto at = std::ranges::find(order, tab);
    return at == order.end() ? 0 : static_cast<int>(at - order.begin());
}

QString NavTables::time(const QDateTime &now, bool use24h)
{
    return fmtTime(now.toLocalTime(), use24h);
}

} // namespace brintle
