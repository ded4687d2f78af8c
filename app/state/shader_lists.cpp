/*
 * Keeps three shader lists in memory and moves them between the preferences, a JSON map and the
 * callers that need them in display order. `load` and `apply` fill the members, and `apply` ends
 * in `write`, which stores all three again. `fromMap` only builds a change, so a restored map
 * takes effect once that change is passed to `apply`. `shaders` joins the built-in and custom
 * definitions on each call, and `active` filters its result.
 */
#include "state/shader_lists.h"

#include <nlohmann/json.hpp>

#include "engine/plugins/preferences_store.h"

#include <QHash>
#include <QSet>

namespace brintle {

namespace {

constexpr auto kShaderCustom = "shaderCustom";
constexpr auto kShaderOrder = "shaderOrder";
constexpr auto kShaderEnabled = "shaderEnabled";

// Keeps the first occurrence and the order: a, b, a becomes a, b.
QStringList unique(const QStringList &ids)
{
    QStringList out;
    QSet<QString> seen;
    for (const QString &id : ids)
        if (!seen.contains(id)) {
            seen.insert(id);
            out.append(id);
        }
    return out;
}

// `find` gives the end iterator when the map is not an object, so such input also yields an empty
// list. A number such as 7 becomes the text "7".
QStringList textList(const Json &map, const char *name)
{
    QStringList out;
    auto it = map.find(name);
    if (it == map.end() || !it->is_array())
        return out;
    for (const Json &element : *it)
        out.append(element.is_string() ? qstr(element.get_ref<const std::string &>()) : qstr(element.dump()));
    return out;
}

Json jsonList(const QStringList &ids)
{
    // Starting from an explicit array makes an empty list come out as [] and not as null.
    Json list = Json::array();
    for (const QString &id : ids)
        list.push_back(utf8(id));
    return list;
}

} // namespace

ShaderLists::ShaderLists(std::shared_ptr<PreferencesStore> prefs) : m_prefs(std::move(prefs)) {}

void ShaderLists::load()
{
    // Parsed into a local list first, so a bad entry throws before any of the three members has
    // changed.
    std::vector<ShaderDef> custom;
    for (const QString &text : m_prefs->getStringList(kShaderCustom).value_or(QStringList())) {
        try {
            custom.push_back(ShaderDef::fromJson(Json::parse(utf8(text))));
        } catch (const nlohmann::json::exception &) {
            throw RecordError("a saved custom shader is not valid JSON");
        }
    }
    m_custom = std::move(custom);
    m_order = m_prefs->getStringList(kShaderOrder).value_or(QStringList());
    m_enabled = unique(m_prefs->getStringList(kShaderEnabled).value_or(QStringList()));
}

void ShaderLists::apply(const Change &change)
{
    if (change.custom)
        m_custom = *change.custom;
    if (change.enabled)
        m_enabled = unique(*change.enabled);
    if (change.order)
        m_order = *change.order;
    write();
}

void ShaderLists::reset()
{
    m_enabled.clear();
    m_order.clear();
    // With the preferences closed, only the lists in memory are cleared.
    if (m_prefs->isOpen()) {
        m_prefs->remove(kShaderEnabled);
        m_prefs->remove(kShaderOrder);
    }
}

void ShaderLists::write()
{
    if (!m_prefs->isOpen())
        return;
    QStringList custom;
    // The preferences hold each custom shader as one JSON text, the form `load` parses; `addTo`
    // writes them as nested JSON objects instead.
    for (const ShaderDef &def : m_custom)
        custom.append(qstr(def.toJson().dump()));
    m_prefs->setStringList(kShaderOrder, m_order);
    m_prefs->setStringList(kShaderEnabled, m_enabled);
    m_prefs->setStringList(kShaderCustom, custom);
}

void ShaderLists::addTo(Json &map) const
{
    Json custom = Json::array();
    for (const ShaderDef &def : m_custom)
        custom.push_back(def.toJson());
    map[kShaderOrder] = jsonList(m_order);
    map[kShaderEnabled] = jsonList(m_enabled);
    map[kShaderCustom] = std::move(custom);
}

ShaderLists::Change ShaderLists::fromMap(const Json &map)
{
    // All three optionals get a value, even for an empty map, so applying the result replaces
    // every list and does not merge with the present ones.
    Change change;
    change.order = textList(map, kShaderOrder);
    change.enabled = textList(map, kShaderEnabled);
    change.custom.emplace();
    if (auto it = map.find(kShaderCustom); it != map.end() && it->is_array())
        for (const Json &element : *it)
            change.custom->push_back(ShaderDef::fromJson(element));
    return change;
}

std::vector<ShaderDef> ShaderLists::shaders() const
{
    std::vector<ShaderDef> defs = builtInShaders();
    defs.insert(defs.end(), m_custom.begin(), m_custom.end());
    // Custom shaders come after the built-in ones and QHash replaces on insert, so a custom shader
    // with a built-in id supplies the definition for that id.
    QHash<QString, ShaderDef> byId;
    for (const ShaderDef &def : defs)
        byId.insert(def.id, def);
    std::vector<ShaderDef> ordered;
    for (const QString &id : reconcileOrder(m_order, defs))
        ordered.push_back(byId.value(id));
    return ordered;
}

std::vector<ShaderDef> ShaderLists::active() const
{
    std::vector<ShaderDef> out;
    // The order comes from `shaders`, not from the enabled list. That call returns a fresh list,
    // so its elements can be moved out.
    for (ShaderDef &def : shaders())
        if (m_enabled.contains(def.id))
            out.push_back(std::move(def));
    return out;
}

} // namespace brintle
