#pragma once

#include "models/ui_layout.h"
#include "models/media.h"
#include "services/playback/shaders.h"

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

// The shader lists to replace in `setShaders`; a list left out stays as it is.
struct ShaderLists {
    std::optional<std::vector<ShaderDef>> custom;
    std::optional<QStringList> enabled;
    std::optional<QStringList> order;
};

// The one store of user configuration: typed values over the preferences, a constant table of
// defaults that also fixes each value's kind, a per-profile overlay of 20 keys for a profile that
// keeps its own settings, and the picture shader lists. Every change is written at once and
// announced through `changed`.
class SettingsState : public QObject
{
    Q_OBJECT

public:
    using Defaults = std::vector<std::pair<QString, QVariant>>;

    SettingsState(std::shared_ptr<PreferencesStore> prefs, std::shared_ptr<SecureKeyStore> keys,
                  QObject *parent = nullptr);

    // The defaults in their fixed order; the kind of each default is the kind of the setting.
    [[nodiscard]] static const Defaults &defaults();
    [[nodiscard]] static const QStringList &overlayKeys();
    [[nodiscard]] static const QStringList &secretKeys();
    [[nodiscard]] static const QStringList &deviceKeys();
    // The TV flag of this device, copied in by the start-up probe; read by `isTv`.
    [[nodiscard]] static bool deviceIsTv();
    static void setDeviceIsTv(bool tv);

    // Opens the preferences and loads every setting. Throws PreferencesError (or RecordError for a
    // stored shader) when what is stored cannot be read.
    QCoro::Task<void> init();
    // Stores one setting. Throws SettingError "Bad setting key=value" when the key is unknown or
    // the value does not fit; nothing changes then.
    void set(const QString &key, const QVariant &value, bool notify = true);
    // The same for callers that show the error: the error text, or an empty text.
    Q_INVOKABLE QString trySet(const QString &key, const QVariant &value);
    // The value in force (the current profile's own value first); invalid for an unknown key.
    [[nodiscard]] Q_INVOKABLE QVariant value(const QString &key) const;

    void bindProfiles(ProfilesState *profiles);
    void reloadFromPrefs();
    void resetAll();
    [[nodiscard]] Json toMap() const;
    void applyMap(const Json &map);
    void applyShaderMap(const Json &map);

    [[nodiscard]] std::vector<ShaderDef> shaders() const;
    [[nodiscard]] std::vector<ShaderDef> activeShaders() const;
    [[nodiscard]] const std::vector<ShaderDef> &customShaders() const { return m_custom; }
    [[nodiscard]] const QStringList &enabledShaders() const { return m_enabled; }
    [[nodiscard]] const QStringList &shaderOrder() const { return m_order; }
    void setShaders(const ShaderLists &lists);

    [[nodiscard]] bool hasOverlay() const { return m_overlay.has_value(); }

    // Typed getters.
    [[nodiscard]] QString decoder() const { return text("decoder"); }
    [[nodiscard]] QString videoOutput() const { return text("videoOutput"); }
    [[nodiscard]] int reminderLead() const { return whole("reminderLead"); }
    [[nodiscard]] bool fastStart() const { return flag("fastStart"); }
    [[nodiscard]] int bufferSecs() const { return whole("bufferSecs"); }
    [[nodiscard]] double speed() const { return number("speed"); }
    [[nodiscard]] bool autoResume() const { return flag("autoResume"); }
    [[nodiscard]] bool pauseOnLeave() const { return flag("pauseOnLeave"); }
    [[nodiscard]] bool marvikTab() const { return flag("marvikTab"); }
    [[nodiscard]] QString marvikUrl() const { return text("marvikUrl"); }
    [[nodiscard]] bool watchPage() const { return flag("watchPage"); }
    [[nodiscard]] bool autoplayNext() const { return flag("autoplayNext"); }
    [[nodiscard]] bool creditsNext() const { return flag("creditsNext"); }
    [[nodiscard]] QString aspect() const { return text("aspect"); }
    [[nodiscard]] int seekSecs() const { return whole("seekSecs"); }
    [[nodiscard]] int skipSecs() const { return whole("skipSecs"); }
    [[nodiscard]] int controlsHideSecs() const { return whole("controlsHideSecs"); }
    [[nodiscard]] QString audioLang() const { return text("audioLang"); }
    [[nodiscard]] QString subLang() const { return text("subLang"); }
    [[nodiscard]] bool subsOn() const { return flag("subsOn"); }
    [[nodiscard]] double subSize() const { return number("subSize"); }
    [[nodiscard]] qint64 subColor() const { return wide("subColor"); }
    [[nodiscard]] bool subBackground() const { return flag("subBg"); }
    [[nodiscard]] bool subBold() const { return flag("subBold"); }
    [[nodiscard]] double subBottom() const { return number("subBottom"); }
    [[nodiscard]] double uiScale() const { return number("uiScale"); }
    [[nodiscard]] double posterSize() const { return number("posterSize"); }
    [[nodiscard]] double posterScale() const { return posterSize(); }
    [[nodiscard]] int startTab() const { return whole("startTab"); }
    [[nodiscard]] int lastTab() const { return whole("lastTab"); }
    [[nodiscard]] QString lastLive() const { return text("lastLive"); }
    [[nodiscard]] bool lastLiveOpen() const { return flag("lastLiveOpen"); }
    [[nodiscard]] QString language() const { return text("language"); }
    [[nodiscard]] bool watchNextRow() const { return flag("watchNextRow"); }
    [[nodiscard]] QString animePage() const { return text("animePage"); }
    [[nodiscard]] QString tvMode() const { return text("tvMode"); }
    [[nodiscard]] int tvWidth() const { return whole("tvWidth"); }
    [[nodiscard]] bool onboarded() const { return flag("onboarded"); }
    [[nodiscard]] UiLayout layout() const { return UiLayout::fromKey(text("layout")); }
    [[nodiscard]] QString bedtime() const { return text("bedtime"); }
    [[nodiscard]] QString screensaver() const { return text("screensaver"); }
    [[nodiscard]] std::optional<QColor> accent() const;
    [[nodiscard]] QString background() const { return text("background"); }
    [[nodiscard]] QString appIcon() const { return text("appIcon"); }
    [[nodiscard]] bool hideAdult() const { return flag("hideAdult"); }
    [[nodiscard]] bool sortAz() const { return flag("sortAz"); }
    [[nodiscard]] bool mergeDuplicates() const { return flag("mergeDuplicates"); }
    [[nodiscard]] bool hideDead() const { return flag("hideDead"); }
    [[nodiscard]] bool livePreview() const { return flag("livePreview"); }
    [[nodiscard]] bool use24h() const { return flag("use24h"); }
    [[nodiscard]] QString guideView() const { return text("guideView"); }
    [[nodiscard]] QString userAgent() const { return text("userAgent"); }
    [[nodiscard]] QString tmdbKey() const { return text("tmdbKey"); }
    [[nodiscard]] QString osKey() const { return text("osKey"); }
    [[nodiscard]] QString osUser() const { return text("osUser"); }
    [[nodiscard]] QString osPass() const { return text("osPass"); }
    [[nodiscard]] bool realPosters() const { return flag("realPosters"); }
    [[nodiscard]] bool isTv() const;
    [[nodiscard]] int screensaverMinutes() const;

Q_SIGNALS:
    void changed();

private:
    using ValueMap = QHash<QString, QVariant>;

    [[nodiscard]] const QVariant &effective(const QString &key) const;
    [[nodiscard]] bool flag(const QString &key) const { return effective(key).toBool(); }
    [[nodiscard]] qint64 wide(const QString &key) const { return effective(key).toLongLong(); }
    [[nodiscard]] int whole(const QString &key) const { return static_cast<int>(wide(key)); }
    [[nodiscard]] double number(const QString &key) const { return effective(key).toDouble(); }
    [[nodiscard]] QString text(const QString &key) const { return effective(key).toString(); }

    void loadValues(bool resetMissing);
    void loadShaders();
    void persist(const QString &key, const QVariant &value);
    void saveOverlay();
    void syncProfile(bool notify);
    void writeShaders();

    std::shared_ptr<PreferencesStore> m_prefs;
    std::shared_ptr<SecureKeyStore> m_keys;
    ValueMap m_values;
    std::vector<ShaderDef> m_custom;
    QStringList m_order;
    QStringList m_enabled;
    std::optional<ValueMap> m_overlay;
    QString m_overlayProfileId;
    ProfilesState *m_profiles = nullptr;
};

} // namespace brintle
