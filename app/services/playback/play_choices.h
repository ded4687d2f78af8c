#pragma once

#include "models/media.h"

#include <QMetaType>
#include <QString>

#include <chrono>
#include <optional>

namespace brintle {

// What the user picked for one play in the play options. Every field left empty means "as in
// the settings" ("audioLang", "subLang", "subsOn", "speed").
struct PlayChoices {
    std::optional<QString> audioLang; // preferred audio languages, "en,eng"
    std::optional<QString> subLang;   // preferred subtitle languages, same form
    std::optional<bool> subsOn;
    std::optional<double> speed;

    bool operator==(const PlayChoices &) const = default;
};

// The answer of the play options: the copy to play, where to start (none: the beginning) and
// the choices for this play.
struct PlayRequest {
    MediaItemPtr item;
    std::optional<std::chrono::milliseconds> start;
    PlayChoices choices;
};

// A position as "m:ss" below one hour (0:00, 1:05, 59:59), else "h:mm:ss" (1:02:05). Negative
// durations read as 0.
[[nodiscard]] QString clock(std::chrono::milliseconds duration);

} // namespace brintle

Q_DECLARE_METATYPE(brintle::PlayChoices)
