/*
 * Answers every TV query with false, without probing any hardware.
 */
#include "services/net/device_info.h"

namespace brintle {

void DeviceInfo::init() {}

bool DeviceInfo::isTv()
{
    return false;
}

} // namespace brintle
