#pragma once

#include "services/net/image_cache.h"

#include <QObject>
#include <QQuickAsyncImageProvider>
#include <QtQml/qqmlregistration.h>
#include <QUrl>

#include <memory>

class QJSEngine;
class QQmlEngine;

namespace brintle {

// Serves NetImageCache to QML's Image as "image://netimage/<address in base64url>"; the Image's
// sourceSize.width is the width the picture is decoded at.
class NetImageProvider : public QQuickAsyncImageProvider
{
public:
    static constexpr const char *kId = "netimage";

    explicit NetImageProvider(std::shared_ptr<NetImageCache> cache);

    // The boot's one call: makes the picture cache in `folder` with `limits`, on the calling
    // (interface) thread, and registers it with `engine`, which keeps the provider. The answer
    // is the cache itself, for "Clear image cache".
    static std::shared_ptr<NetImageCache> install(QQmlEngine &engine, const NetImageLimits &limits = {},
                                                  const QString &folder = NetImageCache::defaultFolder(),
                                                  const HttpClient *client = nullptr);

    // The Image source of a network address; an empty one for an empty address.
    [[nodiscard]] static QUrl sourceFor(const QString &url);
    [[nodiscard]] static QString addressOf(const QString &id);

    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;

private:
    std::shared_ptr<NetImageCache> m_cache;
};

// QML's way to NetImageProvider::sourceFor.
class NetImages : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    Q_INVOKABLE QUrl source(const QString &url) { return NetImageProvider::sourceFor(url); }
};

} // namespace brintle
