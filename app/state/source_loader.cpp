/*
 * Turns a source into a catalog, either from the network through load() or from the copy saved by
 * an earlier load through fromCache(). The two network paths for a single account or playlist hand
 * the raw bodies to the cache before parsing, so fromCache() can run the same parse jobs over the
 * same bytes. Results from a player API account carry their client; the others carry a null one.
 * Failures of load() reach the caller as exceptions, while fromCache() answers with none.
 */
#include "state/source_loader.h"

#include "services/diagnostics/detach.h"
#include "services/diagnostics/perf_log.h"
#include "services/net/http_client.h"
#include "services/net/net_config.h"
#include "services/net/redact.h"
#include "services/provider/catalog_cache.h"
#include "services/provider/demo_catalog.h"
#include "services/provider/free_playlists.h"
#include "services/provider/m3u_parser.h"
#include "services/provider/provider_error.h"
#include "state/source_secrets.h"

#include <QLoggingCategory>
#include <QUrl>

Q_LOGGING_CATEGORY(lcSourceLoader, "brintle.library", QtInfoMsg)

namespace brintle {

namespace {

// These tags are stored with a saved library and compared in fromCache(); after a change,
// libraries saved under the old tag would no longer be recognised.
const QString kXtreamKind = QStringLiteral("x");
const QString kPlaylistKind = QStringLiteral("m");

HttpClient &httpOf(const LoaderOptions &options)
{
    return options.http ? *options.http : appHttp();
}

// Splits a source address into one address per line, trimmed and without blank lines: "a", an
// empty line and " b " give a and b. An empty address gives an empty list.
QStringList addressLines(const QString &address)
{
    QStringList lines;
    for (const QString &line : address.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            lines.append(trimmed);
    }
    return lines;
}

qint64 totalSize(const auto &blobs)
{
    qint64 total = 0;
    for (const QByteArray &blob : blobs)
        total += blob.size();
    return total;
}

std::shared_ptr<XtreamClient> clientFor(const ProviderLogin &login, const LoaderOptions &options)
{
    return std::make_shared<XtreamClient>(login.base, login.username, login.password, httpOf(options),
                                          options.apiLimit);
}

} // namespace

std::optional<ProviderLogin> SourceLoader::xtreamLogin(const Source &source)
{
    if (source.type == SourceType::xtream)
        return ProviderLogin{source.url, source.user, source.pass};
    // Several lines mean several playlists, which cannot stand for one account.
    if (source.type != SourceType::m3u || source.url.contains(QLatin1Char('\n')))
        return std::nullopt;
    const QUrl url(source.url.trimmed());
    // The path excludes the query, so an address ending in /get.php?username=u&password=p passes
    // this test. Whether the link really holds a login is left to parseProviderLink().
    if (!url.isValid() || !url.path().endsWith(QLatin1String("get.php")))
        return std::nullopt;
    return parseProviderLink(source.url);
}

// The kinds are tried from the most specific: demo, xtream, several playlists merged, a playlist
// link that doubles as an account, and last the plain playlist.
QCoro::Task<LoadResult> SourceLoader::load(Source source, LoaderOptions options)
{
    if (source.type == SourceType::demo)
        co_return LoadResult{demoCatalog(), nullptr, std::nullopt};
    if (source.type == SourceType::xtream) {
        auto client = clientFor(ProviderLogin{source.url, source.user, source.pass}, options);
        auto loading = loadXtream(std::move(source), std::move(client), std::move(options));
        co_return co_await std::move(loading);
    }

    const QStringList lines = addressLines(source.url);
    if (lines.size() > 1) {
        // A merged library is not saved here, unlike the two single-source paths.
        MergedPlaylistOptions merged;
        merged.client = &httpOf(options);
        merged.limit = options.mergedPlaylistLimit;
        auto merging = loadMergedPlaylists(lines, merged);
        CatalogPtr catalog = co_await std::move(merging);
        co_return LoadResult{std::move(catalog), nullptr, std::nullopt};
    }
    if (const auto login = xtreamLogin(source)) {
        // A provider's playlist link is usually also a player API account, which loads far more.
        try {
            // Source and options are copied rather than moved, because the playlist fallback below
            // still needs them. The wait has to stay inside the try block for a failed sign-in,
            // fetch or parse to be caught here.
            auto loading = loadXtream(source, clientFor(*login, options), options);
            co_return co_await std::move(loading);
        } catch (const std::exception &e) {
            // The message may quote the address, which holds the login, so it is redacted before
            // it is logged.
            qCInfo(lcSourceLoader) << "the playlist link is no player API account; loading the playlist:"
                                   << redactSecrets(QString::fromUtf8(e.what()));
        }
    }
    // value(0) gives an empty string when the source has no address, where indexing would be out
    // of range.
    auto loading = loadPlaylist(std::move(source), lines.value(0), std::move(options));
    co_return co_await std::move(loading);
}

QCoro::Task<LoadResult> SourceLoader::loadPlaylist(Source source, QString url, LoaderOptions options)
{
    HttpRequest request;
    request.url = url;
    request.headers = NetConfig::headers();
    request.maxBodyBytes = kBodyCapList;
    setProgressLimits(request, options.playlistLimit);
    HttpClient &http = httpOf(options);
    HttpResponse response =
        co_await PerfLog::time(QStringLiteral("fetch library"), [&http, request]() { return http.send(request); });
    if (response.status != 200)
        throw ProviderError("Playlist returned " + std::to_string(response.status));
    // Checked before saving, so that a body refused here does not replace the saved library.
    checkPlaylistBody(response.body);
    // The load does not wait for the file to be written. The cache writer shares the bytes through
    // Qt's implicit sharing, so moving the body into the parse job below does not take them away
    // from it.
    detach(CatalogCache::save(source, kPlaylistKind, {response.body}, options.cacheFolder,
                              SourceSecrets::storedPassword(source)),
           QStringLiteral("saving the library"));
    // The size has to be read before the body is moved into the parse job.
    const qint64 bytes = response.body.size();
    auto parse = parseAway(QStringLiteral("parse library"), bytes, m3uParseJob(std::move(response.body)));
    CatalogPtr catalog = co_await std::move(parse);
    co_return LoadResult{std::move(catalog), nullptr, std::nullopt};
}

QCoro::Task<LoadResult> SourceLoader::loadXtream(Source source, std::shared_ptr<XtreamClient> client,
                                                 LoaderOptions options)
{
    // Signing in comes first, so an account that is refused causes no list downloads and no cache
    // write. The lambda holds its own reference to the client while the call runs.
    auto signIn = PerfLog::time(QStringLiteral("sign in"), [client]() { return client->authenticate(); });
    co_await std::move(signIn);
    // Called before the lists are fetched, so the receiver can use the client early, but may also
    // hear of one whose load fails afterwards.
    if (options.signedIn)
        options.signedIn(source.name, client);
    const qint64 budget = options.listsBudget;
    auto fetch =
        PerfLog::time(QStringLiteral("fetch library"), [client, budget]() { return client->fetchRaw(budget); });
    XtreamBodies bodies = co_await std::move(fetch);
    // The bodies' bytes are shared, not copied, with the cache writer.
    detach(CatalogCache::save(source, kXtreamKind, QList<QByteArray>(bodies.begin(), bodies.end()), options.cacheFolder,
                              SourceSecrets::storedPassword(source)),
           QStringLiteral("saving the library"));
    // Counted before the bodies are moved into the parse job; 5242880 bytes are logged as "5.0
    // MB".
    const qint64 bytes = totalSize(bodies);
    PerfLog::fact(QStringLiteral("library download"), QString::number(double(bytes) / 1048576.0, 'f', 1) + " MB");
    auto parse = parseAway(QStringLiteral("parse library"), bytes,
                           xtreamParseJob(client->base(), client->username(), client->password(), std::move(bodies)));
    CatalogPtr catalog = co_await std::move(parse);
    co_return LoadResult{std::move(catalog), std::move(client), std::nullopt};
}

// Answers none when nothing was saved, when the saved kind or number of blobs does not fit, or
// when reading or parsing fails, so a caller can treat all of these as a missing cache.
QCoro::Task<std::optional<LoadResult>> SourceLoader::fromCache(Source source, LoaderOptions options)
{
    if (source.type == SourceType::demo)
        co_return LoadResult{demoCatalog(), nullptr, std::nullopt};
    try {
        const QString folder = options.cacheFolder;
        auto read = PerfLog::time(QStringLiteral("read saved library"), [source, folder]() {
            return CatalogCache::load(source, folder, SourceSecrets::storedPassword(source));
        });
        std::optional<CachedLibrary> saved = co_await std::move(read);
        if (!saved)
            co_return std::nullopt;
        const qint64 bytes = totalSize(saved->blobs);
        if (saved->kind == kXtreamKind) {
            // The login comes from the source as it is now, since a playlist link may have been
            // saved as an account's library too.
            const auto login = xtreamLogin(source);
            // The count must match exactly, because the move below fills the bodies without
            // checking bounds, and a short list would leave some of them empty.
            if (!login || saved->blobs.size() != qsizetype(kXtreamListCount))
                co_return std::nullopt;
            XtreamBodies bodies;
            std::move(saved->blobs.begin(), saved->blobs.end(), bodies.begin());
            saved->blobs.clear();
            // The client is returned without authenticate() having been called on it, unlike the
            // one from loadXtream().
            auto client = clientFor(*login, options);
            auto parse =
                parseAway(QStringLiteral("parse saved library"), bytes,
                          xtreamParseJob(client->base(), client->username(), client->password(), std::move(bodies)));
            CatalogPtr catalog = co_await std::move(parse);
            // The time of saving tells the caller that this catalog comes from the cache; results
            // of load() leave it empty.
            co_return LoadResult{std::move(catalog), std::move(client), saved->savedAt};
        }
        // A playlist is saved as a single body, so any other count is treated as no saved library.
        if (saved->kind == kPlaylistKind && saved->blobs.size() == 1) {
            QByteArray body = std::move(saved->blobs.first());
            saved->blobs.clear();
            auto parse = parseAway(QStringLiteral("parse saved library"), bytes, m3uParseJob(std::move(body)));
            CatalogPtr catalog = co_await std::move(parse);
            co_return LoadResult{std::move(catalog), nullptr, saved->savedAt};
        }
    } catch (const std::exception &e) {
        qCInfo(lcSourceLoader) << "the saved library cannot be read:" << redactSecrets(QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}

} // namespace brintle
