#pragma once

#include "models/ui_layout.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <QVariantList>

#include <array>
#include <vector>

class QQuickItem;

namespace brintle {

// Tab numbers shared by every tab table, the "startTab" and "lastTab" settings and the soft keys.
namespace tab {
inline constexpr int home = 0;
inline constexpr int live = 1;
inline constexpr int guide = 2;
inline constexpr int movies = 3;
inline constexpr int series = 4;
inline constexpr int search = 5;
inline constexpr int settings = 6;
inline constexpr int anime = 7;
inline constexpr int companion = 8;
inline constexpr int count = 9;
} // namespace tab

// One tab's glyphs (Material Icons names) and English label.
struct Dest {
    const char *outlined;
    const char *filled;
    const char *label;
};

[[nodiscard]] const std::array<Dest, tab::count> &dests();

// The translated label of a tab in a layout; a few layouts name their Home (and cable its Live) tab.
[[nodiscard]] QString destLabel(UiLayout layout, int tab);
// The same before translation: the key of the translation table.
[[nodiscard]] QString englishDestLabel(UiLayout layout, int tab);
[[nodiscard]] QString destIcon(UiLayout layout, int tab, bool selected = false);

// The top bar's tabs, Settings left out (the bar adds it at the right).
[[nodiscard]] std::vector<int> topTabs(UiLayout layout, bool animeVisible, bool companionVisible);

struct PhoneTabs {
    std::vector<int> bar;
    std::vector<int> more;
    friend bool operator==(const PhoneTabs &, const PhoneTabs &) = default;
};
[[nodiscard]] PhoneTabs phoneTabs(UiLayout layout, bool animeVisible, bool companionVisible);

// The navigation rail of the wide marquee layout.
[[nodiscard]] std::vector<int> railOrder(bool animeVisible, bool companionVisible);

// What the shell shows around its tab bodies.
enum class ShellChrome {
    none,         // the launcher-style layouts on Home
    rail,         // wide marquee
    hubBar,       // wide launcher-style layouts off Home
    glassDock,    // wide glass
    topNav,       // every other wide layout
    indexBackBar, // narrow indexList, easy, playground off Home
    glassPhoneNav,
    phoneNav,
};

// TV mode is wide at any width.
[[nodiscard]] bool shellIsWide(qreal width, bool tv);
[[nodiscard]] ShellChrome shellChrome(UiLayout layout, bool wide, int tab);
// Whether a back request is turned into going Home instead of leaving.
[[nodiscard]] bool shellBlocksBack(UiLayout layout, int tab, bool tv);
// The tab the shell opens on: "lastTab" when "startTab" is negative, clamped, and Home for a
// hidden anime or companion tab.
[[nodiscard]] int shellStartTab(int startTab, int lastTab, bool animeVisible, bool companionVisible);

// The current tab and the select operation, placed by the shell around its page for the tab
// bodies and home pages under it.
class ShellNav : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int tab READ tab WRITE setTab NOTIFY tabChanged FINAL)

public:
    explicit ShellNav(QObject *parent = nullptr) : QObject(parent) {}

    [[nodiscard]] int tab() const { return m_tab; }
    void setTab(int tab);

    // Asks the shell to make `tab` current.
    Q_INVOKABLE void select(int tab) { Q_EMIT selectRequested(tab); }

    // The ShellNav of the nearest shell around `item`, null outside any shell (a page pushed over
    // the shell, a test scene). A shell keeps its ShellNav as a direct child object of its root.
    [[nodiscard]] static ShellNav *maybeOf(const QQuickItem *item);

Q_SIGNALS:
    void tabChanged();
    void selectRequested(int tab);

private:
    int m_tab = 0;
};

// The tab tables for QML, which has no free functions.
class NavTables : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit NavTables(QObject *parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE [[nodiscard]] static QString label(const QString &layout, int tab);
    // The labels before translation, for QML to look up as it binds: qsTr(NavTables.englishLabel(...)).
    Q_INVOKABLE [[nodiscard]] static QString englishLabel(const QString &layout, int tab);
    Q_INVOKABLE [[nodiscard]] static QString englishDestLabel(int tab);
    Q_INVOKABLE [[nodiscard]] static QString icon(const QString &layout, int tab, bool selected);
    Q_INVOKABLE [[nodiscard]] static QString destLabel(int tab);
    Q_INVOKABLE [[nodiscard]] static QString outlinedIcon(int tab);
    Q_INVOKABLE [[nodiscard]] static QString filledIcon(int tab);
    Q_INVOKABLE [[nodiscard]] static QVariantList topTabs(const QString &layout, bool anime, bool companion);
    Q_INVOKABLE [[nodiscard]] static QVariantList phoneBar(const QString &layout, bool anime, bool companion);
    Q_INVOKABLE [[nodiscard]] static QVariantList phoneMore(const QString &layout, bool anime, bool companion);
    Q_INVOKABLE [[nodiscard]] static QVariantList railOrder(bool anime, bool companion);
    // The entry of the phone bar to highlight: the tab's position, else More (one past the bar)
    // when there is a More entry, else the first.
    Q_INVOKABLE [[nodiscard]] static int phoneHighlight(const QString &layout, bool anime, bool companion, int tab);
    // The rail destination to highlight: the tab's position, else the first.
    Q_INVOKABLE [[nodiscard]] static int railHighlight(bool anime, bool companion, int tab);
    // ShellNav::maybeOf for QML.
    Q_INVOKABLE [[nodiscard]] static brintle::ShellNav *shellNavOf(QQuickItem *item);
    // The clock's text: the local time of day.
    Q_INVOKABLE [[nodiscard]] static QString time(const QDateTime &now, bool use24h);
};

} // namespace brintle
