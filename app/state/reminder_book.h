#pragma once

#include "models/media.h"
#include "services/guide/reminder_notifier.h"
#include "services/guide/reminders.h"
#include "services/guide/xmltv.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace brintle {

class PreferencesStore;

// The current profile's reminders at work: the in-app banner of the one due now, the periodic
// look for it, and the system notifications through the attached notifier. The list itself is
// loaded with the profile's other lists. Reminders are told apart by channel and start: the
// 31-bit id is only the notification's number, and two reminders may share it.
class ReminderBook
{
public:
    static constexpr std::chrono::milliseconds kWatchInterval{20000};
    // How long after its programme's start a banner stays up.
    static constexpr qint64 kBannerMs = 60'000;

    struct Context {
        std::function<ReminderList &()> reminders;
        // The stored key of the current profile's reminders.
        std::function<QString()> storedKey;
        std::function<qint64()> nowMs;
        // Minutes before the start that a reminder is due.
        std::function<int()> lead;
        std::function<bool()> use24h;
        // Tells the owner's listeners that something shown changed.
        std::function<void()> notify;
    };

    // The answer of add: whether the programme has a reminder, and whether the system was
    // allowed to notify it.
    struct Added {
        bool added = false;
        bool system = false;
        bool operator==(const Added &) const = default;
    };

    ReminderBook(std::shared_ptr<PreferencesStore> prefs, Context context,
                 std::chrono::milliseconds watchInterval = kWatchInterval);
    ~ReminderBook();
    ReminderBook(const ReminderBook &) = delete;
    ReminderBook &operator=(const ReminderBook &) = delete;

    [[nodiscard]] static bool same(const Reminder &a, const Reminder &b) { return a.ch == b.ch && a.at == b.at; }

    QCoro::Task<Added> add(const MediaItem &channel, const Programme &programme);
    [[nodiscard]] bool has(const MediaItem &channel, const Programme &programme) const;
    QCoro::Task<> remove(Reminder reminder);

    void startWatch();
    void check();
    [[nodiscard]] const std::optional<Reminder> &banner() const { return m_banner; }
    void dismissBanner();

    // The notifier replaces the current one and every reminder is scheduled with it again.
    void attachNotifier(std::shared_ptr<ReminderNotifier> notifier);
    [[nodiscard]] const std::shared_ptr<ReminderNotifier> &notifier() const { return m_notifier; }
    QCoro::Task<> reschedule();

    // The channel of a chosen notification waits here until the interface opens it. Choosing one
    // always announces; setting the payload announces only a change.
    [[nodiscard]] const std::optional<QString> &notificationPayload() const { return m_payload; }
    void openFromNotification(const QString &payload);
    void setNotificationPayload(std::optional<QString> payload);

    // Adds the reminders of a backup that are not here yet, drops the past ones, stores the list
    // and schedules everything again without waiting.
    void merge(const ReminderList &imported);

    // "News 24  ·  starts at 20:30", in the user's clock. Not translated.
    [[nodiscard]] QString body(const Reminder &reminder) const;
    // Writes the list; announces nothing.
    void save();

private:
    [[nodiscard]] ReminderList &list() const { return m_context.reminders(); }
    [[nodiscard]] bool raised(const Reminder &reminder) const;
    [[nodiscard]] QDateTime fireTime(const Reminder &reminder) const;

    std::shared_ptr<PreferencesStore> m_prefs;
    Context m_context;
    std::shared_ptr<ReminderNotifier> m_notifier;
    QTimer m_watch;
    // Raised as a banner during this run; never stored.
    std::vector<Reminder> m_raised;
    std::optional<Reminder> m_banner;
    std::optional<QString> m_payload;
    // Expires with the book: a notifier call that returns after it is gone touches nothing.
    std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);
};

} // namespace brintle
