#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace brintle::test {

// A desktop notification service of the test's own: owns org.freedesktop.Notifications on a
// bus, records what it is asked and sends the signals a user's clicks would make.
class TestNotificationServer final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Shown {
        uint id = 0;
        QString app;
        uint replaces = 0;
        QString summary;
        QString body;
        QStringList actions;
        int timeout = 0;
    };

    explicit TestNotificationServer(QDBusConnection bus, QStringList capabilities = {"actions", "body", "body-markup"});
    ~TestNotificationServer() override;

    // Registers the object and takes the service name. False when either fails.
    bool start();

    [[nodiscard]] const QList<Shown> &shown() const { return m_shown; }
    [[nodiscard]] const QList<uint> &closed() const { return m_closed; }

    // The user chose a notification (its action key: "default" for the notification itself).
    void invokeAction(uint id, const QString &actionKey = QStringLiteral("default"));
    // The notification went away (reason 2: dismissed by the user).
    void closedByUser(uint id);

public Q_SLOTS:
    // The service's methods, called over the bus.
    QStringList GetCapabilities();
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int expireTimeout);
    void CloseNotification(uint id);

Q_SIGNALS:
    void notifyReceived(uint id);
    void closeReceived(uint id);

private:
    void send(const QString &signal, const QVariantList &arguments);

    QDBusConnection m_bus;
    QStringList m_capabilities;
    QList<Shown> m_shown;
    QList<uint> m_closed;
    uint m_lastId = 0;
};

} // namespace brintle::test
