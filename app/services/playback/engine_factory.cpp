#include "services/playback/engine_factory.h"

namespace brintle {

EngineFactory libmpvEngines()
{
    return [](const MpvEngineConfig &config) { return std::shared_ptr<MpvEngine>(MpvEngine::create(config)); };
}

} // namespace brintle
