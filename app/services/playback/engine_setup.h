#pragma once

#include <stdexcept>

namespace brintle {

// The video engine could not be prepared, so no player could ever start.
class EngineSetupError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The one-time set-up of the video engine for this process. The host already chose OpenGL for
// the scene graph before any window existed; this makes numbers formatted the C way (libmpv
// refuses to start otherwise, for example under a German locale) and checks that an engine can
// be made. Throws EngineSetupError when it cannot.
void initVideoEngine();

// False until initVideoEngine succeeded; live preview tiles start playback only once it is set.
[[nodiscard]] bool engineReady();
// For tests that build views without a boot.
void setEngineReady(bool ready);

} // namespace brintle
