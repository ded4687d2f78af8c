#pragma once

#include "models/media.h"
#include "services/provider/provider_url.h"
#include "services/provider/xtream_client.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace brintle {

class HttpClient;

// What loading one source gives.
struct LoadResult {
    CatalogPtr catalog;
    std::shared_ptr<XtreamClient> client; // player API client, or none
    std::optional<QDateTime> savedAt;     // when the saved copy it came from was written
};

struct LoaderOptions {
    static constexpr std::chrono::milliseconds kPlaylistLimit{60000};

    HttpClient *http = nullptr; // null: the shared provider client; must outlive every load
    std::chrono::milliseconds apiLimit = XtreamClient::kRequestLimit;
    std::chrono::milliseconds playlistLimit = kPlaylistLimit;
    std::chrono::milliseconds mergedPlaylistLimit = kPlaylistLimit; // each list of a multi-line source
    QString cacheFolder;                                            // empty: the application's own
    qint64 listsBudget = XtreamClient::kListsBudget;                // a player API load's six bodies together
    // Called on the calling thread once a player API client has signed in, before its lists
    // are asked for; with the name of the source it loads.
    std::function<void(const QString &sourceName, const std::shared_ptr<XtreamClient> &client)> signedIn;
};

// Loads one source from its provider or from its saved copy. Each load holds copies of what it
// needs, so nothing here must outlive it.
class SourceLoader
{
public:
    SourceLoader() = delete;

    // From the provider; fails with the provider's or the network's error.
    [[nodiscard]] static QCoro::Task<LoadResult> load(Source source, LoaderOptions options);
    // From the saved copy; none when there is none or it cannot be read.
    [[nodiscard]] static QCoro::Task<std::optional<LoadResult>> fromCache(Source source, LoaderOptions options);
    // The player API login of a source: its own, or the one a single get.php playlist link holds.
    [[nodiscard]] static std::optional<ProviderLogin> xtreamLogin(const Source &source);

private:
    static QCoro::Task<LoadResult> loadXtream(Source source, std::shared_ptr<XtreamClient> client,
                                              LoaderOptions options);
    static QCoro::Task<LoadResult> loadPlaylist(Source source, QString url, LoaderOptions options);
};

} // namespace brintle
