#include "services/net/net_config.h"

#include <QMutex>
#include <QMutexLocker>

namespace brintle {

namespace {

// Written on the UI thread, read by request workers as well.
QMutex &configMutex()
{
    static QMutex mutex;
    return mutex;
}

QString &storedUserAgent()
{
    static QString value;
    return value;
}

} // namespace

QString NetConfig::userAgent()
{
    QMutexLocker lock(&configMutex());
    return storedUserAgent();
}

void NetConfig::setUserAgent(const QString &userAgent)
{
    QMutexLocker lock(&configMutex());
    storedUserAgent() = userAgent;
}

HttpHeaders NetConfig::headers()
{
    const QString agent = userAgent();
    if (agent.isEmpty())
        return {};
    return {{QStringLiteral("User-Agent"), agent}};
}

} // namespace brintle
