#pragma once

#include <QString>

namespace brintle {

// Application package information: the version the running program was built as.
class PackageInfo
{
public:
    static constexpr const char *kKind = "package_info";
    virtual ~PackageInfo() = default;
    [[nodiscard]] virtual QString version() const = 0;
};

} // namespace brintle
