#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace brintle {

// Notifications of this program shown by the desktop at a chosen moment. Texts are plain:
// the implementation escapes them where the desktop would read markup.
class LocalNotifications
{
public:
    static constexpr const char *kKind = "local_notifications";
    // Receives the payload of a notification the user chose.
    using ChosenHandler = std::function<void(const QString &payload)>;

    virtual ~LocalNotifications() = default;

    // Connects to the desktop's notification service without asking for any permission.
    // True when the service answers; every other operation needs that first.
    virtual QCoro::Task<bool> initialize(ChosenHandler onChosen) = 0;
    // Permission to show alerts and play sounds.
    virtual QCoro::Task<bool> requestPermission() = 0;
    // Shows one notification at `at`; an id scheduled again replaces the earlier one. False
    // when it cannot be scheduled, a moment already past included.
    virtual QCoro::Task<bool> schedule(int id, QString title, QString body, QString payload, QDateTime at) = 0;
    // Withdraws a notification, shown or still waiting.
    virtual QCoro::Task<> cancel(int id) = 0;
    virtual QCoro::Task<> cancelAll() = 0;
    // The payload of the notification whose choice started this program, if one did.
    [[nodiscard]] virtual std::optional<QString> launchPayload() const = 0;
};

} // namespace brintle
