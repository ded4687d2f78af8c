#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

namespace brintle {

class PreferencesStore;

// The values of the per-profile settings that a profile keeping its own settings holds for
// itself, stored as one JSON object under "profileSettings:" and the profile id. A part of
// SettingsState: open while the current profile keeps its own settings, closed otherwise.
class ProfileOverlay
{
public:
    using ValueMap = QHash<QString, QVariant>;

    explicit ProfileOverlay(std::shared_ptr<PreferencesStore> prefs);

    [[nodiscard]] bool isOpen() const { return m_values.has_value(); }
    [[nodiscard]] const QString &profileId() const { return m_profileId; }
    // The profile's own value of the key; null when closed or when the profile has none.
    [[nodiscard]] const QVariant *find(const QString &key) const;

    // Reads the profile's stored values; when none are stored or they cannot be read (not a JSON
    // object, or null for a per-profile key), starts from `shared` and stores that at once.
    void open(const QString &profileId, const ValueMap &shared);
    void close();
    // Closes and deletes the stored values: the profile stopped keeping its own settings.
    void forget();

    // Both store the values at once.
    void set(const QString &key, const QVariant &value);
    void resetToDefaults();

private:
    [[nodiscard]] std::optional<ValueMap> read(const QString &profileId) const;
    void save();

    std::shared_ptr<PreferencesStore> m_prefs;
    std::optional<ValueMap> m_values;
    QString m_profileId;
};

} // namespace brintle
