/*
 * Assembles the rows of a home page from the app state's shown catalog, recents, favourites,
 * recommendation and collections. HomeSections does the choosing and HomeModel keeps the result:
 * build() clears the old lists, calls the builders that suit the layout and announces the lists,
 * and the getters turn them into variants when QML reads them. A new layout or app state rebuilds
 * everything, while a new poster scale only changes the looks.
 */
#include "home_views.h"

#include "l10n/l10n.h"
#include "models/media_lists.h"
#include "state/app_state.h"
#include "state/settings_state.h"

#include <QSet>

#include <algorithm>

namespace brintle {

namespace {

// Upper limits per shelf or section; shorter lists are taken whole.
constexpr std::size_t kLiveShelf = 20;
constexpr std::size_t kVodShelf = 30;
constexpr std::size_t kSpotlightVod = 40;
constexpr std::size_t kSpotlightLive = 20;
constexpr std::size_t kSpotlightSection = 60;

// A list within the limit is shared, not copied: 18 items with a count of 20 return the same
// pointer, while 25 give a new list of the first 20.
MediaListPtr firstOf(const MediaListPtr &items, std::size_t count)
{
    if (items->size() <= count)
        return items;
    return makeList(MediaList(items->begin(), items->begin() + static_cast<std::ptrdiff_t>(count)));
}

MediaList firstItems(const MediaListPtr &items, std::size_t count)
{
    // The smaller of the two numbers keeps the end iterator inside a list shorter than `count`.
    return {items->begin(), items->begin() + static_cast<std::ptrdiff_t>(std::min(count, items->size()))};
}

HomeShelf shelf(const char *title, MediaListPtr items, bool dense)
{
    // The title is looked up as a translation key, so it must be one of the fixed English texts.
    // Collection names and the recommendation's reason bypass this helper for that reason and are
    // shown as they are.
    return {tr(QString::fromUtf8(title)), std::move(items), dense};
}

} // namespace

MediaItemPtr HomeSections::hero(const Catalog &catalog)
{
    // The first film, else the first channel. Series are not considered, so a catalog with nothing
    // but series has no hero.
    if (!catalog.movies->empty())
        return catalog.movies->front();
    if (!catalog.live->empty())
        return catalog.live->front();
    return {};
}

QString HomeSections::heroFacts(const MediaItem &item)
{
    QString kind;
    switch (item.kind) {
    case MediaKind::live:
        kind = tr(QStringLiteral("Live"));
        break;
    case MediaKind::series:
        kind = tr(QStringLiteral("Series"));
        break;
    case MediaKind::movie:
        kind = tr(QStringLiteral("Movie"));
        break;
    }
    const QString rating = item.rating.value_or(QString());
    // A missing, empty or "0" rating leaves the kind alone; "7.9" on a film gives "Movie  ·  ★
    // 7.9".
    if (rating.isEmpty() || rating == QStringLiteral("0"))
        return kind;
    return kind + QStringLiteral("  ·  ★ ") + rating;
}

std::vector<HomeShelf> HomeSections::marquee(AppState &state)
{
    const CatalogPtr &shown = state.views().shown();
    std::vector<HomeShelf> out;
    // The order of these calls is the order on the page. Shelves without items are kept in the
    // result, unlike the sections of spotlight().
    out.push_back(shelf("Continue watching", makeList(state.lists().recents()), false));
    out.push_back(shelf("My list", makeList(state.lists().favoriteItems()), false));
    // The shelves come from a temporary vector that lives until the loop ends, so moving them out
    // is fine.
    for (HomeShelf &personal : personalShelves(state, false))
        out.push_back(std::move(personal));
    out.push_back(shelf("Live now", firstOf(shown->live, kLiveShelf), false));
    out.push_back(shelf("Movies", firstOf(shown->movies, kVodShelf), false));
    out.push_back(shelf("Series", firstOf(shown->series, kVodShelf), false));
    return out;
}

std::vector<HomeShelf> HomeSections::control(AppState &state)
{
    const CatalogPtr &shown = state.views().shown();
    std::vector<HomeShelf> out;
    // Live comes first here, ahead of the personal shelves, and all shelves are dense.
    out.push_back(shelf("Live now", firstOf(shown->live, kLiveShelf), true));
    out.push_back(shelf("Continue watching", makeList(state.lists().recents()), true));
    out.push_back(shelf("My list", makeList(state.lists().favoriteItems()), true));
    for (HomeShelf &personal : personalShelves(state, true))
        out.push_back(std::move(personal));
    out.push_back(shelf("Movies", firstOf(shown->movies, kVodShelf), true));
    out.push_back(shelf("Series", firstOf(shown->series, kVodShelf), true));
    return out;
}

std::vector<Section> HomeSections::spotlight(AppState &state)
{
    const CatalogPtr &shown = state.views().shown();
    const MediaList &recents = state.lists().recents();
    const MediaList favorites = state.lists().favoriteItems();

    MediaList all;
    QSet<QString> seen;
    const auto join = [&](const MediaList &items) {
        // An item is kept at its first place only, judged by its key: a film among both the
        // recents and the movies appears once, with the recents. The order of the join() calls
        // thus decides where it stands.
        for (const auto &item : items)
            if (!seen.contains(item->key())) {
                seen.insert(item->key());
                all.push_back(item);
            }
    };
    join(recents);
    join(favorites);
    // The limits apply before duplicates are dropped: if 5 of the first 40 films were already
    // joined, 35 are added and no others fill the gap.
    join(firstItems(shown->movies, kSpotlightVod));
    join(firstItems(shown->series, kSpotlightVod));
    join(firstItems(shown->live, kSpotlightLive));

    // "All" is present even when empty, so there is at least one section; the later ones are added
    // only when they have items.
    std::vector<Section> out{{tr(QStringLiteral("All")), makeList(std::move(all))}};
    if (!recents.empty())
        out.push_back({tr(QStringLiteral("Continue")), makeList(recents)});
    if (!favorites.empty())
        out.push_back({tr(QStringLiteral("My list")), makeList(favorites)});
    for (Section &personal : personalSections(state))
        out.push_back(std::move(personal));
    // Cuts each catalog section to 60 items, a limit separate from the smaller ones used for
    // "All".
    const auto add = [&](const char *title, const MediaListPtr &items) {
        if (!items->empty())
            out.push_back({tr(QString::fromUtf8(title)), firstOf(items, kSpotlightSection)});
    };
    add("Movies", shown->movies);
    add("Series", shown->series);
    add("Live", shown->live);
    return out;
}

std::vector<HomeShelf> HomeSections::personalShelves(AppState &state, bool dense)
{
    std::vector<HomeShelf> out;
    // The recommendation is optional and stands before the collections, with its reason as the
    // title.
    if (const auto &recommendation = state.recommendation())
        out.push_back({recommendation->reason, recommendation->items, dense});
    for (const auto &collection : state.lists().collections())
        out.push_back({collection.first, makeList(state.lists().collectionItems(collection.first)), dense});
    return out;
}

std::vector<Section> HomeSections::personalSections(AppState &state)
{
    std::vector<Section> out;
    for (HomeShelf &shelf : personalShelves(state))
        if (shelf.items && !shelf.items->empty())
            out.push_back({std::move(shelf.title), std::move(shelf.items)});
    return out;
}

double HomeSections::rowHeight(bool dense, double posterScale, bool tv)
{
    // The TV extra is added after scaling: a dense row at scale 1.2 on TV is 150 * 1.2 + 24 = 204.
    return (dense ? 150.0 : 190.0) * posterScale + (tv ? 24.0 : 0.0);
}

HomeModel::HomeModel(QObject *parent) : HomeBase(parent) {}

HomeModel::~HomeModel() = default;

void HomeModel::settingsChanged()
{
    const double scale = settings() ? settings()->posterScale() : 1.0;
    // The lists do not depend on the scale, so no rebuild is needed, and other settings changes
    // end here.
    if (scale == m_posterScale)
        return;
    m_posterScale = scale;
    Q_EMIT looksChanged();
}

void HomeModel::setLayoutName(const QString &name)
{
    const UiLayout layout = UiLayout::fromKey(name);
    // Compares the parsed layouts, so two names that stand for the same one cause no rebuild.
    if (layout == m_layout)
        return;
    m_layout = layout;
    Q_EMIT inputsChanged();
    rebuild();
}

QString HomeModel::home() const
{
    switch (m_layout) {
    case UiLayout::marquee:
        return QStringLiteral("marquee");
    case UiLayout::control:
        return QStringLiteral("control");
    case UiLayout::spotlight:
        return QStringLiteral("spotlight");
    case UiLayout::wall:
        return QStringLiteral("wall");
    default:
        // Layouts without a name here report "own". For these, and for wall, build() produces no
        // lists.
        return QStringLiteral("own");
    }
}

QString HomeModel::layoutLabel() const
{
    return m_layout.label();
}

void HomeModel::build()
{
    // Cleared first, because each layout fills only some of these members; a switch from marquee
    // to spotlight would otherwise keep the old hero and shelves.
    m_hero.reset();
    m_shelves.clear();
    m_sections.clear();
    if (AppState *app = appState()) {
        switch (m_layout) {
        case UiLayout::marquee:
            m_hero = HomeSections::hero(*app->views().shown());
            m_shelves = HomeSections::marquee(*app);
            break;
        case UiLayout::control:
            m_shelves = HomeSections::control(*app);
            break;
        case UiLayout::spotlight:
            m_sections = HomeSections::spotlight(*app);
            break;
        default:
            break;
        }
    }
    // Sent even without an app state, so that a page drops the rows it showed before.
    Q_EMIT listsChanged();
}

QVariant HomeModel::hero() const
{
    // Without a hero the variant is invalid, which QML reads as undefined, instead of one holding
    // a null pointer.
    return m_hero ? QVariant::fromValue(m_hero) : QVariant();
}

QString HomeModel::heroTitle() const
{
    return m_hero ? m_hero->name : QString();
}

QString HomeModel::heroFacts() const
{
    return m_hero ? HomeSections::heroFacts(*m_hero) : QString();
}

QString HomeModel::heroPlot() const
{
    return m_hero ? m_hero->plot.value_or(QString()) : QString();
}

QString HomeModel::heroPicture() const
{
    // A channel gives no picture even if its poster field is set.
    if (!m_hero || m_hero->kind == MediaKind::live)
        return {};
    return m_hero->poster.value_or(QString());
}

bool HomeModel::heroFavorite() const
{
    return m_hero && appState() && appState()->lists().isFavorite(*m_hero);
}

QVariantList HomeModel::shelves() const
{
    QVariantList out;
    for (const HomeShelf &shelf : m_shelves)
        out.append(QVariantMap{{QStringLiteral("title"), shelf.title},
                               {QStringLiteral("dense"), shelf.dense},
                               {QStringLiteral("items"), mediaVariants(*shelf.items)}});
    return out;
}

QVariantList HomeModel::sections() const
{
    QVariantList out;
    for (const Section &section : m_sections)
        out.append(QVariantMap{{QStringLiteral("title"), section.title},
                               {QStringLiteral("count"), static_cast<int>(section.items->size())},
                               {QStringLiteral("items"), QVariant::fromValue(section.items)}});
    return out;
}

double HomeModel::rowHeight(bool dense, bool tv) const
{
    return HomeSections::rowHeight(dense, m_posterScale, tv);
}

bool HomeModel::isFavorite(const QVariant &item) const
{
    // A variant that holds no item gives a null pointer, which counts as not a favourite.
    const auto ptr = item.value<MediaItemPtr>();
    return ptr && appState() && appState()->lists().isFavorite(*ptr);
}

void HomeModel::toggleFavorite(const QVariant &item)
{
    if (const auto ptr = item.value<MediaItemPtr>(); ptr && appState())
        appState()->toggleFavorite(*ptr);
}

bool HomeModel::open(const QVariant &item, const QVariantList &shelf)
{
    const auto ptr = item.value<MediaItemPtr>();
    if (!ptr)
        return false;
    MediaList queue;
    // Only a channel gets its shelf as the queue; films and series open with an empty one. Entries
    // that hold no item are left out.
    if (ptr->kind == MediaKind::live)
        for (const QVariant &entry : shelf)
            if (auto each = entry.value<MediaItemPtr>())
                queue.push_back(std::move(each));
    return openItem(ptr, queue);
}

void HomeModel::menu(QQuickItem *context, const QVariant &item)
{
    // A variant without an item is passed on as null, and the base class then shows no menu.
    itemMenu(context, item.value<MediaItemPtr>());
}

} // namespace brintle
