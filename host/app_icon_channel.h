#pragma once

#include <QString>

namespace brintle {

class UiEngine;

inline constexpr auto kAppIconChannel = "com.brintle/app_icon";

// Serves "com.brintle/app_icon": "setDockIcon" with image bytes sets the window and
// task-bar icon and answers true; anything else answers false, never an error.
void openAppIconChannel(UiEngine *engine);

} // namespace brintle
