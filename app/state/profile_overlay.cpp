/*
 * Holds one profile's own setting values in memory while it is open and writes the whole set back
 * after each change. `open` fills the set from the store or from the shared values, and the other
 * methods do nothing to the values while it is closed. With the preferences closed it still works,
 * but the values last only until `close`.
 */
#include "state/profile_overlay.h"

#include <nlohmann/json.hpp>

#include "engine/plugins/preferences_store.h"
#include "models/media.h"
#include "models/setting_keys.h"
#include "state/setting_values.h"

namespace brintle {

namespace {

QString storeKeyOf(const QString &profileId)
{
    return QStringLiteral("profileSettings:") + profileId;
}

// A key that is no longer a known setting counts as not per-profile, so `read` skips it.
bool isPerProfile(const QString &key)
{
    const SettingInfo *info = findSetting(key);
    return info && info->has(kPerProfile);
}

} // namespace

ProfileOverlay::ProfileOverlay(std::shared_ptr<PreferencesStore> prefs) : m_prefs(std::move(prefs)) {}

// The pointer leads into m_values and is good only until the next change or close.
const QVariant *ProfileOverlay::find(const QString &key) const
{
    if (!m_values)
        return nullptr;
    auto it = m_values->constFind(key);
    return it != m_values->constEnd() ? &*it : nullptr;
}

std::optional<ProfileOverlay::ValueMap> ProfileOverlay::read(const QString &profileId) const
{
    std::optional<QString> stored;
    if (m_prefs->isOpen()) {
        try {
            stored = m_prefs->getString(storeKeyOf(profileId));
        } catch (const PreferencesError &) {
            stored.reset();
        }
    }
    if (!stored)
        return std::nullopt;
    try {
        const Json json = Json::parse(utf8(*stored));
        if (!json.is_object())
            return std::nullopt;
        ValueMap values;
        for (auto it = json.begin(); it != json.end(); ++it) {
            const QString key = qstr(it.key());
            if (!isPerProfile(key))
                continue;
            // One null refuses the whole record, not just its key, and `open` then starts over
            // from the shared values.
            if (it->is_null())
                return std::nullopt;
            // A value of another kind is dropped: that key reads the shared value.
            if (auto v = coerceSetting(key, settingFromJson(*it)))
                values.insert(key, *v);
        }
        return values;
    } catch (const nlohmann::json::exception &) {
        return std::nullopt;
    }
}

void ProfileOverlay::open(const QString &profileId, const ValueMap &shared)
{
    m_values = read(profileId);
    // Must be set before `save`, which builds the store key from it. Values that were read are not
    // written back, and keys missing from them stay missing.
    m_profileId = profileId;
    if (m_values)
        return;
    m_values.emplace();
    for (const QString &key : settingKeysWith(kPerProfile))
        m_values->insert(key, shared.value(key));
    save();
}

void ProfileOverlay::close()
{
    m_values.reset();
    m_profileId.clear();
}

void ProfileOverlay::forget()
{
    // The removal needs m_profileId, which `close` clears.
    if (m_values && m_prefs->isOpen())
        m_prefs->remove(storeKeyOf(m_profileId));
    close();
}

void ProfileOverlay::set(const QString &key, const QVariant &value)
{
    if (!m_values)
        return;
    m_values->insert(key, value);
    save();
}

void ProfileOverlay::resetToDefaults()
{
    if (!m_values)
        return;
    // Defaults are written as own values; removing the keys would let the shared values show
    // through instead.
    for (const QString &key : settingKeysWith(kPerProfile))
        m_values->insert(key, defaultSetting(key));
    save();
}

void ProfileOverlay::save()
{
    if (!m_values || !m_prefs->isOpen())
        return;
    Json json = Json::object();
    // Goes through the per-profile keys rather than m_values, so no other key reaches the store.
    for (const QString &key : settingKeysWith(kPerProfile))
        if (auto it = m_values->constFind(key); it != m_values->constEnd())
            json[utf8(key)] = settingToJson(*it);
    m_prefs->setString(storeKeyOf(m_profileId), qstr(json.dump()));
}

} // namespace brintle
