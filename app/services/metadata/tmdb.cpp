/*
 * Turns an item's name into requests to the metadata service and the answers into title records.
 * An operation checks that it may ask, cleans the name into a search title, sends it through
 * requestJson and hands the JSON to the readers of tmdb_read.h; a lookup then makes a second
 * request with the id the search gave. The public methods pass copies of the configuration and of
 * their arguments to free coroutines, so a running operation refers to neither the service nor the
 * item. Exceptions from transfer, parsing or reading end in those coroutines' catch blocks and
 * become an empty answer.
 */
#include "services/metadata/tmdb.h"

#include "services/metadata/title_words.h"
#include "services/metadata/tmdb_read.h"
#include "services/net/http_client.h"

#include <nlohmann/json.hpp>

#include <QUrl>

namespace brintle {

using namespace Qt::StringLiterals;

namespace {

// QChar::isDigit would also accept digits of other scripts, which must not pass as part of a year.
bool isAsciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

bool isOpening(QChar c)
{
    return c == u'(' || c == u'[' || c == u'{';
}

bool isClosing(QChar c)
{
    return c == u')' || c == u']' || c == u'}';
}

// Every bracketed part, up to the first closing bracket of any kind, becomes a blank.
QString withoutBrackets(QStringView text)
{
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (!isOpening(text[i])) {
            out.append(text[i++]);
            continue;
        }
        qsizetype close = i + 1;
        while (close < text.size() && !isClosing(text[close]))
            ++close;
        // An opening bracket without a closing one is kept with all that follows, so "Alien
        // (Director" stays whole.
        if (close == text.size()) {
            out.append(text.mid(i));
            break;
        }
        // The blank keeps the neighbours apart: "Alien(1979)Cut" becomes "Alien Cut", not
        // "AlienCut".
        out.append(u' ');
        i = close + 1;
    }
    return out;
}

// The length of a leading tag such as "UK: " or " FR | ": two or three capitals and a
// dash, colon or bar, with the blanks around them; 0 when there is none.
qsizetype leadingTagLength(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    const qsizetype start = i;
    while (i < text.size() && text[i].unicode() >= u'A' && text[i].unicode() <= u'Z')
        ++i;
    // In "UK: Alien" the run is 2 long and the result is 4, the index of the "A"; "ALIEN" has a
    // run of 5 and is no tag.
    if (i - start < 2 || i - start > 3)
        return 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    if (i == text.size() || (text[i] != u'-' && text[i] != u':' && text[i] != u'|'))
        return 0;
    ++i;
    while (i < text.size() && text[i].isSpace())
        ++i;
    return i;
}

// The size test comes first because word[2] and word[3] need four characters. "1984" passes,
// "2160" fails on its first two digits.
bool isYearWord(QStringView word)
{
    return word.size() == 4 && (word.startsWith(u"19") || word.startsWith(u"20")) && isAsciiDigit(word[2])
        && isAsciiDigit(word[3]);
}

// Whole words are compared, whatever their case: "Multi" matches, "Multiverse" does not.
bool isReleaseWord(QStringView word)
{
    static constexpr QStringView words[] = {u"4k",    u"uhd",  u"fhd",  u"hd",   u"sd",    u"1080p", u"720p",
                                            u"2160p", u"x264", u"x265", u"hevc", u"multi", u"vostfr"};
    for (QStringView w : words)
        if (word.compare(w, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

using Query = QList<QPair<QString, QString>>;

QString webType(MediaKind kind)
{
    return kind == MediaKind::series ? QStringLiteral("tv") : QStringLiteral("movie");
}

// A key of blanks counts as no key.
bool canAsk(const TmdbService::Config &config, MediaKind kind)
{
    return !config.apiKey.trimmed().isEmpty() && kind != MediaKind::live;
}

// Encoding keeps a value from ending its parameter: "Tom & Jerry" becomes "Tom%20%26%20Jerry".
QString queryComponent(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// The one request maker. A status other than 200 answers nothing; a failed transfer or an
// answer that is not a JSON object throws to the calling operation.
QCoro::Task<std::optional<Json>> requestJson(TmdbService::Config config, QString path, Query parameters)
{
    // Only the key and the values are encoded. The path and the parameter names go in as they are,
    // so callers must pass text that already fits an address.
    QString url = config.apiHost + u"/3/"_s + path + u"?api_key="_s + queryComponent(config.apiKey);
    for (const auto &[key, value] : parameters)
        url += u'&' + key + u'=' + queryComponent(value);
    // A named request: GCC 12 destroys an aggregate temporary inside co_await twice.
    HttpRequest request;
    request.url = url;
    request.timeout = config.timeout;
    const HttpResponse response = co_await plainHttp().send(std::move(request));
    if (response.status != 200)
        co_return std::nullopt;
    // Malformed text makes the parse throw, which the callers' try blocks handle like the failed
    // object check below.
    Json json = Json::parse(response.body.cbegin(), response.body.cend());
    if (!json.is_object())
        throw std::runtime_error("the answer is not a JSON object");
    co_return json;
}

QCoro::Task<TmdbInfoPtr> lookupWith(TmdbService::Config config, QString name, MediaKind kind)
{
    if (!canAsk(config, kind))
        co_return TmdbInfoPtr();
    try {
        const QString type = webType(kind);
        Query searchQuery;
        searchQuery.append({u"query"_s, cleanTitle(name)});
        const std::optional<Json> search = co_await requestJson(config, u"search/"_s + type, std::move(searchQuery));
        // The id goes into the next request's path, so only a number will do.
        const std::optional<qint64> id = search ? firstResultId(*search) : std::nullopt;
        if (!id)
            co_return TmdbInfoPtr();
        // Credits, videos and ratings come with the details in one answer. The member holding the
        // ratings differs between series and films, and certificationOf picks it by the same
        // `type`.
        const QString appended = kind == MediaKind::series ? QStringLiteral("credits,videos,content_ratings")
                                                           : QStringLiteral("credits,videos,release_dates");
        Query detailsQuery;
        detailsQuery.append({u"append_to_response"_s, appended});
        const std::optional<Json> details =
            co_await requestJson(config, type + u'/' + QString::number(*id), std::move(detailsQuery));
        if (!details)
            co_return TmdbInfoPtr();
        co_return std::make_shared<const TmdbInfo>(tmdbInfoOf(*details, type, config.imageHost));
    } catch (const std::exception &) {
        co_return TmdbInfoPtr();
    }
}

QCoro::Task<std::optional<QString>> posterWith(TmdbService::Config config, QString name, MediaKind kind)
{
    if (!canAsk(config, kind))
        co_return std::nullopt;
    try {
        const QString type = webType(kind);
        Query parameters;
        parameters.append({u"query"_s, cleanTitle(name)});
        // The year is read from the raw name, since cleanTitle removes it: "Alien (1979)" is sent
        // as the query "Alien" with the year 1979 beside it.
        if (const std::optional<QString> year = firstYearIn(name))
            parameters.append(
                {kind == MediaKind::series ? u"first_air_date_year"_s : u"primary_release_year"_s, *year});
        const std::optional<Json> search = co_await requestJson(config, u"search/"_s + type, std::move(parameters));
        // No answer stays distinct from a search without posters, for which firstPosterOf gives an
        // empty text.
        if (!search)
            co_return std::nullopt;
        co_return firstPosterOf(*search, config.imageHost);
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<std::vector<DiscoverTitle>>> discoverWith(TmdbService::Config config, QString path, bool isTv)
{
    if (config.apiKey.trimmed().isEmpty())
        co_return std::nullopt;
    try {
        const std::optional<Json> answer = co_await requestJson(config, path, Query());
        if (!answer)
            co_return std::nullopt;
        co_return discoverTitlesOf(*answer, isTv, config.imageHost);
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

} // namespace

QString cleanTitle(QStringView name)
{
    const QString unbracketed = withoutBrackets(name);
    // Brackets go first, so that a tag behind one is found: "[HD] UK: Alien" still loses its "UK:
    // ". `text` is a view into `unbracketed`, which must live until the walk ends.
    const QStringView text = QStringView(unbracketed).mid(leadingTagLength(unbracketed));
    QString out;
    out.reserve(text.size());
    walkTitleWords(
        text,
        [&out](QStringView word) {
            if (isReleaseWord(word) || isYearWord(word))
                out.append(u' ');
            else
                out.append(word);
            return true;
        },
        [&out](QChar c) { out.append(c); });
    // Removed words leave runs of blanks behind: "UK: Alien (1979) 4K" is "Alien" only after this
    // step.
    return out.simplified();
}

std::optional<QString> firstYearIn(QStringView name)
{
    std::optional<QString> year;
    walkTitleWords(name, [&year](QStringView word) {
        if (isYearWord(word))
            year = word.toString();
        // Answers false once a year is set, which ends the walk at the first one.
        return !year;
    });
    return year;
}

TmdbService::TmdbService(QString apiKey, QString apiHost, QString imageHost, std::chrono::milliseconds timeout)
    : m_config{std::move(apiKey), std::move(apiHost), std::move(imageHost), timeout}
{}

QCoro::Task<TmdbInfoPtr> TmdbService::lookup(const MediaItem &item) const
{
    return lookupWith(m_config, item.name, item.kind);
}

QCoro::Task<std::optional<QString>> TmdbService::posterFor(const MediaItem &item) const
{
    return posterWith(m_config, item.name, item.kind);
}

QCoro::Task<std::optional<std::vector<DiscoverTitle>>> TmdbService::discoverList(QString path, bool isTv) const
{
    return discoverWith(m_config, std::move(path), isTv);
}

} // namespace brintle
