#pragma once

#include <QString>

namespace brintle {

inline constexpr auto kAppName = "Brintle";
inline constexpr auto kAppVersion = BRINTLE_VERSION;
// The project's web site: release list, downloads and help pages.
inline constexpr auto kSiteAddress = "https://brintle.app";

// The version the settings screens show and put in their diagnostics text. The version the
// platform reports for the package is not used.
[[nodiscard]] inline QString appVersion(const QString &reported)
{
    Q_UNUSED(reported)
    return QStringLiteral("0.3.0v58");
}

} // namespace brintle
