#pragma once

#include "models/media.h"
#include "models/setting_keys.h"
#include "models/ui_layout.h"
#include "state/profile_overlay.h"
#include "state/shader_lists.h"

#include <QColor>
#include <QHash>
#include <QObject>
#include <QVariant>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace brintle {

class PreferencesStore;
class ProfilesState;
class SecureKeyStore;

// A write that names no setting, or a value whose kind does not fit the setting.
class SettingError : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

// The one store of user configuration: typed values over the preferences, described by the
// setting table (key, default and kind, per-profile, secret, device), a per-profile overlay for a
// profile that keeps its own settings, and the picture shader lists. Every change is written at
// once and announced through `changed`; QML reads the typed properties, which all change with it.
class SettingsState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString decoder READ decoder NOTIFY changed FINAL)
    Q_PROPERTY(QString videoOutput READ videoOutput NOTIFY changed FINAL)
    Q_PROPERTY(int reminderLead READ reminderLead NOTIFY changed FINAL)
    Q_PROPERTY(bool fastStart READ fastStart NOTIFY changed FINAL)
    Q_PROPERTY(int bufferSecs READ bufferSecs NOTIFY changed FINAL)
    Q_PROPERTY(double speed READ speed NOTIFY changed FINAL)
    Q_PROPERTY(bool autoResume READ autoResume NOTIFY changed FINAL)
    Q_PROPERTY(bool pauseOnLeave READ pauseOnLeave NOTIFY changed FINAL)
    Q_PROPERTY(bool marvikTab READ marvikTab NOTIFY changed FINAL)
    Q_PROPERTY(QString marvikUrl READ marvikUrl NOTIFY changed FINAL)
    Q_PROPERTY(bool watchPage READ watchPage NOTIFY changed FINAL)
    Q_PROPERTY(bool autoplayNext READ autoplayNext NOTIFY changed FINAL)
    Q_PROPERTY(bool creditsNext READ creditsNext NOTIFY changed FINAL)
    Q_PROPERTY(QString aspect READ aspect NOTIFY changed FINAL)
    Q_PROPERTY(int seekSecs READ seekSecs NOTIFY changed FINAL)
    Q_PROPERTY(int skipSecs READ skipSecs NOTIFY changed FINAL)
    Q_PROPERTY(int controlsHideSecs READ controlsHideSecs NOTIFY changed FINAL)
    Q_PROPERTY(QString audioLang READ audioLang NOTIFY changed FINAL)
    Q_PROPERTY(QString subLang READ subLang NOTIFY changed FINAL)
    Q_PROPERTY(bool subsOn READ subsOn NOTIFY changed FINAL)
    Q_PROPERTY(double subSize READ subSize NOTIFY changed FINAL)
    Q_PROPERTY(qint64 subColor READ subColor NOTIFY changed FINAL)
    Q_PROPERTY(bool subBackground READ subBackground NOTIFY changed FINAL)
    Q_PROPERTY(bool subBold READ subBold NOTIFY changed FINAL)
    Q_PROPERTY(double subBottom READ subBottom NOTIFY changed FINAL)
    Q_PROPERTY(double uiScale READ uiScale NOTIFY changed FINAL)
    Q_PROPERTY(double posterSize READ posterSize NOTIFY changed FINAL)
    Q_PROPERTY(double posterScale READ posterScale NOTIFY changed FINAL)
    Q_PROPERTY(int startTab READ startTab NOTIFY changed FINAL)
    Q_PROPERTY(int lastTab READ lastTab NOTIFY changed FINAL)
    Q_PROPERTY(QString lastLive READ lastLive NOTIFY changed FINAL)
    Q_PROPERTY(bool lastLiveOpen READ lastLiveOpen NOTIFY changed FINAL)
    Q_PROPERTY(QString language READ language NOTIFY changed FINAL)
    Q_PROPERTY(bool watchNextRow READ watchNextRow NOTIFY changed FINAL)
    Q_PROPERTY(QString animePage READ animePage NOTIFY changed FINAL)
    Q_PROPERTY(QString tvMode READ tvMode NOTIFY changed FINAL)
    Q_PROPERTY(int tvWidth READ tvWidth NOTIFY changed FINAL)
    Q_PROPERTY(bool onboarded READ onboarded NOTIFY changed FINAL)
    // The name of the layout in force: an unknown stored name reads "marquee".
    Q_PROPERTY(QString layout READ layoutName NOTIFY changed FINAL)
    Q_PROPERTY(QString bedtime READ bedtime NOTIFY changed FINAL)
    Q_PROPERTY(QString screensaver READ screensaver NOTIFY changed FINAL)
    // Invalid while the layout's own accent is used.
    Q_PROPERTY(QColor accent READ accentOrInvalid NOTIFY changed FINAL)
    Q_PROPERTY(QString background READ background NOTIFY changed FINAL)
    Q_PROPERTY(QString appIcon READ appIcon NOTIFY changed FINAL)
    Q_PROPERTY(bool hideAdult READ hideAdult NOTIFY changed FINAL)
    Q_PROPERTY(bool sortAz READ sortAz NOTIFY changed FINAL)
    Q_PROPERTY(bool mergeDuplicates READ mergeDuplicates NOTIFY changed FINAL)
    Q_PROPERTY(bool hideDead READ hideDead NOTIFY changed FINAL)
    Q_PROPERTY(bool livePreview READ livePreview NOTIFY changed FINAL)
    Q_PROPERTY(bool use24h READ use24h NOTIFY changed FINAL)
    Q_PROPERTY(QString guideView READ guideView NOTIFY changed FINAL)
    Q_PROPERTY(QString userAgent READ userAgent NOTIFY changed FINAL)
    Q_PROPERTY(QString tmdbKey READ tmdbKey NOTIFY changed FINAL)
    Q_PROPERTY(QString osKey READ osKey NOTIFY changed FINAL)
    Q_PROPERTY(QString osUser READ osUser NOTIFY changed FINAL)
    Q_PROPERTY(QString osPass READ osPass NOTIFY changed FINAL)
    Q_PROPERTY(bool realPosters READ realPosters NOTIFY changed FINAL)
    Q_PROPERTY(bool isTv READ isTv NOTIFY changed FINAL)
    Q_PROPERTY(int screensaverMinutes READ screensaverMinutes NOTIFY changed FINAL)

public:
    using Defaults = std::vector<std::pair<QString, QVariant>>;
    using ShaderChange = ShaderLists::Change;

    SettingsState(std::shared_ptr<PreferencesStore> prefs, std::shared_ptr<SecureKeyStore> keys,
                  QObject *parent = nullptr);

    // The defaults in their fixed order; the kind of each default is the kind of the setting.
    [[nodiscard]] static const Defaults &defaults();
    [[nodiscard]] static const QStringList &overlayKeys() { return settingKeysWith(kPerProfile); }
    [[nodiscard]] static const QStringList &secretKeys() { return settingKeysWith(kSecret); }
    // The settings of this device, which never sync; a restored backup leaves the smaller list of
    // keptOnRestoreKeys alone.
    [[nodiscard]] static const QStringList &deviceKeys() { return settingKeysWith(kDevice); }
    [[nodiscard]] static const QStringList &keptOnRestoreKeys() { return settingKeysWith(kKeptOnRestore); }
    // The TV flag of this device, copied in by the boot from its probe; read by `isTv`.
    [[nodiscard]] bool deviceIsTv() const { return m_deviceIsTv; }
    void setDeviceIsTv(bool tv);

    // Opens the preferences and loads every setting. Throws PreferencesError (or RecordError for a
    // stored shader) when what is stored cannot be read.
    QCoro::Task<void> init();
    // Stores one setting. Throws SettingError "Bad setting key=value" when the key is unknown or
    // the value does not fit; nothing changes then.
    void set(const QString &key, const QVariant &value, bool notify = true);
    // The same for callers that show the error: the error text, or an empty text.
    Q_INVOKABLE QString trySet(const QString &key, const QVariant &value);
    // The value in force (the current profile's own value first); invalid for an unknown key.
    // For C++ only: views read the typed properties.
    [[nodiscard]] QVariant value(const QString &key) const;
    // The same, typed by the setting.
    template<typename T>
    [[nodiscard]] T get(const Setting<T> &setting) const
    {
        return settingAs<T>(effective(QString::fromLatin1(setting.key)));
    }

    // Takes the profiles whose overlay applies; the boot calls onProfilesChanged on each of
    // their changes, before any other listener.
    void bindProfiles(ProfilesState *profiles);
    void onProfilesChanged() { syncProfile(true); }
    void reloadFromPrefs();
    void resetAll();
    [[nodiscard]] Json toMap() const;
    void applyMap(const Json &map);
    void applyShaderMap(const Json &map);

    [[nodiscard]] std::vector<ShaderDef> shaders() const { return m_shaders.shaders(); }
    [[nodiscard]] std::vector<ShaderDef> activeShaders() const { return m_shaders.active(); }
    [[nodiscard]] const std::vector<ShaderDef> &customShaders() const { return m_shaders.custom(); }
    [[nodiscard]] const QStringList &enabledShaders() const { return m_shaders.enabled(); }
    [[nodiscard]] const QStringList &shaderOrder() const { return m_shaders.order(); }
    void setShaders(const ShaderChange &change);

    [[nodiscard]] bool hasOverlay() const { return m_overlay.isOpen(); }

    [[nodiscard]] QString decoder() const { return get(setting::decoder); }
    [[nodiscard]] QString videoOutput() const { return get(setting::videoOutput); }
    [[nodiscard]] int reminderLead() const { return get(setting::reminderLead); }
    [[nodiscard]] bool fastStart() const { return get(setting::fastStart); }
    [[nodiscard]] int bufferSecs() const { return get(setting::bufferSecs); }
    [[nodiscard]] double speed() const { return get(setting::speed); }
    [[nodiscard]] bool autoResume() const { return get(setting::autoResume); }
    [[nodiscard]] bool pauseOnLeave() const { return get(setting::pauseOnLeave); }
    [[nodiscard]] bool marvikTab() const { return get(setting::marvikTab); }
    [[nodiscard]] QString marvikUrl() const { return get(setting::marvikUrl); }
    [[nodiscard]] bool watchPage() const { return get(setting::watchPage); }
    [[nodiscard]] bool autoplayNext() const { return get(setting::autoplayNext); }
    [[nodiscard]] bool creditsNext() const { return get(setting::creditsNext); }
    [[nodiscard]] QString aspect() const { return get(setting::aspect); }
    [[nodiscard]] int seekSecs() const { return get(setting::seekSecs); }
    [[nodiscard]] int skipSecs() const { return get(setting::skipSecs); }
    [[nodiscard]] int controlsHideSecs() const { return get(setting::controlsHideSecs); }
    [[nodiscard]] QString audioLang() const { return get(setting::audioLang); }
    [[nodiscard]] QString subLang() const { return get(setting::subLang); }
    [[nodiscard]] bool subsOn() const { return get(setting::subsOn); }
    [[nodiscard]] double subSize() const { return get(setting::subSize); }
    [[nodiscard]] qint64 subColor() const { return get(setting::subColor); }
    [[nodiscard]] bool subBackground() const { return get(setting::subBg); }
    [[nodiscard]] bool subBold() const { return get(setting::subBold); }
    [[nodiscard]] double subBottom() const { return get(setting::subBottom); }
    [[nodiscard]] double uiScale() const { return get(setting::uiScale); }
    [[nodiscard]] double posterSize() const { return get(setting::posterSize); }
    [[nodiscard]] double posterScale() const { return posterSize(); }
    [[nodiscard]] int startTab() const { return get(setting::startTab); }
    [[nodiscard]] int lastTab() const { return get(setting::lastTab); }
    [[nodiscard]] QString lastLive() const { return get(setting::lastLive); }
    [[nodiscard]] bool lastLiveOpen() const { return get(setting::lastLiveOpen); }
    [[nodiscard]] QString language() const { return get(setting::language); }
    [[nodiscard]] bool watchNextRow() const { return get(setting::watchNextRow); }
    [[nodiscard]] QString animePage() const { return get(setting::animePage); }
    [[nodiscard]] QString tvMode() const { return get(setting::tvMode); }
    [[nodiscard]] int tvWidth() const { return get(setting::tvWidth); }
    [[nodiscard]] bool onboarded() const { return get(setting::onboarded); }
    [[nodiscard]] UiLayout layout() const { return UiLayout::fromKey(get(setting::layout)); }
    [[nodiscard]] QString layoutName() const { return layout().name(); }
    [[nodiscard]] QString bedtime() const { return get(setting::bedtime); }
    [[nodiscard]] QString screensaver() const { return get(setting::screensaver); }
    [[nodiscard]] std::optional<QColor> accent() const;
    [[nodiscard]] QColor accentOrInvalid() const { return accent().value_or(QColor()); }
    [[nodiscard]] QString background() const { return get(setting::background); }
    [[nodiscard]] QString appIcon() const { return get(setting::appIcon); }
    [[nodiscard]] bool hideAdult() const { return get(setting::hideAdult); }
    [[nodiscard]] bool sortAz() const { return get(setting::sortAz); }
    [[nodiscard]] bool mergeDuplicates() const { return get(setting::mergeDuplicates); }
    [[nodiscard]] bool hideDead() const { return get(setting::hideDead); }
    [[nodiscard]] bool livePreview() const { return get(setting::livePreview); }
    [[nodiscard]] bool use24h() const { return get(setting::use24h); }
    [[nodiscard]] QString guideView() const { return get(setting::guideView); }
    [[nodiscard]] QString userAgent() const { return get(setting::userAgent); }
    [[nodiscard]] QString tmdbKey() const { return get(setting::tmdbKey); }
    // os*: the user's API key, account name and password at the subtitle search web service.
    [[nodiscard]] QString osKey() const { return get(setting::osKey); }
    [[nodiscard]] QString osUser() const { return get(setting::osUser); }
    [[nodiscard]] QString osPass() const { return get(setting::osPass); }
    [[nodiscard]] bool realPosters() const { return get(setting::realPosters); }
    [[nodiscard]] bool isTv() const;
    [[nodiscard]] int screensaverMinutes() const;

Q_SIGNALS:
    void changed();

private:
    using ValueMap = ProfileOverlay::ValueMap;

    [[nodiscard]] const QVariant &effective(const QString &key) const;

    void loadValues(bool resetMissing);
    void persist(const SettingInfo &info, const QVariant &value);
    void syncProfile(bool notify);

    std::shared_ptr<PreferencesStore> m_prefs;
    std::shared_ptr<SecureKeyStore> m_keys;
    ValueMap m_values;
    ProfileOverlay m_overlay;
    ShaderLists m_shaders;
    ProfilesState *m_profiles = nullptr;
    bool m_deviceIsTv = false;
};

} // namespace brintle
