/*
 * Shows one kind of the catalog in the body the layout asks for: browseView picks the body, and
 * BrowseModel keeps the lists behind it. Setting the app, the settings or the kind runs readLayout
 * and then rebuild, in that order, because the view decides whether sections are built. rebuild
 * takes the catalog, the chips, the filtered titles and the spotlight sections from the same state
 * and emits listsChanged once at the end. Actions on a tile take an index into those titles, so
 * they follow whatever filter and category are in force.
 */
#include "browse_screen.h"

#include "l10n/l10n.h"
#include "models/media_lists.h"
#include "navigation/navigator.h"
#include "state/app_state.h"
#include "state/settings_state.h"
#include "widgets/item_menu.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace brintle {

BrowseView browseView(UiLayout layout, MediaKind kind)
{
    switch (layout) {
    case UiLayout::control:
        return BrowseView::control;
    case UiLayout::spotlight:
        return BrowseView::spotlight;
    case UiLayout::prime:
    case UiLayout::cable:
    case UiLayout::indexList:
    case UiLayout::bento:
    case UiLayout::mosaic:
    case UiLayout::tonight:
    case UiLayout::globe:
    case UiLayout::console:
    case UiLayout::lounge:
    case UiLayout::matchday:
        // With prime, for example, live gives control while movie and series give the grid.
        return kind == MediaKind::live ? BrowseView::control : BrowseView::grid;
    default:
        return BrowseView::grid;
    }
}

QString browseViewName(BrowseView view)
{
    switch (view) {
    case BrowseView::control:
        return QStringLiteral("control");
    case BrowseView::spotlight:
        return QStringLiteral("spotlight");
    case BrowseView::grid:
        break;
    }
    return QStringLiteral("grid");
}

std::vector<Section> spotlightSections(AppState &state, const Catalog &catalog, MediaKind kind)
{
    const MediaListPtr &all = itemsOf(catalog, kind);
    const MediaListPtr items = kind == MediaKind::live ? all : state.views().filterVod(filterListOf(kind), all);
    const CategoryList &categories = *categoriesOf(catalog, kind);
    // One pass over the items, however many categories there are.
    QHash<QString, std::size_t> slotOf;
    // The first of two categories with one id gets the slot: for ids a, b, a the slots are a 0 and
    // b 1, and bucket 2 stays empty.
    for (std::size_t i = 0; i < categories.size(); ++i)
        if (!slotOf.contains(categories[i].id))
            slotOf.insert(categories[i].id, i);
    std::vector<MediaList> buckets(categories.size());
    // An item whose category is not in the list lands in no bucket and shows only under "All".
    for (const auto &item : *items)
        if (const auto found = slotOf.constFind(item->cat); found != slotOf.constEnd())
            buckets[*found].push_back(item);
    std::vector<Section> sections{{brintle::tr(QStringLiteral("All")), items}};
    // Each category gets a section, even an empty one. The lookup goes by id rather than by
    // position, so for ids a, b, a the third category reads bucket 0 and shows the same items as
    // the first; for that reason the bucket is not moved out.
    for (const Category &category : categories)
        sections.push_back({category.name, makeList(buckets[slotOf.value(category.id)])});
    return sections;
}

BrowseModel::BrowseModel(QObject *parent) : QObject(parent) {}

BrowseModel::~BrowseModel() = default;

AppState *BrowseModel::appState() const
{
    return m_app;
}

SettingsState *BrowseModel::settingsState() const
{
    return m_settings;
}

void BrowseModel::setAppState(AppState *state)
{
    if (m_app == state)
        return;
    m_app = state;
    connectInputs();
}

SettingsState *BrowseModel::settings() const
{
    return m_settings;
}

void BrowseModel::setSettings(SettingsState *settings)
{
    if (m_settings == settings)
        return;
    m_settings = settings;
    connectInputs();
}

void BrowseModel::setKind(MediaKind kind)
{
    if (m_kind == kind)
        return;
    m_kind = kind;
    // The category was picked from the former kind's list.
    m_category.reset();
    Q_EMIT inputsChanged();
    readLayout();
    // readLayout rebuilds only when the view changes, and a new kind needs new lists under the
    // same view too.
    rebuild();
}

void BrowseModel::setKindName(const QString &name)
{
    // A name that is no kind falls back to live.
    setKind(mediaKindFromName(name).value_or(MediaKind::live));
}

void BrowseModel::connectInputs()
{
    // Cuts the ties to the former objects, whose changes would otherwise still reach this model.
    disconnect(m_appChanged);
    disconnect(m_settingsChanged);
    if (m_app)
        m_appChanged = connect(m_app, &AppState::changed, this, &BrowseModel::rebuild);
    if (m_settings)
        m_settingsChanged = connect(m_settings, &SettingsState::changed, this, [this] {
            readLayout();
            const double scale = m_settings->posterScale();
            if (scale != m_posterScale) {
                m_posterScale = scale;
                Q_EMIT looksChanged();
            }
        });
    if (m_settings)
        m_posterScale = m_settings->posterScale();
    Q_EMIT inputsChanged();
    Q_EMIT looksChanged();
    readLayout();
    rebuild();
}

void BrowseModel::readLayout()
{
    // With no settings set, the default-constructed layout decides.
    const BrowseView view = browseView(m_settings ? m_settings->layout() : UiLayout(), m_kind);
    if (view == m_view)
        return;
    m_view = view;
    // Another body: the grid's state goes with it.
    m_category.reset();
    Q_EMIT viewChanged();
    rebuild();
}

void BrowseModel::rebuild()
{
    ++m_revision;
    // The empty catalog stands in without a state, so the steps below need no check for null.
    m_catalog = m_app ? m_app->views().shown() : emptyCatalog();
    const MediaListPtr &all = itemsOf(*m_catalog, m_kind);
    // Taken before the filters, so an empty catalog can be told from filters that match nothing.
    m_nothing = all->empty();
    m_categories = categoriesOf(*m_catalog, m_kind);

    QStringList chips{brintle::tr(QStringLiteral("All"))};
    bool known = false;
    // The same pass looks for the chosen category, since one the catalog no longer has must be
    // dropped before the cut.
    for (const Category &category : *m_categories) {
        chips.append(category.name);
        known = known || (m_category && category.id == *m_category);
    }
    m_chips = std::move(chips);
    if (m_category && !known)
        m_category.reset();

    MediaListPtr filtered = all;
    if (m_app && !m_nothing)
        filtered = m_kind == MediaKind::live ? m_app->views().filterChannels(all)
                                             : m_app->views().filterVod(filterList(), all);
    // Filters run over the whole kind and the category is cut from their result.
    if (m_category)
        filtered = m_cut.of(filtered, *m_category);
    else
        m_cut.clear();
    m_items.setList(std::move(filtered));
    m_sections.clear();
    if (m_view == BrowseView::spotlight && m_app)
        m_sections = spotlightSections(*m_app, *m_catalog, m_kind);
    Q_EMIT listsChanged();
}

int BrowseModel::chip() const
{
    if (!m_category || !m_categories)
        return 0;
    const auto found = std::ranges::find_if(*m_categories, [&](const Category &c) { return c.id == *m_category; });
    // The added 1 skips the "All" chip.
    return found == m_categories->end() ? 0 : 1 + static_cast<int>(found - m_categories->begin());
}

QString BrowseModel::nothingText() const
{
    return brintle::tr(QStringLiteral("Nothing here yet."));
}

QString BrowseModel::noMatchText() const
{
    return m_kind == MediaKind::live ? brintle::tr(QStringLiteral("No channels match the filters."))
                                     : brintle::tr(QStringLiteral("No titles match the filters."));
}

double BrowseModel::maxTile() const
{
    return gridMaxTile(m_kind, m_posterScale);
}

QVariant BrowseModel::catalog() const
{
    return QVariant::fromValue(m_catalog);
}

QVariantList BrowseModel::sections() const
{
    QVariantList out;
    for (const Section &section : m_sections)
        out.append(QVariantMap{{QStringLiteral("title"), section.title},
                               {QStringLiteral("count"), static_cast<int>(section.items->size())},
                               {QStringLiteral("items"), QVariant::fromValue(section.items)}});
    return out;
}

void BrowseModel::choose(int chip)
{
    std::optional<QString> category;
    // With three categories, chips 1 to 3 choose entries 0 to 2; chip 0, a negative chip or chip 4
    // clears the choice.
    if (chip > 0 && m_categories && chip <= static_cast<int>(m_categories->size()))
        category = m_categories->at(static_cast<std::size_t>(chip - 1)).id;
    if (category == m_category)
        return;
    m_category = std::move(category);
    rebuild();
}

MediaItemPtr BrowseModel::at(int index) const
{
    return gridItemAt(m_items.list(), index);
}

bool BrowseModel::isFavorite(int index) const
{
    const MediaItemPtr item = at(index);
    return item && m_app && m_app->lists().isFavorite(*item);
}

bool BrowseModel::isOffline(int index) const
{
    const MediaItemPtr item = at(index);
    // The whole list is of one kind, so m_kind decides; films and series carry no offline mark.
    return item && m_app && m_kind == MediaKind::live && m_app->views().isDead(*item);
}

bool BrowseModel::open(int index)
{
    const MediaItemPtr item = at(index);
    // Both state objects must be set, besides the navigator, before a tile opens.
    if (!item || !m_app || !m_settings)
        return false;
    return m_navigator && m_navigator->openItem(item, *m_items.list());
}

void BrowseModel::menu(QQuickItem *context, int index)
{
    if (const MediaItemPtr item = at(index))
        itemMenu(context, item, {m_app, m_settings, m_navigator});
}

QVariantMap BrowseModel::geometry(double width) const
{
    return gridGeometryMap(width, maxTile(), aspect());
}

void BrowseModel::setNavigator(Navigator *navigator)
{
    if (navigator == m_navigator)
        return;
    m_navigator = navigator;
    Q_EMIT navigatorChanged();
}

} // namespace brintle
