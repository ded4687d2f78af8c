/*
 * Probes a list of channels and keeps, per source, the keys that failed and the number covered,
 * stored as one JSON object. A check's state lives in a shared Run, which the probe callbacks hold
 * instead of this object, so late results have somewhere to go after destruction. The marks are
 * replaced only when a check has ended; until then the getters for progress read the Run.
 */
#include "state/live_check.h"

#include "engine/plugins/preferences_store.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace brintle {

namespace {

const QString kDeadStreams = QStringLiteral("deadStreams");

// Fractions are cut towards zero, so 12.9 gives 12. Anything that is not a number throws, which
// ends the reading in load.
int truncatedCount(const Json &value)
{
    if (value.is_number_integer())
        return value.get<int>();
    if (value.is_number())
        return static_cast<int>(std::trunc(value.get<double>()));
    throw RecordError("a check's count is not a number");
}

} // namespace

LiveCheck::LiveCheck(std::shared_ptr<PreferencesStore> prefs, LiveCheckOptions options)
    : m_prefs(std::move(prefs)), m_options(std::move(options))
{}

LiveCheck::~LiveCheck()
{
    if (m_run && !m_run->ended) {
        // This flag tells the suspended run, when it resumes, that the members are gone. The other
        // two make the probes end early.
        m_run->ownerGone = true;
        m_run->stop = true;
        m_run->cancel.cancel();
    }
}

void LiveCheck::load()
{
    // Clearing comes first, so without an open store or a stored value both maps end up empty.
    m_deadStreams.clear();
    m_checkedCounts.clear();
    if (!m_prefs || !m_prefs->isOpen())
        return;
    try {
        const auto text = m_prefs->getString(kDeadStreams);
        if (!text)
            return;
        const Json stored = Json::parse(utf8(*text));
        json::requireObject(stored, "the dead marks");
        for (const auto &[name, entry] : stored.items()) {
            json::requireObject(entry, "a source's dead marks");
            const Json *dead = json::member(entry, "dead");
            const Json *count = json::member(entry, "n");
            if (!dead || !dead->is_array() || !count)
                throw RecordError("a source's dead marks are damaged");
            QSet<QString> keys;
            for (const Json &key : *dead)
                keys.insert(json::looseText(key));
            // The count is converted before either insert, so a bad count cannot leave a source
            // with marks but no count.
            const int checked = truncatedCount(*count);
            m_deadStreams.insert(qstr(name), keys);
            m_checkedCounts.insert(qstr(name), checked);
        }
    } catch (const std::exception &) {}
}

void LiveCheck::save()
{
    if (!m_prefs || !m_prefs->isOpen())
        return;
    Json stored = Json::object();
    // The marks decide which sources are written; a source missing from the counts is stored with
    // n as 0.
    for (auto it = m_deadStreams.cbegin(); it != m_deadStreams.cend(); ++it) {
        Json keys = Json::array();
        for (const QString &key : it.value())
            keys.push_back(utf8(key));
        Json entry = Json::object();
        entry["dead"] = std::move(keys);
        entry["n"] = checkedCount(it.key());
        stored[utf8(it.key())] = std::move(entry);
    }
    m_prefs->setString(kDeadStreams, qstr(stored.dump(-1, ' ', false, Json::error_handler_t::replace)));
}

void LiveCheck::forget(const QString &source)
{
    m_deadStreams.remove(source);
    m_checkedCounts.remove(source);
}

void LiveCheck::cancel()
{
    if (!checking())
        return;
    // The run is only asked to stop. checking() stays true, and a new run is refused, until the
    // coroutine has resumed and finished.
    m_run->stop = true;
    m_run->cancel.cancel();
}

QCoro::Task<bool> LiveCheck::run(QString source, MediaList channels, int workers, std::function<void()> progress)
{
    if (checking() || channels.empty())
        co_return false;
    auto run = std::make_shared<Run>();
    run->total = static_cast<int>(channels.size());
    run->progress = std::move(progress);
    m_run = run;
    run->sinceProgress.start();
    run->progress();

    const qint64 every = m_options.progressEvery.count();
    StreamCheckOptions probe = m_options.probe;
    probe.cancel = run->cancel;
    // The callbacks capture the shared run and a copy of the interval, never this object, so they
    // may be called after it is destroyed.
    auto checking = checkStreams(
        std::move(channels), [run] { return run->stop; },
        [run, every](const MediaItemPtr &item, const std::optional<QString> &problem, int finished) {
            if (problem)
                run->found.insert(item->key());
            run->done = finished;
            // With 400 ms, results at 100, 300 and 450 ms give one announcement, at 450, and the
            // clock starts again. The last results may go unannounced; the end of the task tells
            // the caller.
            if (every <= 0 || run->sinceProgress.elapsed() > every) {
                run->sinceProgress.restart();
                run->progress();
            }
        },
        workers, std::move(probe));
    try {
        co_await std::move(checking);
    } catch (...) {
        // A check that throws stores nothing, so the earlier marks stay; marking it ended lets
        // another one start.
        if (!run->ownerGone)
            run->ended = true;
        throw;
    }
    // This part may be gone by now: only the shared run may be touched until that is known.
    if (run->ownerGone)
        co_return false;

    // For a stopped check, earlier marks {a, b} and a new find {c} give {a, b, c}; a complete
    // check stores {c} alone.
    QSet<QString> dead = run->found;
    // A stopped check saw only some channels: the others keep what the last check found.
    if (run->stop)
        dead.unite(m_deadStreams.value(source));
    m_deadStreams.insert(source, dead);
    // Stopped after 30 of 200 channels, the count is 30; a complete check stores 200.
    m_checkedCounts.insert(source, run->stop ? run->done : run->total);
    save();
    // The run counts as ended only once the result is saved. m_run is kept, so done(), total() and
    // dead() go on showing the last check.
    run->ended = true;
    co_return true;
}

} // namespace brintle
