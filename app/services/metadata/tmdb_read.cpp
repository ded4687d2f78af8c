/*
 * Reads the metadata service's search, details and list answers into title records. Small
 * accessors fetch one member each, treating a missing or null one as absent and, for the typed
 * ones, throwing on an unexpected type. The record readers combine them, reaching nested lists
 * through objectAt and listAt, whose empty defaults let a chain continue when a level is missing.
 * Some members are read more leniently, through textFormAt or by skipping the entry.
 */
#include "services/metadata/tmdb_read.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace brintle {

using namespace Qt::StringLiterals;

namespace {

// Thrown when a member is present but has the wrong type or range. It derives from
// std::runtime_error, so handlers for std::exception catch it without knowing this type.
class AnswerError : public std::runtime_error
{
public:
    explicit AnswerError(const char *key) : std::runtime_error(std::string("unexpected value of ") + key) {}
};

// The member, or null when it is missing or JSON null.
const Json *memberOf(const Json &object, const char *key)
{
    // Lets the accessors run on list entries of any type: a number where an object was expected
    // simply has no members.
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    // The pointer leads into the given document and is valid only while that document lives.
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

std::optional<QString> textAt(const Json &object, const char *key)
{
    const Json *value = memberOf(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        throw AnswerError(key);
    return qstr(value->get_ref<const std::string &>());
}

// Any value as text: texts unchanged, others in their JSON form.
std::optional<QString> textFormAt(const Json &object, const char *key)
{
    const Json *value = memberOf(object, key);
    if (!value)
        return std::nullopt;
    // A rating given as the number 12 reads as "12" instead of throwing.
    return value->is_string() ? qstr(value->get_ref<const std::string &>()) : qstr(value->dump());
}

std::optional<double> realAt(const Json &object, const char *key)
{
    const Json *value = memberOf(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_number())
        throw AnswerError(key);
    return value->get<double>();
}

// Any number, truncated; one beyond the range of a count is not a count.
std::optional<int> wholeAt(const Json &object, const char *key)
{
    const std::optional<double> real = realAt(object, key);
    if (!real)
        return std::nullopt;
    // Truncating before the range test lets 2147483647.9 pass as 2147483647. The test must come
    // before the cast, because converting a double outside the range of int is undefined
    // behaviour.
    const double truncated = std::trunc(*real);
    if (!std::isfinite(truncated) || truncated < std::numeric_limits<int>::min()
        || truncated > std::numeric_limits<int>::max())
        throw AnswerError(key);
    return static_cast<int>(truncated);
}

// A missing list counts as an empty one.
const Json &listAt(const Json &object, const char *key)
{
    // Static because a reference is returned; a local value would be gone by the time the caller
    // reads it.
    static const Json empty = Json::array();
    const Json *value = memberOf(object, key);
    if (!value)
        return empty;
    if (!value->is_array())
        throw AnswerError(key);
    return *value;
}

// A missing object counts as an empty one, so listAt(objectAt(details, "credits"), "cast") gives
// an empty list when there are no credits.
const Json &objectAt(const Json &object, const char *key)
{
    static const Json empty = Json::object();
    const Json *value = memberOf(object, key);
    if (!value)
        return empty;
    if (!value->is_object())
        throw AnswerError(key);
    return *value;
}

std::optional<QString> imageAt(const Json &object, const char *key, QStringView size, const QString &imageHost)
{
    const std::optional<QString> path = textAt(object, key);
    if (!path)
        return std::nullopt;
    return tmdbImage(imageHost, size, *path);
}

QStringList namesOf(const Json &list, std::size_t limit = std::numeric_limits<std::size_t>::max())
{
    QStringList names;
    // An entry without a name adds an empty text and counts towards the limit.
    for (std::size_t i = 0; i < list.size() && i < limit; ++i)
        names.append(textAt(list[i], "name").value_or(QString()));
    return names;
}

std::optional<QString> trailerOf(const Json &details)
{
    for (const Json &video : listAt(objectAt(details, "videos"), "results")) {
        // An absent site or type compares unequal to the text, so such a video is passed over.
        if (textAt(video, "site") == u"YouTube" && textAt(video, "type") == u"Trailer")
            return textAt(video, "key");
    }
    return std::nullopt;
}

// For a series these are its creators, for a film the crew members whose job is exactly
// "Director".
QStringList directorsOf(const Json &details, QStringView type)
{
    if (type == u"tv")
        return namesOf(listAt(details, "created_by"));
    QStringList names;
    for (const Json &member : listAt(objectAt(details, "credits"), "crew")) {
        if (textAt(member, "job") == u"Director")
            names.append(textAt(member, "name").value_or(QString()));
    }
    return names;
}

// The first certification of a film's release entry that is not blank, trimmed.
QString releaseCertification(const Json &entry)
{
    const Json *dates = memberOf(entry, "release_dates");
    if (!dates || !dates->is_array())
        return {};
    for (const Json &date : *dates) {
        QString text = textFormAt(date, "certification").value_or(QString()).trimmed();
        if (!text.isEmpty())
            return text;
    }
    return {};
}

} // namespace

QString tmdbImage(const QString &imageHost, QStringView size, const QString &path)
{
    return imageHost + u"/t/p/"_s + size.toString() + path;
}

std::optional<QString> certificationOf(const Json &details, QStringView type)
{
    const bool tv = type == u"tv";
    const Json *block = memberOf(details, tv ? "content_ratings" : "release_dates");
    const Json *entries = block ? memberOf(*block, "results") : nullptr;
    // Unlike listAt, a value of the wrong type here means no rating rather than an exception.
    if (!entries || !entries->is_array())
        return std::nullopt;
    std::optional<QString> first;
    for (const Json &entry : *entries) {
        if (!entry.is_object())
            continue;
        QString value = (tv ? textFormAt(entry, "rating").value_or(QString()) : releaseCertification(entry)).trimmed();
        if (value.isEmpty())
            continue;
        // A US rating ends the search wherever it stands: DE "16" then US "R" gives "R", while DE
        // "16" then FR "12" gives "16". A US entry with a blank rating was already skipped above.
        if (textFormAt(entry, "iso_3166_1") == u"US")
            return value;
        if (!first)
            first = value;
    }
    return first;
}

TmdbInfo tmdbInfoOf(const Json &details, QStringView type, const QString &imageHost)
{
    if (!details.is_object())
        throw AnswerError("details");
    TmdbInfo info;
    const std::optional<QString> date =
        memberOf(details, "release_date") ? textAt(details, "release_date") : textAt(details, "first_air_date");
    // "1979-05-25" gives "1979"; a shorter text leaves the year unset.
    if (date && date->size() >= 4)
        info.year = date->left(4);
    info.overview = textAt(details, "overview");
    info.voteAverage = realAt(details, "vote_average");
    info.runtime = wholeAt(details, "runtime");
    info.backdrop = imageAt(details, "backdrop_path", u"w780", imageHost);
    info.poster = imageAt(details, "poster_path", u"w342", imageHost);
    info.status = textAt(details, "status");
    info.seasons = wholeAt(details, "number_of_seasons");
    info.episodes = wholeAt(details, "number_of_episodes");
    info.trailer = trailerOf(details);

    const Json &cast = listAt(objectAt(details, "credits"), "cast");
    // The two lists have their own limits: a cast of twenty gives 8 names here and 16 people
    // below.
    info.cast = namesOf(cast, 8);
    for (std::size_t i = 0; i < cast.size() && i < 16; ++i) {
        info.people.push_back(Person{textAt(cast[i], "name").value_or(QString()), textAt(cast[i], "character"),
                                     imageAt(cast[i], "profile_path", u"w185", imageHost)});
    }

    info.genres = namesOf(listAt(details, "genres"));
    for (const Json &country : listAt(details, "production_countries")) {
        // A country without a name is left out, whereas a nameless genre leaves an empty text.
        if (std::optional<QString> name = textFormAt(country, "name"))
            info.countries.append(*name);
    }
    // front() on an empty list is undefined, hence the test.
    if (const Json &networks = listAt(details, "networks"); !networks.empty())
        info.network = textFormAt(networks.front(), "name");
    info.directors = directorsOf(details, type);
    info.certification = certificationOf(details, type);
    if (std::optional<QString> tagline = textAt(details, "tagline"); tagline && !tagline->isEmpty())
        info.tagline = std::move(tagline);
    return info;
}

std::optional<std::vector<DiscoverTitle>> discoverTitlesOf(const Json &answer, bool isTv, const QString &imageHost)
{
    const Json *results = memberOf(answer, "results");
    // No "results" list answers nothing, while an empty one gives an empty vector.
    if (!results || !results->is_array())
        return std::nullopt;
    std::vector<DiscoverTitle> titles;
    for (const Json &result : *results) {
        DiscoverTitle title;
        title.title = textAt(result, isTv ? "name" : "title").value_or(QString());
        const Json *id = memberOf(result, "id");
        // The id must be a number for the entry to count, but its value is not kept in the record.
        if (title.title.isEmpty() || !id || !id->is_number())
            continue;
        const QString date = textAt(result, isTv ? "first_air_date" : "release_date").value_or(QString());
        bool ok = false;
        const int year = date.left(4).toInt(&ok);
        // Both tests are needed: "197" converts but is too short, and "soon" is long enough but no
        // number.
        if (date.size() >= 4 && ok)
            title.year = year;
        if (std::optional<QString> poster = textAt(result, "poster_path"); poster && !poster->isEmpty())
            title.poster = tmdbImage(imageHost, u"w342", *poster);
        // A vote of 0 is left unset, so it does not show up as a rating.
        if (std::optional<double> vote = realAt(result, "vote_average"); vote && *vote > 0)
            title.voteAverage = vote;
        title.overview = textAt(result, "overview").value_or(QString());
        title.isTv = isTv;
        titles.push_back(std::move(title));
    }
    return titles;
}

std::optional<qint64> firstResultId(const Json &search)
{
    const Json *results = memberOf(search, "results");
    if (!results || !results->is_array() || results->empty())
        return std::nullopt;
    const Json *id = memberOf(results->front(), "id");
    // A number written with a fraction, even 12.0, is refused.
    if (!id || !id->is_number_integer())
        return std::nullopt;
    // An unsigned id above 9223372036854775807 does not fit qint64 and would change its value in
    // the conversion, so it counts as no id.
    if (id->is_number_unsigned())
        return id->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max())
            ? std::nullopt
            : std::optional<qint64>(id->get<qint64>());
    return id->get<qint64>();
}

QString firstPosterOf(const Json &search, const QString &imageHost)
{
    // A missing "results" list gives the empty text, but one of another type throws through
    // listAt.
    for (const Json &result : listAt(search, "results")) {
        if (std::optional<QString> poster = textAt(result, "poster_path"); poster && !poster->isEmpty())
            return tmdbImage(imageHost, u"w342", *poster);
    }
    return {};
}

} // namespace brintle
