/*
 * Picks the picture address for a tile: the item's own poster first, else one asynchronous search
 * through AppState for anything but a live channel. Both setters end in update(), which may detach
 * lookUp(). Its answer comes back through a callback that compares generation numbers before it
 * changes the tile.
 */
#include "widgets/media_tile.h"

#include "services/diagnostics/detach.h"
#include "state/app_state.h"

namespace brintle {

namespace {

// Runs detached, so tile and state are weak pointers, while the item is held by value to outlast
// the wait. The callback uses the tile and is called only while that exists.
QCoro::Task<> lookUp(QPointer<TileArt> tile, QPointer<AppState> state, MediaItemPtr item,
                     std::function<void(const QString &)> answer)
{
    if (!state)
        co_return;
    QCoro::Task<std::optional<QString>> asking = state->posters().posterFor(*item);
    const std::optional<QString> poster = co_await std::move(asking);
    // No poster found becomes an empty string, so the callback still ends the looking state.
    if (tile)
        answer(poster.value_or(QString()));
}

} // namespace

TileArt::TileArt(QObject *parent) : QObject(parent) {}

void TileArt::setItem(const QVariant &item)
{
    setItem(item.value<MediaItemPtr>());
}

void TileArt::setItem(MediaItemPtr item)
{
    if (item == m_item)
        return;
    const QString key = item ? item->key() : QString();
    if (key != m_key) {
        // Another item: whatever was asked for the last one no longer counts.
        m_key = key;
        m_requested = false;
        // Outdates a running lookup: one started as generation 5 finds 6 here and its answer is
        // dropped.
        ++m_generation;
        setLooking(false);
        setPicture({});
    }
    m_item = std::move(item);
    Q_EMIT itemChanged();
    update();
}

void TileArt::setAppState(AppState *state)
{
    if (state == m_state)
        return;
    m_state = state;
    Q_EMIT appStateChanged();
    update();
}

QString TileArt::fit() const
{
    return live() ? QStringLiteral("contain") : QStringLiteral("cover");
}

QString TileArt::fallbackIcon() const
{
    if (!m_item)
        return {};
    switch (m_item->kind) {
    case MediaKind::live:
        return QStringLiteral("live_tv");
    case MediaKind::movie:
        return QStringLiteral("local_movies");
    case MediaKind::series:
        return QStringLiteral("tv");
    }
    return {};
}

void TileArt::update()
{
    if (!m_item)
        return;
    if (m_item->poster && !m_item->poster->isEmpty()) {
        ++m_generation; // a pending lookup is dropped
        setLooking(false);
        setPicture(*m_item->poster);
        return;
    }
    // m_requested also blocks a repeat after a search that found nothing. Without an AppState it
    // stays false, so setAppState() can still start the search later.
    if (m_item->kind == MediaKind::live || m_requested || !m_state)
        return;
    m_requested = true;
    ++m_lookups;
    setLooking(true);
    const quint64 generation = ++m_generation;
    detach(lookUp(this, m_state, m_item,
                  [this, generation](const QString &poster) {
                      if (generation != m_generation)
                          return;
                      setLooking(false);
                      setPicture(poster);
                  }),
           QStringLiteral("poster lookup"));
}

void TileArt::setPicture(const QString &picture)
{
    if (picture == m_picture)
        return;
    m_picture = picture;
    Q_EMIT pictureChanged();
}

void TileArt::setLooking(bool looking)
{
    if (looking == m_looking)
        return;
    m_looking = looking;
    Q_EMIT lookingChanged();
}

} // namespace brintle
