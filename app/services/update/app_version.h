#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace brintle {

// A release or pre-release version as release tags write it: "v1.4.2", "2.0-rc.3",
// "0.3.0v58", "1.2.0-beta.2+77".
struct AppVersion {
    QList<int> numbers{0};
    // None for a release; 0 for an alpha, 2 for a release candidate, 1 for any other label.
    std::optional<int> preRank;
    int preNumber = 0;

    // Never fails: a text that does not begin with a digit (after one "v") is version 0.
    [[nodiscard]] static AppVersion parse(QStringView text);
    // Negative, zero or positive as this version is below, equal to or above `other`.
    [[nodiscard]] int compareTo(const AppVersion &other) const;

    [[nodiscard]] bool isPrerelease() const { return preRank.has_value(); }

    friend bool operator==(const AppVersion &, const AppVersion &) = default;
};

[[nodiscard]] int compareVersions(QStringView a, QStringView b);
[[nodiscard]] bool isPrerelease(QStringView version);
// The text with one leading "v" or "V" removed, as release tags are shown.
[[nodiscard]] QString withoutVersionPrefix(QStringView tag);

} // namespace brintle
