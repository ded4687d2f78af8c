// AppState: live checks.
#include "state/app_state.h"

#include <QPointer>

namespace brintle {

bool AppState::canCheck() const
{
    return m_libraryLoad.catalog() && m_libraryLoad.catalog()->live && !m_libraryLoad.catalog()->live->empty();
}

int AppState::checkedCount() const
{
    return hasActive() ? m_liveCheck.checkedCount(m_libraryLoad.active()->name) : 0;
}

int AppState::checkWorkers() const
{
    bool playerApi = m_libraryLoad.active()->type == SourceType::xtream || m_libraryLoad.client() != nullptr;
    for (const auto &extra : m_libraryLoad.extraClients())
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
    if (!hasActive() || m_liveCheck.checking() || !canCheck())
        co_return;
    QPointer<AppState> self(this);
    // A copy of what was loaded, hidden and blocked channels too: what is shown may change
    // while the check runs.
    auto running = m_liveCheck.run(m_libraryLoad.active()->name, *m_libraryLoad.catalog()->live, checkWorkers(),
                                   [this] { notify(); });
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
    m_liveCheck.forget(m_libraryLoad.active()->name);
    saveDead();
    ++m_generation;
    notify();
}

} // namespace brintle
