// What the series page shows: the hero's chips, the buttons and the next-up line, the Episodes tab
// and the bodies of the other tabs.
#include "screens/details/series_screen.h"

#include "l10n/l10n.h"
#include "models/media_lists.h"
#include "services/catalog/languages.h"
#include "services/metadata/details_logic.h"
#include "state/app_state.h"
#include "state/settings_state.h"

#include <QVariantMap>

#include <algorithm>

namespace brintle {

// Goes through shownInfo, so it stays empty until both answers are in, even when the details came
// first; unlike the poster it has no fallback on the item.
QString SeriesModel::backdrop() const
{
    const TmdbInfo *info = shownInfo();
    return info ? shownText(info->backdrop).value_or(QString()) : QString();
}

// The details' poster replaces the item's own once both answers are in, so the picture can change
// while the page stands.
QString SeriesModel::poster() const
{
    const TmdbInfo *info = shownInfo();
    if (info && shownText(info->poster))
        return *info->poster;
    return m_item && m_item->poster ? *m_item->poster : QString();
}

QString SeriesModel::tagline() const
{
    const TmdbInfo *info = shownInfo();
    return info ? shownText(info->tagline).value_or(QString()) : QString();
}

// Needs the state as well as the item, because the category name handed to languageCodeOf comes
// from the state's views.
std::optional<QString> SeriesModel::languageCode() const
{
    if (!m_item || !m_state)
        return std::nullopt;
    return languageCodeOf(m_item, m_state->views().vodCategoryName(*m_item));
}

// The order of the chips is fixed, and one without a value is left out. While an answer is out
// there are no entries and no details, so the year, the counts, the certification and the status
// are missing.
QStringList SeriesModel::chips() const
{
    QStringList out;
    if (!m_item)
        return out;
    const TmdbInfo *info = shownInfo();
    if (const auto year = info ? shownText(info->year) : std::nullopt)
        out << *year;
    // Counted from the entries; these two are not translated.
    const std::size_t seasonCount = seasons().size();
    // Entries of seasons 1, 1 and 2 give "2 seasons" and "3 episodes"; with no entries neither
    // count is added.
    if (seasonCount == 1)
        out << QStringLiteral("1 season");
    else if (seasonCount > 1)
        out << QString::number(seasonCount) + QStringLiteral(" seasons");
    if (!entries().empty())
        out << QString::number(entries().size()) + QStringLiteral(" episodes");
    if (const auto rating = ratingChip(*m_item, info))
        out << *rating;
    if (const auto certification = info ? shownText(info->certification) : std::nullopt)
        out << *certification;
    if (const auto status = info ? shownText(info->status) : std::nullopt)
        out << *status;
    if (const auto language = languageText(languageCode()))
        out << *language;
    return out;
}

// The play button comes first and the list buttons follow. Without entries there is no play
// button, so a loading page has only what appendListButtons adds.
std::vector<SeriesModel::Button> SeriesModel::buttonList() const
{
    std::vector<Button> out;
    if (!m_state || !m_item)
        return out;
    const auto &list = entries();
    if (!list.empty()) {
        // nextUp gives an index into entries(). No value with a filled list means nothing is left
        // to continue, so a replay is offered instead.
        if (const auto next = nextUp()) {
            const Episode &episode = list[static_cast<std::size_t>(*next)].episode;
            out.push_back({QStringLiteral("continue"),
                           QStringLiteral("Continue S%1 · E%2").arg(episode.season).arg(episode.episodeNum),
                           QStringLiteral("play_arrow"), true});
        } else {
            out.push_back({QStringLiteral("again"), brintle::tr(QStringLiteral("Watch again from the start")),
                           QStringLiteral("replay"), true});
        }
    }
    appendListButtons(out, *m_state, *m_item, shownInfo());
    return out;
}

QVariantList SeriesModel::buttons() const
{
    return buttonVariants(buttonList());
}

QString SeriesModel::nextLine() const
{
    const auto next = nextUp();
    if (!next || !m_state)
        return {};
    const SeriesEntry &entry = entries()[static_cast<std::size_t>(*next)];
    const QString key = entry.item->key();
    const auto &durations = m_state->lists().durations();
    // value() alone would give 0 for an unknown key; asking contains first passes on "no duration"
    // instead of a false zero.
    const std::optional<qint64> duration =
        durations.contains(key) ? std::optional<qint64>(durations.value(key)) : std::nullopt;
    return nextUpLine(entry.episode, m_state->resumeFor(*entry.item), duration);
}

QStringList SeriesModel::tabs()
{
    return {brintle::tr(QStringLiteral("Episodes")), brintle::tr(QStringLiteral("Overview")),
            brintle::tr(QStringLiteral("Cast")), brintle::tr(QStringLiteral("More like this")),
            brintle::tr(QStringLiteral("Details"))};
}

// An empty list can mean still waiting or answered with nothing; loading() tells the two apart.
QString SeriesModel::episodesNote() const
{
    if (!entries().empty())
        return {};
    return loading() ? brintle::tr(QStringLiteral("Loading episodes…"))
                     : brintle::tr(QStringLiteral("No episodes listed by your provider."));
}

// Follows the ascending order of seasons(), so a label's place matches seasonIndex. Seasons 0, 1
// and 2 give "Specials", "Season 1" and "Season 2".
QStringList SeriesModel::seasonLabels() const
{
    const std::vector<int> list = seasons();
    QStringList out;
    if (list.size() < 2)
        return out;
    for (const int season : list)
        out << (season == 0 ? brintle::tr(QStringLiteral("Specials")) : QStringLiteral("Season %1").arg(season));
    return out;
}

// A place among seasons(), not a season number: with seasons 0, 1 and 3 and season 3 shown it is
// 2. Without a shown season it is -1; a single season gives 0 although it has no chip.
int SeriesModel::seasonIndex() const
{
    const std::vector<int> list = seasons();
    const auto shown = shownSeason();
    const auto at = shown ? std::find(list.begin(), list.end(), *shown) : list.end();
    return at == list.end() ? -1 : static_cast<int>(at - list.begin());
}

// Returns places in the full list, because playEntry and flipWatched take those. With seasons 1,
// 1, 2, 2 and season 2 shown, it gives 2 and 3.
std::vector<int> SeriesModel::shownEntries() const
{
    std::vector<int> out;
    const auto season = shownSeason();
    if (!season)
        return out;
    const auto &list = entries();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].episode.season == *season)
            out.push_back(static_cast<int>(i));
    return out;
}

bool SeriesModel::seasonWatched() const
{
    const std::vector<int> shown = shownEntries();
    // all_of is true for an empty range, so the first test keeps a page without entries from
    // counting as watched.
    return !shown.empty() && std::all_of(shown.begin(), shown.end(), [this](int index) {
        return watched(entries()[static_cast<std::size_t>(index)]);
    });
}

QString SeriesModel::summary() const
{
    const std::vector<int> shown = shownEntries();
    if (shown.empty())
        return {};
    const auto seen = std::count_if(shown.begin(), shown.end(),
                                    [this](int index) { return watched(entries()[static_cast<std::size_t>(index)]); });
    return brintle::trf(
        QStringLiteral("{n} episodes · {seen} watched"),
        {{QStringLiteral("n"), QString::number(shown.size())}, {QStringLiteral("seen"), QString::number(seen)}});
}

bool SeriesModel::isNew(const Episode &episode) const
{
    // Without a set clock the time is read on each call, so the badge depends on when the rows are
    // read.
    return isRecentEpisode(episode.airDate, m_clock ? m_clock() : QDateTime::currentDateTime());
}

// Joining only the parts that exist avoids a stray separator: 45 minutes without a plot gives "45
// min", and neither gives an empty line.
QString SeriesModel::rowLine(const Episode &episode) const
{
    QStringList parts;
    if (episode.minutes && *episode.minutes > 0)
        parts << QString::number(*episode.minutes) + QStringLiteral(" min");
    if (const auto plot = shownText(episode.plot))
        parts << *plot;
    return parts.join(QStringLiteral(" · "));
}

QVariantList SeriesModel::rows() const
{
    QVariantList out;
    const auto &list = entries();
    for (const int index : shownEntries()) {
        const SeriesEntry &entry = list[static_cast<std::size_t>(index)];
        const bool seen = watched(entry);
        // A watched entry reports no progress even when a position is stored for it. hasProgress
        // below tells a missing progress from a real 0.0.
        const std::optional<double> progress =
            seen || !m_state ? std::nullopt : m_state->lists().progressOf(*entry.item);
        // The entry field is the place in entries(), not in the season. In the label the title is
        // filled in last, so a "%1" inside it stays as it is.
        out.append(QVariantMap{
            {QStringLiteral("entry"), index},
            {QStringLiteral("number"), entry.episode.episodeNum},
            {QStringLiteral("title"), entry.episode.title},
            {QStringLiteral("watched"), seen},
            {QStringLiteral("fresh"), isNew(entry.episode)},
            {QStringLiteral("line"), rowLine(entry.episode)},
            {QStringLiteral("hasProgress"), progress.has_value()},
            {QStringLiteral("progress"), progress.value_or(0.0)},
            {QStringLiteral("label"),
             QStringLiteral("Episode %1, %2").arg(entry.episode.episodeNum).arg(entry.episode.title)},
        });
    }
    return out;
}

// Falls back from the details' overview to the item's plot, then to a fixed sentence; while
// loading, shownInfo gives none and the item's plot is tried at once.
QString SeriesModel::plot() const
{
    const TmdbInfo *info = shownInfo();
    if (info && shownText(info->overview))
        return *info->overview;
    if (m_item && shownText(m_item->plot))
        return *m_item->plot;
    return brintle::tr(QStringLiteral("No description from your provider yet."));
}

QStringList SeriesModel::genres() const
{
    const TmdbInfo *info = shownInfo();
    return info ? info->genres : QStringList();
}

QString SeriesModel::creators() const
{
    const TmdbInfo *info = shownInfo();
    return info ? info->directors.join(QStringLiteral(", ")) : QString();
}

// similar() dereferences the result without a test, so the early return hands back an empty list,
// not null. The shown catalog or its series list may be null, and an empty list stands in for
// either.
MediaListPtr SeriesModel::similarList() const
{
    if (!m_item || !m_state)
        return emptyList();
    const CatalogPtr &shown = m_state->views().shown();
    return similarTo(m_item, shown && shown->series ? shown->series : emptyList());
}

QVariantList SeriesModel::similar() const
{
    return mediaVariants(*similarList());
}

FactRows SeriesModel::factRows() const
{
    const TmdbInfo *info = shownInfo();
    const auto &list = entries();
    const std::size_t seasonCount = seasons().size();
    int minutes = 0;
    std::optional<QString> latest;
    for (const SeriesEntry &entry : list) {
        // Missing or negative minutes add nothing: 45, none, -5 and 50 make 95.
        minutes += std::max(0, entry.episode.minutes.value_or(0));
        // Plain text order; of equal dates the first stays.
        if (entry.episode.airDate && (!latest || *entry.episode.airDate > *latest))
            latest = entry.episode.airDate;
    }
    // Turns zero into no value, so a page still loading has no count of 0.
    const auto count = [](std::size_t n) { return n > 0 ? std::optional<QString>(QString::number(n)) : std::nullopt; };
    return {
        {brintle::tr(QStringLiteral("Year")), info ? shownText(info->year) : std::nullopt},
        {brintle::tr(QStringLiteral("Seasons")), count(seasonCount)},
        {brintle::tr(QStringLiteral("Episodes")), count(list.size())},
        {brintle::tr(QStringLiteral("Total running time")),
         minutes >= 1 ? std::optional<QString>(formatRuntime(minutes)) : std::nullopt},
        {brintle::tr(QStringLiteral("Latest episode aired")), latest},
        {brintle::tr(QStringLiteral("Genre")), info ? joinedParts(info->genres, QStringLiteral(" · ")) : std::nullopt},
        {brintle::tr(QStringLiteral("Network")), info ? shownText(info->network) : std::nullopt},
        {brintle::tr(QStringLiteral("Status")), info ? shownText(info->status) : std::nullopt},
        {brintle::tr(QStringLiteral("Country")),
         info ? joinedParts(info->countries, QStringLiteral(" · ")) : std::nullopt},
        {brintle::tr(QStringLiteral("Age rating")), info ? shownText(info->certification) : std::nullopt},
        {brintle::tr(QStringLiteral("Language")), languageText(languageCode())},
        {brintle::tr(QStringLiteral("Category")),
         m_item && m_state ? shownText(m_state->views().vodCategoryName(*m_item)) : std::nullopt},
    };
}

} // namespace brintle
