/*
 * Merges two records of title details field by field and turns the raw channel count and frame
 * size of a file into short display labels. Three small helpers each hold one rule for when the
 * first side counts as filled, and mergeInfo applies the rule that suits each field. Neither input
 * is changed: the merge builds a new record and shares it as const.
 */
#include "models/title_details.h"

namespace brintle {

namespace {

// A text of spaces alone counts as missing, but trimming serves only the test: the chosen text
// keeps its outer spaces.
std::optional<QString> firstText(const std::optional<QString> &first, const std::optional<QString> &second)
{
    if (first && !first->trimmed().isEmpty())
        return first;
    if (second && !second->trimmed().isEmpty())
        return second;
    return std::nullopt;
}

template<typename List>
const List &firstList(const List &first, const List &second)
{
    // With both lists empty this returns the second one, so the result is just empty. Lists are
    // never joined.
    return first.empty() ? second : first;
}

template<typename T>
const std::optional<T> &firstValue(const std::optional<T> &first, const std::optional<T> &second)
{
    // Only presence counts, so a stored 0 or an empty poster text on the first side still wins.
    return first ? first : second;
}

} // namespace

std::optional<QString> TechInfo::channels() const
{
    if (!channelCount)
        return std::nullopt;
    switch (*channelCount) {
    case 1:
        return QStringLiteral("Mono");
    case 2:
        return QStringLiteral("Stereo");
    case 6:
        return QStringLiteral("5.1");
    case 8:
        return QStringLiteral("7.1");
    default:
        return QString::number(*channelCount) + QStringLiteral(" ch");
    }
}

std::optional<QString> TechInfo::resolution() const
{
    if (!width || !height || *width <= 0 || *height <= 0)
        return std::nullopt;
    // Either side is enough, so cropped films keep their class: 1920x800 passes by width and gives
    // "1080p", though 800 lines alone would give "720p". The larger classes must be tested first.
    if (*width > 3199 || *height > 1999)
        return QStringLiteral("4K");
    if (*width > 1799 || *height > 999)
        return QStringLiteral("1080p");
    if (*width > 1199 || *height > 699)
        return QStringLiteral("720p");
    return QString::number(*height) + QLatin1Char('p');
}

TmdbInfoPtr mergeInfo(const TmdbInfoPtr &first, const TmdbInfoPtr &second)
{
    if (!first)
        return second;
    if (!second)
        return first;
    const TmdbInfo &a = *first;
    const TmdbInfo &b = *second;
    TmdbInfo merged;
    merged.overview = firstText(a.overview, b.overview);
    merged.certification = firstText(a.certification, b.certification);
    merged.status = firstText(a.status, b.status);
    merged.network = firstText(a.network, b.network);
    merged.tagline = firstText(a.tagline, b.tagline);
    merged.cast = firstList(a.cast, b.cast);
    merged.people = firstList(a.people, b.people);
    merged.genres = firstList(a.genres, b.genres);
    merged.directors = firstList(a.directors, b.directors);
    merged.countries = firstList(a.countries, b.countries);
    merged.voteAverage = firstValue(a.voteAverage, b.voteAverage);
    merged.year = firstValue(a.year, b.year);
    merged.backdrop = firstValue(a.backdrop, b.backdrop);
    merged.poster = firstValue(a.poster, b.poster);
    merged.runtime = firstValue(a.runtime, b.runtime);
    merged.trailer = firstValue(a.trailer, b.trailer);
    merged.seasons = firstValue(a.seasons, b.seasons);
    merged.episodes = firstValue(a.episodes, b.episodes);
    // Taken as a whole: if the first side has tech with only a codec, the second side's width and
    // height are not filled in.
    merged.tech = firstValue(a.tech, b.tech);
    return std::make_shared<const TmdbInfo>(std::move(merged));
}

} // namespace brintle
