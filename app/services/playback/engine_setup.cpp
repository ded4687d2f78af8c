#include "services/playback/engine_setup.h"

#include <mpv/client.h>

#include <atomic>
#include <clocale>

namespace brintle {

namespace {

std::atomic<bool> readyFlag{false};

} // namespace

void initVideoEngine()
{
    std::setlocale(LC_NUMERIC, "C");
    // A handle that is made and dropped again proves the library loads and accepts this process.
    mpv_handle *probe = mpv_create();
    if (!probe)
        throw EngineSetupError("The video engine could not be started.");
    mpv_destroy(probe);
    readyFlag = true;
}

bool engineReady()
{
    return readyFlag;
}

void setEngineReady(bool ready)
{
    readyFlag = ready;
}

} // namespace brintle
