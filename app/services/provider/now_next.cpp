/*
 * Scans the entries twice in list order: first for the one on at the given time, then for the one
 * that follows it, measured from the stop of the entry just found.
 */
#include "services/provider/now_next.h"

#include <algorithm>

namespace brintle {

NowNextPick nowNextOf(const std::vector<EpgEntry> &entries, const QDateTime &now)
{
    NowNextPick pick;
    const auto current = std::ranges::find_if(entries, [&](const EpgEntry &entry) { return entry.isNow(now); });
    if (current != entries.end())
        pick.current = *current;
    const auto follows = [&](const EpgEntry &entry) {
        return pick.current ? entry.start >= pick.current->stop : entry.start > now;
    };
    if (const auto next = std::ranges::find_if(entries, follows); next != entries.end())
        pick.next = *next;
    return pick;
}

} // namespace brintle
