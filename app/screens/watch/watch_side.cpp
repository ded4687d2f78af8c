/*
 * Builds the rows of the panel beside the playing title and acts on what is picked in them.
 * rebuild() fills a new Shown, with channels for a live item or with episodes and related titles
 * otherwise, and replaces the old one only when the two differ. Beside the rows it keeps lists of
 * the items behind them in the same order, so one index from the view finds both the row and what
 * to play. The handlers check that index against these lists before they switch the title, open a
 * series page or change the season.
 */
#include "screens/watch/watch_side.h"

#include "l10n/l10n.h"
#include "navigation/navigator.h"
#include "screens/watch/watch_screen.h"
#include "services/diagnostics/nav_guard.h"
#include "services/metadata/details_logic.h"
#include "state/app_state.h"

#include <QVariantMap>

namespace brintle {

namespace {

// How many related titles are listed.
constexpr int kRelated = 24;

// Without a state object the row still gets its three keys: not watched, no progress, 0.0.
// hasProgress tells a missing progress from a real 0.0.
void addProgress(QVariantMap &row, AppState *state, const MediaItem &item)
{
    const bool watched = state && state->lists().isWatched(item);
    const std::optional<double> progress = state ? state->lists().progressOf(item) : std::nullopt;
    row.insert(QStringLiteral("watched"), watched);
    row.insert(QStringLiteral("hasProgress"), progress.has_value());
    row.insert(QStringLiteral("progress"), progress.value_or(0.0));
}

} // namespace

WatchSideModel::WatchSideModel(QObject *parent) : WatchPanel(parent) {}

bool WatchSideModel::hasEpisodes() const
{
    const WatchScreen *page = watch();
    return page && page->params().episodes && !page->params().episodes->isEmpty();
}

int WatchSideModel::season() const
{
    // A picked season wins until titleMoved() drops it. Without a pick, 0 stands for no episodes
    // or no current item.
    if (m_season)
        return *m_season;
    const MediaItemPtr item = current();
    if (!hasEpisodes() || !item)
        return 0;
    return seasonOfItem(*watch()->params().episodes, item->key());
}

void WatchSideModel::titleMoved(bool switched, bool tookBack)
{
    // A new title, or the return from the full player: the list follows the playing episode.
    if (switched || tookBack)
        m_season.reset();
}

bool WatchSideModel::rebuild()
{
    Shown next;
    // The item lists are emptied on every run, even one that returns false, while m_shown and
    // m_revision change only when the rows differ. A builder that returns early therefore leaves
    // its part empty instead of stale.
    m_relatedItems.clear();
    m_shownEpisodes.clear();
    m_windowItems.clear();
    m_windowStart = 0;
    m_seasons.clear();
    const MediaItemPtr item = current();
    AppState *state = app();
    if (item && live()) {
        buildChannels(state, item, next);
    } else if (item) {
        buildEpisodes(state, item, next);
        buildRelated(state, item, next);
    }
    if (next == m_shown)
        return false;
    m_shown = std::move(next);
    ++m_revision;
    return true;
}

namespace {

QVariantMap rowOf(const QVariantList &rows, int index)
{
    // An index the view still holds after the list got shorter gives an empty map.
    return index >= 0 && index < rows.size() ? rows[index].toMap() : QVariantMap();
}

} // namespace

QVariantMap WatchSideModel::relatedAt(int index) const
{
    return rowOf(m_shown.related, index);
}

QVariantMap WatchSideModel::episodeAt(int index) const
{
    return rowOf(m_shown.episodes, index);
}

QVariantMap WatchSideModel::channelAt(int index) const
{
    return rowOf(m_shown.channels, index);
}

void WatchSideModel::buildRelated(AppState *state, const MediaItemPtr &item, Shown &next)
{
    const CatalogPtr shown = state ? state->views().shown() : nullptr;
    if (!shown)
        return;
    const MediaItemPtr show = series();
    const MediaListPtr among = show ? shown->series : shown->movies;
    if (!among)
        return;
    // Worked out again only for another title or another list: the page announces often.
    const MediaItemPtr about = show ? show : item;
    if (about->key() != m_relatedKey || among != m_relatedAmong) {
        m_relatedKey = about->key();
        m_relatedAmong = among;
        m_relatedCache = similarTo(about, among, kRelated);
    }
    // A copy, because every rebuild() clears m_relatedItems while the cached result has to last
    // until the next run.
    m_relatedItems = *m_relatedCache;
    for (const MediaItemPtr &title : m_relatedItems) {
        QStringList line;
        const QString category = state->views().vodCategoryName(*title);
        if (!category.isEmpty())
            line << category;
        if (const auto star = starOf(title->rating))
            line << *star;
        QVariantMap row{{QStringLiteral("title"), title->name},
                        {QStringLiteral("poster"), title->poster.value_or(QString())},
                        {QStringLiteral("line"), line.join(QStringLiteral("  ·  "))}};
        addProgress(row, state, *title);
        next.related.append(row);
    }
}

void WatchSideModel::buildEpisodes(AppState *state, const MediaItemPtr &item, Shown &next)
{
    if (!hasEpisodes())
        return;
    const QList<WatchEpisode> &all = *watch()->params().episodes;
    m_seasons = watchSeasons(all);
    const int chosen = season();
    if (m_seasons.size() >= 2) {
        for (const int number : std::as_const(m_seasons))
            next.seasonLabels << brintle::trf(QStringLiteral("Season {n}"), {{QStringLiteral("n"), number}});
        // indexOf gives -1 for a season that is not in the list, which max turns into 0. With
        // seasons 1, 2 and 3, a chosen 2 gives index 1.
        next.seasonIndex = std::max<int>(0, static_cast<int>(m_seasons.indexOf(chosen)));
    }
    m_shownEpisodes = inSeason(all, chosen);
    const QString playing = item->key();
    for (const WatchEpisode &entry : std::as_const(m_shownEpisodes)) {
        const Episode &episode = entry.episode;
        QStringList meta;
        if (episode.minutes && *episode.minutes > 0)
            meta << QString::number(*episode.minutes) + QStringLiteral(" min");
        if (episode.airDate && !episode.airDate->isEmpty())
            meta << *episode.airDate;
        QVariantMap row{
            {QStringLiteral("number"), episode.episodeNum},
            {QStringLiteral("title"), QString::number(episode.episodeNum) + QStringLiteral(". ") + episode.title},
            {QStringLiteral("meta"), meta.join(QStringLiteral("  ·  "))},
            {QStringLiteral("image"), episode.image.value_or(QString())},
            {QStringLiteral("current"), entry.item && entry.item->key() == playing}};
        // An entry without an item keeps its row, so the indexes still match m_shownEpisodes, but
        // the row has no watched or progress keys.
        if (entry.item)
            addProgress(row, state, *entry.item);
        next.episodes.append(row);
    }
}

void WatchSideModel::buildChannels(AppState *state, const MediaItemPtr &item, Shown &next)
{
    const std::optional<MediaList> &list = watch()->params().channels;
    if (!list || list->size() < 2)
        return;
    const int count = static_cast<int>(list->size());
    const auto [end, start] = channelWindow(count, watch()->index());
    m_windowStart = start;
    const QString playing = item->key();
    for (int i = start; i < end; ++i) {
        const MediaItemPtr &channel = (*list)[static_cast<std::size_t>(i)];
        // Item and row are added together, so tune() can use the row's index directly. The number
        // counts from 1 in the whole list: the channel at place 40 shows 41, whatever row it is
        // in.
        m_windowItems.push_back(channel);
        next.channels.append(
            QVariantMap{{QStringLiteral("number"), i + 1},
                        {QStringLiteral("name"), channel->name},
                        {QStringLiteral("category"), state ? state->views().liveCategoryName(*channel) : QString()},
                        {QStringLiteral("logo"), channel->poster.value_or(QString())},
                        {QStringLiteral("current"), channel->key() == playing}});
    }
}

void WatchSideModel::openRelated(int index)
{
    if (index < 0 || std::cmp_greater_equal(index, m_relatedItems.size()) || !watch())
        return;
    // A copy of the pointer, not a reference into the list: switchTo() takes its argument by
    // reference, and a rebuild() during the switch would clear that list. playEpisode() and tune()
    // do the same.
    const MediaItemPtr title = m_relatedItems[static_cast<std::size_t>(index)];
    if (title->kind == MediaKind::series) {
        // The page keeps playing below the series' page.
        if (Navigator *navigator = watch()->navigator(); navigator && NavGuard::allow())
            navigator->push(Navigator::Page::Series, {{QStringLiteral("item"), QVariant::fromValue(title)}});
        // Outside the inner check on purpose of the flow: with no navigator, or when the guard
        // refuses, nothing opens and the series still does not reach switchTo().
        return;
    }
    watch()->switchTo(title);
}

void WatchSideModel::playEpisode(int index)
{
    if (index < 0 || index >= m_shownEpisodes.size() || !watch())
        return;
    const MediaItemPtr item = m_shownEpisodes[index].item;
    watch()->switchTo(item);
}

void WatchSideModel::chooseSeason(int index)
{
    if (index < 0 || index >= m_seasons.size())
        return;
    // Kept as the season's number, not its index, so the pick still means the same season after
    // m_seasons is built again.
    m_season = m_seasons[index];
    refresh();
}

void WatchSideModel::tune(int index)
{
    if (index < 0 || std::cmp_greater_equal(index, m_windowItems.size()) || !watch())
        return;
    const MediaItemPtr channel = m_windowItems[static_cast<std::size_t>(index)];
    watch()->switchTo(channel);
}

} // namespace brintle
