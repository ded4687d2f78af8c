/*
 * Answers with fixed values: initialization does nothing and isTv is false.
 */
#include "services/device.h"

namespace brintle {

void DeviceInfo::init() {}

bool DeviceInfo::isTv()
{
    return false;
}

} // namespace brintle
