/*
 * Searches OpenSubtitles over HTTP, downloads a chosen subtitle and loads its text into the
 * player. A search goes from queryFor through search to parseHits; download then takes one hit,
 * signs in if an account is set, asks for a link and fetches the file, and addSubtitleText passes
 * the text on. Refused requests and unreadable answers surface as SubtitleSearchError with a
 * message that can be shown to the user. The requests share nothing but the configuration, which
 * each call copies before its first wait.
 */
#include "services/playback/subtitle_search.h"

#include "services/metadata/tmdb.h"
#include "services/net/http_client.h"
#include "services/playback/mpv_engine.h"

#include <QCoro/QCoroFuture>
#include <QRegularExpression>
#include <QUrl>

#include <nlohmann/json.hpp>

namespace brintle {

namespace {

const QString kUserAgent = QStringLiteral("Brintle v0.3");

// Matches S01E02, s1e2 and S01 E02. The function-local static compiles the pattern once, on first
// use.
const QRegularExpression &seasonEpisodeForm()
{
    static const QRegularExpression form(QStringLiteral("\\bS(\\d{1,2})\\s*E(\\d{1,3})\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    return form;
}

// The episode needs at least two digits, so 1x05 matches and 1x5 does not. A picture size such as
// 1920x1080 is left alone, because no word boundary lies two digits before the x.
const QRegularExpression &crossForm()
{
    static const QRegularExpression form(QStringLiteral("\\b(\\d{1,2})x(\\d{2,3})\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    return form;
}

// Where the first season-and-episode marker of either form starts, or -1.
qsizetype markerStart(const QString &title)
{
    // Both forms are tried and the leftmost match wins, unlike parseSeasonEpisode, where the S and
    // E form wins wherever it stands. Cutting at the leftmost marker keeps the other one out of
    // the title.
    qsizetype start = -1;
    for (const QRegularExpression *form : {&seasonEpisodeForm(), &crossForm()}) {
        const QRegularExpressionMatch match = form->match(title);
        if (match.hasMatch() && (start < 0 || match.capturedStart() < start))
            start = match.capturedStart();
    }
    return start;
}

QString unreadable()
{
    return QStringLiteral("OpenSubtitles sent an answer that could not be read.");
}

Json parseJson(const QByteArray &body)
{
    // Parsing runs with exceptions turned off, so malformed text yields a discarded value, which
    // becomes this module's own error type instead of a JSON library exception.
    Json json = Json::parse(body.cbegin(), body.cend(), nullptr, false);
    if (json.is_discarded())
        throw SubtitleSearchError(unreadable());
    return json;
}

HttpHeaders serviceHeaders(const SubtitleSearch::Config &config)
{
    return {{QStringLiteral("Api-Key"), config.apiKey},
            {QStringLiteral("User-Agent"), kUserAgent},
            {QStringLiteral("Content-Type"), QStringLiteral("application/json")},
            {QStringLiteral("Accept"), QStringLiteral("application/json")}};
}

QString endpoint(const SubtitleSearch::Config &config, const QString &name)
{
    // The name is resolved as a relative reference, so the base must end in a slash: /api/v1/
    // gives /api/v1/login, while /api/v1 would lose its last segment and give /api/login.
    return QUrl(config.base).resolved(QUrl(name)).toString();
}

// Arguments are taken by value so that they live in the coroutine's frame while the request is
// under way; a reference could outlive the caller's object.
QCoro::Task<HttpResponse> get(SubtitleSearch::Config config, QString url, HttpHeaders headers)
{
    HttpRequest request;
    request.url = std::move(url);
    request.headers = std::move(headers);
    request.timeout = config.timeout;
    co_return co_await plainHttp().send(std::move(request));
}

QCoro::Task<HttpResponse> post(SubtitleSearch::Config config, QString url, HttpHeaders headers, Json body)
{
    HttpRequest request;
    request.url = std::move(url);
    request.method = "POST";
    request.headers = std::move(headers);
    request.body = QByteArray::fromStdString(body.dump());
    request.timeout = config.timeout;
    co_return co_await plainHttp().send(std::move(request));
}

// GCC 12 mishandles string literals given to templates inside coroutines, so the JSON is
// built and read in plain functions.
Json loginBody(const SubtitleSearch::Config &config)
{
    Json body = Json::object();
    body["username"] = config.username.toStdString();
    body["password"] = config.password.toStdString();
    return body;
}

// A text member of an answer object; none when missing or null, an unreadable answer for
// another kind.
std::optional<QString> memberText(const QByteArray &answer, const char *name)
{
    const Json json = parseJson(answer);
    // The member must be known to exist before it is read, because indexing a const JSON object
    // with a missing key is undefined behaviour.
    if (!json.is_object() || !json.contains(name) || json[name].is_null())
        return std::nullopt;
    if (!json[name].is_string())
        throw SubtitleSearchError(unreadable());
    return QString::fromStdString(json[name].get<std::string>());
}

// {"file_id"}: the id as a number when it reads as a decimal integer, else as the text.
Json downloadBody(const QString &fileId)
{
    Json body = Json::object();
    bool number = false;
    const qlonglong id = fileId.toLongLong(&number, 10);
    // An id too large for 64 bits fails the conversion as well and is sent as text, so no digits
    // are lost.
    if (number)
        body["file_id"] = id;
    else
        body["file_id"] = fileId.toStdString();
    return body;
}

// The sign-in token, asked for anew on every download; none without an account.
QCoro::Task<std::optional<QString>> token(SubtitleSearch::Config config)
{
    // Either field left empty counts as having no account; download then sends its request without
    // an Authorization header.
    if (config.username.isEmpty() || config.password.isEmpty())
        co_return std::nullopt;
    const HttpResponse response =
        co_await post(config, endpoint(config, QStringLiteral("login")), serviceHeaders(config), loginBody(config));
    if (response.status != 200)
        throw SubtitleSearchError(QStringLiteral("OpenSubtitles did not accept that username and password."));
    std::optional<QString> token = memberText(response.body, "token");
    co_return token;
}

// A numeric id is written out as its digits, so 123 becomes the text 123, and downloadBody turns
// it back into a number for the download request.
QString textOf(const Json &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

// A text member, or empty when missing or null; another kind is an unreadable answer.
QString optionalText(const Json &object, const char *name)
{
    if (!object.contains(name) || object[name].is_null())
        return {};
    if (!object[name].is_string())
        throw SubtitleSearchError(unreadable());
    return QString::fromStdString(object[name].get<std::string>());
}

// The caller must have checked that file_id exists and is not null, since it is read here without
// a test.
SubtitleHit hitOf(const Json &attributes, const Json &file)
{
    SubtitleHit hit;
    hit.fileId = textOf(file["file_id"]);
    hit.fileName = optionalText(file, "file_name");
    // A file without a name shows the release name instead; when both are missing the name stays
    // empty.
    if (hit.fileName.isEmpty())
        hit.fileName = optionalText(attributes, "release");
    hit.language = optionalText(attributes, "language");
    if (attributes.contains("download_count") && !attributes["download_count"].is_null()) {
        const Json &count = attributes["download_count"];
        if (!count.is_number())
            throw SubtitleSearchError(unreadable());
        hit.downloadCount = static_cast<int>(count.get<double>());
    }
    // Anything but a true boolean reads as false, whereas a download count or text of the wrong
    // kind rejects the whole answer.
    hit.hearingImpaired = attributes.contains("hearing_impaired") && attributes["hearing_impaired"].is_boolean()
        && attributes["hearing_impaired"].get<bool>();
    return hit;
}

} // namespace

std::optional<SeasonEpisode> parseSeasonEpisode(QStringView title)
{
    const QString text = title.toString();
    // The S and E form is tried first: a title with both 2x03 and S01E04 gives season 1, episode
    // 4. The patterns capture at most three digits, so toInt cannot overflow.
    for (const QRegularExpression *form : {&seasonEpisodeForm(), &crossForm()}) {
        const QRegularExpressionMatch match = form->match(text);
        if (match.hasMatch())
            return SeasonEpisode{match.captured(1).toInt(), match.captured(2).toInt()};
    }
    return std::nullopt;
}

SubtitleSearch::SubtitleSearch(QString apiKey, QString username, QString password, QString base,
                               std::chrono::milliseconds timeout)
    : m_config{std::move(apiKey), std::move(username), std::move(password), std::move(base), timeout}
{}

SubtitleQuery SubtitleSearch::queryFor(const MediaItem &item, std::optional<int> season, std::optional<int> episode,
                                       const QString &language)
{
    SubtitleQuery query;
    // The year is taken from the full name before any cutting, and is only sent for a movie.
    const std::optional<QString> year = firstYearIn(item.name);
    // Both numbers are needed; with just one of them the item is searched as a movie and the lone
    // number is ignored.
    const bool isEpisode = season && episode;
    QString title = item.name;
    if (isEpisode) {
        // Everything from the marker on is dropped, so an episode's own title does not narrow the
        // search: "Some Show S02E05 Pilot" keeps only the part before S02E05. A name without a
        // marker is used whole.
        const qsizetype marker = markerStart(title);
        if (marker >= 0)
            title = title.left(marker);
    }
    query.append({QStringLiteral("query"), cleanTitle(title)});
    query.append({QStringLiteral("type"), isEpisode ? QStringLiteral("episode") : QStringLiteral("movie")});
    if (isEpisode) {
        query.append({QStringLiteral("season_number"), QString::number(*season)});
        query.append({QStringLiteral("episode_number"), QString::number(*episode)});
    } else if (year) {
        query.append({QStringLiteral("year"), *year});
    }
    if (!language.isEmpty())
        query.append({QStringLiteral("languages"), language.toLower()});
    query.append({QStringLiteral("order_by"), QStringLiteral("download_count")});
    return query;
}

QCoro::Task<QList<SubtitleHit>> SubtitleSearch::search(SubtitleQuery query) const
{
    // The copy lives in the coroutine's frame, so nothing after the wait reads the SubtitleSearch
    // object.
    const Config config = m_config;
    if (config.apiKey.isEmpty())
        throw SubtitleSearchError(QStringLiteral("Add your OpenSubtitles API key in Settings first."));
    QString url = endpoint(config, QStringLiteral("subtitles"));
    QStringList parts;
    // Names and values are encoded before joining, so an ampersand or equals sign inside a title
    // cannot split the query.
    for (const auto &[name, value] : std::as_const(query))
        parts << QString::fromLatin1(QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value));
    if (!parts.isEmpty())
        url += u'?' + parts.join(u'&');
    const HttpResponse response = co_await get(config, std::move(url), serviceHeaders(config));
    if (response.status == 401 || response.status == 403)
        throw SubtitleSearchError(QStringLiteral("OpenSubtitles did not accept the API key."));
    if (response.status != 200)
        throw SubtitleSearchError(QStringLiteral("OpenSubtitles answered %1.").arg(response.status));
    co_return parseHits(response.body);
}

// An answer without data is an empty result, not an error. Entries lacking files or a file id are
// skipped one by one, but an entry or first file that is not an object rejects the whole answer.
QList<SubtitleHit> SubtitleSearch::parseHits(const QByteArray &text)
{
    const Json json = parseJson(text);
    QList<SubtitleHit> hits;
    if (!json.is_object() || !json.contains("data") || json["data"].is_null())
        return hits;
    const Json &data = json["data"];
    if (!data.is_array())
        throw SubtitleSearchError(unreadable());
    for (const Json &element : data) {
        if (!element.is_object())
            throw SubtitleSearchError(unreadable());
        // Missing or malformed attributes become an empty object, which the files check below then
        // skips.
        const Json attributes = element.contains("attributes") && element["attributes"].is_object()
            ? element["attributes"]
            : Json::object();
        if (!attributes.contains("files") || !attributes["files"].is_array() || attributes["files"].empty())
            continue;
        // Only the first file of an entry is offered; further files in the same entry are ignored.
        const Json &file = attributes["files"][0];
        if (!file.is_object())
            throw SubtitleSearchError(unreadable());
        if (!file.contains("file_id") || file["file_id"].is_null())
            continue;
        hits.append(hitOf(attributes, file));
    }
    return hits;
}

// Makes up to three requests in a fixed order: sign-in for a token, the download request that
// answers with a link, then the file itself. The first failure throws and ends the sequence.
QCoro::Task<QString> SubtitleSearch::download(SubtitleHit hit) const
{
    const Config config = m_config;
    const std::optional<QString> signIn = co_await token(config);
    HttpHeaders headers = serviceHeaders(config);
    if (signIn)
        headers.insert(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *signIn);
    const HttpResponse response = co_await post(config, endpoint(config, QStringLiteral("download")),
                                                std::move(headers), downloadBody(hit.fileId));
    if (response.status == 406)
        throw SubtitleSearchError(QStringLiteral("Today's OpenSubtitles download limit is used up."));
    if (response.status == 401)
        throw SubtitleSearchError(
            QStringLiteral("Downloading needs your OpenSubtitles username and password in Settings."));
    if (response.status != 200)
        throw SubtitleSearchError(QStringLiteral("OpenSubtitles answered %1.").arg(response.status));
    const std::optional<QString> link = memberText(response.body, "link");
    if (!link)
        throw SubtitleSearchError(QStringLiteral("OpenSubtitles sent no file."));
    // The link is fetched by the HTTP layer, which refuses anything but http and https.
    HttpHeaders fileHeaders{{QStringLiteral("User-Agent"), kUserAgent}};
    // The link gets fresh headers holding just the user agent, so the API key and the sign-in
    // token are not sent to whichever host serves the file.
    const HttpResponse file = co_await get(config, *link, std::move(fileHeaders));
    if (file.status != 200)
        throw SubtitleSearchError(QStringLiteral("The subtitle file could not be fetched (%1).").arg(file.status));
    // Malformed sequences become replacement characters rather than a refusal.
    const QString text = QString::fromUtf8(file.body);
    co_return text;
}

// Without a player this does nothing and reports no error.
QCoro::Task<> addSubtitleText(MpvEngine *player, QString text, QString title, QString language)
{
    if (!player)
        co_return;
    // The limit counts UTF-8 bytes rather than characters, so accented or non-Latin text reaches
    // it with fewer characters.
    const QByteArray bytes = text.toUtf8();
    if (bytes.size() > SubtitleSearch::maxTextBytes)
        throw SubtitleSearchError(QStringLiteral("The subtitle file is too large."));
    // From memory: the text never passes through a file another program could swap.
    const QStringList args{QStringLiteral("sub-add"), QStringLiteral("memory://") + text, QStringLiteral("select"),
                           title, language};
    // The select flag makes mpv switch to the new track at once, and a negative result is an mpv
    // error code.
    const int result = co_await player->command(args);
    if (result < 0)
        throw SubtitleSearchError(QStringLiteral("The subtitle file could not be loaded."));
}

} // namespace brintle
