#pragma once

// Playback for tests: the real libmpv engines without a sound device, made through the factory a
// test hands to Playback as the composition root hands the real one, optionally recording what
// was asked for and what was made. Header-only: the test that includes it links the layer it reads.

#include "services/playback/engine_factory.h"
#include "state/playback.h"
#include "support/mpv_test_util.h"

#include <QList>

#include <memory>

namespace brintle::test {

struct EngineLog {
    QList<MpvEngineConfig> configs;       // every configuration asked for, in order
    QList<std::weak_ptr<MpvEngine>> made; // every engine made
};

// Real engines with no sound device and software decoding. Without `picture` they draw nothing
// (vo=null), for tests without a window. With a log, each request and engine is written there.
inline EngineFactory testEngines(bool picture = false, const std::shared_ptr<EngineLog> &log = {})
{
    return [picture, log](const MpvEngineConfig &config) {
        if (log)
            log->configs.append(config);
        MpvEngineConfig used = config;
        if (!picture)
            used.extraOptions.append({QStringLiteral("vo"), QStringLiteral("null")});
        std::shared_ptr<MpvEngine> engine(makeTestEngine(used));
        if (log)
            log->made.append(engine);
        return engine;
    };
}

// Waits short enough for tests that wait them out: positions saved every 200 ms, no failover
// within a test's time unless it asks for one.
inline PlaybackTimings quickTimings()
{
    using namespace std::chrono_literals;
    PlaybackTimings timings;
    timings.session.save = 200ms;
    timings.session.stall = 60s;
    return timings;
}

} // namespace brintle::test
