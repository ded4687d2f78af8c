/*
 * Switches and reads a wake lock that is looked up afresh on each call: the one set for testing if
 * there is one, else the engine's plugin. Without either, setOn does nothing and on() is false.
 */
#include "widgets/keep_awake.h"

#include "engine/plugins/wake_lock.h"
#include "engine/ui_engine.h"

namespace brintle {

namespace {

std::shared_ptr<WakeLock> &testLock()
{
    static std::shared_ptr<WakeLock> lock;
    return lock;
}

std::shared_ptr<WakeLock> currentLock()
{
    if (testLock())
        return testLock();
    UiEngine *engine = UiEngine::instance();
    return engine ? engine->plugins().find<WakeLock>() : nullptr;
}

} // namespace

void KeepAwake::setOn(bool on)
{
    if (auto lock = currentLock())
        lock->setAwake(on);
}

bool KeepAwake::on()
{
    auto lock = currentLock();
    return lock && lock->awake();
}

void KeepAwake::useForTesting(std::shared_ptr<WakeLock> lock)
{
    // Passing null brings back the engine's lock.
    testLock() = std::move(lock);
}

} // namespace brintle
