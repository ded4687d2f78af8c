#pragma once

#include "models/media.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <vector>

namespace brintle {

// The copies merged into each kept channel, keyed by the kept channel's key, best first.
using Alternates = QHash<QString, MediaList>;

struct MergedChannels {
    MediaList channels;    // one per group, in the input order of each group's first channel
    Alternates alternates; // only for groups of two or more
};

// Collapses copies of one channel (quality, codec or frame-rate tags, backups) into the
// best copy; dead copies always rank last. The input list is not changed.
[[nodiscard]] MergedChannels mergeDuplicateChannels(const MediaList &channels, const QSet<QString> &deadKeys);

// Dense group numbers, one per channel: equal numbers for channels whose group keys are
// equal, numbered from 0 in order of first appearance.
[[nodiscard]] std::vector<quint32> channelGroupIds(const MediaList &channels);

// mergeDuplicateChannels for channels whose group numbers are known already: one per
// channel, in the same order, as channelGroupIds numbered them (possibly over a larger
// list that these channels were taken from).
[[nodiscard]] MergedChannels mergeGroupedChannels(const MediaList &channels, const std::vector<quint32> &groupIds,
                                                  const QSet<QString> &deadKeys);

// Quality rank of a channel name: 4 UHD/4K/8K/2160, 3 FHD/1080, 2 HD/720, 1 no quality
// word, 0 SD/576/480 (so a plain name ranks above one marked SD).
[[nodiscard]] int channelQuality(QStringView name);

// The name that copies of one channel share: the normalised name without its quality
// words, or the normalised name itself when it holds nothing else.
[[nodiscard]] QString channelGroupKey(QStringView name);

} // namespace brintle
