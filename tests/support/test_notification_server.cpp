/*
 * Plays the desktop's notification service on a given bus. Calls arriving over D-Bus are recorded
 * and announced by local Qt signals, so a test can wait for them and then inspect the lists. User
 * actions go the other way, as D-Bus signals built by one shared helper.
 */
#include "test_notification_server.h"

#include <QDBusMessage>

namespace brintle::test {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

} // namespace

TestNotificationServer::TestNotificationServer(QDBusConnection bus, QStringList capabilities)
    : m_bus(std::move(bus)), m_capabilities(std::move(capabilities))
{}

TestNotificationServer::~TestNotificationServer()
{
    m_bus.unregisterService(kService);
    m_bus.unregisterObject(kPath);
}

bool TestNotificationServer::start()
{
    // The object comes first, so it already answers when the name appears on the bus. Only slots
    // are exported, which keeps the test's own methods off it.
    return m_bus.registerObject(kPath, this, QDBusConnection::ExportAllSlots) && m_bus.registerService(kService);
}

QStringList TestNotificationServer::GetCapabilities()
{
    return m_capabilities;
}

uint TestNotificationServer::Notify(const QString &appName, uint replacesId, const QString &, const QString &summary,
                                    const QString &body, const QStringList &actions, const QVariantMap &,
                                    int expireTimeout)
{
    // A replacement keeps its id and leaves the counter alone: calls with 0, 1, 0 return 1, 1, 2.
    // Each call still adds its own record.
    const uint id = replacesId != 0 ? replacesId : ++m_lastId;
    m_shown.append(Shown{id, appName, replacesId, summary, body, actions, expireTimeout});
    Q_EMIT notifyReceived(id);
    return id;
}

void TestNotificationServer::CloseNotification(uint id)
{
    m_closed.append(id);
    Q_EMIT closeReceived(id);
    // The reason is unsigned because the signal carries two uint32 values.
    send(QStringLiteral("NotificationClosed"), {id, 3u});
}

void TestNotificationServer::invokeAction(uint id, const QString &actionKey)
{
    send(QStringLiteral("ActionInvoked"), {id, actionKey});
}

void TestNotificationServer::closedByUser(uint id)
{
    send(QStringLiteral("NotificationClosed"), {id, 2u});
}

void TestNotificationServer::send(const QString &signal, const QVariantList &arguments)
{
    // The interface has the same name as the service, so kService serves for both.
    QDBusMessage message = QDBusMessage::createSignal(kPath, kService, signal);
    message.setArguments(arguments);
    m_bus.send(message);
}

} // namespace brintle::test
