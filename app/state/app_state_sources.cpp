// AppState: what the user does with the saved sources.
#include "state/app_state.h"

#include <QPointer>

namespace brintle {

// Stores the source before activating it, so a load that fails still leaves it among the saved
// ones.
QCoro::Task<> AppState::addSource(Source source)
{
    QPointer<AppState> self(this);
    auto putting = m_sourceBook.put(source);
    co_await std::move(putting);
    if (!self)
        co_return;
    auto activating = activate(std::move(source));
    co_await std::move(activating);
}

// The source is loaded again with its new password if it is the active one or if none is active.
// Otherwise an announcement is enough: with A active, a new password for B leaves A's library in
// place.
QCoro::Task<> AppState::setSourcePassword(Source source, QString password)
{
    QPointer<AppState> self(this);
    auto setting = m_sourceBook.setPassword(std::move(source), std::move(password));
    std::optional<Source> updated = co_await std::move(setting);
    if (!self || !updated)
        co_return;
    if (!hasActive() || active()->name == updated->name) {
        auto activating = activate(std::move(*updated));
        co_await std::move(activating);
    } else {
        notify();
    }
}

bool AppState::sourceNeedsPassword(const Source &source)
{
    return SourceBook::needsPassword(source);
}

QCoro::Task<> AppState::removeSource(Source source)
{
    QPointer<AppState> self(this);
    auto removing = m_sourceBook.remove(source.name);
    co_await std::move(removing);
    if (!self)
        co_return;
    // A load of it still running must not bring it back.
    if (hasActive() && active()->name == source.name)
        dropActive();
    notify();
}

QCoro::Task<> AppState::setExtraSource(QString name, bool on)
{
    if (!m_sourceBook.setExtra(name, on))
        co_return;
    // Extras are loaded as part of an activation, so the active source is activated again to bring
    // the changed one in or leave it out.
    if (hasActive()) {
        auto activating = activate(*active());
        co_await std::move(activating);
    } else {
        notify();
    }
}

// Does not announce anything itself: removeSource() and signOut() call notify() afterwards, when
// their own changes are complete too.
void AppState::dropActive()
{
    supersede();
    m_active.reset();
    m_catalog = emptyCatalog();
    m_loading = false;
    m_refreshing = false;
    m_sourceBook.forgetActive();
}

void AppState::signOut()
{
    dropActive();
    m_loadError.reset();
    notify();
}

int AppState::sourceCount() const
{
    return hasActive() ? m_sourceBook.countWith(*active()) : 0;
}

// An item without src belongs to the main source. For a name with no entry the lookup gives a null
// pointer, so callers must check the result.
std::shared_ptr<XtreamClient> AppState::clientOf(const MediaItem &item) const
{
    if (!item.src)
        return m_client;
    return m_extraClients.value(*item.src);
}

} // namespace brintle
