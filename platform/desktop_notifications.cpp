/*
 * Keeps scheduled notifications in memory and sends each to the desktop's notification service
 * over D-Bus once its time comes. schedule stores an entry and runs showDue, which takes out the
 * due ones, sends them in time order and lets arm set the timer for the next look. Replies to the
 * sends tie the caller's ids to the service's ids, and signals from the service use that tie to
 * deliver a payload or drop a closed notification. initialize must have succeeded before schedule
 * accepts anything.
 */
#include "desktop_notifications.h"

#include "engine/ui_engine.h"

#include <QCoro/QCoroDBusPendingCall>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcNotifications, "brintle.notifications")

namespace brintle {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kDefaultAction = QStringLiteral("default");

QDBusMessage callOf(const QString &method)
{
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
}

} // namespace

DesktopNotifications::DesktopNotifications(QDBusConnection bus, Clock clock, std::chrono::milliseconds recheck,
                                           QObject *parent)
    : QObject(parent), m_bus(std::move(bus)), m_clock(std::move(clock)), m_recheck(recheck)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &DesktopNotifications::showDue);
    // Coming back from a suspend usually makes the program active again: look at once.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                showDue();
        });
}

qint64 DesktopNotifications::now() const
{
    return m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch();
}

QCoro::Task<bool> DesktopNotifications::initialize(ChosenHandler onChosen)
{
    // Once ready, a further call answers true and keeps the handler given first; after a failed
    // call, initialize can be tried again.
    if (m_ready)
        co_return true;
    if (!m_bus.isConnected()) {
        qCInfo(lcNotifications) << "no session bus: notifications are off";
        co_return false;
    }
    QDBusPendingCall call =
        m_bus.asyncCall(callOf(QStringLiteral("GetCapabilities")), static_cast<int>(kCallTimeout.count()));
    co_await call;
    const QDBusPendingReply<QStringList> reply = call;
    if (reply.isError()) {
        qCInfo(lcNotifications) << "no notification service:" << reply.error().message();
        co_return false;
    }
    m_bodyMarkup = reply.value().contains(QStringLiteral("body-markup"));
    // Only the owner of the service name is heard: another program cannot fake a choice.
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                  SLOT(onActionInvoked(uint, QString)));
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                  SLOT(onNotificationClosed(uint, uint)));
    m_onChosen = std::move(onChosen);
    m_ready = true;
    co_return true;
}

QCoro::Task<bool> DesktopNotifications::requestPermission()
{
    // The desktop asks no permission of programs; reaching the service is all it takes.
    co_return m_ready;
}

QCoro::Task<bool> DesktopNotifications::schedule(int id, QString title, QString body, QString payload, QDateTime at)
{
    if (!m_ready || !at.isValid())
        co_return false;
    const qint64 when = at.toMSecsSinceEpoch();
    // A time equal to now passes and is sent by the showDue call below. The true answer means the
    // entry was accepted, not that the desktop displayed it.
    if (when < now())
        co_return false;
    m_waiting[id] = Waiting{std::move(title), std::move(body), std::move(payload), when};
    showDue();
    co_return true;
}

// Covers a notification that is waiting, being sent or shown. arm runs last because the timer may
// have been set for the entry just removed.
QCoro::Task<> DesktopNotifications::cancel(int id)
{
    m_waiting.erase(id);
    forget(id);
    arm();
    co_return;
}

QCoro::Task<> DesktopNotifications::cancelAll()
{
    m_waiting.clear();
    // The ids are copied first because forget changes both tables. An id in both lists is
    // forgotten twice, and the second time finds nothing to do.
    const QList<int> ids = m_shown.keys() + m_sending.keys();
    for (const int id : ids)
        forget(id);
    arm();
    co_return;
}

void DesktopNotifications::showDue()
{
    const qint64 current = now();
    std::vector<std::pair<int, Waiting>> due;
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        if (it->second.at <= current) {
            due.emplace_back(it->first, std::move(it->second));
            it = m_waiting.erase(it);
        } else {
            ++it;
        }
    }
    // The map yields due entries by id, so they are sorted by time, and the stable sort leaves
    // equal times in id order: id 1 at 900, id 2 at 500 and id 3 at 900 are sent as 2, 1, 3.
    std::stable_sort(due.begin(), due.end(), [](const auto &a, const auto &b) { return a.second.at < b.second.at; });
    for (const auto &[id, waiting] : due)
        show(id, waiting);
    arm();
}

void DesktopNotifications::arm()
{
    if (m_waiting.empty()) {
        m_timer.stop();
        return;
    }
    const auto next = std::min_element(m_waiting.begin(), m_waiting.end(),
                                       [](const auto &a, const auto &b) { return a.second.at < b.second.at; });
    // With the default re-check of 20000 ms, an entry 45000 ms away gives waits of 20000, 20000
    // and 5000; an overdue one gives 0.
    const qint64 wait = std::clamp<qint64>(next->second.at - now(), 0, m_recheck.count());
    m_timer.start(std::chrono::milliseconds(wait));
}

void DesktopNotifications::show(int id, const Waiting &waiting)
{
    QDBusMessage message = callOf(QStringLiteral("Notify"));
    // A service that parses markup could take a less-than sign in the text for a tag; one that
    // does not would display the escapes as they are.
    const QString body = m_bodyMarkup ? waiting.body.toHtmlEscaped() : waiting.body;
    message << QCoreApplication::applicationName() << m_shown.value(id, 0u) << QString() << waiting.title << body
            << QStringList{kDefaultAction, QStringLiteral("Open")} << QVariantMap() << qint32(-1);
    // Counting starts at 1, because m_sending.value gives 0 for an id with no send in flight, and
    // that must not match.
    const quint64 number = ++m_sendCount;
    m_sending.insert(id, number);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message, static_cast<int>(kCallTimeout.count())), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, id, number, payload = waiting.payload](QDBusPendingCallWatcher *call) {
                call->deleteLater();
                const QDBusPendingReply<uint> reply = *call;
                const bool current = m_sending.value(id) == number;
                if (current)
                    m_sending.remove(id);
                if (reply.isError()) {
                    qCWarning(lcNotifications) << "a notification was not shown:" << reply.error().message();
                    return;
                }
                const uint serverId = reply.value();
                // If two sends for one id both replace server id 7, the first reply brings 7 while
                // m_payloads still holds it, so it stays open for the second. A first send
                // cancelled before its reply has no payload entry, so its notification is closed.
                if (!current) {
                    // Cancelled or replaced while the service was still answering.
                    if (!m_payloads.contains(serverId))
                        close(serverId);
                    return;
                }
                // The service may answer with a new id instead of the one it was asked to replace;
                // the old id's payload must then go, as m_shown no longer leads to it.
                const uint replaced = m_shown.value(id, serverId);
                if (replaced != serverId)
                    m_payloads.remove(replaced);
                m_shown.insert(id, serverId);
                m_payloads.insert(serverId, payload);
            });
}

void DesktopNotifications::close(uint serverId)
{
    QDBusMessage message = callOf(QStringLiteral("CloseNotification"));
    message << serverId;
    m_bus.asyncCall(message, static_cast<int>(kCallTimeout.count()));
}

// Withdrawing the send number makes a reply still on its way count as not current, so its
// notification is closed when it arrives.
void DesktopNotifications::forget(int id)
{
    m_sending.remove(id);
    const auto shown = m_shown.constFind(id);
    if (shown == m_shown.constEnd())
        return;
    const uint serverId = shown.value();
    m_shown.erase(shown);
    m_payloads.remove(serverId);
    close(serverId);
}

void DesktopNotifications::onActionInvoked(uint serverId, const QString &actionKey)
{
    if (actionKey != kDefaultAction || !m_onChosen)
        return;
    // The service's signals can concern other programs' notifications too, so an id missing from
    // m_payloads is ignored.
    const auto found = m_payloads.constFind(serverId);
    if (found == m_payloads.constEnd())
        return;
    // A copy: the handler may show or close notifications, which changes the table.
    const QString payload = found.value(); // NOLINT(performance-unnecessary-copy-initialization)
    m_onChosen(payload);
}

void DesktopNotifications::onNotificationClosed(uint serverId, uint)
{
    if (!m_payloads.remove(serverId))
        return;
    for (auto it = m_shown.begin(); it != m_shown.end(); ++it) {
        if (it.value() == serverId) {
            m_shown.erase(it);
            break;
        }
    }
}

void registerLocalNotifications(PluginRegistrar *registrar)
{
    registrar->provide<LocalNotifications>(std::make_shared<DesktopNotifications>());
}

} // namespace brintle
