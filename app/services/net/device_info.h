#pragma once

namespace brintle {

// The device probe the boot runs at start. Desktops are never TVs here, so there is
// nothing to look at; the TV layouts are chosen through the settings instead.
class DeviceInfo
{
public:
    DeviceInfo() = delete;

    static void init();
    [[nodiscard]] static bool isTv();
};

} // namespace brintle
