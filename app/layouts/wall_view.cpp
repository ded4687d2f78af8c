/*
 * Keeps a wall of titles of one kind, filtered, together with the title its pane shows. Inputs
 * arrive through the setters; connectInputs() ties the app state and the settings to the model,
 * and rebuild() derives the list, the shown title and its index from them. The user's pick
 * (m_selected) is held apart from what is shown (m_shown), so a pick can outlast a filter that
 * hides it. Taps and TV focus move the pick, and a tap on the title already shown opens it.
 */
#include "layouts/wall_view.h"

#include "l10n/l10n.h"
#include "layouts/shell_nav.h"
#include "models/media_lists.h"
#include "navigation/navigator.h"
#include "services/catalog/vod_filter.h"
#include "state/app_state.h"
#include "state/settings_state.h"
#include "widgets/tile_grid.h"

#include <array>

namespace brintle {

namespace {

// Indexed by the zoom step, from close up to zoomed out, in units that the poster scale
// multiplies.
constexpr std::array<double, 3> kTileByZoom{190, 140, 96};
constexpr double kLiveScale = 1.5;
// The order is that of the labels in chips(): choose() turns a chip's position into a kind through
// this table, and chosen() turns it back.
constexpr std::array<MediaKind, 3> kKinds{MediaKind::movie, MediaKind::series, MediaKind::live};

} // namespace

WallHomeModel::WallHomeModel(QObject *parent) : QObject(parent) {}

WallHomeModel::~WallHomeModel() = default;

// Titles are compared by key, so an equal title held in another object still counts as the one
// shown. On a TV the focus has already selected the tile, so a tap opens at once.
WallTap WallHomeModel::tapAction(bool tv, const MediaItem &item, const MediaItem *shown)
{
    if (tv || (shown && shown->key() == item.key()))
        return WallTap::open;
    return WallTap::select;
}

QString WallHomeModel::zoomTooltip(int zoom)
{
    switch (zoom) {
    case 0:
        return QStringLiteral("Zoom: close up");
    case 2:
        return QStringLiteral("Zoom: zoomed out");
    default:
        return QStringLiteral("Zoom: normal");
    }
}

// The zoom is clamped so that at() cannot throw. Step 1 for live channels at a poster scale of 1
// gives 140 * 1.5 = 210.
double WallHomeModel::tileCap(int zoom, bool live, double posterScale)
{
    const double base = kTileByZoom.at(static_cast<std::size_t>(std::clamp(zoom, 0, 2)));
    return base * (live ? kLiveScale : 1.0) * posterScale;
}

// Parts without a value are left out along with their separator. A live title with the year 2019
// and a rating of 7.4 reads "2019  ·  ★ 7.4  ·  Live"; a rating of 0 counts as none.
QString WallHomeModel::metaLine(const MediaItemPtr &item, bool live)
{
    if (!item)
        return {};
    QStringList parts;
    if (const auto year = yearOf(item))
        parts.append(QString::number(*year));
    if (const double rating = ratingOf(item); rating > 0)
        parts.append(QStringLiteral("★ ") + QString::number(rating, 'f', 1));
    if (live)
        parts.append(QStringLiteral("Live"));
    return parts.join(QStringLiteral("  ·  "));
}

void WallHomeModel::setAppState(AppState *state)
{
    if (m_app == state)
        return;
    m_app = state;
    connectInputs();
}

void WallHomeModel::setSettings(SettingsState *settings)
{
    if (m_settings == settings)
        return;
    m_settings = settings;
    connectInputs();
}

void WallHomeModel::setNavigator(Navigator *navigator)
{
    if (navigator == m_navigator)
        return;
    m_navigator = navigator;
    Q_EMIT navigatorChanged();
}

void WallHomeModel::setWidth(double width)
{
    if (width == m_width)
        return;
    // The arrangement is compared before and after the change, so resizing a window within one
    // arrangement signals nothing.
    const bool was = wide();
    m_width = width;
    if (was != wide())
        Q_EMIT wideChanged();
}

void WallHomeModel::setTv(bool tv)
{
    if (tv == m_tv)
        return;
    m_tv = tv;
    Q_EMIT wideChanged();
}

bool WallHomeModel::wide() const
{
    return shellIsWide(m_width, m_tv);
}

void WallHomeModel::connectInputs()
{
    // Both links are cut even when just one input changed; otherwise the unchanged one would be
    // connected a second time and each of its changes handled twice.
    disconnect(m_appChanged);
    disconnect(m_settingsChanged);
    // A new catalog, filter, favourite or dead-channel check: the wall again.
    if (m_app)
        m_appChanged = connect(m_app, &AppState::changed, this, &WallHomeModel::rebuild);
    if (m_settings) {
        m_posterScale = m_settings->posterScale();
        m_settingsChanged = connect(m_settings, &SettingsState::changed, this, [this] {
            m_posterScale = m_settings->posterScale();
            // The poster size, or the language of the chips and texts.
            Q_EMIT zoomChanged();
            Q_EMIT looksChanged();
            // The list itself stays as it is: these signals make the bindings read their
            // translated texts again, without filtering anew.
            Q_EMIT listsChanged();
            Q_EMIT shownChanged();
        });
    }
    Q_EMIT inputsChanged();
    Q_EMIT zoomChanged();
    rebuild();
}

void WallHomeModel::rebuild()
{
    ++m_revision;
    MediaListPtr wall = emptyList();
    // Kept apart from an empty wall so that emptyText() can tell a kind without titles from
    // filters that match none.
    m_kindEmpty = true;
    if (m_app) {
        const MediaListPtr &all = itemsOf(*m_app->views().shown(), m_kind);
        m_kindEmpty = all->empty();
        if (!m_kindEmpty)
            wall = live() ? m_app->views().filterChannels(all) : m_app->views().filterVod(filterList(), all);
    }
    m_items.setList(wall);

    // A selection the filters took off the wall stays held: the pane shows the first title until
    // it is back.
    MediaItemPtr shown;
    int index = -1;
    // The pick is looked up by key, and the object shown is the one from the new wall, so the pane
    // gets the fresh data rather than the held copy.
    if (m_selected) {
        const qsizetype found = m_facts.indexOf(wall, m_selected->key());
        if (found >= 0) {
            index = static_cast<int>(found);
            shown = wall->at(static_cast<std::size_t>(found));
        }
    }
    if (!shown && !wall->empty()) {
        index = 0;
        shown = wall->front();
    }
    // The title and its index are stored together before the signals go out, so a handler never
    // sees one without the other.
    m_shown = std::move(shown);
    m_shownIndex = index;
    Q_EMIT listsChanged();
    Q_EMIT shownChanged();
}

QStringList WallHomeModel::chips() const
{
    return {brintle::tr(QStringLiteral("Movies")), brintle::tr(QStringLiteral("Series")),
            brintle::tr(QStringLiteral("Live"))};
}

int WallHomeModel::chosen() const
{
    return static_cast<int>(std::ranges::find(kKinds, m_kind) - kKinds.begin());
}

QString WallHomeModel::filterList() const
{
    return filterListOf(m_kind);
}

QString WallHomeModel::noun() const
{
    return filterNounOf(m_kind);
}

QString WallHomeModel::zoomIcon() const
{
    switch (m_zoom) {
    case 0:
        return QStringLiteral("zoom_in");
    case 2:
        return QStringLiteral("zoom_out_map");
    default:
        return QStringLiteral("zoom_in_map");
    }
}

double WallHomeModel::aspect() const
{
    return gridAspect(m_kind);
}

QString WallHomeModel::emptyText() const
{
    if (!empty())
        return {};
    return m_kindEmpty ? brintle::tr(QStringLiteral("Nothing here yet."))
                       : brintle::tr(QStringLiteral("No titles match the filters."));
}

bool WallHomeModel::favorite() const
{
    return m_shown && m_app && m_app->lists().isFavorite(*m_shown);
}

QString WallHomeModel::favoriteTip() const
{
    return favorite() ? brintle::tr(QStringLiteral("Remove from My List"))
                      : brintle::tr(QStringLiteral("Add to My List"));
}

void WallHomeModel::choose(int chip)
{
    if (chip < 0 || chip >= static_cast<int>(kKinds.size()))
        return;
    m_kind = kKinds.at(static_cast<std::size_t>(chip));
    // Dropping the pick makes rebuild() fall back to the first title of the new kind. Choosing the
    // current chip again does the same.
    m_selected.reset();
    Q_EMIT kindChanged();
    Q_EMIT zoomChanged();
    rebuild();
}

void WallHomeModel::cycleZoom()
{
    m_zoom = (m_zoom + 1) % 3;
    Q_EMIT zoomChanged();
}

void WallHomeModel::hold()
{
    m_zoom = heldZoom(m_zoom);
    Q_EMIT zoomChanged();
}

void WallHomeModel::setShown(MediaItemPtr item, int index)
{
    // The pick is recorded before the early return, since rebuild() searches for m_selected and
    // not for m_shown.
    m_selected = item;
    if (item == m_shown)
        return;
    m_shown = std::move(item);
    m_shownIndex = index;
    Q_EMIT shownChanged();
}

void WallHomeModel::focusItem(int index)
{
    // Outside TV mode the focus leaves the pane alone, and tap() does the selecting.
    if (!m_tv)
        return;
    if (MediaItemPtr item = at(index); item && (!m_shown || item->key() != m_shown->key()))
        setShown(std::move(item), index);
}

// True is returned just when the navigator opened the title, so a tap that selects gives false.
// The first title, shown without a pick, opens on its first tap.
bool WallHomeModel::tap(int index)
{
    MediaItemPtr item = at(index);
    if (!item)
        return false;
    if (tapAction(m_tv, *item, m_shown.get()) == WallTap::select) {
        setShown(std::move(item), index);
        return false;
    }
    // The whole filtered wall goes along with the title, in the order shown.
    return m_navigator && m_navigator->openItem(item, *m_items.list());
}

// An index outside the list gives null, which covers a tile whose index is out of date after the
// wall shrank; callers test for it.
MediaItemPtr WallHomeModel::at(int index) const
{
    const MediaListPtr &list = m_items.list();
    if (index < 0 || index >= static_cast<int>(list->size()))
        return {};
    return list->at(static_cast<std::size_t>(index));
}

bool WallHomeModel::isFavorite(int index) const
{
    const MediaItemPtr item = at(index);
    return item && m_app && m_app->lists().isFavorite(*item);
}

bool WallHomeModel::isOffline(int index) const
{
    const MediaItemPtr item = at(index);
    // The check applies to live channels alone, so a film or series is never marked offline.
    return item && m_app && item->kind == MediaKind::live && m_app->views().isDead(*item);
}

void WallHomeModel::toggleShownFavorite()
{
    if (m_shown && m_app)
        m_app->toggleFavorite(*m_shown);
}

// The width is the caller's and separate from m_width, which decides the arrangement. The tile cap
// already includes zoom, kind and poster scale.
QVariantMap WallHomeModel::geometry(double width) const
{
    const GridGeometry grid = gridGeometry(width, maxTile(), aspect(), spacing());
    return {{QStringLiteral("columns"), grid.columns},
            {QStringLiteral("tileWidth"), grid.tileWidth},
            {QStringLiteral("tileHeight"), grid.tileHeight}};
}

} // namespace brintle
