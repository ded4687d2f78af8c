#pragma once

#include "models/media.h"
#include "services/catalog/channel_edits.h"
#include "services/guide/reminders.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace brintle {

// The application half of a backup, {"sources", "favorites", "positions", "watched",
// "reminders", "recents", "collections", "channelEdits"}, read into plain values. A backup is
// merged into what the device has, so it is read whole before anything is merged: a value of
// the wrong type then changes nothing at all.
struct BackupData {
    std::vector<Source> sources;
    QStringList favorites;
    std::vector<std::pair<QString, qint64>> positions;
    QStringList watched;
    ReminderList reminders;
    MediaList recents;
    std::vector<std::pair<QString, QStringList>> collections;
    // None when the backup has none or it is damaged: a damaged part of it is not merged at all.
    std::optional<ChannelEdits> channelEdits;

    // A missing or null member counts as empty; keys and list elements that are not texts are
    // taken in their text form. Unreadable reminders are skipped. Throws RecordError naming the
    // first member of the wrong type, a source or recent item that cannot be read included.
    [[nodiscard]] static BackupData read(const Json &map);
};

} // namespace brintle
