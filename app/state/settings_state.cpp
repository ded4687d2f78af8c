#include "state/settings_state.h"

#include "engine/plugins/preferences_store.h"
#include "engine/plugins/secure_key_store.h"
#include "services/net/net_config.h"
#include "state/profiles_state.h"
#include "state/setting_values.h"
#include "services/diagnostics/detach.h"

#include <QLoggingCategory>
#include <QSet>

Q_LOGGING_CATEGORY(lcSettings, "brintle.settings")

namespace brintle {

namespace {

constexpr auto kOsPass = "osPass";
constexpr auto kUserAgent = "userAgent";
constexpr auto kShaderCustom = "shaderCustom";
constexpr auto kShaderOrder = "shaderOrder";
constexpr auto kShaderEnabled = "shaderEnabled";

bool deviceTvFlag = false;

QString overlayKeyOf(const QString &profileId)
{
    return QStringLiteral("profileSettings:") + profileId;
}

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

// Elements that are not texts are taken in their JSON text form.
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

} // namespace

SettingsState::SettingsState(std::shared_ptr<PreferencesStore> prefs, std::shared_ptr<SecureKeyStore> keys,
                             QObject *parent)
    : QObject(parent)
    , m_prefs(std::move(prefs))
    , m_keys(std::move(keys))
{
    for (const auto &[key, value] : defaults())
        m_values.insert(key, value);
}

bool SettingsState::deviceIsTv()
{
    return deviceTvFlag;
}

void SettingsState::setDeviceIsTv(bool tv)
{
    deviceTvFlag = tv;
}

QCoro::Task<void> SettingsState::init()
{
    m_prefs->open();
    loadValues(false);
    loadShaders();

    const std::optional<QString> stored = co_await m_keys->read(QString::fromLatin1(kOsPass));
    if (stored)
        m_values.insert(kOsPass, *stored);
    // A password left in the preferences by an earlier version moves to the keychain.
    if (const auto old = m_prefs->getString(kOsPass)) {
        if (!stored && !old->isEmpty()) {
            m_values.insert(kOsPass, *old);
            if (!co_await m_keys->write(QString::fromLatin1(kOsPass), *old))
                qCWarning(lcSettings) << "the subtitle service password could not be moved to the keychain";
        }
        m_prefs->remove(kOsPass);
    }
    NetConfig::setUserAgent(userAgent());
}

void SettingsState::loadValues(bool resetMissing)
{
    for (const auto &[key, fallback] : defaults()) {
        if (key == QLatin1String(kOsPass))
            continue;
        std::optional<QVariant> stored;
        switch (fallback.typeId()) {
        case QMetaType::Bool:
            if (auto v = m_prefs->getBool(key))
                stored = *v;
            break;
        case QMetaType::LongLong:
            if (auto v = m_prefs->getInt(key))
                stored = *v;
            break;
        case QMetaType::Double:
            if (auto v = m_prefs->getDouble(key))
                stored = *v;
            break;
        default:
            if (auto v = m_prefs->getString(key))
                stored = *v;
            break;
        }
        if (stored)
            m_values.insert(key, *stored);
        else if (resetMissing)
            m_values.insert(key, fallback);
    }
}

void SettingsState::loadShaders()
{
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

const QVariant &SettingsState::effective(const QString &key) const
{
    if (m_overlay) {
        auto it = m_overlay->constFind(key);
        if (it != m_overlay->constEnd())
            return *it;
    }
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
    const std::optional<QVariant> coerced = coerceSetting(key, value);
    if (!coerced)
        throw SettingError("Bad setting " + utf8(key) + "=" + utf8(settingText(value)));
    if (m_overlay && overlayKeys().contains(key)) {
        m_overlay->insert(key, *coerced);
        saveOverlay();
    } else {
        m_values.insert(key, *coerced);
        persist(key, *coerced);
    }
    if (key == QLatin1String(kUserAgent))
        NetConfig::setUserAgent(coerced->toString());
    if (notify)
        Q_EMIT changed();
}

QString SettingsState::trySet(const QString &key, const QVariant &value)
{
    try {
        set(key, value);
        return {};
    } catch (const SettingError &e) {
        return QString::fromUtf8(e.what());
    }
}

void SettingsState::persist(const QString &key, const QVariant &value)
{
    if (!m_prefs->isOpen())
        return;
    if (key == QLatin1String(kOsPass)) {
        const QString password = value.toString();
        // Issued without waiting: memory holds the value for this run.
        if (password.isEmpty())
            detach(m_keys->remove(key), QStringLiteral("removing a saved secret"));
        else
            detach(m_keys->write(key, password), QStringLiteral("saving a secret"));
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        m_prefs->setBool(key, value.toBool());
        break;
    case QMetaType::LongLong:
        m_prefs->setInt(key, value.toLongLong());
        break;
    case QMetaType::Double:
        m_prefs->setDouble(key, value.toDouble());
        break;
    default:
        m_prefs->setString(key, value.toString());
        break;
    }
}

void SettingsState::saveOverlay()
{
    if (!m_overlay || !m_prefs->isOpen())
        return;
    Json json = Json::object();
    for (const QString &key : overlayKeys())
        if (auto it = m_overlay->constFind(key); it != m_overlay->constEnd())
            json[utf8(key)] = settingToJson(*it);
    m_prefs->setString(overlayKeyOf(m_overlayProfileId), qstr(json.dump()));
}

void SettingsState::bindProfiles(ProfilesState *profiles)
{
    m_profiles = profiles;
    syncProfile(false);
    connect(profiles, &ProfilesState::changed, this, [this] { syncProfile(true); });
}

void SettingsState::syncProfile(bool notify)
{
    if (!m_profiles)
        return;
    const Profile current = m_profiles->current();
    if (!current.ownSettings) {
        if (m_overlay && m_overlayProfileId == current.id && m_prefs->isOpen())
            m_prefs->remove(overlayKeyOf(current.id));
        const bool had = m_overlay.has_value();
        m_overlay.reset();
        m_overlayProfileId.clear();
        if (had && notify)
            Q_EMIT changed();
        return;
    }
    if (m_overlay && m_overlayProfileId == current.id)
        return;

    std::optional<ValueMap> overlay;
    std::optional<QString> stored;
    if (m_prefs->isOpen()) {
        try {
            stored = m_prefs->getString(overlayKeyOf(current.id));
        } catch (const PreferencesError &) {
            stored.reset();
        }
    }
    if (stored) {
        try {
            const Json json = Json::parse(utf8(*stored));
            if (json.is_object()) {
                overlay.emplace();
                for (auto it = json.begin(); it != json.end(); ++it) {
                    const QString key = qstr(it.key());
                    if (!overlayKeys().contains(key))
                        continue;
                    if (it->is_null()) {
                        overlay.reset();
                        break;
                    }
                    if (auto v = coerceSetting(key, settingFromJson(*it)))
                        overlay->insert(key, *v);
                }
            }
        } catch (const nlohmann::json::exception &) {
            overlay.reset();
        }
    }
    const bool fresh = !overlay;
    if (fresh) {
        overlay.emplace();
        for (const QString &key : overlayKeys())
            overlay->insert(key, m_values.value(key));
    }
    m_overlay = std::move(overlay);
    m_overlayProfileId = current.id;
    if (fresh)
        saveOverlay();
    if (notify)
        Q_EMIT changed();
}

void SettingsState::reloadFromPrefs()
{
    if (!m_prefs->isOpen())
        return;
    loadValues(true);
    loadShaders();
    NetConfig::setUserAgent(userAgent());
    m_overlay.reset();
    m_overlayProfileId.clear();
    syncProfile(false);
    Q_EMIT changed();
}

void SettingsState::resetAll()
{
    if (m_prefs->isOpen())
        for (const auto &[key, fallback] : defaults())
            m_prefs->remove(key);
    if (m_overlay) {
        for (const QString &key : overlayKeys())
            m_overlay->insert(key, defaultSetting(key));
        saveOverlay();
    }
    for (const auto &[key, fallback] : defaults())
        m_values.insert(key, fallback);
    NetConfig::setUserAgent(QString());
    m_enabled.clear();
    m_order.clear();
    if (m_prefs->isOpen()) {
        m_prefs->remove(kShaderEnabled);
        m_prefs->remove(kShaderOrder);
        detach(m_keys->remove(QString::fromLatin1(kOsPass)), QStringLiteral("removing a saved secret"));
    }
    Q_EMIT changed();
}

Json SettingsState::toMap() const
{
    Json map = Json::object();
    for (const auto &[key, fallback] : defaults())
        if (!secretKeys().contains(key))
            map[utf8(key)] = settingToJson(m_values.value(key));
    Json order = Json::array();
    for (const QString &id : m_order)
        order.push_back(utf8(id));
    Json enabled = Json::array();
    for (const QString &id : m_enabled)
        enabled.push_back(utf8(id));
    Json custom = Json::array();
    for (const ShaderDef &def : m_custom)
        custom.push_back(def.toJson());
    map[kShaderOrder] = std::move(order);
    map[kShaderEnabled] = std::move(enabled);
    map[kShaderCustom] = std::move(custom);
    return map;
}

void SettingsState::applyMap(const Json &map)
{
    if (!map.is_object())
        return;
    for (auto it = map.begin(); it != map.end(); ++it) {
        const QString key = qstr(it.key());
        if (it->is_null() || secretKeys().contains(key) || deviceKeys().contains(key))
            continue;
        if (auto v = coerceSetting(key, settingFromJson(*it)))
            set(key, *v, false);
    }
    Q_EMIT changed();
}

void SettingsState::applyShaderMap(const Json &map)
{
    ShaderLists lists;
    lists.order = textList(map, kShaderOrder);
    lists.enabled = textList(map, kShaderEnabled);
    lists.custom.emplace();
    if (auto it = map.find(kShaderCustom); it != map.end() && it->is_array())
        for (const Json &element : *it)
            lists.custom->push_back(ShaderDef::fromJson(element));
    setShaders(lists);
}

std::vector<ShaderDef> SettingsState::shaders() const
{
    std::vector<ShaderDef> defs = builtInShaders();
    defs.insert(defs.end(), m_custom.begin(), m_custom.end());
    QHash<QString, ShaderDef> byId;
    for (const ShaderDef &def : defs)
        byId.insert(def.id, def);
    std::vector<ShaderDef> ordered;
    for (const QString &id : reconcileOrder(m_order, defs))
        ordered.push_back(byId.value(id));
    return ordered;
}

std::vector<ShaderDef> SettingsState::activeShaders() const
{
    std::vector<ShaderDef> active;
    for (ShaderDef &def : shaders())
        if (m_enabled.contains(def.id))
            active.push_back(std::move(def));
    return active;
}

void SettingsState::setShaders(const ShaderLists &lists)
{
    if (lists.custom)
        m_custom = *lists.custom;
    if (lists.enabled)
        m_enabled = unique(*lists.enabled);
    if (lists.order)
        m_order = *lists.order;
    writeShaders();
    Q_EMIT changed();
}

void SettingsState::writeShaders()
{
    if (!m_prefs->isOpen())
        return;
    QStringList custom;
    for (const ShaderDef &def : m_custom)
        custom.append(qstr(def.toJson().dump()));
    m_prefs->setStringList(kShaderOrder, m_order);
    m_prefs->setStringList(kShaderEnabled, m_enabled);
    m_prefs->setStringList(kShaderCustom, custom);
}

bool SettingsState::isTv() const
{
    const QString mode = tvMode();
    if (mode == QLatin1String("on"))
        return true;
    if (mode == QLatin1String("auto"))
        return deviceIsTv();
    return false;
}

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
    const qint64 argb = wide("accentColor");
    if (argb == 0)
        return std::nullopt;
    return QColor::fromRgba(static_cast<QRgb>(static_cast<quint32>(argb)));
}

} // namespace brintle
