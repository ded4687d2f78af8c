/*
 * Remembers per channel key how far its copies have been tried, and estimates the distance to the
 * live edge from a single position and clock reading.
 */
#include "state/playback_copies.h"

#include <QtMath>

#include <algorithm>

namespace brintle {

MediaItemPtr CopyFailover::inUse(const MediaItemPtr &channel) const
{
    if (!channel)
        return channel;
    return m_inUse.value(channel->key(), channel);
}

MediaItemPtr CopyFailover::next(const MediaItem &channel, const MediaList &copies)
{
    const QString key = channel.key();
    for (qsizetype i = m_tried.value(key, 0); i < static_cast<qsizetype>(copies.size()); ++i) {
        const MediaItemPtr &copy = copies[static_cast<size_t>(i)];
        if (!copy || !copy->url || copy->url->isEmpty())
            continue;
        // Stores the index after this copy, so the next call resumes there; that relies on
        // `copies` keeping its order between calls.
        m_tried.insert(key, static_cast<int>(i) + 1);
        m_inUse.insert(key, copy);
        return copy;
    }
    return {};
}

void LiveEdge::awaitFile()
{
    m_awaiting = true;
    forget();
}

void LiveEdge::onPosition(double seconds, qint64 wallMs)
{
    if (m_origin || seconds <= 0 || m_awaiting)
        return;
    m_origin = seconds;
    m_originAt = wallMs;
}

void LiveEdge::forget()
{
    m_origin.reset();
    m_originAt.reset();
}

std::chrono::milliseconds LiveEdge::behind(double seconds, qint64 wallMs) const
{
    if (!m_origin || !m_originAt)
        return std::chrono::milliseconds(0);
    // An origin of 10 s seen at 5000 ms puts the edge at 13 s when the clock shows 8000; playing
    // at 11 s is 2000 ms behind.
    const double edge = *m_origin * 1000.0 + static_cast<double>(wallMs - *m_originAt);
    return std::chrono::milliseconds(std::max<qint64>(0, qRound64(edge - seconds * 1000.0)));
}

} // namespace brintle
