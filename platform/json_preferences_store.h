#pragma once

#include "engine/plugins/preferences_store.h"

#include <QMap>
#include <QObject>
#include <QTimer>

namespace brintle {

class PluginRegistrar;

// Preferences as one JSON document in the application data folder. Each value keeps its JSON
// type (boolean, whole number, number with a fraction, text, list of texts), so it reads back
// with its type after a restart. Writes made in one turn of the event loop reach the disk
// together, atomically, in a file only the user may read.
class JsonPreferencesStore final : public QObject, public PreferencesStore
{
    Q_OBJECT

public:
    // An empty path means "preferences.json" in the application data folder.
    explicit JsonPreferencesStore(QString filePath = {}, QObject *parent = nullptr);
    ~JsonPreferencesStore() override;

    void open() override;
    [[nodiscard]] bool isOpen() const override { return m_open; }
    void reload() override;

    [[nodiscard]] std::optional<PreferenceValue> value(const QString &key) const override;
    bool setValue(const QString &key, const PreferenceValue &value) override;
    void remove(const QString &key) override;
    [[nodiscard]] QStringList keys() const override { return m_values.keys(); }

    [[nodiscard]] QString filePath() const { return m_path; }
    bool flush() override;

private:
    [[nodiscard]] QMap<QString, PreferenceValue> readFile() const;
    void scheduleWrite();

    QString m_path;
    QMap<QString, PreferenceValue> m_values;
    bool m_open = false;
    bool m_dirty = false;
    QTimer m_writeTimer;
};

void registerPreferencesStore(PluginRegistrar *registrar);

} // namespace brintle
