/*
 * Gives a test both ends of a notification exchange on a private bus. start() must succeed before
 * startServer() or roundTrip(), since they use the connections it creates. roundTrip() relies on
 * D-Bus keeping the order of messages between two connections: a reply to the last call means the
 * earlier ones were delivered before it.
 */
#include "support/notification_bus.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QTest>

namespace brintle::test {

NotificationBus::NotificationBus()
{
    // Names of their own, so buses of tests that run one after another never meet.
    static int counter = 0;
    // Qt keeps connections in a process-wide table, and connecting under a name already in use
    // returns the existing one. The first object gets notification-client-1, the second
    // notification-client-2.
    const QString suffix = QString::number(++counter);
    m_clientName = QStringLiteral("notification-client-") + suffix;
    m_serverName = QStringLiteral("notification-server-") + suffix;
}

NotificationBus::~NotificationBus()
{
    // The server goes before the connection it was built on, and the handles go before their
    // names, because Qt closes a connection only when no handle refers to it.
    m_server.reset();
    m_client.reset();
    m_serverBus.reset();
    QDBusConnection::disconnectFromBus(m_clientName);
    QDBusConnection::disconnectFromBus(m_serverName);
}

bool NotificationBus::start()
{
    if (!m_session.start()) {
        m_error = m_session.error();
        return false;
    }
    m_client = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(m_session.address(), m_clientName));
    m_serverBus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(m_session.address(), m_serverName));
    if (!m_client->isConnected() || !m_serverBus->isConnected()) {
        m_error = QStringLiteral("could not connect to the private bus");
        return false;
    }
    return true;
}

TestNotificationServer *NotificationBus::startServer()
{
    m_server = std::make_unique<TestNotificationServer>(*m_serverBus);
    if (!m_server->start() || !m_session.waitForName(QStringLiteral("org.freedesktop.Notifications"))) {
        m_server.reset();
        return nullptr;
    }
    return m_server.get();
}

bool NotificationBus::roundTrip()
{
    QDBusPendingCallWatcher call(m_client->asyncCall(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("GetCapabilities"))));
    bool answered = false;
    // The signal comes through the event loop, which qWaitFor() runs, so the answer cannot slip by
    // before this connect.
    QObject::connect(&call, &QDBusPendingCallWatcher::finished, [&] { answered = true; });
    return QTest::qWaitFor([&] { return answered; }, 5000);
}

} // namespace brintle::test
