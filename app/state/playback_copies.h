#pragma once

#include "models/media.h"

#include <QHash>
#include <QString>

#include <chrono>
#include <optional>

namespace brintle {

// The other copies of channels, tried in turn when one does not play. Each copy is tried at
// most once per channel for the life of the session, and a channel played again later opens the
// copy chosen last for it. Keyed by the channel as the user chose it, never by the copy.
class CopyFailover
{
public:
    // What to open for a channel: the copy chosen last for it, else the channel itself.
    [[nodiscard]] MediaItemPtr inUse(const MediaItemPtr &channel) const;
    // The next copy with an address after the ones tried for the channel, now chosen for it;
    // none when every copy was tried.
    MediaItemPtr next(const MediaItem &channel, const MediaList &copies);

private:
    QHash<QString, MediaItemPtr> m_inUse;
    QHash<QString, int> m_tried;
};

// Where the live edge of the file that plays stands. A file being opened replaces another whose
// positions still arrive until the new one has loaded: until then no position is the new file's,
// neither its first one (the edge) nor the one that tells it started.
class LiveEdge
{
public:
    // A new file is being opened.
    void awaitFile();
    // The file opened last has loaded.
    void fileLoaded() { m_awaiting = false; }
    // The positions that arrive now are the file's own.
    [[nodiscard]] bool ready() const { return !m_awaiting; }
    // A position at a wall-clock time: the first one above 0 of a loaded file is the edge.
    void onPosition(double seconds, qint64 wallMs);
    // The edge is measured anew (a channel change, a next episode).
    void forget();
    [[nodiscard]] bool known() const { return m_origin.has_value(); }
    // The distance from `seconds` to the edge, which is taken to move on in real time from the
    // first position seen; zero while the edge is not known.
    [[nodiscard]] std::chrono::milliseconds behind(double seconds, qint64 wallMs) const;

private:
    bool m_awaiting = false;
    std::optional<double> m_origin;
    std::optional<qint64> m_originAt;
};

} // namespace brintle
