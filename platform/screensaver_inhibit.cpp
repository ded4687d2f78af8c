/*
 * Turns a wanted on/off state into D-Bus calls. setAwake() records the wish, and sync() compares
 * it with the cookie held and sends Inhibit or UnInhibit only where the two disagree. While an
 * Inhibit is unanswered m_pending holds back further calls, and its answer runs sync() again with
 * the latest wish.
 */
#include "screensaver_inhibit.h"

#include "engine/ui_engine.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcWakeLock, "brintle.wakelock")

namespace brintle {

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");

QDBusMessage callOf(const QString &method)
{
    return QDBusMessage::createMethodCall(kService, kPath, kService, method);
}

} // namespace

ScreensaverInhibit::ScreensaverInhibit(QDBusConnection bus, QObject *parent) : QObject(parent), m_bus(std::move(bus)) {}

ScreensaverInhibit::~ScreensaverInhibit()
{
    // A program that ends while playing gives the desktop its screensaver back.
    if (m_cookie) {
        QDBusMessage message = callOf(QStringLiteral("UnInhibit"));
        message << *m_cookie;
        // NoBlock sends the message without waiting for a reply, so a silent service cannot delay
        // the exit.
        m_bus.call(message, QDBus::NoBlock);
    }
}

void ScreensaverInhibit::setAwake(bool on)
{
    m_wanted = on;
    sync();
}

void ScreensaverInhibit::sync()
{
    if (m_pending)
        return; // decided again when the answer arrives
    if (m_wanted && !m_cookie) {
        QDBusMessage message = callOf(QStringLiteral("Inhibit"));
        message << QStringLiteral("Brintle") << QStringLiteral("Playing video");
        m_pending = true;
        auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message, kCallTimeoutMs), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
            call->deleteLater();
            m_pending = false;
            const QDBusPendingReply<uint> reply = *call;
            if (reply.isValid())
                m_cookie = reply.value();
            else
                qCInfo(lcWakeLock) << "no screensaver inhibition:" << reply.error().name();
            // The next setAwake(true) does try again, since m_pending is already cleared.
            if (!reply.isValid() && m_wanted)
                return; // no service: asking again would only fail again
            // Switched on, then off before the answer: cookie 7 arrives, m_wanted is false, and
            // this call releases 7 at once.
            sync();
        });
    } else if (!m_wanted && m_cookie) {
        QDBusMessage message = callOf(QStringLiteral("UnInhibit"));
        message << *m_cookie;
        // Forgotten as soon as the release is sent, so switching on again asks for a new cookie.
        m_cookie.reset();
        m_bus.asyncCall(message, kCallTimeoutMs);
    }
}

void registerWakeLock(PluginRegistrar *registrar)
{
    registrar->provide<WakeLock>(std::make_shared<ScreensaverInhibit>());
}

} // namespace brintle
