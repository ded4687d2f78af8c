#include "state/app_state.h"

#include "state/settings_state.h"

namespace brintle {

namespace {

constexpr int kDefaultLead = 5;

} // namespace

QCoro::Task<ReminderBook::Added> AppState::addReminder(const MediaItem &channel, const Programme &programme)
{
    return m_reminders.add(channel, programme);
}

QCoro::Task<> AppState::removeReminder(Reminder reminder)
{
    return m_reminders.remove(std::move(reminder));
}

int AppState::reminderLead() const
{
    return m_settings ? m_settings->reminderLead() : kDefaultLead;
}

void AppState::attachNotifier(std::shared_ptr<ReminderNotifier> notifier)
{
    m_reminders.attachNotifier(std::move(notifier));
}

void AppState::openFromNotification(const QString &payload)
{
    m_reminders.setNotificationPayload(payload);
    notify();
}

void AppState::setNotificationPayload(std::optional<QString> payload)
{
    if (payload == notificationPayload())
        return;
    m_reminders.setNotificationPayload(std::move(payload));
    notify();
}

} // namespace brintle
