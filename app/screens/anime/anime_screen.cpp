/*
 * Turns the anime selections of the app state into the chips and titles of one tab. A new app or
 * settings object goes through connectInputs, which moves the change signals to it and rebuilds;
 * state changes and newly chosen chips also end in rebuild. That refills the kinds first, since
 * the shown kind, its categories and the titles each depend on the step before, and then emits
 * listsChanged. The chip getters look up their index in those lists when read, and the tile
 * actions find their item by its place in the titles now shown.
 */
#include "screens/anime/anime_screen.h"

#include "l10n/l10n.h"
#include "layouts/shell_nav.h"
#include "state/app_state.h"
#include "state/settings_state.h"
#include "widgets/item_menu.h"
#include "widgets/tile_grid.h"

#include <algorithm>

namespace brintle {

namespace {

const QString kScope = QStringLiteral("anime");

QString kindLabel(MediaKind kind)
{
    switch (kind) {
    case MediaKind::series:
        return brintle::tr(QStringLiteral("Series"));
    case MediaKind::movie:
        return brintle::tr(QStringLiteral("Movies"));
    case MediaKind::live:
        break;
    }
    return brintle::tr(QStringLiteral("Channels"));
}

} // namespace

AnimeModel::AnimeModel(QObject *parent) : QObject(parent) {}

AnimeModel::~AnimeModel() = default;

AppState *AnimeModel::appState() const
{
    return m_app;
}

void AnimeModel::setAppState(AppState *state)
{
    if (m_app == state)
        return;
    m_app = state;
    connectInputs();
}

SettingsState *AnimeModel::settings() const
{
    return m_settings;
}

void AnimeModel::setSettings(SettingsState *settings)
{
    if (m_settings == settings)
        return;
    m_settings = settings;
    connectInputs();
}

Navigator *AnimeModel::navigator() const
{
    return m_navigator;
}

void AnimeModel::setNavigator(Navigator *navigator)
{
    if (m_navigator == navigator)
        return;
    m_navigator = navigator;
    Q_EMIT inputsChanged();
}

void AnimeModel::connectInputs()
{
    // Without this the former objects would go on triggering updates here; a connection that was
    // never made is simply not there to cut.
    disconnect(m_appChanged);
    disconnect(m_settingsChanged);
    if (m_app)
        m_appChanged = connect(m_app, &AppState::changed, this, &AnimeModel::rebuild);
    if (m_settings) {
        // Taken before connecting, so the handler compares with the scale in use and emits only
        // when it differs; other settings changes redraw nothing here.
        m_posterScale = m_settings->posterScale();
        m_settingsChanged = connect(m_settings, &SettingsState::changed, this, [this] {
            const double scale = m_settings->posterScale();
            if (scale == m_posterScale)
                return;
            m_posterScale = scale;
            Q_EMIT looksChanged();
        });
    }
    Q_EMIT inputsChanged();
    Q_EMIT looksChanged();
    rebuild();
}

void AnimeModel::rebuild()
{
    ++m_revision;
    m_kinds.clear();
    m_kindChips.clear();
    m_categoryChips.clear();
    m_categories.clear();
    QStringList kindChips;
    if (m_app) {
        for (const MediaKind kind : {MediaKind::series, MediaKind::movie, MediaKind::live}) {
            const AnimeSelection &anime = m_app->views().animeFor(kind);
            if (!anime.items || anime.items->empty())
                continue;
            // Chips and m_kinds are filled in the same step, so chip i stands for m_kinds[i]; a
            // kind skipped above shifts the later ones down in both.
            m_kinds.push_back(kind);
            kindChips.append(kindLabel(kind) + QStringLiteral("  ") + QString::number(anime.items->size()));
        }
    }
    if (kindChips.size() >= 2)
        m_kindChips = std::move(kindChips);

    const std::optional<MediaKind> shown = kind();
    if (!shown) {
        m_category.reset();
        m_cut.clear();
        m_items.setList(emptyList());
        Q_EMIT listsChanged();
        return;
    }
    const AnimeSelection &anime = m_app->views().animeFor(*shown);
    m_categories = anime.categories;
    // A category that is gone must be dropped before the cut below uses its id.
    if (m_category && std::ranges::none_of(m_categories, [&](const Category &c) { return c.id == *m_category; }))
        m_category.reset();
    if (m_categories.size() >= 2) {
        m_categoryChips.append(brintle::tr(QStringLiteral("All")));
        for (const Category &category : m_categories)
            m_categoryChips.append(category.name);
    }

    if (!m_category)
        m_cut.clear();
    // The cut is made on the full selection and the filter runs on its result.
    m_items.setList(m_app->views().filterVod(kScope, m_category ? m_cut.of(anime.items, *m_category) : anime.items));
    Q_EMIT listsChanged();
}

std::optional<MediaKind> AnimeModel::kind() const
{
    if (m_kinds.empty())
        return std::nullopt;
    // A choice without anime is passed over but not forgotten: if films were chosen and lose their
    // anime, the first present kind shows, and films return once they have some again.
    if (m_chosenKind && std::ranges::find(m_kinds, *m_chosenKind) != m_kinds.end())
        return m_chosenKind;
    return m_kinds.front();
}

QString AnimeModel::kindName() const
{
    const std::optional<MediaKind> shown = kind();
    return shown ? mediaKindName(*shown) : QString();
}

int AnimeModel::kindChip() const
{
    const std::optional<MediaKind> shown = kind();
    if (!shown)
        return -1;
    return static_cast<int>(std::ranges::find(m_kinds, *shown) - m_kinds.begin());
}

int AnimeModel::categoryChip() const
{
    if (!m_category)
        return 0;
    const auto found = std::ranges::find_if(m_categories, [&](const Category &c) { return c.id == *m_category; });
    // Chip 0 is "All", so the third category is chip 3; one not found counts as "All".
    return found == m_categories.end() ? 0 : 1 + static_cast<int>(found - m_categories.begin());
}

double AnimeModel::maxTile() const
{
    // Series stand in when no kind has anime, so the grid still gets a size.
    return gridMaxTile(kind().value_or(MediaKind::series), m_posterScale);
}

double AnimeModel::aspect() const
{
    return gridAspect(kind().value_or(MediaKind::series));
}

void AnimeModel::chooseKind(int chip)
{
    if (chip < 0 || chip >= static_cast<int>(m_kinds.size()))
        return;
    m_chosenKind = m_kinds[static_cast<std::size_t>(chip)];
    // The category came from the list of the kind shown before. Choosing the shown kind again also
    // returns to all its titles.
    m_category.reset();
    rebuild();
    // maxTile depends on the kind and notifies through looksChanged, which rebuild does not emit.
    Q_EMIT looksChanged();
}

void AnimeModel::chooseCategory(int chip)
{
    std::optional<QString> category;
    // Chip 2 takes m_categories[1]; chip 0 and any chip out of range leave the category empty,
    // which shows all titles.
    if (chip > 0 && chip <= static_cast<int>(m_categories.size()))
        category = m_categories[static_cast<std::size_t>(chip - 1)].id;
    if (category == m_category)
        return;
    m_category = std::move(category);
    rebuild();
}

MediaItemPtr AnimeModel::at(int index) const
{
    return gridItemAt(m_items.list(), index);
}

bool AnimeModel::isFavorite(int index) const
{
    const MediaItemPtr item = at(index);
    return item && m_app && m_app->lists().isFavorite(*item);
}

bool AnimeModel::isOffline(int index) const
{
    const MediaItemPtr item = at(index);
    return item && m_app && item->kind == MediaKind::live && m_app->views().isDead(*item);
}

bool AnimeModel::open(int index)
{
    const MediaItemPtr item = at(index);
    return item && m_navigator && m_navigator->openItem(item, *m_items.list());
}

void AnimeModel::menu(QQuickItem *context, int index)
{
    if (const MediaItemPtr item = at(index))
        itemMenu(context, item, {m_app, m_settings, m_navigator});
}

QVariantMap AnimeModel::geometry(double width) const
{
    return gridGeometryMap(width, maxTile(), aspect());
}

bool AnimeModel::browseSeries(QQuickItem *from) const
{
    ShellNav *nav = ShellNav::maybeOf(from);
    if (!nav)
        return false;
    nav->select(tab::series);
    return true;
}

} // namespace brintle
