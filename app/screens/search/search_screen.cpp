/*
 * Holds the search choice (query, kind, sort, rating, languages, category) and derives from it
 * what the search page shows. Setters of the choice store their value and call rebuild(), which
 * reads the catalog and lists through AppState, refills the results, their three sections and the
 * chips, and then signals. Changes of the app or settings state lead to the same rebuild. Two
 * counters tell views apart: one for any refresh, one for changes that need new rows. Tiles are
 * addressed by section and index, and at() turns such a pair into an item or null.
 */
#include "search_screen.h"

#include "l10n/l10n.h"
#include "navigation/navigator.h"
#include "screens/browse/browse_screen.h"
#include "state/app_state.h"
#include "state/settings_state.h"
#include "widgets/item_menu.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <utility>

namespace brintle {

namespace {

constexpr double kGap = 12;

// The inverse of sectionOf() for 0 to 2. The two must agree, since rebuild() files items by one
// and rows() sizes their tiles by the other.
MediaKind sectionKind(int section)
{
    return section == 0 ? MediaKind::live : section == 1 ? MediaKind::movie : MediaKind::series;
}

int sectionOf(MediaKind kind)
{
    return kind == MediaKind::live ? 0 : kind == MediaKind::movie ? 1 : 2;
}

// Translates at the time of the call, so the labels follow a language change once the views read
// them again.
QStringList translated(std::initializer_list<const char *> texts)
{
    QStringList out;
    for (const char *text : texts)
        out << brintle::tr(QString::fromUtf8(text));
    return out;
}

} // namespace

SearchModel::SearchModel(QObject *parent) : QObject(parent)
{
    // The labels are words of the interface language.
    connect(L10n::instance(), &L10n::changed, this, &SearchModel::changed);
}

SearchModel::~SearchModel() = default;

AppState *SearchModel::appState() const
{
    return m_app;
}

void SearchModel::setAppState(AppState *state)
{
    if (m_app == state)
        return;
    m_app = state;
    connectInputs();
}

SettingsState *SearchModel::settingsState() const
{
    return m_settings;
}

void SearchModel::setSettings(SettingsState *settings)
{
    if (m_settings == settings)
        return;
    m_settings = settings;
    connectInputs();
}

// Drops both old connections before making new ones, so swapping one input does not leave the
// other connected twice. Disconnecting an empty handle merely returns false, which covers the
// first call.
void SearchModel::connectInputs()
{
    disconnect(m_appChanged);
    disconnect(m_settingsChanged);
    if (m_app)
        m_appChanged = connect(m_app, &AppState::changed, this, &SearchModel::rebuild);
    if (m_settings)
        m_settingsChanged = connect(m_settings, &SettingsState::changed, this, &SearchModel::rebuild);
    Q_EMIT inputsChanged();
    rebuild();
}

QString SearchModel::filterLabel() const
{
    const int count = filterCount();
    // The counted form stays English, as every counted label does.
    return count == 0 ? brintle::tr(QStringLiteral("Filters")) : QStringLiteral("Filters (%1)").arg(count);
}

QStringList SearchModel::kindLabels() const
{
    return translated({"All", "Channels", "Movies", "Series"});
}

QStringList SearchModel::sortLabels() const
{
    return translated({"Best match", "A to Z", "Top rated"});
}

QStringList SearchModel::ratingLabels() const
{
    return translated({"Any rating", "7 and up", "8 and up"});
}

QVariantList SearchModel::languages() const
{
    QVariantList out;
    for (const LanguageChip &chip : m_languages)
        out << QVariantMap{{QStringLiteral("code"), chip.code},
                           {QStringLiteral("label"), chip.name + QStringLiteral("  ") + QString::number(chip.count)},
                           {QStringLiteral("selected"), m_choice.languages.contains(chip.code)}};
    return out;
}

int SearchModel::categoryChip() const
{
    // The stored index may lie past the chips after a catalog change: 5 with three chips reads as
    // 2. With no chips the inner max turns -1 into 0, which keeps the bounds of clamp in order.
    return std::clamp(m_choice.categoryIndex, 0, std::max(0, static_cast<int>(m_categoryChips.size()) - 1));
}

bool SearchModel::showRecent() const
{
    // Spaces at the ends do not count: " a " has one character left and still shows the recent
    // searches.
    return m_choice.query.trimmed().size() < 2;
}

QStringList SearchModel::searches() const
{
    return m_app ? m_app->lists().searches() : QStringList();
}

const MediaList &SearchModel::section(int section) const
{
    // The function returns a reference, so a section out of range needs an empty list that
    // outlives the call.
    static const MediaList none;
    return section >= 0 && section < kSections ? m_sections.at(static_cast<std::size_t>(section)) : none;
}

void SearchModel::setQuery(const QString &text)
{
    m_choice.query = text;
    // The category index points into the chips of the current kind, and a new query starts again
    // from the first chip, "Any category".
    m_choice.categoryIndex = 0;
    rebuild();
}

void SearchModel::submit(const QString &text)
{
    if (m_app)
        m_app->rememberSearch(text);
}

void SearchModel::spoken(const QString &text)
{
    setQuery(text);
    if (m_app)
        m_app->rememberSearch(text);
}

VoiceInput::NameSource SearchModel::voiceNames() const
{
    if (!m_app)
        return {};
    const CatalogPtr &shown = m_app->views().shown();
    // Below two characters there are no results to favour, so the list starts with the favourites.
    MediaList first = showRecent() ? MediaList() : m_results;
    const MediaList favourites = m_app->lists().favoriteItems();
    const MediaList &recents = m_app->lists().recents();
    first.insert(first.end(), favourites.begin(), favourites.end());
    first.insert(first.end(), recents.begin(), recents.end());
    // The closure takes its lists by value and holds no pointer to this model, so it can run
    // later, after a rebuild has replaced m_results. The names are worked out when it is called,
    // not here.
    return [first = std::move(first), lists = std::vector<MediaListPtr>{shown->live, shown->movies, shown->series}] {
        return likelyNames(first, lists);
    };
}

void SearchModel::pickRecent(const QString &text)
{
    setQuery(text);
}

void SearchModel::clearRecent()
{
    if (m_app)
        m_app->clearSearches();
}

void SearchModel::chooseKind(int index)
{
    // Four kinds, as in kindLabels(). The category goes back to 0 because another kind brings
    // other category names, and the same index would mean a different one.
    m_choice.kind = std::clamp(index, 0, 3);
    m_choice.categoryIndex = 0;
    rebuild();
}

void SearchModel::chooseSort(int index)
{
    m_choice.sort = std::clamp(index, 0, 2);
    rebuild();
}

void SearchModel::chooseRating(int index)
{
    m_choice.rating = std::clamp(index, 0, 2);
    rebuild();
}

void SearchModel::chooseCategory(int index)
{
    // Just the lower bound is held here; categoryChip() limits the upper one when the chip is
    // read.
    m_choice.categoryIndex = std::max(0, index);
    rebuild();
}

void SearchModel::toggleLanguage(const QString &code)
{
    // A new set each time, as a value the results are keyed by.
    QSet<QString> languages = m_choice.languages;
    // remove() tells whether the code was in the set, so one call both tests and unselects; a code
    // that was absent is then added.
    if (!languages.remove(code))
        languages.insert(code);
    m_choice.languages = std::move(languages);
    rebuild();
}

// Opening the panel does not affect the results, so it raises the revision and signals without a
// rebuild.
void SearchModel::toggleFilters()
{
    m_filtersOpen = !m_filtersOpen;
    ++m_revision;
    Q_EMIT changed();
}

void SearchModel::rebuild()
{
    ++m_revision;
    // The old results and scale are kept for the comparison at the end, which decides whether the
    // rows changed. The clear() that follows puts the moved-from list into a known empty state.
    const MediaList before = std::move(m_results);
    const double scaleBefore = m_posterScale;
    m_results.clear();
    for (MediaList &list : m_sections)
        list.clear();
    m_languages.clear();
    m_categoryChips.clear();
    if (m_settings)
        m_posterScale = m_settings->posterScale();
    AppState *app = m_app;
    if (!app) {
        // Without an app state the rows count as changed with no comparison, so views drop what
        // they showed.
        ++m_rowsRevision;
        Q_EMIT changed();
        Q_EMIT rowsChanged();
        return;
    }
    // The lambda returns a reference, as its const auto & says, so the counts of a scope are not
    // copied on the way.
    m_languages = languageStrip(
        m_choice.kind, [app](const QString &scope) -> const auto & { return app->views().languagesFor(scope); });
    // Asked only when used: a new catalog's index is built on first use, and an empty field
    // with every kind needs none.
    if (const std::optional<MediaKind> kind = searchKindOf(m_choice.kind)) {
        const QStringList &names = app->views().searchIndex().categories(*kind);
        if (!names.isEmpty()) {
            // "Any category" takes place 0, so category names start at index 1 and there are at
            // most 41 chips.
            m_categoryChips << brintle::tr(QStringLiteral("Any category"));
            m_categoryChips << names.mid(0, kCategoryChips);
        }
    }
    if (!showRecent()) {
        // The recent keys and category names are passed as functions, so that work is done when
        // the search calls them. They capture the plain app pointer, which is meant for use within
        // the results() call below.
        SearchResults::Inputs inputs{
            .indexedFrom = app->views().shown(),
            .index = &app->views().searchIndex(),
            .favourites = app->lists().favorites(),
            .recentKeys =
                [app] {
                    QSet<QString> keys;
                    for (const MediaItemPtr &item : app->lists().recents())
                        keys.insert(item->key());
                    return keys;
                },
            .categoryName =
                [app](const MediaItemPtr &item) {
                    return item->kind == MediaKind::live ? app->views().liveCategoryName(*item)
                                                         : app->views().vodCategoryName(*item);
                },
        };
        m_results = m_search.results(m_choice, inputs);
        // Appending in result order keeps the chosen sort within each section.
        for (const MediaItemPtr &item : m_results)
            m_sections.at(static_cast<std::size_t>(sectionOf(item->kind))).push_back(item);
    }
    // The poster scale counts too, since it changes the tile size and with it the number of
    // columns, even for equal results.
    const bool newRows = m_results != before || m_posterScale != scaleBefore;
    if (newRows)
        ++m_rowsRevision;
    Q_EMIT changed();
    if (newRows)
        Q_EMIT rowsChanged();
}

QString SearchModel::header(int section) const
{
    // The this-> is needed because the parameter hides the method of the same name.
    const MediaList &items = this->section(section);
    if (items.empty())
        return {};
    // The kind's English name and the count, in every language.
    static constexpr std::array<const char *, kSections> names{"Channels", "Movies", "Series"};
    return QString::fromLatin1(names.at(static_cast<std::size_t>(section))) + QStringLiteral("  \u00b7  ")
        + QString::number(items.size());
}

QVariantList SearchModel::rows(double width) const
{
    QVariantList out;
    for (int s = 0; s < kSections; ++s) {
        const MediaList &items = section(s);
        if (items.empty())
            continue;
        out << QVariantMap{{QStringLiteral("header"), header(s)}, {QStringLiteral("section"), s}};
        const MediaKind kind = sectionKind(s);
        const GridGeometry grid = gridGeometry(width, gridMaxTile(kind, m_posterScale), gridAspect(kind), kGap);
        const int total = static_cast<int>(items.size());
        // Cuts a section into rows of tiles: 14 items in 6 columns give starts 0, 6 and 12 with
        // counts 6, 6 and 2. The entries carry positions instead of items, so a delegate fetches
        // its item with itemAt(). The step needs at least one column to move forward.
        for (int start = 0; start < total; start += grid.columns)
            out << QVariantMap{{QStringLiteral("section"), s},
                               {QStringLiteral("start"), start},
                               {QStringLiteral("count"), std::min(grid.columns, total - start)},
                               {QStringLiteral("tileWidth"), grid.tileWidth},
                               {QStringLiteral("tileHeight"), grid.tileHeight}};
    }
    return out;
}

MediaItemPtr SearchModel::at(int section, int index) const
{
    const MediaList &items = this->section(section);
    // std::cmp_less compares the signed index with the unsigned size without a sign conversion. A
    // tile may ask with an old position after a rebuild and then gets null.
    return index >= 0 && std::cmp_less(index, items.size()) ? items.at(static_cast<std::size_t>(index)) : nullptr;
}

QVariant SearchModel::itemAt(int section, int index) const
{
    const MediaItemPtr item = at(section, index);
    return item ? QVariant::fromValue(item) : QVariant();
}

bool SearchModel::isFavorite(int section, int index) const
{
    const MediaItemPtr item = at(section, index);
    return item && m_app && m_app->lists().isFavorite(*item);
}

bool SearchModel::isOffline(int section, int index) const
{
    const MediaItemPtr item = at(section, index);
    // The kind is tested first, so isDead() is asked about channels and not about films or series.
    return item && item->kind == MediaKind::live && m_app && m_app->views().isDead(*item);
}

bool SearchModel::open(int section, int index)
{
    const MediaItemPtr item = at(section, index);
    if (!item || !m_app)
        return false;
    // Copied first: remembering announces a change, which rebuilds the sections.
    const MediaList queue = item->kind == MediaKind::live ? this->section(section) : MediaList();
    m_app->rememberSearch(m_choice.query);
    // The return value tells whether the navigator opened the item; without a navigator it is
    // false, though the query has been remembered by then.
    return m_navigator && m_navigator->openItem(item, queue);
}

void SearchModel::menu(QQuickItem *context, int section, int index)
{
    itemMenu(context, at(section, index), {m_app, m_settings, m_navigator});
}

bool SearchModel::openDiscover()
{
    return m_navigator && m_navigator->openDiscover();
}

void SearchModel::setNavigator(Navigator *navigator)
{
    if (navigator == m_navigator)
        return;
    m_navigator = navigator;
    Q_EMIT navigatorChanged();
}

} // namespace brintle
