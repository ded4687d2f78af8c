/*
 * Fetches a site's release list over https and reduces it to the one release worth offering.
 * check() sends the request and sorts out the status; readReleaseList drops drafts and, for a
 * stable installation, prereleases, puts the rest in version order and reads the assets of the
 * highest alone. A field of the wrong kind either fails the whole reading or is passed over,
 * depending on the field.
 */
#include "services/update/update_check.h"

#include "l10n/l10n.h"
#include "services/update/app_version.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace brintle {

namespace {

using nlohmann::json;

[[noreturn]] void fail(const QString &sentence)
{
    throw std::runtime_error(sentence.toStdString());
}

[[noreturn]] void unreadable()
{
    fail(tr(QStringLiteral("The release list could not be read.")));
}

// A text field: empty when absent or null, a failure when of another kind.
QString textField(const json &object, const char *name)
{
    const auto it = object.find(name);
    if (it == object.end() || it->is_null())
        return {};
    if (!it->is_string())
        unreadable();
    return QString::fromStdString(it->get<std::string>());
}

// Missing, null and non-boolean values read as false; unlike textField, this does not fail the
// list.
bool isTrue(const json &object, const char *name)
{
    const auto it = object.find(name);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

// Turns a JSON number into a byte count that is never negative: 1234.9 becomes 1234, -5 becomes 0.
// Text, booleans, arrays and objects fail.
qint64 wholeSize(const json &value)
{
    if (value.is_null())
        return 0;
    // Must come before is_number_integer, which is also true for unsigned numbers: a value above
    // the qint64 range would come out negative there.
    if (value.is_number_unsigned())
        return qint64(std::min<quint64>(value.get<quint64>(), std::numeric_limits<qint64>::max()));
    if (value.is_number_integer())
        return std::max<qint64>(value.get<qint64>(), 0);
    if (value.is_number_float()) {
        const double bytes = std::trunc(value.get<double>());
        if (!(bytes > 0))
            return 0;
        // 2^63 is about 9.22e18, and converting a double beyond the range is undefined, so large
        // values stop at the maximum.
        return bytes >= 9.2e18 ? std::numeric_limits<qint64>::max() : qint64(bytes);
    }
    unreadable();
}

} // namespace

std::optional<UpdateAsset> UpdateAsset::fromJson(const json &asset)
{
    const auto name = asset.find("name");
    const auto url = asset.find("browser_download_url");
    if (name == asset.end() || !name->is_string() || url == asset.end() || !url->is_string())
        return std::nullopt;
    UpdateAsset read;
    read.name = QString::fromStdString(name->get<std::string>());
    read.url = QString::fromStdString(url->get<std::string>());
    if (const auto size = asset.find("size"); size != asset.end())
        read.size = wholeSize(*size);
    // The prefix is matched exactly: any other spelling means no digest.
    if (const auto digest = asset.find("digest"); digest != asset.end() && digest->is_string()) {
        const QString text = QString::fromStdString(digest->get<std::string>());
        if (text.startsWith(QLatin1String("sha256:")))
            read.sha256 = text.mid(7).toLower();
    }
    return read;
}

UpdateInfo readReleaseList(const QByteArray &body, const QString &runningVersion)
{
    const bool runningPrerelease = isPrerelease(runningVersion);
    // The last argument turns parse exceptions off; bad text gives a discarded value instead.
    json document = json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    if (document.is_discarded())
        unreadable();
    // A single release object is read as a list of one.
    if (!document.is_array())
        document = json::array({std::move(document)});

    // Points into `document`, which must stay unchanged from here on.
    struct Candidate {
        const json *release;
        QString version;
    };
    QList<Candidate> eligible;
    for (const json &release : document) {
        if (!release.is_object() || isTrue(release, "draft"))
            continue;
        const QString version = withoutVersionPrefix(textField(release, "tag_name"));
        // Either mark is enough, the flag or the version itself. An installation that runs a
        // prerelease is offered both kinds.
        if (!runningPrerelease && (isTrue(release, "prerelease") || isPrerelease(version)))
            continue;
        eligible.append({&release, version});
    }
    if (eligible.isEmpty())
        fail(tr(QStringLiteral("No releases have been published yet.")));

    // Highest first; releases of equal version keep the list's order.
    std::stable_sort(eligible.begin(), eligible.end(),
                     [](const Candidate &a, const Candidate &b) { return compareVersions(a.version, b.version) > 0; });
    const Candidate &newest = eligible.front();

    UpdateInfo info;
    info.version = newest.version;
    // The highest release is returned even when it equals or is older than the running one;
    // callers must look at isNewer.
    info.isNewer = compareVersions(info.version, runningVersion) > 0;
    info.notes = textField(*newest.release, "body");
    if (const auto assets = newest.release->find("assets"); assets != newest.release->end() && !assets->is_null()) {
        if (!assets->is_array())
            unreadable();
        for (const json &asset : *assets) {
            // An odd entry is skipped, and one without a name or address is left out too; the
            // others stay usable.
            if (!asset.is_object())
                continue;
            if (std::optional<UpdateAsset> read = UpdateAsset::fromJson(asset))
                info.assets.append(std::move(*read));
        }
    }
    return info;
}

UpdateCheck::UpdateCheck(QString site, HttpClientOptions http, std::chrono::milliseconds timeout)
    : m_site(std::move(site)), m_http(std::move(http)), m_timeout(timeout)
{}

QCoro::Task<UpdateInfo> UpdateCheck::check(QString runningVersion) const
{
    // Copied before the first wait: the check may outlive this object.
    const HttpClient client(m_http);
    HttpRequest request;
    request.url = m_site + QStringLiteral("/releases.json");
    request.headers = {{QStringLiteral("Accept"), QStringLiteral("application/json")}};
    request.timeout = m_timeout;
    request.httpsOnly = true;

    // After this wait only the coroutine's own locals and parameters are used, no member.
    const HttpResponse response = co_await client.send(std::move(request));
    if (response.status == 404)
        fail(tr(QStringLiteral("No releases have been published yet.")));
    if (response.status != 200)
        fail(
            trf(QStringLiteral("The update server answered {status}."), {{QStringLiteral("status"), response.status}}));
    co_return readReleaseList(response.body, runningVersion);
}

QCoro::Task<UpdateInfo> checkForUpdate(QString runningVersion)
{
    const UpdateCheck check;
    QCoro::Task<UpdateInfo> checking = check.check(std::move(runningVersion));
    co_return co_await std::move(checking);
}

} // namespace brintle
