/*
 * Picks from the recent items those that can be resumed, keeping their order, and pairs each with
 * its position and duration. The publisher defined here takes such a list and does nothing with
 * it.
 */
#include "services/metadata/watch_next.h"

namespace brintle {

namespace {

constexpr std::size_t kMaxEntries = 10;

} // namespace

ContinueList continueEntries(const MediaList &recent, const QHash<QString, qint64> &positions,
                             const QHash<QString, qint64> &durations, const QSet<QString> &excluded)
{
    ContinueList entries;
    for (const MediaItemPtr &item : recent) {
        // Counts accepted entries, so skipped items do not use up the limit.
        if (entries.size() == kMaxEntries)
            break;
        if (!item || item->kind == MediaKind::live || !item->url || item->url->isEmpty())
            continue;
        const QString key = item->key();
        if (excluded.contains(key))
            continue;
        const auto position = positions.constFind(key);
        const auto duration = durations.constFind(key);
        if (position == positions.constEnd() || duration == durations.constEnd())
            continue;
        // Position 600 of 5400 passes; 0 and 5400 do not.
        if (*duration <= 0 || *position <= 0 || *position >= *duration)
            continue;
        entries.push_back(ContinueEntry{item, *position, *duration});
    }
    return entries;
}

QCoro::Task<> NoopWatchNext::publish(ContinueList)
{
    co_return;
}

} // namespace brintle
