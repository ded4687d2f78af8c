#pragma once

#include "models/media.h"
#include "services/playback/shaders.h"

#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace brintle {

class PreferencesStore;

// The picture shaders the user has: their own definitions, the saved order of all shaders and the
// ids switched on, each list stored under its own preference key. A part of SettingsState, which
// announces the changes.
class ShaderLists
{
public:
    // The lists to replace; a list left out stays as it is.
    struct Change {
        std::optional<std::vector<ShaderDef>> custom;
        std::optional<QStringList> enabled;
        std::optional<QStringList> order;
    };

    explicit ShaderLists(std::shared_ptr<PreferencesStore> prefs);

    // Reads the three lists from the open preferences. Throws RecordError for a stored custom
    // shader that cannot be read.
    void load();
    // Replaces the lists the change names and stores all three.
    void apply(const Change &change);
    // Forgets which shaders are on and their order; the user's own shaders stay.
    void reset();

    // The three lists as a backup holds them, added to `map` after what it has.
    void addTo(Json &map) const;
    // The three lists of a backup: a missing list counts as empty, elements of the id lists that
    // are not texts are taken in their JSON text form. Throws RecordError for a bad custom shader.
    [[nodiscard]] static Change fromMap(const Json &map);

    // Built-in then custom shaders, in the saved order (see reconcileOrder).
    [[nodiscard]] std::vector<ShaderDef> shaders() const;
    // Those of `shaders` that are switched on, in the same order.
    [[nodiscard]] std::vector<ShaderDef> active() const;
    [[nodiscard]] const std::vector<ShaderDef> &custom() const { return m_custom; }
    [[nodiscard]] const QStringList &enabled() const { return m_enabled; }
    [[nodiscard]] const QStringList &order() const { return m_order; }

private:
    void write();

    std::shared_ptr<PreferencesStore> m_prefs;
    std::vector<ShaderDef> m_custom;
    QStringList m_order;
    // Without repeats: it stands for a set.
    QStringList m_enabled;
};

} // namespace brintle
