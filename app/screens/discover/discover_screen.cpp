/*
 * Asks the metadata service for six title lists, matches each title against the shown catalog and
 * turns the result into rows of cards. Changes of the state or the settings lead to start, which
 * launches two independent coroutines: load fills m_lists and buildMatcher fills m_matcher. Both
 * end in rebuild, which needs the two results before it can make a row. An answer that arrives
 * after a newer request or catalog has taken over is dropped. Cards are addressed by their place
 * in the current m_rows, so a place holds only until the next rebuild.
 */
#include "discover_screen.h"

#include "controls/popup_layer.h"
#include "l10n/l10n.h"
#include "navigation/navigator.h"
#include "services/diagnostics/detach.h"
#include "services/metadata/library_matcher.h"
#include "state/app_state.h"
#include "state/settings_state.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <QUrl>

#include <algorithm>
#include <utility>

namespace brintle {

// The index of an entry is also its slot in m_lists and the spec of its row, so the order here is
// the order on the page. The size 6 is repeated in m_lists and in load and has to change with it.
// Titles are translated when rows() reads them.
const std::array<DiscoverRowSpec, 6> kDiscoverRows{{
    {"trending/movie/week", "Trending movies", false},
    {"trending/tv/week", "Trending series", true},
    {"movie/popular", "Popular movies", false},
    {"tv/popular", "Popular series", true},
    {"movie/top_rated", "Top rated movies", false},
    {"tv/top_rated", "Top rated series", true},
}};

DiscoverAbout discoverAbout(const DiscoverTitle &title)
{
    DiscoverAbout about;
    about.heading = title.year ? QStringLiteral("%1 (%2)").arg(title.title).arg(*title.year) : title.title;
    // The fixed format keeps one decimal, so 8 reads "8.0".
    if (title.voteAverage)
        about.rating = QStringLiteral("\u2605 ") + QString::number(*title.voteAverage, 'f', 1);
    about.overview = title.overview.isEmpty() ? brintle::tr(QStringLiteral("No description from your provider yet."))
                                              : title.overview;
    return about;
}

DiscoverModel::DiscoverModel(QObject *parent) : QObject(parent) {}

DiscoverModel::~DiscoverModel() = default;

void DiscoverModel::setAppState(AppState *state)
{
    if (m_app == state)
        return;
    m_app = state;
    connectInputs();
}

void DiscoverModel::setSettings(SettingsState *settings)
{
    if (m_settings == settings)
        return;
    m_settings = settings;
    connectInputs();
}

// Drops both old connections before making new ones; otherwise a replaced state would still call
// start, and an unchanged one would call it twice.
void DiscoverModel::connectInputs()
{
    disconnect(m_appChanged);
    disconnect(m_settingsChanged);
    if (m_app)
        m_appChanged = connect(m_app, &AppState::changed, this, &DiscoverModel::start);
    // The key is a setting: setting one starts the load.
    if (m_settings)
        m_settingsChanged = connect(m_settings, &SettingsState::changed, this, &DiscoverModel::start);
    Q_EMIT inputsChanged();
}

bool DiscoverModel::hasKey() const
{
    return m_app && !m_app->tmdb().apiKey().isEmpty();
}

QString DiscoverModel::status() const
{
    // The missing key is tested first, so it wins even over lists already loaded.
    if (!hasKey())
        return QStringLiteral("noKey");
    if (m_pending || !m_started)
        return QStringLiteral("loading");
    // One list that arrived is enough to go on, even an empty one; only a missing value counts as
    // failed.
    if (std::all_of(m_lists.begin(), m_lists.end(), [](const auto &list) { return !list.has_value(); }))
        return QStringLiteral("failed");
    // Badges need the matcher: until the first one is built the page keeps waiting.
    return m_matcher ? QStringLiteral("rows") : QStringLiteral("loading");
}

void DiscoverModel::setOnlyMine(bool on)
{
    if (m_onlyMine == on)
        return;
    m_onlyMine = on;
    rebuild();
}

void DiscoverModel::start()
{
    if (!m_app)
        return;
    // followCatalog dereferences m_app, so it has to come after the null test.
    followCatalog();
    if (!m_started && hasKey()) {
        // Set before the load, so a notification arriving meanwhile does not ask again.
        m_started = true;
        detach(load(), QStringLiteral("discover lists"));
    }
    rebuild();
}

// Asks again whatever m_started says, even during a running load, whose answer is then dropped by
// its attempt number. The old lists stay until the new ones are in.
void DiscoverModel::retry()
{
    if (!hasKey())
        return;
    m_started = true;
    detach(load(), QStringLiteral("discover lists"));
    rebuild();
}

QCoro::Task<> DiscoverModel::load()
{
    QPointer<DiscoverModel> self(this);
    const int attempt = ++m_attempt;
    ++m_loads;
    m_pending = true;
    // Every list starts here, before the first wait; the client is a copy the frame keeps.
    const TmdbService service = m_app->tmdb();
    std::vector<QCoro::Task<std::optional<std::vector<DiscoverTitle>>>> asks;
    asks.reserve(kDiscoverRows.size());
    for (const DiscoverRowSpec &row : kDiscoverRows)
        asks.push_back(service.discoverList(QString::fromLatin1(row.path), row.isTv));
    std::array<std::optional<std::vector<DiscoverTitle>>, 6> lists;
    // Waits in row order so that each answer lands in its row's slot; the requests are already
    // running, so this does not put them one after another.
    for (std::size_t i = 0; i < asks.size(); ++i) {
        std::optional<std::vector<DiscoverTitle>> list = co_await std::move(asks[i]);
        lists.at(i) = std::move(list);
    }
    // The model may be gone after the wait, so self is tested before any member is read. If a
    // retry raised m_attempt from 1 to 2, the first load still holds 1 and leaves without touching
    // the lists or m_pending.
    if (!self || attempt != m_attempt)
        co_return;
    m_lists = std::move(lists);
    m_pending = false;
    rebuild();
}

void DiscoverModel::followCatalog()
{
    const CatalogPtr shown = m_app->views().shown();
    if (!shown || shown == m_matcherFor)
        return;
    // Noted before the build, so further notifications with the same catalog return above. The
    // previous matcher stays in use until the new one is ready.
    m_matcherFor = shown;
    detach(buildMatcher(shown), QStringLiteral("library matcher"));
}

QCoro::Task<> DiscoverModel::buildMatcher(CatalogPtr shown)
{
    QPointer<DiscoverModel> self(this);
    // The matcher reads only names of shared, unchanging items: safe on a worker.
    QFuture<std::shared_ptr<const LibraryMatcher>> building = QtConcurrent::run(
        [shown] { return std::shared_ptr<const LibraryMatcher>(new LibraryMatcher(*shown->movies, *shown->series)); });
    std::shared_ptr<const LibraryMatcher> matcher = co_await building;
    if (!self || shown != m_matcherFor)
        co_return;
    m_matcher = std::move(matcher);
    ++m_matcherBuilds;
    rebuild();
}

// Keeps the old rows for comparison: changed goes out each time, rowsChanged only when a row or
// card differs.
void DiscoverModel::rebuild()
{
    const std::vector<Row> before = std::move(m_rows);
    m_rows.clear();
    for (std::size_t i = 0; i < m_lists.size(); ++i) {
        if (!m_lists.at(i) || !m_matcher)
            continue;
        // Skipped lists shift the rows, so the list index is kept: if the first list failed, row 0
        // has spec 1.
        Row row{static_cast<int>(i), {}};
        for (const DiscoverTitle &title : *m_lists.at(i)) {
            MediaItemPtr item = m_matcher->find(title);
            if (m_onlyMine && !item)
                continue;
            row.cards.push_back({title, std::move(item)});
        }
        if (!row.cards.empty())
            m_rows.push_back(std::move(row));
    }
    Q_EMIT changed();
    if (m_rows != before)
        Q_EMIT rowsChanged();
}

QVariantList DiscoverModel::rows() const
{
    QVariantList out;
    for (const Row &row : m_rows) {
        QVariantList cards;
        for (const Card &card : row.cards)
            cards << QVariantMap{{QStringLiteral("name"), card.title.title},
                                 {QStringLiteral("poster"), card.title.poster.value_or(QString())},
                                 {QStringLiteral("mine"), card.item != nullptr}};
        out << QVariantMap{
            {QStringLiteral("title"),
             brintle::tr(QString::fromLatin1(kDiscoverRows.at(static_cast<std::size_t>(row.spec)).title))},
            {QStringLiteral("cards"), cards}};
    }
    return out;
}

MediaItemPtr DiscoverModel::itemAt(int row, int card) const
{
    if (row < 0 || std::cmp_greater_equal(row, m_rows.size()))
        return nullptr;
    const auto &cards = m_rows.at(static_cast<std::size_t>(row)).cards;
    return card >= 0 && std::cmp_less(card, cards.size()) ? cards.at(static_cast<std::size_t>(card)).item : nullptr;
}

std::optional<DiscoverTitle> DiscoverModel::titleAt(int row, int card) const
{
    if (row < 0 || std::cmp_greater_equal(row, m_rows.size()))
        return std::nullopt;
    const auto &cards = m_rows.at(static_cast<std::size_t>(row)).cards;
    if (card < 0 || std::cmp_greater_equal(card, cards.size()))
        return std::nullopt;
    return cards.at(static_cast<std::size_t>(card)).title;
}

bool DiscoverModel::open(QQuickItem *context, int row, int card)
{
    if (const MediaItemPtr item = itemAt(row, card))
        return m_navigator && m_navigator->openItem(item);
    // A null item means either a place out of range or a title the library lacks; only the second
    // still has a title here.
    std::optional<DiscoverTitle> title = titleAt(row, card);
    if (!title)
        return false;
    detach(showDiscoverAbout(context, std::move(*title)), QStringLiteral("discover sheet"));
    return true;
}

QCoro::Task<> showDiscoverAbout(QQuickItem *context, DiscoverTitle title)
{
    const DiscoverAbout about = discoverAbout(title);
    QVariantMap properties{{QStringLiteral("heading"), about.heading},
                           {QStringLiteral("rating"), about.rating},
                           {QStringLiteral("overview"), about.overview}};
    // Built before it is awaited: GCC 12 destroys a temporary inside co_await twice.
    auto opening = openPopup(context, Popup::Kind::DiscoverAbout, std::move(properties));
    co_await std::move(opening);
}

void DiscoverModel::setNavigator(Navigator *navigator)
{
    if (navigator == m_navigator)
        return;
    m_navigator = navigator;
    Q_EMIT navigatorChanged();
}

} // namespace brintle
