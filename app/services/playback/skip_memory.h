#pragma once

#include "models/media.h"
#include "services/playback/chapters.h"

#include <cstddef>
#include <optional>

namespace brintle {

// Where a series' intro lies, learned from the user's own forward jumps.
struct IntroWindow {
    Micros from{0};
    Micros to{0};

    bool operator==(const IntroWindow &) const = default;
    [[nodiscard]] Json toJson() const;
    // Throws RecordError when "f" or "t" is missing or not a number.
    [[nodiscard]] static IntroWindow fromJson(const Json &json);
};

[[nodiscard]] std::size_t qHash(const IntroWindow &window, std::size_t seed = 0) noexcept;

[[nodiscard]] std::optional<IntroWindow> learnIntro(Micros from, Micros to, Micros duration);
[[nodiscard]] std::optional<SkipHint> introHintFromMemory(const IntroWindow &window, Micros position, Micros duration);

} // namespace brintle
