/*
 * Turns stream details and network announcements into the plain values that casting works with.
 * The load message gets its MIME type from the stream address, so the receiver learns the format
 * without a request being made here. The device list is built in one pass over the announcements
 * and keeps their order. Nothing here holds state between calls.
 */
#include "cast_messages.h"

#include <QJsonArray>
#include <QSet>
#include <QUrl>

#include <array>
#include <utility>

namespace brintle {

QString castContentType(const QString &url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    const QString path = (parsed.isValid() ? parsed.path() : url).toLower();
    static const std::array<std::pair<QLatin1String, QLatin1String>, 6> kEndings{{
        {QLatin1String(".m3u8"), QLatin1String("application/x-mpegURL")},
        {QLatin1String(".m3u"), QLatin1String("application/x-mpegURL")},
        {QLatin1String(".mpd"), QLatin1String("application/dash+xml")},
        {QLatin1String(".mkv"), QLatin1String("video/x-matroska")},
        {QLatin1String(".webm"), QLatin1String("video/webm")},
        {QLatin1String(".ts"), QLatin1String("video/mp2t")},
    }};
    for (const auto &[ending, type] : kEndings) {
        if (path.endsWith(ending))
            return type;
    }
    // An address with no known ending, such as "/live/7", is announced as MP4 as well.
    return QStringLiteral("video/mp4");
}

QJsonObject castLoadMessage(const QString &url, const QString &title, const QString &poster, bool live, int requestId)
{
    QJsonObject metadata{{QStringLiteral("metadataType"), 0}, {QStringLiteral("title"), title}};
    if (!poster.isEmpty())
        metadata.insert(QStringLiteral("images"), QJsonArray{QJsonObject{{QStringLiteral("url"), poster}}});
    const QJsonObject media{
        {QStringLiteral("contentId"), url},
        {QStringLiteral("contentType"), castContentType(url)},
        {QStringLiteral("streamType"), live ? QStringLiteral("LIVE") : QStringLiteral("BUFFERED")},
        {QStringLiteral("metadata"), metadata},
    };
    return QJsonObject{
        {QStringLiteral("type"), QStringLiteral("LOAD")},
        {QStringLiteral("requestId"), requestId},
        {QStringLiteral("autoplay"), true},
        {QStringLiteral("currentTime"), 0},
        {QStringLiteral("media"), media},
    };
}

std::vector<CastDevice> castDevicesFrom(const QList<DnsSdService> &services)
{
    std::vector<CastDevice> devices;
    QSet<QString> seen;
    for (const DnsSdService &service : services) {
        if (service.name.isEmpty() || service.host.isEmpty() || service.port <= 0 || seen.contains(service.name))
            continue;
        // Marked as seen only after the checks above, so an announcement without a host or port
        // does not block a later complete one of the same name.
        seen.insert(service.name);
        QStringList parts;
        // The key order sets the order of the display name: md "X1" and fn "Den" give "X1 - Den".
        for (const char *key : {"md", "fn"}) {
            const QString value = service.txt.value(QLatin1String(key)).trimmed();
            if (!value.isEmpty())
                parts << value;
        }
        const QString display = parts.isEmpty() ? service.name : parts.join(QStringLiteral(" - "));
        devices.push_back(CastDevice{service.name, display, service.host, service.port});
    }
    return devices;
}

} // namespace brintle
