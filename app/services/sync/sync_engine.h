#pragma once

#include "models/json_fields.h"
#include "services/sync/sync_api.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QSet>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace brintle {

class PreferencesStore;

// What a run tells its caller.
struct SyncReport {
    // The merge would have emptied this device's My List; the list was kept and sent back.
    bool keptFavorites = false;
};

// The value in the form the reader of `key` takes (a whole-number setting's 15.0 as 15), or none
// when its reader takes no such value. Null (not set) always passes.
using SyncValueCheck = std::function<std::optional<Json>(const QString &key, const Json &value)>;

// One sync run: every synced preference of this device and of the server brought to one merged
// value, what changed written here, what changed sent there, and per key the value and revision
// both sides now agree on kept in "syncBase", and the server's mark in "syncMark". A new engine for every run; it keeps
// nothing between runs. Runs as one task on the UI thread, and never two at a time: the caller sees to that. The api
// and the store must outlive the task.
class SyncEngine
{
public:
    // Tries of one upload that the server keeps refusing for a newer revision.
    static constexpr int kTries = 4;

    // `check` decides what may be written here: a value any reader would refuse leaves its key
    // alone for the run. `onApplied` is told after local writes, so the state objects read again.
    SyncEngine(SyncApi &api, std::shared_ptr<PreferencesStore> prefs, SyncValueCheck check,
               std::function<void()> onApplied = {});

    // Fails with the failure of the fetch, of an upload or of a malformed envelope; what was
    // written here before stays, and the base snapshot stays as it was.
    [[nodiscard]] QCoro::Task<SyncReport> run();
    // Drops the base snapshot: the next account starts from no agreement.
    [[nodiscard]] static QCoro::Task<> forget(std::shared_ptr<PreferencesStore> prefs);

    // What this device and the server last agreed on for one key.
    struct BaseEntry {
        qint64 rev = 0;
        std::optional<std::string> value; // envelope; none when the key was not set
    };

private:
    // The outcome of merging one key.
    struct KeyMerge {
        enum Next { agreed, upload, skipped } next = agreed;
        std::optional<std::string> envelope; // what to send; none deletes the key there
    };

    [[nodiscard]] KeyMerge mergeKey(const QString &key);
    void loadBase();
    // Drops the snapshot when the server's mark says its data is not what the last run saw.
    void compareMark();
    [[nodiscard]] std::optional<ServerMark> storedMark() const;
    void saveBase();
    void write(const QString &key, const Json &value);
    [[nodiscard]] Json localValue(const QString &key) const;

    SyncApi &m_api;
    std::shared_ptr<PreferencesStore> m_prefs;
    SyncValueCheck m_check;
    std::function<void()> m_onApplied;

    QMap<QString, RemoteItem> m_remote;
    std::map<QString, BaseEntry> m_base;
    QSet<QString> m_skipped; // keys left alone this run, logged once each
    int m_writes = 0;
    bool m_keptFavorites = false;
    bool m_serverWentBack = false;
};

} // namespace brintle
