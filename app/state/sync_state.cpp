#include "state/sync_state.h"

namespace brintle {

SyncState::SyncState(QObject *parent) : QObject(parent) {}

QCoro::Task<> SyncState::init()
{
    co_return;
}

void SyncState::changed() {}

QCoro::Task<> SyncState::syncNow(bool quiet)
{
    Q_UNUSED(quiet)
    co_return;
}

void SyncState::resumed()
{
    Q_EMIT appResumed();
}

void SyncState::paused()
{
    Q_EMIT appPaused();
}

} // namespace brintle
