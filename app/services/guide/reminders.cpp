/*
 * Holds the rules for programme reminders: their identity, their JSON form, when they are due, how
 * long they are kept and how the remaining time reads. Times are milliseconds since the epoch, and
 * functions that depend on the present take it as a parameter. An id hashes only the channel key
 * and the start, so it comes out the same after a round trip through JSON.
 */
#include "services/guide/reminders.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace brintle {

namespace {

constexpr qint64 kMinuteMs = 60'000;
constexpr qint64 kDueAfterStartMs = 300'000;
constexpr qint64 kKeepAfterStartMs = 600'000;
constexpr qint64 kLateFireMs = 2'000;

// Accepts whole and fractional JSON numbers; a fraction is cut towards zero, so 1500.9 reads as
// 1500.
std::optional<qint64> wholeMs(const Json &at)
{
    if (at.is_number_integer()) {
        // A larger unsigned number would turn negative in the signed type below.
        if (at.is_number_unsigned() && at.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return at.get<qint64>();
    }
    if (at.is_number_float()) {
        const double value = std::trunc(at.get<double>());
        // A value outside the 64-bit range has no whole-number form; treat it as unreadable.
        if (!std::isfinite(value) || value < -9.2e18 || value > 9.2e18)
            return std::nullopt;
        return static_cast<qint64>(value);
    }
    return std::nullopt;
}

} // namespace

int fnv1a31(const QByteArray &bytes)
{
    quint32 hash = 0x811C9DC5u;
    for (const char byte : bytes) {
        // The cast matters where char is signed: a byte from 0x80 up would otherwise extend its
        // sign into the upper bits of the hash.
        hash ^= static_cast<quint8>(byte);
        hash *= 0x01000193u;
    }
    return static_cast<int>(hash & 0x7FFFFFFFu);
}

int Reminder::id() const
{
    // A different text here would give existing reminders different ids, and cancel() and the set
    // of shown banners go by id.
    return fnv1a31((ch + QLatin1Char('|') + QString::number(at)).toUtf8());
}

QDateTime Reminder::start() const
{
    return QDateTime::fromMSecsSinceEpoch(at);
}

Json Reminder::toJson() const
{
    return Json{{"ch", utf8(ch)}, {"name", utf8(name)}, {"title", utf8(title)}, {"at", at}};
}

std::optional<Reminder> Reminder::fromJson(const Json &value)
{
    if (!value.is_object())
        return std::nullopt;
    const auto ch = value.find("ch");
    const auto title = value.find("title");
    const auto at = value.find("at");
    if (ch == value.end() || !ch->is_string() || title == value.end() || !title->is_string() || at == value.end())
        return std::nullopt;
    const std::optional<qint64> ms = wholeMs(*at);
    if (!ms)
        return std::nullopt;
    Reminder reminder;
    reminder.ch = qstr(ch->get<std::string>());
    const auto name = value.find("name");
    reminder.name = name != value.end() && name->is_string() ? qstr(name->get<std::string>()) : reminder.ch;
    reminder.title = qstr(title->get<std::string>());
    reminder.at = *ms;
    return reminder;
}

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

std::optional<Reminder> dueReminder(const ReminderList &reminders, const QSet<int> &shown, int leadMinutes, qint64 now)
{
    for (const Reminder &reminder : reminders) {
        if (shown.contains(reminder.id()))
            continue;
        // With a lead of 5 minutes and a start at 1,000,000 the window runs from 700,000 up to,
        // but not including, 1,300,000.
        if (reminder.at - leadMinutes * kMinuteMs <= now && now < reminder.at + kDueAfterStartMs)
            return reminder;
    }
    return std::nullopt;
}

ReminderList keepCurrent(const ReminderList &reminders, qint64 now)
{
    ReminderList kept;
    std::copy_if(reminders.begin(), reminders.end(), std::back_inserter(kept),
                 [cutoff = now - kKeepAfterStartMs](const Reminder &r) { return r.at >= cutoff; });
    // Reminders with the same start keep their relative order.
    std::stable_sort(kept.begin(), kept.end(), [](const Reminder &a, const Reminder &b) { return a.at < b.at; });
    return kept;
}

QDateTime reminderFireTime(const Reminder &reminder, int leadMinutes, qint64 now)
{
    const qint64 fire = reminder.at - leadMinutes * kMinuteMs;
    // A fire time equal to now counts as passed too and moves to 2 s ahead.
    return QDateTime::fromMSecsSinceEpoch(fire > now ? fire : now + kLateFireMs);
}

QString startsIn(const Reminder &reminder, qint64 now)
{
    const double minutes = static_cast<double>(reminder.at - now) / static_cast<double>(kMinuteMs);
    // 90 s ahead rounds to "Starts in 2 min", while 89 s already reads "Starting now"; that text
    // lasts until a full minute after the start.
    if (minutes >= 1.5)
        return QStringLiteral("Starts in %1 min").arg(static_cast<qint64>(std::round(minutes)));
    if (minutes > -1)
        return QStringLiteral("Starting now");
    return QStringLiteral("Started %1 min ago").arg(static_cast<qint64>(std::round(-minutes)));
}

} // namespace brintle
