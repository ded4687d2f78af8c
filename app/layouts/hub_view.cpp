/*
 * Builds the hub launcher's board from the app state: a greeting, a row of tiles and one shelf of
 * titles. The setters store their input and announce inputsChanged; those that affect the board
 * then run rebuild, which refills the members and emits changed. The state's and settings' change
 * signals and a language change lead to the same rebuild. The constructor only connects, so the
 * board stays empty until the first rebuild. The getters and activate work on the last built
 * tiles, not on the live state.
 */
#include "layouts/hub_view.h"

#include "l10n/l10n.h"
#include "layouts/shell_nav.h"
#include "models/media_lists.h"
#include "state/app_state.h"
#include "state/settings_state.h"

#include <QQuickItem>

#include <algorithm>

namespace brintle {

namespace {

// The names that QML compares against. There is no default case, so a compiler that checks enum
// switches can point out a variant added later; normal leaves the switch and shares the final
// return.
QString variantName(HubTile::Variant variant)
{
    switch (variant) {
    case HubTile::Variant::big:
        return QStringLiteral("big");
    case HubTile::Variant::compact:
        return QStringLiteral("compact");
    case HubTile::Variant::normal:
        break;
    }
    return QStringLiteral("normal");
}

// The suffix brings its own leading space and is not translated: 12 with " channels" gives "12
// channels".
QString count(std::size_t n, const char *suffix)
{
    return QString::number(n) + QString::fromLatin1(suffix);
}

} // namespace

HubHomeModel::HubHomeModel(QObject *parent) : QObject(parent)
{
    connect(L10n::instance(), &L10n::changed, this, &HubHomeModel::rebuild);
}

HubHomeModel::~HubHomeModel() = default;

AppState *HubHomeModel::appState() const
{
    return m_app;
}

void HubHomeModel::setAppState(AppState *state)
{
    if (m_app == state)
        return;
    // The stored handle cuts just this one connection, and must be used before it is overwritten
    // below. On the first call it is empty and disconnect does nothing.
    disconnect(m_appChanged);
    m_app = state;
    if (m_app)
        m_appChanged = connect(m_app, &AppState::changed, this, &HubHomeModel::rebuild);
    Q_EMIT inputsChanged();
    rebuild();
}

SettingsState *HubHomeModel::settings() const
{
    return m_settings;
}

void HubHomeModel::setSettings(SettingsState *settings)
{
    if (m_settings == settings)
        return;
    disconnect(m_settingsChanged);
    m_settings = settings;
    // The anime page setting decides whether its tile is there.
    if (m_settings)
        m_settingsChanged = connect(m_settings, &SettingsState::changed, this, &HubHomeModel::rebuild);
    Q_EMIT inputsChanged();
    rebuild();
}

// No rebuild here: no tile depends on the navigator, which is read only when Favorites is
// activated.
void HubHomeModel::setNavigator(Navigator *navigator)
{
    if (m_navigator == navigator)
        return;
    m_navigator = navigator;
    Q_EMIT inputsChanged();
}

void HubHomeModel::setWidth(qreal width)
{
    if (qFuzzyCompare(m_width, width))
        return;
    // Has to be read before m_width changes, since wide() computes from the member each time.
    const bool wasWide = wide();
    m_width = width;
    Q_EMIT inputsChanged();
    // A resize that stays on one side of the wide limit leaves the tiles as they are, so dragging
    // a window does not rebuild the board at each step.
    if (wide() != wasWide)
        rebuild();
}

void HubHomeModel::setTv(bool tv)
{
    if (m_tv == tv)
        return;
    m_tv = tv;
    // wide already gives the new answer to handlers of this signal, while the tiles are still the
    // old ones until rebuild emits changed.
    Q_EMIT inputsChanged();
    rebuild();
}

bool HubHomeModel::wide() const
{
    return shellIsWide(m_width, m_tv);
}

// An empty function is allowed and brings back the system time.
void HubHomeModel::setClock(Clock clock)
{
    m_clock = std::move(clock);
    rebuild();
}

// The tests run in order, so each one relies on those before it: 4 is night, 5 to 11 morning, 18
// to 23 evening, and what is left, 12 to 17, afternoon.
QString HubHomeModel::greetingFor(int hour)
{
    if (hour < 5)
        return brintle::tr(QStringLiteral("Good night"));
    if (hour < 12)
        return brintle::tr(QStringLiteral("Good morning"));
    if (hour >= 18)
        return brintle::tr(QStringLiteral("Good evening"));
    return brintle::tr(QStringLiteral("Good afternoon"));
}

// Starts from nothing each time, so no tile or shelf title survives from an earlier state. Without
// an app state the counts stay 0 and the shelf is empty, but the five fixed tiles are still made.
void HubHomeModel::rebuild()
{
    const QDateTime now = m_clock ? m_clock() : QDateTime::currentDateTime();
    // The clock may answer in another time zone, so the hour is taken after conversion: 22:00 UTC
    // is hour 0 at UTC+2 and gives the night greeting. The greeting then stands until the next
    // rebuild.
    m_greeting = greetingFor(now.toLocalTime().time().hour());
    m_tiles.clear();
    m_shelf.clear();
    m_shelfTitle.clear();
    const bool isWide = wide();
    std::size_t channels = 0;
    std::size_t films = 0;
    std::size_t series = 0;
    std::size_t favorites = 0;
    std::optional<QString> onNow;
    bool anime = false;
    int animeCount = 0;
    if (m_app) {
        const Catalog &shown = *m_app->views().shown();
        channels = shown.live->size();
        films = shown.movies->size();
        series = shown.series->size();
        favorites = m_app->lists().favoriteItems().size();
        // front() needs a channel, so an empty live list leaves onNow unset.
        if (!shown.live->empty())
            onNow = QStringLiteral("On now: ") + shown.live->front()->name;
        anime = m_app->animeVisible();
        // The count is asked for only when the anime page is visible.
        animeCount = anime ? m_app->views().animeCount() : 0;
        const MediaList &recents = m_app->lists().recents();
        // Recently watched titles win and are taken whole; the live channels only fill in when
        // there are none.
        if (!recents.empty()) {
            m_shelfTitle = brintle::tr(QStringLiteral("Continue watching"));
            m_shelf = recents;
        } else {
            m_shelfTitle = brintle::tr(QStringLiteral("Live now"));
            // Keeps the end iterator inside the list: 7 channels give 7, 300 give kLiveShelf,
            // which is 20.
            const std::size_t first = std::min(kLiveShelf, shown.live->size());
            m_shelf.assign(shown.live->begin(), shown.live->begin() + static_cast<std::ptrdiff_t>(first));
        }
    }
    using V = HubTile::Variant;
    // Looks the English text up as the translation key. The guide's subtitle goes through it too,
    // unlike the counts.
    const auto title = [](const char *text) { return brintle::tr(QString::fromLatin1(text)); };
    m_tiles.push_back({QStringLiteral("live"), title("Live TV"), count(channels, " channels"), onNow,
                       QStringLiteral("live_tv"), QColor(0x1f, 0xc4, 0xaf), QColor(0x0b, 0x5f, 0x78), V::big,
                       tab::live});
    m_tiles.push_back({QStringLiteral("movies"), title("Movies"), count(films, " titles"), std::nullopt,
                       QStringLiteral("movie"), QColor(0xff, 0x5d, 0x8f), QColor(0xa3, 0x21, 0x4f), V::normal,
                       tab::movies});
    m_tiles.push_back({QStringLiteral("series"), title("Series"), count(series, " shows"), std::nullopt,
                       QStringLiteral("layers"), QColor(0x8c, 0x6b, 0xff), QColor(0x43, 0x22, 0x8f), V::normal,
                       tab::series});
    m_tiles.push_back({QStringLiteral("guide"), title("Guide"), title("Now and next"), std::nullopt,
                       QStringLiteral("view_list"), QColor(0x4c, 0x8d, 0xff), QColor(0x1c, 0x3f, 0x96), V::normal,
                       tab::guide});
    // The missing tab is what makes activate open the lists page instead of selecting a tab.
    m_tiles.push_back({QStringLiteral("favorites"), title("Favorites"), count(favorites, " saved"), std::nullopt,
                       QStringLiteral("star_border"), QColor(0xff, 0xb0, 0x2e), QColor(0xb2, 0x5a, 0x0a), V::normal,
                       std::nullopt});
    const QColor slate(0x30, 0x33, 0x4a);
    const QColor slateDeep(0x26, 0x28, 0x36);
    // Search and settings get tiles only on a wide board. The order of these last three blocks
    // sets the board order: search, anime, settings.
    if (isWide)
        m_tiles.push_back({QStringLiteral("search"), title("Search"), QString(), std::nullopt, QStringLiteral("search"),
                           slate, slateDeep, V::compact, tab::search});
    // On a wide board anime is a compact tile without a subtitle, between the other compact ones;
    // on a narrow one it is a normal tile with its count.
    if (anime)
        m_tiles.push_back({QStringLiteral("anime"), title("Anime"),
                           isWide ? QString() : count(static_cast<std::size_t>(animeCount), " titles"), std::nullopt,
                           QStringLiteral("auto_awesome"), QColor(0xff, 0x7a, 0x59), QColor(0x9c, 0x2f, 0x4a),
                           isWide ? V::compact : V::normal, tab::anime});
    if (isWide)
        m_tiles.push_back({QStringLiteral("settings"), title("Settings"), QString(), std::nullopt,
                           QStringLiteral("settings_outlined"), slate, slateDeep, V::compact, tab::settings});
    Q_EMIT changed();
}

// The map sorts by id and so loses the board order; tileList keeps it. A tile without an on-now
// line gives an empty string, so QML finds the same keys in each entry.
QVariantMap HubHomeModel::tiles() const
{
    QVariantMap out;
    for (const HubTile &tile : m_tiles)
        out.insert(tile.id,
                   QVariantMap{{QStringLiteral("title"), tile.title},
                               {QStringLiteral("subtitle"), tile.subtitle},
                               {QStringLiteral("onNow"), tile.onNow.value_or(QString())},
                               {QStringLiteral("icon"), tile.icon},
                               {QStringLiteral("from"), tile.from},
                               {QStringLiteral("to"), tile.to},
                               {QStringLiteral("variant"), variantName(tile.variant)}});
    return out;
}

// Asks the built tiles rather than the state, so the answer agrees with the board on show until
// the next rebuild.
bool HubHomeModel::animeShown() const
{
    return std::ranges::any_of(m_tiles, [](const HubTile &tile) { return tile.id == QLatin1String("anime"); });
}

QVariantList HubHomeModel::shelfItems() const
{
    return mediaVariants(m_shelf);
}

bool HubHomeModel::activate(const QString &id, QQuickItem *context)
{
    // Only tiles on the board can be activated: "search" on a narrow board is not found and gives
    // false.
    const auto tile = std::ranges::find_if(m_tiles, [&](const HubTile &each) { return each.id == id; });
    if (tile == m_tiles.end())
        return false;
    // Favorites needs no shell; without a navigator the answer is false, otherwise it is whatever
    // openMyLists reports.
    if (!tile->tab)
        return m_navigator && m_navigator->openMyLists();
    ShellNav *nav = ShellNav::maybeOf(context);
    if (!nav)
        return false;
    nav->select(*tile->tab);
    return true;
}

} // namespace brintle
