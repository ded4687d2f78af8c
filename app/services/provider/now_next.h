#pragma once

#include "services/provider/xtream_details.h"

#include <QDateTime>

#include <optional>
#include <vector>

namespace brintle {

// What a channel tile shows of its short guide: what is on and what follows it.
struct NowNextPick {
    std::optional<EpgEntry> current;
    std::optional<EpgEntry> next;
};

// The current entry is the first one on at `now`. The next one follows it: the first entry that
// starts at or after the current one's stop, so an overlapping entry is skipped; with nothing on,
// the first entry that starts after `now`. Entries are taken in the provider's order.
[[nodiscard]] NowNextPick nowNextOf(const std::vector<EpgEntry> &entries, const QDateTime &now);

} // namespace brintle
