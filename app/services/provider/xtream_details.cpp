/*
 * Turns the player API's per-title answers into film and series details, episode lists and guide
 * entries. The parsers walk the JSON through a Reader, collect the wanted members as raw fields
 * and convert them once the enclosing object has been read, because members may come in any order.
 * Single values that cannot be used become empty optionals or defaults, while an episode list or
 * guide of the wrong shape fails through failShape.
 */
#include "services/provider/xtream_details.h"

#include "services/provider/provider_json.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace brintle {

using namespace pjson;

namespace {

// A value outside the range of int becomes none instead of wrapping: 3000000000 gives none.
std::optional<int> narrow(std::optional<qint64> value)
{
    if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*value);
}

std::optional<qint64> cleanInteger(const Field &field)
{
    const auto text = cleanText(field);
    return text ? integerOf(*text) : std::nullopt;
}

// The whole text must be one number above zero: "7.5" gives 7.5, while "7.5/10" and "0" give none,
// so an unrated title has no rating rather than a rating of zero.
std::optional<double> positiveReal(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    QByteArray latin = text->toLatin1();
    const char *begin = latin.constData();
    const char *end = begin + latin.size();
    // std::from_chars does not accept a leading plus sign, so it is stepped over here.
    if (begin != end && *begin == '+')
        ++begin;
    double value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    // The end check refuses trailing text, and the finite check is needed because from_chars also
    // reads "inf" and "nan".
    if (ec != std::errc() || ptr != end || !std::isfinite(value) || value <= 0)
        return std::nullopt;
    return value;
}

// Pieces that are blank after trimming are dropped, so "Drama, , Crime" gives two entries.
QStringList splitList(const std::optional<QString> &text, const QRegularExpression &separators)
{
    QStringList out;
    if (!text)
        return out;
    for (const QString &piece : text->split(separators)) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty())
            out << trimmed;
    }
    return out;
}

// Text without a slash is taken as the key itself. Otherwise it is read as an address: a query of
// v=abc gives "abc", and without a usable v the last path segment is taken, so a path of
// /embed/abc also gives "abc". A path ending in a slash has an empty last segment and gives none.
std::optional<QString> trailerKey(const std::optional<QString> &text)
{
    if (!text || !text->contains(QLatin1Char('/')))
        return text;
    const QUrl url(*text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QUrlQuery query(url);
    if (query.hasQueryItem(QStringLiteral("v"))) {
        QString key = query.queryItemValue(QStringLiteral("v"), QUrl::FullyDecoded);
        if (!key.isEmpty())
            return key;
    }
    QString last = url.path(QUrl::FullyDecoded).section(QLatin1Char('/'), -1);
    if (last.isEmpty())
        return std::nullopt;
    return last;
}

// The raw members of an "info" object. Alternatives such as cast and actors are kept apart here,
// and infoFrom chooses between them once everything has been read.
struct InfoFields {
    Field backdrop, movieImage, coverBig, cover, rating, releasedate, releaseDate, year, durationSecs, episodeRunTime,
        cast, actors, trailer, plot, description, bitrate, genre, director, country, mpaa, age;
    Field videoCodec, width, height, audioCodec, channels, language;
};

// Writes into the caller's fields; an "audio" value that is not an object is read and dropped,
// which leaves those fields as they were.
void readAudio(Reader &reader, od::value &value, InfoFields &info)
{
    if (typeOf(reader, value) != od::json_type::object) {
        (void)readField(reader, value);
        return;
    }
    forEachField(reader, objectOf(reader, value), [&](std::string_view key, od::value &v) {
        if (key == "codec_name") {
            info.audioCodec = readField(reader, v);
        } else if (key == "channels") {
            info.channels = readField(reader, v);
        } else if (key == "tags") {
            std::array<Field, 1> language;
            readMembers(reader, v, std::array<std::string_view, 1>{"language"}, language);
            info.language = language[0];
        }
    });
}

// Accepts either a single value or a list, of which the first element is used.
Field readBackdrop(Reader &reader, od::value &value)
{
    if (typeOf(reader, value) != od::json_type::array)
        return readField(reader, value);
    Field first;
    // A separate flag, since an unset field cannot tell "nothing read yet" from a null first
    // element, which must not be replaced by the second.
    bool seen = false;
    forEachElement(reader, arrayOf(reader, value), [&](od::value &element) {
        if (!seen)
            first = readField(reader, element);
        seen = true;
    });
    return first;
}

InfoFields readInfo(Reader &reader, od::object object)
{
    InfoFields f;
    forEachField(reader, object, [&](std::string_view key, od::value &v) {
        if (key == "backdrop_path")
            f.backdrop = readBackdrop(reader, v);
        else if (key == "video") {
            // The results come back by position, so the indexes below must follow the order of the
            // key names.
            std::array<Field, 3> video;
            readMembers(reader, v, std::array<std::string_view, 3>{"codec_name", "width", "height"}, video);
            f.videoCodec = video[0];
            f.width = video[1];
            f.height = video[2];
        } else if (key == "audio")
            readAudio(reader, v, f);
        else if (key == "movie_image")
            f.movieImage = readField(reader, v);
        else if (key == "cover_big")
            f.coverBig = readField(reader, v);
        else if (key == "cover")
            f.cover = readField(reader, v);
        else if (key == "rating")
            f.rating = readField(reader, v);
        else if (key == "releasedate")
            f.releasedate = readField(reader, v);
        else if (key == "releaseDate")
            f.releaseDate = readField(reader, v);
        else if (key == "year")
            f.year = readField(reader, v);
        else if (key == "duration_secs")
            f.durationSecs = readField(reader, v);
        else if (key == "episode_run_time")
            f.episodeRunTime = readField(reader, v);
        else if (key == "cast")
            f.cast = readField(reader, v);
        else if (key == "actors")
            f.actors = readField(reader, v);
        else if (key == "youtube_trailer")
            f.trailer = readField(reader, v);
        else if (key == "plot")
            f.plot = readField(reader, v);
        else if (key == "description")
            f.description = readField(reader, v);
        else if (key == "bitrate")
            f.bitrate = readField(reader, v);
        else if (key == "genre")
            f.genre = readField(reader, v);
        else if (key == "director")
            f.director = readField(reader, v);
        else if (key == "country")
            f.country = readField(reader, v);
        else if (key == "mpaa_rating")
            f.mpaa = readField(reader, v);
        else if (key == "age")
            f.age = readField(reader, v);
    });
    return f;
}

// The second field is used when cleaning the first leaves nothing, not just when the first is
// absent.
std::optional<QString> firstClean(const Field &a, const Field &b)
{
    auto text = cleanText(a);
    return text ? text : cleanText(b);
}

TmdbInfoPtr infoFrom(const InfoFields &f, const Field &container)
{
    // Not anchored, so the year is found anywhere in a date: both "2019-05-01" and "12/03/1998"
    // work.
    static const QRegularExpression yearPattern(QStringLiteral("(19|20)[0-9]{2}"));
    static const QRegularExpression listSeparators(QStringLiteral("[,/|]"));

    TmdbInfo info;
    info.backdrop = cleanText(f.backdrop);
    info.poster = firstClean(f.movieImage, f.coverBig);
    if (!info.poster)
        info.poster = cleanText(f.cover);
    info.voteAverage = positiveReal(cleanText(f.rating));

    // The first year key that is present and not null decides, even when it is empty.
    const Field &yearSource = f.releasedate ? f.releasedate : f.releaseDate ? f.releaseDate : f.year;
    if (const auto text = cleanText(yearSource)) {
        const auto match = yearPattern.match(*text);
        if (match.hasMatch())
            info.year = match.captured(0);
    }

    // A duration_secs below 1 counts as unknown and falls through to episode_run_time, which is
    // taken as minutes without conversion.
    if (const auto secs = cleanInteger(f.durationSecs); secs && *secs >= 1)
        info.runtime = narrow(roundedMinutes(*secs));
    else
        info.runtime = narrow(cleanInteger(f.episodeRunTime));

    // Names are split at commas alone, unlike genres, directors and countries, which are also
    // split at "/" and "|".
    const QStringList names = splitList(firstClean(f.cast, f.actors), QRegularExpression(QStringLiteral(",")));
    // Keeps the first eight names; people then gets one entry for each of them, in the same order.
    info.cast = names.mid(0, 8);
    for (const QString &name : std::as_const(info.cast))
        info.people.push_back(Person{name, std::nullopt, std::nullopt});

    info.trailer = trailerKey(cleanText(f.trailer));
    info.overview = firstClean(f.plot, f.description);

    TechInfo tech;
    tech.videoCodec = cleanText(f.videoCodec);
    tech.width = narrow(cleanInteger(f.width));
    tech.height = narrow(cleanInteger(f.height));
    tech.audioCodec = cleanText(f.audioCodec);
    tech.channelCount = narrow(cleanInteger(f.channels));
    tech.language = cleanText(f.language);
    tech.container = cleanText(container);
    tech.bitrate = cleanInteger(f.bitrate);
    // Height or language alone does not make technical details worth keeping; one of these six
    // values must be present.
    if (tech.videoCodec || tech.audioCodec || tech.container || tech.width || tech.channelCount || tech.bitrate)
        info.tech = tech;

    info.genres = splitList(cleanText(f.genre), listSeparators);
    info.directors = splitList(cleanText(f.director), listSeparators);
    info.countries = splitList(cleanText(f.country), listSeparators);
    info.certification = firstClean(f.mpaa, f.age);

    // Decides whether the answer has anything to show. Directors, countries and certification are
    // not part of the test, so an answer with nothing but those still gives null.
    const bool empty = !info.overview && !info.voteAverage && !info.year && !info.backdrop && !info.poster
        && !info.runtime && info.cast.isEmpty() && !info.trailer && info.genres.isEmpty() && !info.tech;
    if (empty)
        return nullptr;
    return std::make_shared<const TmdbInfo>(std::move(info));
}

// Seconds win when they are above zero. Otherwise the duration text is read as h:mm:ss, mm:ss or
// plain minutes, rounding the seconds at 30: "01:42:30" gives 60 + 42 + 1 = 103, "42:29" gives 42
// and "45" gives 45.
std::optional<int> minutesOf(const Field &durationSecs, const Field &duration)
{
    if (const auto secs = cleanInteger(durationSecs); secs && *secs > 0)
        return narrow(roundedMinutes(*secs));
    const auto text = cleanText(duration);
    if (!text)
        return std::nullopt;
    std::vector<qint64> parts;
    for (const QString &piece : text->split(QLatin1Char(':'))) {
        const auto value = integerOf(piece);
        // Keeping every part within int means that hours times 60 cannot overflow the 64-bit sum;
        // narrow then checks the result.
        if (!value || *value > std::numeric_limits<int>::max() || *value < std::numeric_limits<int>::min())
            return std::nullopt;
        parts.push_back(*value);
    }
    qint64 minutes = 0;
    if (parts.size() == 3)
        minutes = parts[0] * 60 + parts[1] + (parts[2] >= 30 ? 1 : 0);
    else if (parts.size() == 2)
        minutes = parts[0] + (parts[1] >= 30 ? 1 : 0);
    else if (parts.size() == 1)
        minutes = parts[0];
    // Also reached with four or more parts, where no branch above applies and minutes is still 0.
    if (minutes <= 0)
        return std::nullopt;
    return narrow(minutes);
}

struct EpisodeInfoFields {
    Field durationSecs, duration, plot, movieImage, releasedate, airDate;
};

// Shared by the episode list and episodeMinutes; anything but an object gives fields that are all
// unset, and so no running time.
EpisodeInfoFields readEpisodeInfo(Reader &reader, od::value &value)
{
    EpisodeInfoFields f;
    if (typeOf(reader, value) != od::json_type::object) {
        (void)readField(reader, value);
        return f;
    }
    forEachField(reader, objectOf(reader, value), [&](std::string_view key, od::value &v) {
        if (key == "duration_secs")
            f.durationSecs = readField(reader, v);
        else if (key == "duration")
            f.duration = readField(reader, v);
        else if (key == "plot")
            f.plot = readField(reader, v);
        else if (key == "movie_image")
            f.movieImage = readField(reader, v);
        else if (key == "releasedate")
            f.releasedate = readField(reader, v);
        else if (key == "air_date")
            f.airDate = readField(reader, v);
    });
    return f;
}

// The address needs both the id and the extension, so the episode is built after the member loop.
// An element that is not an object fails the whole list.
Episode episodeOf(Reader &reader, od::value &element, int season, const XtreamLogin &login)
{
    if (typeOf(reader, element) != od::json_type::object)
        reader.failShape("holds an episode that is not an object");
    Field id, episodeNum, title, extension;
    EpisodeInfoFields info;
    forEachField(reader, objectOf(reader, element), [&](std::string_view key, od::value &v) {
        if (key == "id")
            id = readField(reader, v);
        else if (key == "episode_num")
            episodeNum = readField(reader, v);
        else if (key == "title")
            title = readField(reader, v);
        else if (key == "container_extension")
            extension = readField(reader, v);
        else if (key == "info")
            info = readEpisodeInfo(reader, v);
    });
    Episode episode;
    episode.id = textForm(id);
    episode.season = season;
    // A missing or unreadable number sorts as 0, while the fallback title below uses the number's
    // own text.
    episode.episodeNum = narrow(integerOf(episodeNum)).value_or(0);
    episode.title = title ? *title : QStringLiteral("Episode ") + textForm(episodeNum);
    // The extension falls back to mp4 when the field is unset.
    episode.url = login.episodeUrl(episode.id, extension.value_or(QStringLiteral("mp4")));
    episode.minutes = minutesOf(info.durationSecs, info.duration);
    episode.plot = cleanText(info.plot);
    episode.image = cleanText(info.movieImage);
    // A releasedate that is present decides even when cleaning leaves nothing of it; air_date is
    // not tried then.
    episode.airDate = cleanText(info.releasedate ? info.releasedate : info.airDate);
    return episode;
}

// Seconds that give no valid date fall back to the epoch, so the result can be compared and shown.
QDateTime localFromSeconds(qint64 seconds)
{
    const QDateTime time = QDateTime::fromSecsSinceEpoch(seconds);
    return time.isValid() ? time : QDateTime::fromSecsSinceEpoch(0);
}

} // namespace

// Reads "info" and "movie_data", which may come in either order; the container is therefore held
// back until both have been seen. Without an "info" object the result is null, even when a
// container was found.
TmdbInfoPtr parseInfo(const QByteArray &body)
{
    Reader reader(body, "title details");
    std::optional<InfoFields> info;
    Field container;
    readTopObject(reader, [&](std::string_view key, od::value &v) {
        if (key == "info") {
            if (typeOf(reader, v) == od::json_type::object)
                info = readInfo(reader, objectOf(reader, v));
            else
                info.reset();
        } else if (key == "movie_data") {
            std::array<Field, 1> movieData;
            readMembers(reader, v, std::array<std::string_view, 1>{"container_extension"}, movieData);
            container = movieData[0];
        }
    });
    return info ? infoFrom(*info, container) : nullptr;
}

// Expects "episodes" to be an object whose keys are season numbers and whose values are lists. If
// it is absent or of another type the result is an empty list, but a wrong type further down
// fails.
std::vector<Episode> parseEpisodes(const XtreamLogin &login, const QByteArray &body)
{
    Reader reader(body, "episode list");
    std::vector<Episode> episodes;
    readTopObject(reader, [&](std::string_view key, od::value &v) {
        if (key != "episodes" || typeOf(reader, v) != od::json_type::object)
            return;
        // A repeated "episodes" object replaces the earlier one instead of adding to it.
        episodes.clear();
        forEachField(reader, objectOf(reader, v), [&](std::string_view seasonKey, od::value &seasonValue) {
            // The season comes from the key, not from the episodes; a key that is not a number
            // gives season 0.
            const int season =
                narrow(integerOf(QString::fromUtf8(seasonKey.data(), qsizetype(seasonKey.size())))).value_or(0);
            if (typeOf(reader, seasonValue) != od::json_type::array)
                reader.failShape("has a season that is not a list");
            forEachElement(reader, arrayOf(reader, seasonValue),
                           [&](od::value &element) { episodes.push_back(episodeOf(reader, element, season, login)); });
        });
    });
    // Stable, so episodes with the same season and number keep the order of the answer.
    std::stable_sort(episodes.begin(), episodes.end(), [](const Episode &a, const Episode &b) {
        return a.season != b.season ? a.season < b.season : a.episodeNum < b.episodeNum;
    });
    return episodes;
}

std::optional<int> episodeMinutes(const QByteArray &infoJson)
{
    Reader reader(infoJson, "episode details");
    EpisodeInfoFields f;
    if (reader.rootIsObject()) {
        od::value root = reader.rootValue();
        f = readEpisodeInfo(reader, root);
    }
    reader.finish();
    return minutesOf(f.durationSecs, f.duration);
}

QString decodeGuideTitle(const QString &text)
{
    // Padded Base64 has a length divisible by four, so other lengths are plain text.
    if (text.size() % 4 != 0)
        return text;
    QByteArray standard = text.toLatin1();
    // Maps the URL variant of the alphabet to the standard one, which the decoder below expects.
    for (char &c : standard) {
        if (c == '-')
            c = '+';
        else if (c == '_')
            c = '/';
    }
    // By default the decoder skips characters outside the alphabet and would turn a plain title
    // into garbage; aborting on them lets the title through unchanged.
    const auto decoded = QByteArray::fromBase64Encoding(standard, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return text;
    // Stateless makes a sequence cut off at the end count as an error, and ConvertInitialBom keeps
    // a leading byte order mark in the text.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // The conversion runs when the result is stored as a QString, so hasError has to be asked
    // afterwards. It catches titles that happen to be valid Base64: "News" decodes to the bytes 35
    // EC 2C, which are not UTF-8, and is kept as written.
    QString title = utf8.decode(*decoded);
    return utf8.hasError() ? text : title;
}

std::vector<EpgEntry> parseShortEpg(const QByteArray &body)
{
    Reader reader(body, "short guide");
    std::vector<EpgEntry> entries;
    readTopObject(reader, [&](std::string_view key, od::value &v) {
        if (key != "epg_listings")
            return;
        entries.clear();
        // Null stands for a channel without a guide and gives an empty list.
        if (isNull(reader, v))
            return;
        if (typeOf(reader, v) != od::json_type::array)
            reader.failShape("is not a list");
        forEachElement(reader, arrayOf(reader, v), [&](od::value &element) {
            if (typeOf(reader, element) != od::json_type::object)
                reader.failShape("holds an entry that is not an object");
            std::array<Field, 3> f;
            readMembers(reader, element, std::array<std::string_view, 3>{"title", "start_timestamp", "stop_timestamp"},
                        f);
            // An unreadable time becomes the epoch; with such a stop time, isNow is false for any
            // present-day moment.
            entries.push_back(EpgEntry{decodeGuideTitle(textForm(f[0])), localFromSeconds(integerOf(f[1]).value_or(0)),
                                       localFromSeconds(integerOf(f[2]).value_or(0))});
        });
    });
    return entries;
}

} // namespace brintle
