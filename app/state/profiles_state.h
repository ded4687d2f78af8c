#pragma once

#include "models/profile.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace brintle {

class PreferencesStore;

enum class PinResult { ok, wrong, lockedOut };

// The viewer profiles of this installation, the current one, and the PIN lock. Only a salted
// digest of the PIN is kept. Listeners (the `changed` signal) run in connection order.
class ProfilesState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString currentId READ currentId NOTIFY changed FINAL)
    Q_PROPERTY(bool needsPick READ needsPick NOTIFY changed FINAL)
    Q_PROPERTY(bool hasPin READ hasPin NOTIFY changed FINAL)
    Q_PROPERTY(bool settingsLocked READ settingsLocked NOTIFY changed FINAL)

public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    static constexpr int kMaxWrongTries = 5;
    static constexpr std::chrono::seconds kLockOut{30};
    static constexpr std::chrono::seconds kSettingsUnlock{300};

    explicit ProfilesState(std::shared_ptr<PreferencesStore> prefs, Clock clock = {}, QObject *parent = nullptr);

    // Opens the preferences and loads the profiles and the PIN. Throws PreferencesError when the
    // preferences cannot be read; unreadable stored profiles only keep the single default one.
    void init();
    // Reads the profiles and the PIN again after another writer changed the preferences.
    void reload();

    [[nodiscard]] const std::vector<Profile> &profiles() const { return m_profiles; }
    [[nodiscard]] Profile current() const;
    [[nodiscard]] QString currentId() const { return current().id; }
    [[nodiscard]] bool needsPick() const { return m_profiles.size() >= 2 && !m_picked; }
    [[nodiscard]] bool hasPin() const { return m_pinHash.has_value(); }
    [[nodiscard]] bool settingsLocked() const;
    [[nodiscard]] int lockedSeconds() const;
    [[nodiscard]] int wrongTries() const { return m_wrongTries; }
    [[nodiscard]] std::optional<QString> pinSalt() const { return m_pinSalt; }
    [[nodiscard]] std::optional<QString> pinHash() const { return m_pinHash; }

    [[nodiscard]] bool needsPinToEnter(const Profile &profile) const;
    PinResult checkPin(const QString &pin);
    [[nodiscard]] static QString hashPin(const QString &pin, const QString &salt);

    void setPin(const QString &pin);
    void clearPin();
    void openSettings();
    void select(const QString &id);
    Profile add(const QString &name, bool kids);
    bool remove(const QString &id);
    void update(const Profile &profile);

Q_SIGNALS:
    void changed();

private:
    using TimePoint = std::chrono::system_clock::time_point;

    [[nodiscard]] TimePoint now() const { return m_clock(); }
    [[nodiscard]] std::optional<std::vector<Profile>> readProfiles() const;
    void readPin();
    void save();
    void saveLockOut();

    std::shared_ptr<PreferencesStore> m_prefs;
    Clock m_clock;
    std::vector<Profile> m_profiles;
    QString m_currentId;
    std::optional<QString> m_pinHash;
    std::optional<QString> m_pinSalt;
    bool m_picked = false;
    std::optional<TimePoint> m_settingsUnlockedUntil;
    int m_wrongTries = 0;
    std::optional<TimePoint> m_lockedUntil;
};

} // namespace brintle
