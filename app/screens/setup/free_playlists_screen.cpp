/*
 * Offers free playlists in four tabs and turns the chosen ones into a single source for AppState.
 * The tab, the query and the index each lead to refresh(), which rebuilds the shown rows from the
 * current tab's lists. Choices are kept apart from those rows, as copies matched by id, so they
 * survive a change of tab or filter. Countries are loaded asynchronously when their tab is first
 * opened, and again after the index changes. Adding works on a copy of the choices, may ask first,
 * and leaves the load running detached.
 */
#include "screens/setup/free_playlists_screen.h"

#include "controls/confirm_dialog.h"
#include "l10n/l10n.h"
#include "services/diagnostics/detach.h"
#include "state/app_state.h"

#include <QQuickItem>

#include <algorithm>

namespace brintle {

namespace {

constexpr int kListsWithoutAsking = 12;

} // namespace

// `index` is joined directly to a path that begins with a slash. Only the second entry depends on
// it; the first has its own host. The closing flag of each entry is `large`, which addingTakesLong
// reads.
FreeLists moreFreeLists(const QString &index)
{
    return {
        {QStringLiteral("freetv"), QStringLiteral("Free-TV"),
         QStringLiteral("Free-to-air channels curated by the Free-TV project (https://github.com/Free-TV/IPTV), "
                        "grouped by country"),
         QString::fromLatin1(kFreeTvHost) + QStringLiteral("/Free-TV/IPTV/master/playlist.m3u8"), false},
        {QStringLiteral("org-all-country"), QStringLiteral("Every iptv-org channel, by country"),
         QStringLiteral("The whole iptv-org directory in one list. Large: slow to load on a weak device"),
         index + QStringLiteral("/iptv/index.country.m3u"), true},
    };
}

// Twelve ordinary lists pass without a question and thirteen do not; a single list marked `large`
// is enough to ask.
bool addingTakesLong(const FreeLists &chosen)
{
    return chosen.size() > std::size_t(kListsWithoutAsking)
        || std::any_of(chosen.begin(), chosen.end(), [](const FreeList &list) { return list.large; });
}

// However many lists are chosen, they become one m3u source whose address holds one URL per line,
// in the order of choice.
Source freeListsSource(const FreeLists &chosen)
{
    QStringList addresses;
    for (const FreeList &list : chosen)
        addresses.append(list.url);
    return Source{freeSourceName(chosen), SourceType::m3u, addresses.join(QLatin1Char('\n')), {}, {}};
}

FreePlaylistsModel::FreePlaylistsModel(QObject *parent)
    : QAbstractListModel(parent), m_playlists(std::make_shared<const FreePlaylists>())
{
    connect(L10n::instance(), &L10n::changed, this, &FreePlaylistsModel::textsChanged);
    connect(L10n::instance(), &L10n::changed, this, &FreePlaylistsModel::shownChanged);
    refresh();
}

FreePlaylistsModel::~FreePlaylistsModel() = default;

void FreePlaylistsModel::setApp(AppState *app)
{
    if (app == m_app)
        return;
    m_app = app;
    Q_EMIT appChanged();
}

void FreePlaylistsModel::setIndexHost(const QString &host)
{
    if (host == m_playlists->index())
        return;
    m_playlists = std::make_shared<const FreePlaylists>(host);
    // The flag has to be cleared before loadCountries, which would otherwise return early and
    // leave the tab empty for the new index.
    m_countriesAsked = false;
    m_countries.reset();
    if (m_tab == 1)
        loadCountries();
    refresh();
    Q_EMIT indexHostChanged();
}

// The positions are the tab numbers that setTab accepts and tabLists switches on, so the three
// must change together.
QStringList FreePlaylistsModel::tabs()
{
    return {brintle::tr(QStringLiteral("Categories")), brintle::tr(QStringLiteral("Countries")),
            brintle::tr(QStringLiteral("Languages")), brintle::tr(QStringLiteral("More"))};
}

void FreePlaylistsModel::setTab(int tab)
{
    if (tab < 0 || tab > 3 || tab == m_tab)
        return;
    m_tab = tab;
    if (m_tab == 1)
        loadCountries();
    Q_EMIT tabChanged();
    refresh();
}

void FreePlaylistsModel::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    refresh();
}

void FreePlaylistsModel::loadCountries()
{
    if (m_countriesAsked)
        return;
    m_countriesAsked = true;
    // The coroutine takes its state as parameters, not captures: parameters are copied into its
    // frame, while the lambda object is gone once loadCountries returns. The shared pointer also
    // keeps the playlists alive if setIndexHost replaces them during the load.
    auto run = [](QPointer<FreePlaylistsModel> self, std::shared_ptr<const FreePlaylists> playlists) -> QCoro::Task<> {
        auto loading = playlists->loadFreeCountries();
        FreeListsPtr countries = co_await std::move(loading);
        // A new index since then asks again for its own.
        if (!self || self->m_playlists != playlists)
            co_return;
        self->m_countries = std::move(countries);
        self->refresh();
    };
    detach(run(this, m_playlists), QStringLiteral("free countries"));
}

// Returns copies, which lets refresh move entries out without emptying the source lists. The
// countries tab is empty until its load has finished.
FreeLists FreePlaylistsModel::tabLists() const
{
    switch (m_tab) {
    case 0:
        return *m_playlists->freeCategories();
    case 1:
        return m_countries ? *m_countries : FreeLists{};
    case 2:
        return *m_playlists->freeLanguages();
    default:
        return moreFreeLists(m_playlists->index());
    }
}

void FreePlaylistsModel::refresh()
{
    // The match ignores case and outer spaces: " GER " finds "Germany" and "Algeria" alike.
    const QString query = m_query.trimmed().toLower();
    FreeLists shown;
    for (FreeList &list : tabLists())
        if (query.isEmpty() || list.name.toLower().contains(query))
            shown.push_back(std::move(list));
    beginResetModel();
    m_shown = std::move(shown);
    endResetModel();
    Q_EMIT shownChanged();
}

bool FreePlaylistsModel::isChosen(const QString &id) const
{
    return std::any_of(m_chosen.begin(), m_chosen.end(), [&](const FreeList &list) { return list.id == id; });
}

QString FreePlaylistsModel::allTitle() const
{
    // Joined from a number and English words: English in every language.
    return (allChecked() ? QStringLiteral("Clear all %1 shown") : QStringLiteral("Select all %1 shown"))
        .arg(m_shown.size());
}

bool FreePlaylistsModel::allChecked() const
{
    // all_of is true for an empty range, so without the first test an empty tab would offer to
    // clear its rows.
    return !m_shown.empty()
        && std::all_of(m_shown.begin(), m_shown.end(), [this](const FreeList &list) { return isChosen(list.id); });
}

QString FreePlaylistsModel::countText() const
{
    if (m_chosen.empty())
        return brintle::tr(QStringLiteral("Nothing selected"));
    return QString::number(m_chosen.size()) + QStringLiteral(" selected");
}

QString FreePlaylistsModel::addText() const
{
    if (m_chosen.size() <= 1)
        return brintle::tr(QStringLiteral("Add"));
    return QStringLiteral("Add %1 lists").arg(m_chosen.size());
}

int FreePlaylistsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

QVariant FreePlaylistsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const FreeList &list = m_shown[std::size_t(index.row())];
    switch (role) {
    case ListIdRole:
        return list.id;
    case NameRole:
        return list.name;
    case DescriptionRole:
        return list.description;
    case ChosenRole:
        return isChosen(list.id);
    default:
        return {};
    }
}

QHash<int, QByteArray> FreePlaylistsModel::roleNames() const
{
    return {{ListIdRole, "listId"}, {NameRole, "name"}, {DescriptionRole, "description"}, {ChosenRole, "chosen"}};
}

void FreePlaylistsModel::toggle(int row, bool on)
{
    if (row < 0 || row >= rowCount())
        return;
    const FreeList &list = m_shown[std::size_t(row)];
    // Erasing before adding keeps each id single when a chosen row is switched on again, and moves
    // it to the end: A, B becomes B, A. `list` refers into m_shown, so the erase leaves it valid.
    std::erase_if(m_chosen, [&](const FreeList &other) { return other.id == list.id; });
    if (on)
        m_chosen.push_back(list);
    Q_EMIT dataChanged(index(row), index(row), {ChosenRole});
    Q_EMIT shownChanged();
}

// Acts on the rows that pass the filter only; choices from other tabs or hidden by the query stay.
void FreePlaylistsModel::setAll(bool on)
{
    for (const FreeList &list : m_shown) {
        if (on && !isChosen(list.id))
            m_chosen.push_back(list);
        else if (!on)
            std::erase_if(m_chosen, [&](const FreeList &other) { return other.id == list.id; });
    }
    // With no rows the last index would be -1, so the signal is skipped.
    if (!m_shown.empty())
        Q_EMIT dataChanged(index(0), index(rowCount() - 1), {ChosenRole});
    Q_EMIT shownChanged();
}

void FreePlaylistsModel::clear()
{
    // Unlike setAll(false), this also drops choices that are not on show.
    m_chosen.clear();
    if (!m_shown.empty())
        Q_EMIT dataChanged(index(0), index(rowCount() - 1), {ChosenRole});
    Q_EMIT shownChanged();
}

// Yields false when nothing is chosen, there is no app, the user declines, or the model or app
// goes away while the question is open. True means the source was handed over, not that it has
// loaded.
QCoro::Task<bool> FreePlaylistsModel::addChosen(QQuickItem *context)
{
    QPointer<FreePlaylistsModel> self(this);
    // Copied before the await, so changes made to the selection while the dialog is open do not
    // alter what was asked about.
    const FreeLists lists = m_chosen;
    if (lists.empty() || !m_app)
        co_return false;
    if (addingTakesLong(lists)) {
        // Joined from a number and English words: English in every language.
        auto asking = confirmDialog(context, brintle::tr(QStringLiteral("This may take a while")),
                                    QStringLiteral("%1 lists will be downloaded and combined. On a phone or a TV stick "
                                                   "that can take a minute or more, and the library will be big.")
                                        .arg(lists.size()),
                                    brintle::tr(QStringLiteral("Add anyway")), true);
        const bool goOn = co_await std::move(asking);
        if (!goOn || !self || !self->m_app)
            co_return false;
    }
    // The page does not wait for the load: the root or the page below shows it.
    detach(self->m_app->addSource(freeListsSource(lists)), QStringLiteral("free lists"));
    Q_EMIT self->added();
    co_return true;
}

void FreePlaylistsModel::add(QQuickItem *context)
{
    detach(addChosen(context), QStringLiteral("free lists"));
}

} // namespace brintle
