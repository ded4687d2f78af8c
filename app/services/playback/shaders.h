#pragma once

#include "models/media.h"

#include <QStringList>

#include <vector>

namespace brintle {

// A picture shader in the video engine's user-shader hook format.
struct ShaderDef {
    QString id;
    QString name;
    QString desc;
    QString src;
    bool builtIn = false;

    // {"id", "name", "desc", "src"}: the built-in flag is not part of the stored form.
    [[nodiscard]] Json toJson() const;
    // Throws RecordError unless "id", "name" and "src" are texts; "desc" may be absent or null.
    [[nodiscard]] static ShaderDef fromJson(const Json &json);

    bool operator==(const ShaderDef &) const = default;
};

// Sharpen, Vibrance, Night warm and Film grain, in that order.
[[nodiscard]] const std::vector<ShaderDef> &builtInShaders();

// The saved ids that are still defined, in saved order, then every other defined id in
// definition order: a shader added later comes last until the user moves it.
[[nodiscard]] QStringList reconcileOrder(const QStringList &saved, const std::vector<ShaderDef> &defs);

} // namespace brintle
