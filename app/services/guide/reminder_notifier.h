#pragma once

#include "services/guide/reminders.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

namespace brintle {

// Delivers reminders as system notifications. No operation fails towards the caller: a
// notification that cannot be shown is simply not shown.
class ReminderNotifier
{
public:
    virtual ~ReminderNotifier() = default;

    // Whether notifications can be delivered at all.
    [[nodiscard]] virtual bool supported() const = 0;
    virtual QCoro::Task<bool> ensurePermission() = 0;
    // Shows the reminder's notification at the moment `at`, with the programme title as title.
    virtual QCoro::Task<> schedule(Reminder reminder, QDateTime at, QString body) = 0;
    virtual QCoro::Task<> cancel(int id) = 0;
    virtual QCoro::Task<> cancelAll() = 0;
};

// The notifier the app holds until the real one is attached: shows nothing.
class NoopReminderNotifier final : public ReminderNotifier
{
public:
    [[nodiscard]] bool supported() const override { return false; }
    QCoro::Task<bool> ensurePermission() override;
    QCoro::Task<> schedule(Reminder reminder, QDateTime at, QString body) override;
    QCoro::Task<> cancel(int id) override;
    QCoro::Task<> cancelAll() override;
};

} // namespace brintle
