/*
 * Finishes each request at once without effect; asking for permission answers false, in line with
 * what supported() reports.
 */
#include "services/guide/reminder_notifier.h"

namespace brintle {

QCoro::Task<bool> NoopReminderNotifier::ensurePermission()
{
    co_return false;
}

QCoro::Task<> NoopReminderNotifier::schedule(Reminder, QDateTime, QString)
{
    co_return;
}

QCoro::Task<> NoopReminderNotifier::cancel(int)
{
    co_return;
}

QCoro::Task<> NoopReminderNotifier::cancelAll()
{
    co_return;
}

} // namespace brintle
