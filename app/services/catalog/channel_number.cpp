/*
 * Turns typed digits into a zero-based channel position: "12" with 20 channels gives 11.
 */
#include "services/catalog/channel_number.h"

namespace brintle {

std::optional<int> channelIndexForDigits(const QString &typed, int count)
{
    bool ok = false;
    const qlonglong number = typed.toLongLong(&ok, 10);
    // Checked in 64 bits, so the later cast to int cannot overflow.
    if (!ok || number < 1 || number > count)
        return std::nullopt;
    return static_cast<int>(number - 1);
}

} // namespace brintle
