#include "method_channel.h"

#include <QMetaObject>
#include <QPromise>

#include <memory>

namespace brintle {

MethodChannel::MethodChannel(QString name, QObject *parent) : QObject(parent), m_name(std::move(name)) {}

void MethodChannel::setHandler(Handler handler)
{
    m_handler = std::move(handler);
}

QFuture<QVariant> MethodChannel::invoke(const QString &method, const QVariant &argument)
{
    // Shared so that a reply callback kept by a handler beyond this call stays valid, and so
    // that a handler that never replies still finishes the future when the last copy dies.
    struct Pending {
        QPromise<QVariant> promise;
        bool done = false;
        ~Pending()
        {
            if (!done) {
                promise.addResult(QVariant());
                promise.finish();
            }
        }
        void answer(const QVariant &value)
        {
            if (done)
                return;
            done = true;
            promise.addResult(value);
            promise.finish();
        }
    };
    auto pending = std::make_shared<Pending>();
    pending->promise.start();
    QFuture<QVariant> future = pending->promise.future();

    QMetaObject::invokeMethod(
        this,
        [this, method, argument, pending]() mutable {
            if (!m_handler) {
                pending->answer(QVariant());
                return;
            }
            m_handler(method, argument, [pending](const QVariant &value) { pending->answer(value); });
        },
        Qt::QueuedConnection);
    return future;
}

} // namespace brintle
