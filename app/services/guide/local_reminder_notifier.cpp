/*
 * Passes reminders on to the local notifications plug-in and keeps its failures away from callers.
 * init() must succeed first: until then the other operations return at once, because they check
 * m_supported. A std::exception from the plug-in ends as a plain false or as no effect.
 */
#include "services/guide/local_reminder_notifier.h"

#include <QLoggingCategory>

#include <exception>

Q_LOGGING_CATEGORY(lcReminderNotifier, "brintle.reminders")

namespace brintle {

LocalReminderNotifier::LocalReminderNotifier(std::shared_ptr<LocalNotifications> plugin, OpenHandler onOpen)
    : m_plugin(std::move(plugin)), m_onOpen(std::make_shared<OpenHandler>(std::move(onOpen)))
{}

QCoro::Task<std::optional<QString>> LocalReminderNotifier::init()
{
    // Reset first, so a repeated init() that fails does not keep the earlier success.
    m_supported = false;
    if (!m_plugin)
        co_return std::nullopt;
    try {
        // The plug-in's callback holds the handler only weakly: once this object is gone, lock()
        // gives null and a late choice does nothing. An empty payload names no channel and is
        // dropped.
        const bool ready =
            co_await m_plugin->initialize([onOpen = std::weak_ptr<OpenHandler>(m_onOpen)](const QString &payload) {
                const auto handler = onOpen.lock();
                if (handler && *handler && !payload.isEmpty())
                    (*handler)(payload);
            });
        if (!ready)
            co_return std::nullopt;
        // Set before the launch payload is read; if that read throws, the catch block takes it
        // back.
        m_supported = true;
        std::optional<QString> launched = m_plugin->launchPayload();
        if (launched && !launched->isEmpty())
            co_return launched;
    } catch (const std::exception &error) {
        qCWarning(lcReminderNotifier) << "notifications could not start:" << error.what();
        m_supported = false;
    }
    co_return std::nullopt;
}

QCoro::Task<bool> LocalReminderNotifier::ensurePermission()
{
    if (!m_supported)
        co_return false;
    try {
        co_return co_await m_plugin->requestPermission();
    } catch (const std::exception &) {
        co_return false;
    }
}

QCoro::Task<> LocalReminderNotifier::schedule(Reminder reminder, QDateTime at, QString body)
{
    if (!m_supported)
        co_return;
    try {
        // A refused moment (one already past) is not worth telling anyone about.
        co_await m_plugin->schedule(reminder.id(), reminder.title, body, reminder.ch, at.toUTC());
    } catch (const std::exception &) {}
}

QCoro::Task<> LocalReminderNotifier::cancel(int id)
{
    if (!m_supported)
        co_return;
    try {
        co_await m_plugin->cancel(id);
    } catch (const std::exception &) {}
}

QCoro::Task<> LocalReminderNotifier::cancelAll()
{
    if (!m_supported)
        co_return;
    try {
        co_await m_plugin->cancelAll();
    } catch (const std::exception &) {}
}

} // namespace brintle
