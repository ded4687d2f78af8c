#pragma once

#include "support/dbus_session.h"
#include "support/test_notification_server.h"

#include <QDBusConnection>
#include <QString>

#include <memory>

namespace brintle::test {

// A private D-Bus session with two connections to it: the program's, which its notifications
// plug-in talks through, and one that a notification service of the test's own owns once it is
// started. Whatever holds the program's connection goes before this object.
class NotificationBus
{
public:
    NotificationBus();
    ~NotificationBus();
    NotificationBus(const NotificationBus &) = delete;
    NotificationBus &operator=(const NotificationBus &) = delete;

    // Starts the bus and connects both sides. False, with the reason in error(), when either fails.
    bool start();
    [[nodiscard]] QString error() const { return m_error; }

    [[nodiscard]] QDBusConnection &client() { return *m_client; }
    // Starts the service and waits until it owns its name; null when it could not.
    TestNotificationServer *startServer();
    [[nodiscard]] TestNotificationServer *server() { return m_server.get(); }
    // An answered call on the program's connection: the service has handled all it was sent.
    bool roundTrip();

private:
    PrivateDbusSession m_session;
    QString m_clientName;
    QString m_serverName;
    std::unique_ptr<QDBusConnection> m_client;
    std::unique_ptr<QDBusConnection> m_serverBus;
    std::unique_ptr<TestNotificationServer> m_server;
    QString m_error;
};

} // namespace brintle::test
