#pragma once

#include "app_info.h"
#include "services/net/http_client.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <optional>

namespace brintle {

// One downloadable file of a release.
struct UpdateAsset {
    QString name;
    QString url;
    qint64 size = 0; // 0 when the list gives none
    // Lower-case hexadecimal; none when the list gives no "sha256:" digest.
    std::optional<QString> sha256;

    // None when "name" or "browser_download_url" is not a text. Throws std::runtime_error
    // when "size" is of another kind than a number.
    [[nodiscard]] static std::optional<UpdateAsset> fromJson(const nlohmann::json &asset);

    friend bool operator==(const UpdateAsset &, const UpdateAsset &) = default;
};

// The newest release this installation may move to.
struct UpdateInfo {
    QString version; // the tag without its leading "v"
    bool isNewer = false;
    QString notes;
    QList<UpdateAsset> assets;

    friend bool operator==(const UpdateInfo &, const UpdateInfo &) = default;
};

// Reads the release list "releases.json" at the root of a web site, over https only.
class UpdateCheck
{
public:
    static constexpr std::chrono::milliseconds defaultTimeout{15000};

    // `site` is scheme and host without a trailing slash; `http` the client's options (tests
    // give their own certificate authority).
    explicit UpdateCheck(QString site = QString::fromLatin1(kSiteAddress),
                         HttpClientOptions http = plainHttp().options(),
                         std::chrono::milliseconds timeout = defaultTimeout);

    // The newest eligible release compared with `runningVersion`. Throws a std::runtime_error
    // whose text is a sentence for the user: no release published, another status than 200,
    // a list that cannot be read, or the HTTP layer's own failure.
    [[nodiscard]] QCoro::Task<UpdateInfo> check(QString runningVersion) const;

private:
    QString m_site;
    HttpClientOptions m_http;
    std::chrono::milliseconds m_timeout;
};

// The newest release at the project's own site; see UpdateCheck::check.
[[nodiscard]] QCoro::Task<UpdateInfo> checkForUpdate(QString runningVersion);

// The release list's answer read into the newest eligible release; the parsing half of
// UpdateCheck::check. Throws as it does.
[[nodiscard]] UpdateInfo readReleaseList(const QByteArray &body, const QString &runningVersion);

} // namespace brintle
