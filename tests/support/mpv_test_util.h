#pragma once

#include "await_task.h"

#include "services/playback/mpv_engine.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QTest>

#include <memory>

namespace brintle::test {

// Engines for tests: no sound device, software decoding only.
inline std::unique_ptr<MpvEngine> makeTestEngine(MpvEngineConfig config = {})
{
    config.hardwareDecoding = false;
    config.extraOptions.append({QStringLiteral("ao"), QStringLiteral("null")});
    config.extraOptions.append({QStringLiteral("gpu-hwdec-interop"), QStringLiteral("no")});
    QString error;
    auto engine = MpvEngine::create(config, &error);
    if (!engine)
        qWarning("engine refused: %s", qPrintable(error));
    return engine;
}

// Waits for a future on the event loop; the value, or the future's exception rethrown.
template<typename T>
T awaitFuture(QFuture<T> future, int timeoutMs = 10000)
{
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, timeoutMs))
        throw std::runtime_error("timed out");
    return future.result();
}

} // namespace brintle::test
