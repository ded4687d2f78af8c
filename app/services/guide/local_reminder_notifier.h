#pragma once

#include "engine/plugins/local_notifications.h"
#include "services/guide/reminder_notifier.h"

#include <functional>
#include <memory>
#include <optional>

namespace brintle {

// Reminders as the desktop's notifications, through the local notifications plug-in. Choosing a
// notification hands its payload, the channel key, to `onOpen`.
class LocalReminderNotifier final : public ReminderNotifier
{
public:
    using OpenHandler = std::function<void(const QString &channelKey)>;

    // A null plug-in leaves the notifier unsupported.
    LocalReminderNotifier(std::shared_ptr<LocalNotifications> plugin, OpenHandler onOpen);

    // Connects to the service. Answers the payload of a notification that started the program,
    // if one did; any failure leaves the notifier unsupported and answers nothing.
    QCoro::Task<std::optional<QString>> init();

    [[nodiscard]] bool supported() const override { return m_supported; }
    QCoro::Task<bool> ensurePermission() override;
    QCoro::Task<> schedule(Reminder reminder, QDateTime at, QString body) override;
    QCoro::Task<> cancel(int id) override;
    QCoro::Task<> cancelAll() override;

private:
    std::shared_ptr<LocalNotifications> m_plugin;
    // Shared with the plug-in's choice handler, which may outlive this object.
    std::shared_ptr<OpenHandler> m_onOpen;
    bool m_supported = false;
};

} // namespace brintle
