/*
 * Fetches a series' details and episode list, turns the episodes into playable items and works out
 * which season and episode to offer. lookUp() starts both requests; setInfo() and setEpisodes()
 * each store one answer and emit changed(). The other methods read the episodes through entries(),
 * which stays empty while loading, and the indexes given to play(), playEntry() and flipWatched()
 * are places in that list. Watched marks and positions live in the app state, so the next episode
 * is computed at each call, whereas a season picked by hand or by marking is remembered and takes
 * precedence.
 */
#include "screens/details/series_screen.h"

#include "navigation/navigator.h"
#include "services/diagnostics/detach.h"
#include "services/metadata/details_logic.h"
#include "services/net/redact.h"
#include "services/playback/watch_logic.h"
#include "state/app_state.h"
#include "state/settings_state.h"
#include "widgets/details_kit.h"

#include <QLoggingCategory>

#include <algorithm>
#include <utility>

Q_LOGGING_CATEGORY(lcSeries, "brintle.screens.series")

namespace brintle {

namespace {

// The episode list handed to the model, unless it has gone by the answer. A failed request hands an
// empty list: the page then says the provider lists none, and the details stay.
QCoro::Task<> loadEpisodesInto(QPointer<SeriesModel> model, QPointer<AppState> state, MediaItemPtr series)
{
    // Stays empty when the state has already gone, and is still delivered below, so the model gets
    // an answer in that case too.
    std::vector<Episode> list;
    if (state) {
        try {
            auto asking = state->details().episodes(*series);
            list = co_await std::move(asking);
        } catch (const std::exception &failure) {
            // The failure text may quote the request, so secrets and URLs are masked before it is
            // logged.
            qCInfo(lcSeries) << "no episode list:" << redactUrls(redactSecrets(QString::fromUtf8(failure.what())));
            list.clear();
        }
    }
    if (model)
        model->setEpisodes(list);
}

} // namespace

// Gives one entry per episode in the same order, so an index means the same episode in both lists.
// Items get the movie kind, and the "ep" prefix keeps their ids apart from plain ones: episode 42
// becomes "ep42".
std::vector<SeriesEntry> seriesEntries(const MediaItem &series, const std::vector<Episode> &episodes)
{
    std::vector<SeriesEntry> out;
    out.reserve(episodes.size());
    for (const Episode &episode : episodes) {
        MediaItem item;
        item.id = QStringLiteral("ep") + episode.id;
        item.name = series.name + QStringLiteral(" – ") + episode.title;
        item.kind = MediaKind::movie;
        // An episode without an address leaves the item's url at its default instead of storing an
        // empty string.
        if (!episode.url.isEmpty())
            item.url = episode.url;
        item.poster = series.poster;
        out.push_back({episode, makeItem(std::move(item))});
    }
    return out;
}

QString nextUpLine(const Episode &episode, std::optional<std::chrono::milliseconds> resume,
                   std::optional<qint64> durationMs)
{
    QStringList parts{episode.title};
    // Stays 0 unless both the position and the duration are known, which leads on to the episode's
    // full length.
    const qint64 left = resume && durationMs ? *durationMs - resume->count() : 0;
    // Rounds to the nearest minute, unlike remainingText(): 1470000 ms left is 24.5 minutes, and
    // (1470000 + 30000) / 60000 gives "25 min left". At exactly one minute or less the full length
    // is shown instead, if it is known.
    if (left > 60000)
        parts << QString::number((left + 30000) / 60000) + QStringLiteral(" min left");
    else if (episode.minutes && *episode.minutes > 0)
        parts << QString::number(*episode.minutes) + QStringLiteral(" min");
    return parts.join(QStringLiteral(" · "));
}

SeriesModel::SeriesModel(QObject *parent) : TitlePageModel(false, parent) {}

SeriesModel::SeriesModel(AppState *state, SettingsState *settings, MediaItemPtr series, QQuickItem *context,
                         QObject *parent)
    : TitlePageModel(false, parent)
{
    m_item = std::move(series);
    m_context = context;
    setApp(state);
    setSettings(settings);
}

SeriesModel::~SeriesModel() = default;

void SeriesModel::lookUp()
{
    if (m_asked || !m_item)
        return;
    m_asked = true;
    // Both at once, each on its own: neither answer waits for or spoils the other.
    detach(loadDetailsInto<SeriesModel>(this, m_state, m_item), QStringLiteral("series details"));
    detach(loadEpisodesInto(this, m_state, m_item), QStringLiteral("series episodes"));
}

void SeriesModel::setInfo(TmdbInfoPtr info)
{
    m_info = std::move(info);
    m_infoDone = true;
    Q_EMIT changed();
}

void SeriesModel::setEpisodes(const std::vector<Episode> &episodes)
{
    // Made once per list, so what is cached per item object holds while the page stands.
    m_entries = m_item ? seriesEntries(*m_item, episodes) : std::vector<SeriesEntry>();
    // Set for an empty list too, so a failed request also counts as answered.
    m_episodesDone = true;
    Q_EMIT changed();
}

const std::vector<SeriesEntry> &SeriesModel::entries() const
{
    // The method returns a reference, so the empty case needs an object that outlives the call.
    static const std::vector<SeriesEntry> none;
    return loading() ? none : m_entries;
}

std::vector<int> SeriesModel::seasons() const
{
    std::vector<int> out;
    for (const SeriesEntry &entry : entries())
        out.push_back(entry.episode.season);
    // Sorting has to come first, as unique() drops only equal neighbours: 2, 1, 2 becomes 1, 2, 2
    // and then 1, 2.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

bool SeriesModel::watched(const SeriesEntry &entry) const
{
    return m_state && m_state->lists().isWatched(*entry.item);
}

std::optional<int> SeriesModel::nextUp() const
{
    // Both vectors get one value per entry in list order, so the index that nextUpIndex() returns
    // can be used directly on entries(). Any stored position counts as started.
    const auto &list = entries();
    std::vector<bool> seen;
    std::vector<bool> started;
    for (const SeriesEntry &entry : list) {
        seen.push_back(watched(entry));
        started.push_back(m_state && m_state->lists().positions().contains(entry.item->key()));
    }
    return nextUpIndex(seen, started);
}

std::optional<int> SeriesModel::shownSeason() const
{
    const auto &list = entries();
    if (list.empty())
        return std::nullopt;
    // The remembered choice comes first, then the season of the next episode, then the lowest
    // season. That last step can call front() because the list was found not to be empty.
    if (m_chosenSeason)
        return m_chosenSeason;
    if (const auto next = nextUp())
        return list[static_cast<std::size_t>(*next)].episode.season;
    return seasons().front();
}

bool SeriesModel::autoResume() const
{
    return m_settings ? m_settings->autoResume() : true;
}

bool SeriesModel::play(int index, std::optional<std::chrono::milliseconds> at)
{
    const auto &list = entries();
    if (index < 0 || std::cmp_greater_equal(index, list.size()) || !m_navigator || !m_state || !m_settings)
        return false;
    const MediaItemPtr item = list[static_cast<std::size_t>(index)].item;
    // A given position wins, even 0; only a missing one is filled from the stored position, and
    // only with automatic resume on.
    std::optional<std::chrono::milliseconds> start = at;
    if (!start && autoResume())
        start = m_state->resumeFor(*item);
    // The navigator gets the episodes of all seasons in list order, not just the shown season,
    // along with the series item itself.
    QList<WatchEpisode> episodes;
    for (const SeriesEntry &entry : list)
        episodes.append(WatchEpisode{entry.episode, entry.item});
    const std::optional<qint64> atMs = start ? std::optional<qint64>(start->count()) : std::nullopt;
    return m_navigator->play(item, atMs, {}, episodes, m_item);
}

bool SeriesModel::playEntry(int index)
{
    return play(index);
}

void SeriesModel::flipWatched(int index)
{
    const auto &list = entries();
    if (!m_state || index < 0 || std::cmp_greater_equal(index, list.size()))
        return;
    const SeriesEntry &entry = list[static_cast<std::size_t>(index)];
    // Sends the opposite of the current mark; watched() reads it from the same state that is about
    // to change.
    m_state->setWatched({entry.item}, !watched(entry));
}

MediaList SeriesModel::itemsOf(const std::vector<int> &indexes) const
{
    MediaList out;
    // The places are used unchecked, so they must come from the current entries(), as those of
    // shownEntries() do in markSeason().
    for (const int index : indexes)
        out.push_back(entries()[static_cast<std::size_t>(index)].item);
    return out;
}

void SeriesModel::markSeason()
{
    const auto season = shownSeason();
    if (!m_state || !season)
        return;
    // Taken, like the items, before any mark changes, since new marks can move the shown season.
    // With 5 of 8 episodes watched a press marks all 8; with all 8 watched it clears them.
    const bool all = seasonWatched();
    const MediaList items = itemsOf(shownEntries());
    // Stays on this season when the marks move the next episode on to another.
    m_chosenSeason = season;
    m_state->setWatched(items, !all);
}

void SeriesModel::chooseSeason(int index)
{
    const std::vector<int> list = seasons();
    if (index < 0 || std::cmp_greater_equal(index, list.size()))
        return;
    // The argument is a place in seasons() and not a season number: with seasons 1, 2 and 4, index
    // 2 chooses season 4.
    m_chosenSeason = list[static_cast<std::size_t>(index)];
    // Nothing in the app state changes here, so the model has to announce the new season itself.
    Q_EMIT changed();
}

void SeriesModel::activate(const QString &id)
{
    if (!m_state || !m_item)
        return;
    if (id == QLatin1String("continue")) {
        // No position is passed, so play() picks up the stored one if automatic resume is on.
        // Without a next episode the press does nothing.
        if (const auto next = nextUp())
            play(*next);
    } else if (id == QLatin1String("again")) {
        const auto &list = entries();
        if (list.empty())
            return;
        MediaList items;
        for (const SeriesEntry &entry : list)
            items.push_back(entry.item);
        // Only the marks go; the stored positions stay, and the first episode starts at zero.
        m_state->setWatched(items, false);
        // An explicit zero is needed: with no position given, play() would look up the stored one
        // and could start in the middle.
        play(0, std::chrono::milliseconds(0));
    } else {
        runListAction(id, m_context, m_state, m_item, m_info.get(), m_launcher);
    }
}

bool SeriesModel::openTitle(const QVariant &item)
{
    // As on the film page, a variant of another type gives a null pointer and the call returns
    // false.
    const auto ptr = item.value<MediaItemPtr>();
    if (!ptr || !m_navigator)
        return false;
    return m_navigator->openItem(ptr);
}

} // namespace brintle
