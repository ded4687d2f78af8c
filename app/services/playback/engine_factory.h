#pragma once

#include "services/playback/mpv_engine.h"

#include <functional>
#include <memory>

namespace brintle {

// How a player makes its engine; tests hand their players one of their own.
using MpvEngineFactory = std::function<std::shared_ptr<MpvEngine>(const MpvEngineConfig &)>;

// Through `factory` when one is set, else the real engine; null when none could be made.
[[nodiscard]] inline std::shared_ptr<MpvEngine> makeEngine(const MpvEngineFactory &factory,
                                                           const MpvEngineConfig &config)
{
    if (factory)
        return factory(config);
    return MpvEngine::create(config);
}

} // namespace brintle
