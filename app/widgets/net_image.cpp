/*
 * Feeds network pictures to Qt Quick through an asynchronous image provider. A request decodes the
 * address out of the id, makes a response and posts the load to the cache's thread; the cache's
 * callback then hands the picture or an error to the response, which emits finished. Response and
 * callback share a Slot, whose mutex settles whether the response still exists. Cancelling goes
 * the other way, with the ticket that load returned.
 */
#include "widgets/net_image.h"

#include <QMetaObject>
#include <QMutex>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickTextureFactory>

#include <atomic>

namespace brintle {

namespace {

// Shared between a response (on the image reader's thread) and the cache's answer (on the
// interface thread): the answer only reaches a response that still exists.
struct Slot {
    QMutex mutex;
    class NetImageResponse *response = nullptr;
    quint64 ticket = 0; // interface thread only
};

class NetImageResponse : public QQuickImageResponse
{
public:
    NetImageResponse(std::shared_ptr<Slot> slot, QPointer<NetImageCache> cache)
        : m_slot(std::move(slot)), m_cache(std::move(cache))
    {
        m_slot->response = this;
    }
    ~NetImageResponse() override
    {
        // Waits for an answer that is just being delivered; one that comes later finds null and is
        // dropped.
        const QMutexLocker lock(&m_slot->mutex);
        m_slot->response = nullptr;
    }
    NetImageResponse(const NetImageResponse &) = delete;
    NetImageResponse &operator=(const NetImageResponse &) = delete;

    // Called with the slot's mutex held.
    void answer(const QImage &image, const QString &error)
    {
        // The cache's answer and cancel can both arrive. The first one wins, so finished goes out
        // once and the image and error no longer change after it.
        if (m_done.exchange(true))
            return;
        m_image = image;
        m_error = error;
        Q_EMIT finished();
    }

    [[nodiscard]] QQuickTextureFactory *textureFactory() const override
    {
        return QQuickTextureFactory::textureFactoryForImage(m_image);
    }
    [[nodiscard]] QString errorString() const override { return m_error; }

    void cancel() override
    {
        if (QPointer<NetImageCache> cache = m_cache) {
            QMetaObject::invokeMethod(
                cache.data(),
                [cache, slot = m_slot] {
                    // The ticket is read here and not when posting: the load was queued to the
                    // same cache earlier, so it has run and stored the ticket by now.
                    if (cache)
                        cache->cancel(slot->ticket);
                },
                Qt::QueuedConnection);
        }
        const QMutexLocker lock(&m_slot->mutex);
        answer({}, QStringLiteral("cancelled"));
    }

private:
    std::shared_ptr<Slot> m_slot;
    QPointer<NetImageCache> m_cache;
    std::atomic<bool> m_done{false};
    QImage m_image;
    QString m_error;
};

} // namespace

NetImageProvider::NetImageProvider(std::shared_ptr<NetImageCache> cache) : m_cache(std::move(cache)) {}

std::shared_ptr<NetImageCache> NetImageProvider::install(QQmlEngine &engine, const NetImageLimits &limits,
                                                         const QString &folder, const HttpClient *client)
{
    auto cache = std::make_shared<NetImageCache>(folder, limits, client);
    engine.addImageProvider(QString::fromLatin1(kId), new NetImageProvider(cache));
    return cache;
}

QUrl NetImageProvider::sourceFor(const QString &url)
{
    if (url.isEmpty())
        return {};
    // The URL-safe alphabet without padding keeps slashes and question marks of the address out of
    // the id: "a/b" becomes "YS9i", "a" becomes "YQ".
    return QUrl(QStringLiteral("image://%1/%2")
                    .arg(QString::fromLatin1(kId),
                         QString::fromLatin1(
                             url.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals))));
}

QString NetImageProvider::addressOf(const QString &id)
{
    // Decoding fails at a bad character instead of skipping it, so a malformed id gives an empty
    // string and not a different address.
    const auto decoded = QByteArray::fromBase64Encoding(id.toLatin1(),
                                                        QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals
                                                            | QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? QString::fromUtf8(*decoded) : QString();
}

QQuickImageResponse *NetImageProvider::requestImageResponse(const QString &id, const QSize &requestedSize)
{
    auto slot = std::make_shared<Slot>();
    QPointer<NetImageCache> cache(m_cache.get());
    auto *response = new NetImageResponse(slot, cache);
    const QString url = addressOf(id);
    // An unset QSize has width -1, which is passed on as 0.
    const int width = std::max(requestedSize.width(), 0);
    QMetaObject::invokeMethod(
        m_cache.get(),
        [cache, slot, url, width] {
            if (!cache)
                return;
            slot->ticket = cache->load(url, width, [slot](const QImage &image, const QString &error) {
                const QMutexLocker lock(&slot->mutex);
                // A null picture without a reason gets the text "failed", because Qt takes an
                // empty errorString as success.
                if (slot->response)
                    slot->response->answer(image, image.isNull() && error.isEmpty() ? QStringLiteral("failed") : error);
            });
        },
        Qt::QueuedConnection);
    return response;
}

} // namespace brintle
