#pragma once

namespace brintle {

inline constexpr auto kAppName = "Brintle";
inline constexpr auto kAppVersion = BRINTLE_VERSION;
// The project's web site: release list, downloads and help pages.
inline constexpr auto kSiteAddress = "https://brintle.app";

} // namespace brintle
