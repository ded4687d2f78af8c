#pragma once

#include "models/media.h"
#include "services/playback/stream_check.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

namespace brintle {

class PreferencesStore;

struct LiveCheckOptions {
    StreamCheckOptions probe;
    // Progress is announced at most this often; zero announces every result.
    std::chrono::milliseconds progressEvery{400};
};

// The live check: probes every live channel of a source and keeps, per source name, the channels
// that did not answer ("dead marks") and how many channels the last check covered. The marks of
// every source are stored together in one global preference and outlive the check's source
// being switched away.
class LiveCheck
{
public:
    LiveCheck(std::shared_ptr<PreferencesStore> prefs, LiveCheckOptions options);
    ~LiveCheck();
    LiveCheck(const LiveCheck &) = delete;
    LiveCheck &operator=(const LiveCheck &) = delete;

    // Reads the stored marks; a damaged value keeps the sources read before it.
    void load();
    void save();

    [[nodiscard]] const QHash<QString, QSet<QString>> &deadStreams() const { return m_deadStreams; }
    [[nodiscard]] const QHash<QString, int> &checkedCounts() const { return m_checkedCounts; }
    [[nodiscard]] int checkedCount(const QString &source) const { return m_checkedCounts.value(source, 0); }
    // Drops a source's marks and count; the owner stores the rest.
    void forget(const QString &source);

    [[nodiscard]] bool checking() const { return m_run && !m_run->ended; }
    [[nodiscard]] int done() const { return m_run ? m_run->done : 0; }
    [[nodiscard]] int total() const { return m_run ? m_run->total : 0; }
    [[nodiscard]] int dead() const { return m_run ? static_cast<int>(m_run->found.size()) : 0; }

    // Probes `channels` with `workers` probes at a time and stores the result under `source`,
    // written at once.
    // `progress` is called when the check starts and then at most every progressEvery. False
    // when nothing ran: a check was running already, or there was nothing to probe.
    QCoro::Task<bool> run(QString source, MediaList channels, int workers, std::function<void()> progress);
    // Stops the running check at once: probes in flight are dropped unreported and the channels
    // not probed keep their earlier marks.
    void cancel();

private:
    // Shared with the probes, which may still come back after this part is gone.
    struct Run {
        int total = 0;
        int done = 0;
        QSet<QString> found;
        bool stop = false;
        bool ended = false;
        bool ownerGone = false;
        HttpCancel cancel;
        QElapsedTimer sinceProgress;
        std::function<void()> progress;
    };

    std::shared_ptr<PreferencesStore> m_prefs;
    LiveCheckOptions m_options;
    QHash<QString, QSet<QString>> m_deadStreams;
    QHash<QString, int> m_checkedCounts;
    std::shared_ptr<Run> m_run;
};

} // namespace brintle
