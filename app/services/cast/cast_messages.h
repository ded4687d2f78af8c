#pragma once

#include "engine/plugins/dns_sd.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <vector>

namespace brintle {

// A receiver found on the network. Two devices are the same device when their service names are
// equal.
struct CastDevice {
    QString serviceName;
    QString displayName;
    QString host;
    int port = 0;

    friend bool operator==(const CastDevice &, const CastDevice &) = default;
};

// The namespaces of the messages the sender exchanges with a receiver.
namespace castns {
inline constexpr char kConnection[] = "urn:x-cast:com.google.cast.tp.connection";
inline constexpr char kHeartbeat[] = "urn:x-cast:com.google.cast.tp.heartbeat";
inline constexpr char kReceiver[] = "urn:x-cast:com.google.cast.receiver";
inline constexpr char kMedia[] = "urn:x-cast:com.google.cast.media";
} // namespace castns

// The published id of the receiver's default media application.
inline constexpr char kDefaultMediaReceiver[] = "CC1AD845";

// The MIME type a receiver is told for a stream address, by the ending of its path (the whole
// text when it is not an address); a query does not count.
[[nodiscard]] QString castContentType(const QString &url);

// The LOAD message of the media namespace. No "images" without a poster.
[[nodiscard]] QJsonObject castLoadMessage(const QString &url, const QString &title, const QString &poster, bool live,
                                          int requestId);

// The receivers among announced services: the display name is the TXT model ("md") and friendly
// name ("fn") joined by " - ", either alone, else the service name; each service name once, the
// first announcement kept. Services without an address or a port are left out.
[[nodiscard]] std::vector<CastDevice> castDevicesFrom(const QList<DnsSdService> &services);

} // namespace brintle
