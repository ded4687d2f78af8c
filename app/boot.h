#pragma once

#include "screens/startup_error.h"
#include "services/diagnostics/crash_guard.h"
#include "services/diagnostics/detach.h"
#include "services/net/redact.h"
#include "state/sync_state.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace brintle {

class AppState;
class BrintleApp;
class LocalReminderNotifier;
class NetImageCache;
class Playback;
class PreferencesStore;
class ProfilesState;
class SettingsState;
class SyncState;
class UiEngine;

// The text of a failure for logs and screens, with credentials and addresses removed.
[[nodiscard]] QString redactedFailure(const std::exception_ptr &failure);

namespace detail {
// Tells a waiting soft step that its work ended.
class StepSignal : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void done();
};
} // namespace detail

// Runs one optional start-up step and waits for it at most `limit`. Answers the step's result
// when it ends in time. A failure, or the limit passing first, is written to the breadcrumbs as
// "startup: <label> skipped (<reason>)" and answers nothing. A step that only ran out of time is
// not cancelled: it may still end later, unobserved.
template<typename T>
QCoro::Task<std::optional<T>> softStep(QString label, QCoro::Task<T> step, std::chrono::milliseconds limit)
{
    struct Outcome {
        std::optional<T> value;
        std::exception_ptr error;
        bool finished = false;
        detail::StepSignal signal;
    };
    auto outcome = std::make_shared<Outcome>();
    auto run = [](QCoro::Task<T> task, std::shared_ptr<Outcome> out) -> QCoro::Task<> {
        try {
            out->value.emplace(co_await std::move(task));
        } catch (...) {
            out->error = std::current_exception();
        }
        out->finished = true;
        Q_EMIT out->signal.done();
    };
    detach(run(std::move(step), outcome), label);
    if (!outcome->finished)
        co_await qCoro(&outcome->signal, &detail::StepSignal::done, limit);
    if (outcome->finished && !outcome->error)
        co_return std::move(outcome->value);
    const QString reason = outcome->finished ? redactedFailure(outcome->error)
                                             : QStringLiteral("it did not finish within %1 ms").arg(limit.count());
    CrashGuard::log(QStringLiteral("startup: ") + label + QStringLiteral(" skipped (") + reason + QLatin1Char(')'));
    co_return std::nullopt;
}

// The same for a step that yields nothing: true when it ended in time.
QCoro::Task<bool> softStep(QString label, QCoro::Task<> step, std::chrono::milliseconds limit);

struct BootOptions {
    // How long boot waits for each optional step.
    std::chrono::milliseconds softLimit{8000};
    // When it answers a task for a label ("crash log", "device check", "sync"), that task runs
    // in place of the step; tests put in one that never ends or fails.
    std::function<std::optional<QCoro::Task<>>(const QString &label)> softOverride;
    // The sync state's timers and the wait of the window's close.
    SyncStateOptions sync;
    // Scheme, host and port of a stand-in for the metadata service and its pictures, for tests
    // of the program; empty: the service itself.
    QString metadataHost;
};

// Connects the state objects as the program runs them: the settings' profile overlay first,
// then the central state, each told of the others' changes; provider requests carry the
// user agent setting.
void wireStates(SettingsState &settings, ProfilesState &profiles, AppState &app);

// The one composition root: creates the four state objects, wires them, starts the services
// around them and hands them to the interface. Runs again, with new state objects, when the
// user asks to try again after a failed start.
class Boot : public QObject
{
    Q_OBJECT

public:
    explicit Boot(UiEngine *engine, BootOptions options = {}, QObject *parent = nullptr);
    ~Boot() override;

    // Boots; when a required step fails, the start-up error screen replaces whatever was shown.
    QCoro::Task<> start();
    // The steps in order. Throws when a required step fails.
    QCoro::Task<> boot();

    [[nodiscard]] AppState *appState() const;
    [[nodiscard]] SettingsState *settings() const;
    [[nodiscard]] ProfilesState *profiles() const;
    [[nodiscard]] SyncState *sync() const;
    [[nodiscard]] Playback *playback() const;
    [[nodiscard]] BrintleApp *root() const;
    [[nodiscard]] StartupError *startupError() const { return m_error; }
    // The label of the step that runs now, or that failed.
    [[nodiscard]] const QString &step() const { return m_step; }
    [[nodiscard]] int attempts() const { return m_attempts; }
    // The network-image cache this boot registered, for "Clear image cache".
    [[nodiscard]] const std::shared_ptr<NetImageCache> &imageCache() const { return m_imageCache; }

Q_SIGNALS:
    // The root is up.
    void started();
    // The start-up error screen is up.
    void failed();

private:
    struct States;

    void enter(const QString &label);
    QCoro::Task<bool> soft(const QString &label, QCoro::Task<> step);
    void installErrorHooks();
    void showFailure(const std::exception_ptr &failure);
    [[nodiscard]] QString failureDetails(const std::exception_ptr &failure) const;
    QCoro::Task<> startReminders(States &states);
    void startSync(States &states);
    void markFirstFrame();
    void showRoot(std::unique_ptr<States> states);

    QPointer<UiEngine> m_engine;
    BootOptions m_options;
    std::unique_ptr<States> m_states;
    std::shared_ptr<NetImageCache> m_imageCache;
    std::vector<std::unique_ptr<States>> m_abandoned;
    QPointer<StartupError> m_error;
    QString m_step;
    bool m_deviceTv = false;
    bool m_hooked = false;
    int m_attempts = 0;
};

} // namespace brintle
