#pragma once

#include "models/media.h"

#include <QColor>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QTimeZone>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>

namespace brintle {

// The six big tiles of the playground home, each opening a shelf of children's titles.
// Behaves like an enumeration that knows how its tile looks.
class PlayTile
{
public:
    enum Value : std::uint8_t { cartoons, movies, songs, learn, favorites, sleepy };
    static constexpr int count = 6;

    constexpr PlayTile(Value value = cartoons) : m_value(value) {} // NOLINT(google-explicit-constructor)
    constexpr operator Value() const { return m_value; }           // NOLINT(google-explicit-constructor)

    [[nodiscard]] static const std::array<PlayTile, count> &values();
    // English, shown as it is in every interface language ("Sleepy time").
    [[nodiscard]] QString label() const;
    // A glyph name of the icon font that Icon draws.
    [[nodiscard]] QString icon() const;
    [[nodiscard]] QColor color() const;
    // The icon and label are drawn dark on this tile's colour, white on the others.
    [[nodiscard]] bool darkText() const;

private:
    Value m_value;
};

// The films, then the series, then the live channels in children's categories (the library
// view's kids rule, an adult word overruling), in catalog order. Category ids are compared
// without regard to kind.
[[nodiscard]] MediaList kidsItems(const Catalog &catalog);

// The children's titles of one tile, in kidsItems' order. `favorites` holds item keys.
[[nodiscard]] MediaList playgroundItems(PlayTile tile, const Catalog &catalog, const QSet<QString> &favorites);

// The setting "bedtime" is a clock time ("19:30", one or two hour digits) or anything else
// ("off") for none. Hours and minutes out of range roll over into the next hour or day. The
// clock is that of `zone`.

// At or after today's bedtime, or in the small hours (before 05:00); never without a bedtime.
[[nodiscard]] bool pastBedtime(const QDateTime &now, const QString &bedtime,
                               const QTimeZone &zone = QTimeZone::systemTimeZone());
// The time left until today's bedtime; none without a bedtime or once pastBedtime holds.
[[nodiscard]] std::optional<std::chrono::milliseconds>
untilBedtime(const QDateTime &now, const QString &bedtime, const QTimeZone &zone = QTimeZone::systemTimeZone());
// "Bedtime now", "Bedtime in 25 min", "Bedtime in 2 h 5 min"; English in every interface
// language.
[[nodiscard]] QString bedtimeLabel(std::chrono::milliseconds duration);

} // namespace brintle
