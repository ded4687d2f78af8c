#pragma once

#include <QString>

namespace brintle {

// Application package information: the version the running program was built as, and the
// build number the package was given when it was configured ("0" in a developer build).
class PackageInfo
{
public:
    static constexpr const char *kKind = "package_info";
    virtual ~PackageInfo() = default;
    [[nodiscard]] virtual QString version() const = 0;
    [[nodiscard]] virtual QString buildNumber() const = 0;
};

} // namespace brintle
