/*
 * Holds one profile as a plain value; edits are made with copyWith, which leaves the original
 * unchanged.
 */
#pragma once

#include "models/media.h"

#include <optional>

namespace brintle {

struct Profile {
    QString id;
    QString name;
    bool kids = false;
    bool locked = false;
    // Stored under the shorter key "own", so look for that name in a saved record.
    bool ownSettings = false;

    [[nodiscard]] Json toJson() const;
    [[nodiscard]] static Profile fromJson(const Json &json);
    [[nodiscard]] Profile copyWith(std::optional<QString> name = std::nullopt, std::optional<bool> kids = std::nullopt,
                                   std::optional<bool> locked = std::nullopt,
                                   std::optional<bool> ownSettings = std::nullopt) const;
};

inline constexpr auto kDefaultProfileId = "main";

} // namespace brintle
