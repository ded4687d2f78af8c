#pragma once

#include "services/playback/mpv_engine.h"

#include <functional>
#include <memory>

namespace brintle {

// How engines are made: the composition root hands the real one to playback, tests hand a
// factory of their own. Null when no engine could be made.
using EngineFactory = std::function<std::shared_ptr<MpvEngine>(const MpvEngineConfig &)>;

// The real engines: libmpv cores started with the given configuration.
[[nodiscard]] EngineFactory libmpvEngines();

} // namespace brintle
