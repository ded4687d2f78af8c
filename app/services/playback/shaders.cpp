/*
 * Holds the sources of four mpv user shaders, carries shader definitions to and from JSON and
 * merges a saved order with the shaders that exist now. Order is handled purely by id, so an id is
 * what ties a saved position to its definition.
 */
#include "services/playback/shaders.h"

#include <nlohmann/json.hpp>

#include <QSet>

namespace brintle {

namespace {

// Blur is the mean of the four direct neighbours, and 0.6 of the difference from it is added back:
// luma 0.5 over a blur of 0.4 becomes 0.56.
constexpr const char *kSharpen = R"(//!DESC Brintle Sharpen
//!HOOK LUMA
//!BIND HOOKED

const float STRENGTH = 0.6;

vec4 hook() {
    vec4 color = HOOKED_tex(HOOKED_pos);
    float luma = color.x;
    vec2 px = HOOKED_pt;
    float blur = (HOOKED_tex(HOOKED_pos + vec2(0.0, -px.y)).x
                + HOOKED_tex(HOOKED_pos + vec2(0.0, px.y)).x
                + HOOKED_tex(HOOKED_pos + vec2(-px.x, 0.0)).x
                + HOOKED_tex(HOOKED_pos + vec2(px.x, 0.0)).x) * 0.25;
    color.x = clamp(luma + (luma - blur) * STRENGTH, 0.0, 1.0);
    return color;
}
)";

// The weights add up to 1, so a grey pixel equals its own luma and stays unchanged; other colours
// move a quarter further away from grey.
constexpr const char *kVibrance = R"(//!DESC Brintle Vibrance
//!HOOK OUTPUT
//!BIND HOOKED

vec4 hook() {
    vec4 color = HOOKED_tex(HOOKED_pos);
    float l = dot(color.rgb, vec3(0.2126, 0.7152, 0.0722));
    color.rgb = vec3(l) + (color.rgb - vec3(l)) * 1.25;
    return color;
}
)";

constexpr const char *kWarm = R"(//!DESC Brintle Night warm
//!HOOK OUTPUT
//!BIND HOOKED

vec4 hook() {
    vec4 color = HOOKED_tex(HOOKED_pos);
    color.rgb *= vec3(1.0, 0.92, 0.78);
    return color;
}
)";

// The frame number shifts the noise input, so the pattern changes from frame to frame. The offset
// stays within 0.02 either way.
constexpr const char *kGrain = R"(//!DESC Brintle Film grain
//!HOOK OUTPUT
//!BIND HOOKED

vec4 hook() {
    vec4 color = HOOKED_tex(HOOKED_pos);
    vec2 p = HOOKED_pos * HOOKED_size + vec2(float(frame));
    float noise = fract(sin(p.x * 12.9898 + p.y * 78.233) * 43758.5453);
    color.rgb += (noise - 0.5) * 0.04;
    return color;
}
)";

} // namespace

Json ShaderDef::toJson() const
{
    Json json = Json::object();
    json["id"] = utf8(id);
    json["name"] = utf8(name);
    json["desc"] = utf8(desc);
    json["src"] = utf8(src);
    return json;
}

// The built-in flag stays false here, so a built-in shader read back from JSON no longer compares
// equal to its original.
ShaderDef ShaderDef::fromJson(const Json &json)
{
    json::requireObject(json, "a shader");
    ShaderDef def;
    def.id = json::requiredText(json, "id");
    def.name = json::requiredText(json, "name");
    def.src = json::requiredText(json, "src");
    def.desc = json::optionalText(json, "desc").value_or(QString());
    return def;
}

const std::vector<ShaderDef> &builtInShaders()
{
    static const std::vector<ShaderDef> shaders = {
        {"sharpen", "Sharpen", "Mild luma unsharp mask for soft streams", kSharpen, true},
        {"vibrance", "Vibrance", "Boost color saturation a little", kVibrance, true},
        {"warm", "Night warm", "Warmer color temperature for late viewing", kWarm, true},
        {"grain", "Film grain", "Subtle animated grain that hides banding", kGrain, true},
    };
    return shaders;
}

// With a, b and c defined, a saved order of c, x, a, c gives c, a, b: x is dropped and the second
// c ignored.
QStringList reconcileOrder(const QStringList &saved, const std::vector<ShaderDef> &defs)
{
    QSet<QString> defined;
    for (const ShaderDef &def : defs)
        defined.insert(def.id);
    QStringList ids;
    QSet<QString> taken;
    for (const QString &id : saved) {
        if (defined.contains(id) && !taken.contains(id)) {
            ids.append(id);
            taken.insert(id);
        }
    }
    for (const ShaderDef &def : defs) {
        if (!taken.contains(def.id)) {
            ids.append(def.id);
            taken.insert(def.id);
        }
    }
    return ids;
}

} // namespace brintle
