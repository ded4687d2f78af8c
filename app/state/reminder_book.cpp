/*
 * Keeps programme reminders in the list that the context hands out, and turns them into an in-app
 * banner and system notifications. Adding, removing and merging change and save the list first and
 * only then turn to the notifier. The book may be destroyed while a notifier call is awaited, so
 * the coroutines hold a weak pointer to m_alive and their own reference to the notifier, and test
 * the pointer before they touch the book again.
 */
#include "state/reminder_book.h"

#include "engine/plugins/preferences_store.h"
#include "services/diagnostics/detach.h"
#include "services/guide/time_format.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace brintle {

namespace {

// Gives a task that is already finished, so that add, which is no coroutine itself, can answer at
// once.
QCoro::Task<ReminderBook::Added> answered(ReminderBook::Added added)
{
    co_return added;
}

// The sort is stable: reminders with the same start keep their order in the list.
void sortByStart(ReminderList &list)
{
    std::stable_sort(list.begin(), list.end(), [](const Reminder &a, const Reminder &b) { return a.at < b.at; });
}

} // namespace

ReminderBook::ReminderBook(std::shared_ptr<PreferencesStore> prefs, Context context,
                           std::chrono::milliseconds watchInterval)
    : m_prefs(std::move(prefs)), m_context(std::move(context)), m_notifier(std::make_shared<NoopReminderNotifier>())
{
    m_watch.setInterval(watchInterval);
    // The timer is a member, so it cannot fire into the lambda after the book is gone.
    QObject::connect(&m_watch, &QTimer::timeout, [this] { check(); });
}

ReminderBook::~ReminderBook() = default;

bool ReminderBook::has(const MediaItem &channel, const Programme &programme) const
{
    // Name and title stay empty because same compares only the channel key and the start.
    const Reminder wanted{channel.key(), {}, {}, programme.start.toMSecsSinceEpoch()};
    return std::any_of(list().begin(), list().end(), [&](const Reminder &r) { return same(r, wanted); });
}

QCoro::Task<ReminderBook::Added> ReminderBook::add(const MediaItem &channel, const Programme &programme)
{
    const qint64 start = programme.start.toMSecsSinceEpoch();
    if (start <= m_context.nowMs())
        return answered({false, false});
    if (has(channel, programme))
        return answered({true, m_notifier->supported()});

    Reminder reminder{channel.key(), channel.name, programme.title, start};
    list().push_back(reminder);
    sortByStart(list());
    save();
    m_context.notify();

    // Captures nothing and takes what it needs as parameters: these are copied into the
    // coroutine's frame, while captures would die with the lambda object at the end of this
    // statement.
    return [](ReminderBook *book, std::shared_ptr<ReminderNotifier> notifier, Reminder added) -> QCoro::Task<Added> {
        const std::weak_ptr<const bool> alive = book->m_alive;
        auto asking = notifier->ensurePermission();
        const bool granted = co_await std::move(asking);
        if (granted && !alive.expired()) {
            auto scheduling = notifier->schedule(added, book->fireTime(added), book->body(added));
            co_await std::move(scheduling);
        }
        co_return Added{true, granted};
    }(this, m_notifier, std::move(reminder));
}

QCoro::Task<> ReminderBook::remove(Reminder reminder)
{
    const std::weak_ptr<const bool> alive = m_alive;
    std::erase_if(list(), [&](const Reminder &r) { return same(r, reminder); });
    // Forgotten here too, so that the same programme can raise a banner again if it is added anew.
    std::erase_if(m_raised, [&](const Reminder &r) { return same(r, reminder); });
    if (m_banner && same(*m_banner, reminder))
        m_banner.reset();
    save();
    m_context.notify();

    const std::shared_ptr<ReminderNotifier> notifier = m_notifier;
    auto cancelling = notifier->cancel(reminder.id());
    co_await std::move(cancelling);
    if (alive.expired())
        co_return;
    // Another reminder with the same notification number lost its notification with it.
    std::vector<Reminder> sharing;
    // Collected by value, since the list can change during the waits below.
    for (const Reminder &r : list())
        if (r.id() == reminder.id())
            sharing.push_back(r);
    if (sharing.empty())
        co_return;
    auto asking = notifier->ensurePermission();
    if (!co_await std::move(asking))
        co_return;
    for (const Reminder &r : sharing) {
        if (alive.expired())
            co_return;
        auto scheduling = notifier->schedule(r, fireTime(r), body(r));
        co_await std::move(scheduling);
    }
}

void ReminderBook::startWatch()
{
    // The first check comes one whole interval after this call, not at once.
    m_watch.start();
}

bool ReminderBook::raised(const Reminder &reminder) const
{
    return std::any_of(m_raised.begin(), m_raised.end(), [&](const Reminder &r) { return same(r, reminder); });
}

void ReminderBook::check()
{
    const qint64 now = m_context.nowMs();
    ReminderList kept = keepCurrent(list(), now);
    if (kept.size() != list().size()) {
        list() = std::move(kept);
        save();
    }
    if (!m_banner) {
        ReminderList waiting;
        std::copy_if(list().begin(), list().end(), std::back_inserter(waiting),
                     [this](const Reminder &r) { return !raised(r); });
        if (auto due = dueReminder(waiting, {}, m_context.lead(), now)) {
            // Recorded before the announcement, so a banner that was dismissed or ran out does not
            // come back with the next check.
            m_raised.push_back(*due);
            m_banner = std::move(due);
            m_context.notify();
        }
    } else if (m_banner->at + kBannerMs < now) {
        // For a start at 20:30:00 the banner outlasts a check at 20:31:00 and goes with the first
        // one after that. The next due reminder waits for the check that follows, as only one
        // banner is up at a time.
        m_banner.reset();
        m_context.notify();
    }
}

void ReminderBook::dismissBanner()
{
    if (!m_banner)
        return;
    m_banner.reset();
    m_context.notify();
}

void ReminderBook::attachNotifier(std::shared_ptr<ReminderNotifier> notifier)
{
    // A null argument brings back the notifier used from construction on, so m_notifier can be
    // called without a null test.
    m_notifier = notifier ? std::move(notifier) : std::make_shared<NoopReminderNotifier>();
    detach(reschedule(), QStringLiteral("reminder schedule"));
}

QCoro::Task<> ReminderBook::reschedule()
{
    const std::weak_ptr<const bool> alive = m_alive;
    const std::shared_ptr<ReminderNotifier> notifier = m_notifier;
    auto cancelling = notifier->cancelAll();
    co_await std::move(cancelling);
    // The order of the tests matters: list() reads a member and must not run once the book is
    // gone.
    if (alive.expired() || list().empty())
        co_return;
    auto asking = notifier->ensurePermission();
    const bool granted = co_await std::move(asking);
    if (!granted || alive.expired())
        co_return;
    // A copy, because the list may be changed or swapped for another profile's while a schedule
    // call is awaited.
    const ReminderList reminders = list();
    for (const Reminder &reminder : reminders) {
        if (alive.expired())
            co_return;
        auto scheduling = notifier->schedule(reminder, fireTime(reminder), body(reminder));
        co_await std::move(scheduling);
    }
}

void ReminderBook::merge(const ReminderList &imported)
{
    ReminderList &reminders = list();
    // Compared with the growing list, so a reminder that occurs twice in the backup goes in once.
    for (const Reminder &reminder : imported)
        if (std::none_of(reminders.begin(), reminders.end(), [&](const Reminder &r) { return same(r, reminder); }))
            reminders.push_back(reminder);
    reminders = keepCurrent(reminders, m_context.nowMs());
    save();
    detach(reschedule(), QStringLiteral("reminder schedule"));
}

QString ReminderBook::body(const Reminder &reminder) const
{
    return reminder.name + QStringLiteral("  \u00B7  starts at ") + fmtTime(reminder.start(), m_context.use24h());
}

QDateTime ReminderBook::fireTime(const Reminder &reminder) const
{
    return reminderFireTime(reminder, m_context.lead(), m_context.nowMs());
}

void ReminderBook::save()
{
    if (!m_prefs || !m_prefs->isOpen())
        return;
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(list().size()));
    // Each reminder becomes one line of JSON. Bytes that are not valid UTF-8 are replaced; the
    // default handler would throw and the list would not be stored.
    for (const Reminder &reminder : list())
        texts.append(qstr(reminder.toJson().dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)));
    m_prefs->setStringList(m_context.storedKey(), texts);
}

void ReminderBook::openFromNotification(const QString &payload)
{
    m_payload = payload;
    m_context.notify();
}

void ReminderBook::setNotificationPayload(std::optional<QString> payload)
{
    if (payload == m_payload)
        return;
    m_payload = std::move(payload);
    m_context.notify();
}

} // namespace brintle
