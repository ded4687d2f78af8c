/*
 * Holds the user's settings in memory, answers reads from there and writes changes through to the
 * preferences or the keychain. The constructor fills the map with defaults, and `init` lays the
 * stored values over them. A read asks the profile overlay first and falls back to `m_values`; a
 * write goes through `set`, which checks the value and then picks the overlay or the base map plus
 * `persist`. `syncProfile` opens and closes the overlay as the current profile changes. Bulk
 * operations change several values silently and then emit `changed` once.
 */
#include "state/settings_state.h"

#include <nlohmann/json.hpp>

#include "engine/plugins/preferences_store.h"
#include "engine/plugins/secure_key_store.h"
#include "services/diagnostics/detach.h"
#include "state/profiles_state.h"
#include "state/setting_values.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSettings, "brintle.settings")

namespace brintle {

namespace {

QString keyOf(const SettingInfo &info)
{
    return QString::fromLatin1(info.key);
}

} // namespace

// `prefs` is moved from before the overlay and the shader lists are built, so they copy the member
// `m_prefs` instead; it must stay declared ahead of both. The defaults go in here, so typed reads
// work before `init` has run.
SettingsState::SettingsState(std::shared_ptr<PreferencesStore> prefs, std::shared_ptr<SecureKeyStore> keys,
                             QObject *parent)
    : QObject(parent), m_prefs(std::move(prefs)), m_keys(std::move(keys)), m_overlay(m_prefs), m_shaders(m_prefs)
{
    for (const auto &[key, value] : defaults())
        m_values.insert(key, value);
}

const SettingsState::Defaults &SettingsState::defaults()
{
    // Built on the first call and kept for the life of the process, so callers may hold the
    // returned reference.
    static const Defaults table = [] {
        Defaults out;
        for (const SettingInfo &info : kSettingTable)
            out.emplace_back(keyOf(info), info.fallback());
        return out;
    }();
    return table;
}

void SettingsState::setDeviceIsTv(bool tv)
{
    if (tv == m_deviceIsTv)
        return;
    m_deviceIsTv = tv;
    Q_EMIT changed();
}

QCoro::Task<void> SettingsState::init()
{
    m_prefs->open();
    loadValues(false);
    m_shaders.load();

    // `loadValues` skips keychain settings, so they are read here one at a time. Each `co_await`
    // may suspend, so other code can run while some secrets still hold their defaults.
    for (const QString &key : settingKeysWith(kKeychain)) {
        const std::optional<QString> stored = co_await m_keys->read(key);
        if (stored)
            m_values.insert(key, *stored);
        // A secret left in the preferences by an earlier version moves to the keychain.
        if (const auto old = m_prefs->getString(key)) {
            // A value already in the keychain wins over the old copy, and an empty old copy is not
            // worth moving.
            if (!stored && !old->isEmpty()) {
                m_values.insert(key, *old);
                if (!co_await m_keys->write(key, *old))
                    qCWarning(lcSettings) << "the setting" << key << "could not be moved to the keychain";
            }
            m_prefs->remove(key);
        }
    }
}

// With `resetMissing` false, a setting absent from the store keeps what memory has, which at
// startup is the default. A reload passes true, so a key that vanished from the store does not
// keep its earlier value.
void SettingsState::loadValues(bool resetMissing)
{
    for (const SettingInfo &info : kSettingTable) {
        if (info.has(kKeychain))
            continue;
        if (std::optional<QVariant> stored = readSetting(*m_prefs, info))
            m_values.insert(keyOf(info), *stored);
        else if (resetMissing)
            m_values.insert(keyOf(info), info.fallback());
    }
}

// The reference points into the overlay, into `m_values` or to the shared invalid value, so it
// must not be held across a write to the settings.
const QVariant &SettingsState::effective(const QString &key) const
{
    if (const QVariant *own = m_overlay.find(key))
        return *own;
    auto it = m_values.constFind(key);
    if (it != m_values.constEnd())
        return *it;
    static const QVariant none;
    return none;
}

QVariant SettingsState::value(const QString &key) const
{
    return effective(key);
}

void SettingsState::set(const QString &key, const QVariant &value, bool notify)
{
    const SettingInfo *info = findSetting(key);
    const std::optional<QVariant> coerced = coerceSetting(key, value);
    // Both checks come before the first write, so a rejected value leaves memory and store as they
    // were.
    if (!info || !coerced)
        throw SettingError("Bad setting " + utf8(key) + "=" + utf8(settingText(value)));
    // While an overlay is open, a per-profile setting goes to it alone: the base value stays the
    // same for profiles without their own settings.
    if (m_overlay.isOpen() && info->has(kPerProfile)) {
        m_overlay.set(key, *coerced);
    } else {
        m_values.insert(key, *coerced);
        persist(*info, *coerced);
    }
    if (notify)
        Q_EMIT changed();
}

// Only SettingError is turned into text; any other exception still reaches the caller.
QString SettingsState::trySet(const QString &key, const QVariant &value)
{
    try {
        set(key, value);
        return {};
    } catch (const SettingError &e) {
        return QString::fromUtf8(e.what());
    }
}

void SettingsState::persist(const SettingInfo &info, const QVariant &value)
{
    // With the preferences closed, nothing is stored, keychain settings included; the change lives
    // in memory alone.
    if (!m_prefs->isOpen())
        return;
    if (!info.has(kKeychain)) {
        writeSetting(*m_prefs, info, value);
        return;
    }
    const QString key = keyOf(info);
    const QString secret = value.toString();
    // Issued without waiting: memory holds the value for this run.
    if (secret.isEmpty())
        detach(m_keys->remove(key), QStringLiteral("removing a saved secret"));
    else
        detach(m_keys->write(key, secret), QStringLiteral("saving a secret"));
}

// The pointer is borrowed and read again at each sync, so the profiles must outlive their use
// here. No signal is sent for the overlay this first sync may open.
void SettingsState::bindProfiles(ProfilesState *profiles)
{
    m_profiles = profiles;
    syncProfile(false);
}

void SettingsState::syncProfile(bool notify)
{
    if (!m_profiles)
        return;
    const Profile current = m_profiles->current();
    if (!current.ownSettings) {
        // Read before the overlay is closed below; otherwise the change could not be announced.
        const bool had = m_overlay.isOpen();
        // Only the profile that turned its own settings off loses them, not one switched away from.
        if (had && m_overlay.profileId() == current.id)
            m_overlay.forget();
        else
            m_overlay.close();
        if (had && notify)
            Q_EMIT changed();
        return;
    }
    // The overlay already belongs to this profile, so edits to other parts of the profile cause
    // neither a reopening nor a signal.
    if (m_overlay.isOpen() && m_overlay.profileId() == current.id)
        return;
    m_overlay.open(current.id, m_values);
    if (notify)
        Q_EMIT changed();
}

void SettingsState::reloadFromPrefs()
{
    if (!m_prefs->isOpen())
        return;
    loadValues(true);
    m_shaders.load();
    // The current profile's values are read again from the store.
    m_overlay.close();
    // With the overlay closed above, the check for the same profile id cannot return early, so the
    // overlay is really opened anew. The signal is held back because one follows for the whole
    // reload.
    syncProfile(false);
    Q_EMIT changed();
}

void SettingsState::resetAll()
{
    if (m_prefs->isOpen())
        for (const auto &[key, fallback] : defaults())
            m_prefs->remove(key);
    m_overlay.resetToDefaults();
    for (const auto &[key, fallback] : defaults())
        m_values.insert(key, fallback);
    m_shaders.reset();
    if (m_prefs->isOpen())
        for (const QString &key : settingKeysWith(kKeychain))
            detach(m_keys->remove(key), QStringLiteral("removing a saved secret"));
    Q_EMIT changed();
}

Json SettingsState::toMap() const
{
    Json map = Json::object();
    for (const SettingInfo &info : kSettingTable)
        if (!info.has(kSecret))
            map[info.key] = settingToJson(m_values.value(keyOf(info)));
    m_shaders.addTo(map);
    return map;
}

// Entries that are null, unknown, secret or kept on restore are passed over, and so are values
// that do not fit. Since each value is coerced before `set` sees it, one bad entry does not stop
// the rest.
void SettingsState::applyMap(const Json &map)
{
    if (!map.is_object())
        return;
    for (auto it = map.begin(); it != map.end(); ++it) {
        const QString key = qstr(it.key());
        const SettingInfo *info = findSetting(key);
        if (it->is_null() || !info || info->has(kSecret) || info->has(kKeptOnRestore))
            continue;
        if (auto v = coerceSetting(key, settingFromJson(*it)))
            set(key, *v, false);
    }
    Q_EMIT changed();
}

void SettingsState::applyShaderMap(const Json &map)
{
    setShaders(ShaderLists::fromMap(map));
}

void SettingsState::setShaders(const ShaderChange &change)
{
    m_shaders.apply(change);
    Q_EMIT changed();
}

// The mode overrides the device: "on" gives true anywhere, "auto" follows the device flag, and any
// other text gives false even on a TV.
bool SettingsState::isTv() const
{
    const QString mode = tvMode();
    if (mode == QLatin1String("on"))
        return true;
    if (mode == QLatin1String("auto"))
        return deviceIsTv();
    return false;
}

// Zero stands for no delay set. "auto" gives 10 on a TV and 0 elsewhere, "15" gives 15, and text
// that is not a number gives 0.
int SettingsState::screensaverMinutes() const
{
    const QString delay = screensaver();
    if (delay == QLatin1String("auto"))
        return isTv() ? 10 : 0;
    bool ok = false;
    const int minutes = delay.toInt(&ok);
    return ok ? minutes : 0;
}

std::optional<QColor> SettingsState::accent() const
{
    const qint64 argb = get(setting::accentColor);
    if (argb == 0)
        return std::nullopt;
    // The number is read as 0xAARRGGBB after dropping all but its low 32 bits: 4279312947 is
    // 0xFF112233, an opaque colour with red 0x11, green 0x22 and blue 0x33. `fromRgba` keeps the
    // alpha, which the plain QColor constructor would ignore.
    return QColor::fromRgba(static_cast<QRgb>(static_cast<quint32>(argb)));
}

} // namespace brintle
