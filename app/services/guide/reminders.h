#pragma once

#include "models/media.h"

#include <QDateTime>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace brintle {

// The user's wish to be told when a programme on a channel starts.
struct Reminder {
    QString ch;    // the channel's MediaItem key
    QString name;  // the channel's name when the reminder was set
    QString title; // the programme's title
    qint64 at = 0; // the programme's start, ms since the epoch

    // Identifies the reminder as notification id and in the set of banners already shown;
    // two reminders of one channel and start share it. FNV-1a over "ch|at", 31 bits.
    [[nodiscard]] int id() const;
    // The start as a local date and time.
    [[nodiscard]] QDateTime start() const;

    [[nodiscard]] Json toJson() const;
    // Nothing for anything that is not an object with a text "ch", a text "title" and a
    // numeric "at"; the caller drops it. A missing name reads as the channel key.
    [[nodiscard]] static std::optional<Reminder> fromJson(const Json &value);

    bool operator==(const Reminder &) const = default;
};

using ReminderList = std::vector<Reminder>;

// 32-bit FNV-1a of the bytes with the top bit cleared: the reminder id's hash.
[[nodiscard]] int fnv1a31(const QByteArray &bytes);

// The current time in ms since the epoch: the default of every `now` below, which tests set.
[[nodiscard]] qint64 nowMs();

// The first reminder, in list order, not yet shown and within its window: from the lead
// time before its start until 5 minutes after it.
[[nodiscard]] std::optional<Reminder> dueReminder(const ReminderList &reminders, const QSet<int> &shown,
                                                  int leadMinutes, qint64 now = nowMs());

// The reminders whose programme started less than 10 minutes ago or later, earliest first.
[[nodiscard]] ReminderList keepCurrent(const ReminderList &reminders, qint64 now = nowMs());

// When the system notification fires: the lead time before the start, or 2 s from now when
// that moment has passed, so a reminder set late still fires.
[[nodiscard]] QDateTime reminderFireTime(const Reminder &reminder, int leadMinutes, qint64 now = nowMs());

// "Starts in 5 min", "Starting now" or "Started 3 min ago".
[[nodiscard]] QString startsIn(const Reminder &reminder, qint64 now = nowMs());

} // namespace brintle
