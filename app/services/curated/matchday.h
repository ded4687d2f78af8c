#pragma once

#include "models/media.h"
#include "services/catalog/channel_filter.h"
#include "services/catalog/languages.h"
#include "services/curated/guide_inputs.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QString>
#include <QTimeZone>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace brintle {

// The sports the matchday home tells apart, in the order they are tested; `other` is the
// catch-all tried last. Behaves like an enumeration that knows its label and pattern.
class Sport
{
public:
    enum Value : std::uint8_t { football, basketball, tennis, racing, fighting, american, baseball, hockey, other };
    static constexpr int count = 9;

    constexpr Sport(Value value = football) : m_value(value) {} // NOLINT(google-explicit-constructor)
    constexpr operator Value() const { return m_value; }        // NOLINT(google-explicit-constructor)

    [[nodiscard]] static const std::array<Sport, count> &values();
    // English ("American football"); the chips show it.
    [[nodiscard]] QString label() const;
    [[nodiscard]] QString pattern() const;
    // The pattern compiled once, case-insensitive, found anywhere in a text; \b is the ASCII
    // word boundary.
    [[nodiscard]] const QRegularExpression &regex() const;

private:
    Value m_value;
};

// One programme of the day's sport and every channel that carries it.
struct MatchEvent {
    QString title;
    Sport sport;
    QDateTime start;
    QDateTime stop;
    MediaList channels; // best first: favourites, then higher quality, then as first seen; never empty

    [[nodiscard]] bool isLive(const QDateTime &now) const { return start <= now && now < stop; }
};

using MatchEventList = std::vector<MatchEvent>;

// The sport a programme title names, else the one its channel's context names ("<category>
// <channel name>" on a sports channel, else empty); `other` only when no named sport is found.
[[nodiscard]] std::optional<Sport> sportOf(const QString &title, const QString &context);

// A live category of sport: any sport's pattern, `other` included, is found in the name.
[[nodiscard]] bool isSportCategory(const QString &categoryName);

// The sports events from now until `until` (the home passes nightEnd): programmes with a sport
// on sports channels, and matches between two sides ("A v B", "A - B") on the others. The same
// title starting in the same 10-minute slot of the clock is one event. Live events first, then
// by start.
[[nodiscard]] MatchEventList buildMatchday(const CategoryNameOf &categoryNameOf, const MediaList &channels,
                                           const ItemTest &isFavorite, const QDateTime &now,
                                           const ProgrammesFor &programmesFor, const QDateTime &until);

// "NOW" while the event is on, else its local start: "07:05" on the 24-hour clock, "7:05"
// (no AM or PM) on the 12-hour one.
[[nodiscard]] QString matchTimeLabel(const MatchEvent &event, const QDateTime &now, bool use24h,
                                     const QTimeZone &zone = QTimeZone::systemTimeZone());

} // namespace brintle
