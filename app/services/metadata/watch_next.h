#pragma once

#include "models/media.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QSet>
#include <QString>

#include <vector>

namespace brintle {

// A film or episode the user started and did not finish.
struct ContinueEntry {
    MediaItemPtr item;   // never live
    qint64 position = 0; // ms, above 0
    qint64 duration = 0; // ms, above position
};

using ContinueList = std::vector<ContinueEntry>;

// At most 10 entries, in the order of `recent` (most recent first): items that are not live,
// have a stream address, are not in `excluded` (watched), and have a stored position and
// duration with 0 < position < duration.
[[nodiscard]] ContinueList continueEntries(const MediaList &recent, const QHash<QString, qint64> &positions,
                                           const QHash<QString, qint64> &durations, const QSet<QString> &excluded);

// A platform's own "watch next" row, outside the program.
class WatchNextSink
{
public:
    virtual ~WatchNextSink() = default;
    // Whether the platform has such a row; nothing is published otherwise.
    [[nodiscard]] virtual bool available() const = 0;
    virtual QCoro::Task<> publish(ContinueList entries) = 0;
};

// The desktop has no such row.
class NoopWatchNext final : public WatchNextSink
{
public:
    [[nodiscard]] bool available() const override { return false; }
    QCoro::Task<> publish(ContinueList entries) override;
};

} // namespace brintle
