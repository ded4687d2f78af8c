#pragma once

namespace brintle {

inline constexpr auto kAppName = "Brintle";
inline constexpr auto kAppVersion = BRINTLE_VERSION;

} // namespace brintle
