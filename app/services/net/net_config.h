#pragma once

#include <QMap>
#include <QString>

namespace brintle {

// Request headers by name. Names are matched without regard to case by HTTP itself;
// callers keep one spelling per name.
using HttpHeaders = QMap<QString, QString>;

// Process-wide network settings that every provider request reads. The settings store
// keeps `userAgent` equal to the "userAgent" setting.
class NetConfig
{
public:
    NetConfig() = delete;

    [[nodiscard]] static QString userAgent();
    static void setUserAgent(const QString &userAgent);

    // {"User-Agent": userAgent} when a user agent is set, else empty so that the HTTP
    // layer's own default applies.
    [[nodiscard]] static HttpHeaders headers();
};

} // namespace brintle
