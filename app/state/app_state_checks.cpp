// AppState: channel edits and live checks.
#include "state/app_state.h"

#include <QPointer>

namespace brintle {

void AppState::saveChannelEdits()
{
    m_editing.save();
    ++m_generation;
    notify();
}

void AppState::hideChannel(const MediaItem &item)
{
    if (m_editing.hideChannel(item))
        saveChannelEdits();
}

void AppState::renameChannel(const MediaItem &item, const QString &name)
{
    if (m_editing.renameChannel(item, name))
        saveChannelEdits();
}

void AppState::pinChannel(const MediaItem &item)
{
    if (m_editing.pinChannel(item))
        saveChannelEdits();
}

void AppState::unpinChannel(const QString &key)
{
    if (m_editing.unpinChannel(key))
        saveChannelEdits();
}

void AppState::movePinned(const QString &key, int steps)
{
    if (m_editing.movePinned(key, steps))
        saveChannelEdits();
}

void AppState::resetChannel(const QString &key)
{
    if (m_editing.resetChannel(key))
        saveChannelEdits();
}

void AppState::resetAllChannelEdits()
{
    if (m_editing.resetAllChannelEdits())
        saveChannelEdits();
}

bool AppState::canCheck() const
{
    return catalog() && catalog()->live && !catalog()->live->empty();
}

int AppState::checkedCount() const
{
    return hasActive() ? m_liveCheck.checkedCount(active()->name) : 0;
}

int AppState::checkWorkers() const
{
    bool playerApi = active()->type == SourceType::xtream || client() != nullptr;
    for (const auto &extra : extraClients())
        playerApi = playerApi || extra != nullptr;
    return playerApi ? 2 : 10;
}

void AppState::saveDead()
{
    m_liveCheck.save();
    m_views.setDeadStreams(m_liveCheck.deadStreams());
}

QCoro::Task<> AppState::checkLive()
{
    if (!hasActive() || checking() || !canCheck())
        co_return;
    QPointer<AppState> self(this);
    // A copy of what was loaded, hidden and blocked channels too: what is shown may change
    // while the check runs.
    auto running = m_liveCheck.run(active()->name, *catalog()->live, checkWorkers(), [this] { notify(); });
    bool ran = false;
    try {
        ran = co_await std::move(running);
    } catch (...) {
        // The check is over without a result; whoever shows its progress learns that it ended.
        if (self)
            notify();
        throw;
    }
    if (!self || !ran)
        co_return;
    m_views.setDeadStreams(m_liveCheck.deadStreams());
    ++m_generation;
    notify();
}

void AppState::forgetCheck()
{
    if (!hasActive())
        return;
    m_liveCheck.forget(active()->name);
    saveDead();
    ++m_generation;
    notify();
}

} // namespace brintle
