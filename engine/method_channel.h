#pragma once

#include <QFuture>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

namespace brintle {

// A named channel between the library and the platform side: a method name and one
// QVariant argument in, one QVariant reply out. Calls are delivered on the channel's
// thread through the event loop, never inline, so callers can rely on asynchrony.
class MethodChannel final : public QObject
{
    Q_OBJECT
public:
    using Reply = std::function<void(const QVariant &)>;
    using Handler = std::function<void(const QString &method, const QVariant &argument, const Reply &reply)>;

    explicit MethodChannel(QString name, QObject *parent = nullptr);

    [[nodiscard]] QString name() const { return m_name; }
    [[nodiscard]] bool hasHandler() const { return static_cast<bool>(m_handler); }

    // Replaces the handler; an empty one closes the channel (calls then answer an invalid QVariant).
    void setHandler(Handler handler);

    // Sends one call. The future finishes with the handler's reply; it finishes with an
    // invalid QVariant when no handler is installed or the handler drops its reply.
    QFuture<QVariant> invoke(const QString &method, const QVariant &argument = {});

private:
    QString m_name;
    Handler m_handler;
};

} // namespace brintle
