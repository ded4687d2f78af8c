/*
 * Brings the program up step by step and owns its state objects. start() runs boot(), which builds
 * a fresh States in a local variable, so a step that throws before the root is built takes the
 * half-made set with it and a retry begins anew. showRoot() moves the set into m_states once the
 * main screen stands. Required steps throw and lead to the error screen, whose retry calls start()
 * again; soft steps that fail or run late are logged and passed over. enter() records the current
 * step, which the failure text then names.
 */
#include "boot.h"

#include "brintle_app.h"
#include "controls/focus_trace.h"
#include "engine/plugins/dns_sd.h"
#include "engine/plugins/local_notifications.h"
#include "engine/plugins/preferences_store.h"
#include "engine/plugins/secure_key_store.h"
#include "engine/plugins/wake_lock.h"
#include "engine/ui_engine.h"
#include "engine_states.h"
#include "l10n/l10n.h"
#include "navigation/navigator.h"
#include "screens/settings/app_icon_picker.h"
#include "screens/settings/sync_page.h"
#include "screens/setup/pairing_dialog.h"
#include "screens/setup/setup_screen.h"
#include "screens/startup/startup_error.h"
#include "services/cast/cast_service.h"
#include "services/cast/cast_trust.h"
#include "services/desktop/app_icon.h"
#include "services/diagnostics/perf_log.h"
#include "services/guide/local_reminder_notifier.h"
#include "services/net/device_info.h"
#include "services/net/net_config.h"
#include "services/playback/engine_factory.h"
#include "services/playback/engine_setup.h"
#include "state/app_state.h"
#include "state/playback.h"
#include "state/profiles_state.h"
#include "state/settings_state.h"
#include "state/sync_state.h"
#include "widgets/mini_player.h"
#include "widgets/net_image.h"

#include <QLoggingCategory>
#include <QQmlApplicationEngine>
#include <QQmlError>
#include <QQuickWindow>

Q_LOGGING_CATEGORY(lcBoot, "brintle.boot")

namespace brintle {

namespace {

// The QML module of the interface and its two roots.
const QString kModule = QStringLiteral("Brintle");
const QString kMain = QStringLiteral("Main");
const QString kStartupError = QStringLiteral("StartupErrorApp");
// The failed step and the exceptions nested in the failure; g++ 12 has no stack traces.
constexpr int kDetailLines = 12;

// Raw text: both callers pass it through redactSecrets and redactUrls before it goes anywhere.
QString textOf(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

// The texts of the exceptions nested in `error`, outermost first.
void appendNested(const std::exception &error, QStringList &lines)
{
    // rethrow_if_nested does nothing when no exception is nested, which ends the recursion. The
    // recursive call stays inside the handler, where `inner` is still alive.
    try {
        std::rethrow_if_nested(error);
    } catch (const std::exception &inner) {
        lines.append(QStringLiteral("caused by: ") + redactUrls(redactSecrets(textOf(inner))));
        appendNested(inner, lines);
    } catch (...) {
        lines.append(QStringLiteral("caused by: a failure that is not an exception"));
    }
}

// The reminder notifier goes to the central state, which schedules through it and watches for
// due reminders every 20 s. No notification ever starts this program here, so the launch
// payload is always none.
void attachReminders(AppState &app, const std::shared_ptr<LocalReminderNotifier> &notifier,
                     const std::optional<QString> &launchPayload)
{
    app.reminderBook().attachNotifier(notifier);
    if (launchPayload)
        app.reminderBook().setNotificationPayload(launchPayload);
    // The watch starts last, with the notifier and any payload already in place.
    app.reminderBook().startWatch();
}

// What the setup screen offers besides typing a source: a phone sending the login through the
// pairing page, and the sync account's sign-in.
class BootDoors final : public SetupDoors
{
public:
    explicit BootDoors(SyncState *sync) : m_sync(sync) {}

    [[nodiscard]] bool pairingAvailable() const override { return true; }
    QCoro::Task<std::optional<Source>> pair(QQuickItem *context) override { return showPairingDialog(context); }
    [[nodiscard]] bool accountAvailable() const override { return true; }
    QCoro::Task<> signIn(QQuickItem *context) override { co_await SyncPageModel::account(context, m_sync, false); }

private:
    // Installed through SetupDoors as a shared object, the doors may outlast the boot that made
    // them; the pointer then reads null instead of dangling.
    QPointer<SyncState> m_sync;
};

} // namespace

// `failure` must not be null, since rethrowing a null exception_ptr is undefined. Rethrowing is
// the only way to look inside one; what does not derive from std::exception has no text and gets a
// fixed one.
QString redactedFailure(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        return redactUrls(redactSecrets(textOf(error)));
    } catch (...) {
        return QStringLiteral("a failure that is not an exception");
    }
}

QCoro::Task<bool> softStep(QString label, QCoro::Task<> step, std::chrono::milliseconds limit)
{
    // Gives the empty task a value, so that the template can tell an end (true) from a failure or
    // timeout (nothing). The task is a parameter, not a capture, so the coroutine's own frame
    // keeps it alive across the wait.
    auto asValue = [](QCoro::Task<> task) -> QCoro::Task<bool> {
        co_await std::move(task);
        co_return true;
    };
    const std::optional<bool> done = co_await softStep(std::move(label), asValue(std::move(step)), limit);
    co_return done.has_value();
}

void wireStates(SettingsState &settings, ProfilesState &profiles, AppState &app)
{
    settings.bindProfiles(&profiles);
    app.bindSettings(&settings);
    app.bindProfiles(&profiles);
    // Profile listeners run in this order: the settings' overlay is in step before the central
    // state reacts to a switch.
    QObject::connect(&profiles, &ProfilesState::changed, &settings, &SettingsState::onProfilesChanged);
    QObject::connect(&profiles, &ProfilesState::changed, &app, &AppState::onProfilesChanged);
    QObject::connect(&settings, &SettingsState::changed, &app, &AppState::onSettingsChanged);
    // The signal below tells only of later changes, so the value already loaded is set by hand
    // first.
    NetConfig::setUserAgent(settings.userAgent());
    QObject::connect(&settings, &SettingsState::changed, &settings,
                     [&settings] { NetConfig::setUserAgent(settings.userAgent()); });
}

// One boot's objects. Declared so that they go in the reverse order of their making.
struct Boot::States {
    std::shared_ptr<PreferencesStore> prefs;
    std::shared_ptr<SecureKeyStore> keys;
    std::unique_ptr<SettingsState> settings;
    std::unique_ptr<ProfilesState> profiles;
    std::unique_ptr<AppState> app;
    std::unique_ptr<Playback> playback;
    std::shared_ptr<LocalReminderNotifier> notifier;
    std::unique_ptr<SyncState> sync;
    std::unique_ptr<Navigator> navigator;
    std::unique_ptr<AppIconChanger> appIcon;
    // Built last on raw pointers to app, settings, profiles and sync, so it must be destroyed
    // before them: keep it below them. The same holds for playback, which points to settings and
    // app.
    std::unique_ptr<BrintleApp> root;
};

Boot::Boot(UiEngine *engine, BootOptions options, QObject *parent)
    : QObject(parent), m_engine(engine), m_options(std::move(options))
{}

Boot::~Boot()
{
    // The tree must not outlive what it reads.
    if (m_engine && m_engine->qmlEngine())
        provideStates(*m_engine->qmlEngine(), {});
}

// Null until a boot has succeeded: while boot() runs, the objects sit in its local variable.
// During a retry after a success, this and the accessors below still answer with the earlier set.
AppState *Boot::appState() const
{
    return m_states ? m_states->app.get() : nullptr;
}

SettingsState *Boot::settings() const
{
    return m_states ? m_states->settings.get() : nullptr;
}

ProfilesState *Boot::profiles() const
{
    return m_states ? m_states->profiles.get() : nullptr;
}

Playback *Boot::playback() const
{
    return m_states ? m_states->playback.get() : nullptr;
}

SyncState *Boot::sync() const
{
    return m_states ? m_states->sync.get() : nullptr;
}

BrintleApp *Boot::root() const
{
    return m_states ? m_states->root.get() : nullptr;
}

// The label stays after a throw, and failureDetails() reads it as the place of the failure. Call
// this before the step's work, or the error names the step before.
void Boot::enter(const QString &label)
{
    m_step = label;
    PerfLog::mark(QStringLiteral("boot: ") + label);
}

QCoro::Task<bool> Boot::soft(const QString &label, QCoro::Task<> step)
{
    // Without an override, or when it answers nothing for this label, the given step is the one
    // waited for. Both ways share the same time limit and logging.
    if (m_options.softOverride)
        if (std::optional<QCoro::Task<>> replaced = m_options.softOverride(label))
            co_return co_await softStep(label, std::move(*replaced), m_options.softLimit);
    co_return co_await softStep(label, std::move(step), m_options.softLimit);
}

QCoro::Task<> Boot::start()
{
    ++m_attempts;
    // Boot may be destroyed while a step is suspended. After the wait no member may be touched
    // until this pointer has been checked.
    QPointer<Boot> self(this);
    std::exception_ptr failure;
    try {
        co_await boot();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        showFailure(failure);
        co_return;
    }
    qCInfo(lcBoot) << "started; engine ready:" << engineReady();
    Q_EMIT started();
}

void Boot::showFailure(const std::exception_ptr &failure)
{
    const QString details = failureDetails(failure);
    qCWarning(lcBoot).noquote() << "start-up failed:" << details;
    try {
        CrashGuard::log(QStringLiteral("startup failed ") + redactedFailure(failure));
    } catch (...) {
        // The error screen matters more than its breadcrumb.
    }
    // Taken from the engine's plugins, as the failed boot's own state objects are not in m_states.
    // The shared pointer lets the clear action work even if Boot is gone.
    std::shared_ptr<PreferencesStore> prefs =
        m_engine ? m_engine->plugins().find<PreferencesStore>() : std::shared_ptr<PreferencesStore>();
    auto retry = [self = QPointer<Boot>(this)] {
        if (self)
            detach(self->start(), QStringLiteral("start-up"));
    };
    auto clear = [prefs] {
        if (prefs)
            clearPreferences(*prefs);
    };
    // Tasks run at once up to their first wait, so a retry that fails early can get here while the
    // old error object's callback is still on the stack. Hence deleteLater.
    if (m_error)
        m_error->deleteLater();
    m_error = new StartupError(details, retry, clear, this);
    if (m_engine)
        m_engine->showRoot(kModule, kStartupError,
                           {{QStringLiteral("error"), QVariant::fromValue<QObject *>(m_error.data())}});
    Q_EMIT failed();
}

// Builds the message, a blank line, the step, then the nested causes. With a limit of 12 entries
// the step takes one, leaving room for 11 causes; deeper ones are cut. The message itself is not
// counted.
QString Boot::failureDetails(const std::exception_ptr &failure) const
{
    QStringList lines{QStringLiteral("at start-up step: ") + m_step};
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        appendNested(error, lines);
    } catch (...) {}
    return redactedFailure(failure) + QStringLiteral("\n\n") + lines.mid(0, kDetailLines).join(QLatin1Char('\n'));
}

void Boot::installErrorHooks()
{
    // Uncaught failures of tasks nobody waits for reach the breadcrumbs through detach.
    if (m_hooked || !m_engine || !m_engine->qmlEngine())
        return;
    // Boot can run several times on one engine; a second connection would log every warning twice.
    m_hooked = true;
    // The engine still prints its warnings to the console as it always does.
    connect(m_engine->qmlEngine(), &QQmlEngine::warnings, this, [](const QList<QQmlError> &warnings) {
        for (const QQmlError &warning : warnings)
            CrashGuard::log(QStringLiteral("qt error ") + redactUrls(redactSecrets(warning.toString())));
    });
}

// Every co_await here is followed by a check of `self`, because Boot may be gone when the
// coroutine resumes; a new step that waits needs the same. Returning early destroys the local
// `states` along with whatever was built so far.
QCoro::Task<> Boot::boot()
{
    QPointer<Boot> self(this);
    if (!m_engine)
        throw std::runtime_error("The application has no UI engine to start in.");
    auto states = std::make_unique<States>();
    states->prefs = m_engine->plugins().find<PreferencesStore>();
    states->keys = m_engine->plugins().find<SecureKeyStore>();
    if (!states->prefs || !states->keys)
        throw std::runtime_error("The preferences or the secure key store are missing.");

    enter(QStringLiteral("image cache"));
    // Once per engine: a second attempt finds the cache the first one registered.
    if (!m_engine->qmlEngine()->imageProvider(QString::fromLatin1(NetImageProvider::kId))) {
        NetImageLimits limits;
        limits.decodedImages = 300;
        // 48 << 20 is 50,331,648 bytes, or 48 MiB, of decoded pictures.
        limits.decodedBytes = qint64(48) << 20;
        // Kept in Boot and not in States: a retry skips this block, yet showRoot() must still hand
        // the cache to the new tree.
        m_imageCache = NetImageProvider::install(*m_engine->qmlEngine(), limits);
    }

    enter(QStringLiteral("error hooks"));
    installErrorHooks();

    enter(QStringLiteral("video engine"));
    initVideoEngine();

    enter(QStringLiteral("crash log"));
    co_await soft(QStringLiteral("crash log"), []() -> QCoro::Task<> {
        CrashGuard::init();
        co_return;
    }());
    if (!self)
        co_return;

    enter(QStringLiteral("device check"));
    // Reset for each attempt, so a check that fails or is skipped counts as "not a TV" and never
    // as the answer of an earlier attempt.
    m_deviceTv = false;
    // The flag's address goes in as an argument, which the coroutine frame copies. A capture would
    // belong to the temporary lambda, which is gone after this statement.
    co_await soft(QStringLiteral("device check"), [](bool *tv) -> QCoro::Task<> {
        DeviceInfo::init();
        *tv = DeviceInfo::isTv();
        co_return;
    }(&m_deviceTv));
    if (!self)
        co_return;

    enter(QStringLiteral("settings"));
    states->settings = std::make_unique<SettingsState>(states->prefs, states->keys);
    states->settings->setDeviceIsTv(m_deviceTv);
    co_await states->settings->init();
    if (!self)
        co_return;

    enter(QStringLiteral("profiles"));
    states->profiles = std::make_unique<ProfilesState>(states->prefs);
    states->profiles->init();

    enter(QStringLiteral("app state"));
    AppStateOptions appOptions;
    // One host then serves both data and pictures; when empty, the defaults of AppStateOptions
    // stay.
    if (!m_options.metadataHost.isEmpty()) {
        appOptions.metadataHost = m_options.metadataHost;
        appOptions.metadataImageHost = m_options.metadataHost;
    }
    states->app = std::make_unique<AppState>(states->prefs, states->keys, std::move(appOptions));
    // Settings and profiles have loaded by now and the central state has not, so its init() below
    // already runs with both bound to it.
    wireStates(*states->settings, *states->profiles, *states->app);
    PerfLog::mark(QStringLiteral("settings ready"));

    co_await states->app->init();
    if (!self)
        co_return;
    PerfLog::mark(QStringLiteral("state ready"));

    enter(QStringLiteral("playback"));
    // The one place engines are made: every player, the mini player and the previews ask this
    // owner for theirs.
    PlaybackOptions playback;
    playback.wakeLock = m_engine->plugins().find<WakeLock>();
    states->playback =
        std::make_unique<Playback>(libmpvEngines(), states->settings.get(), states->app.get(), std::move(playback));
    countMiniPlayerAsBusy(*states->playback);

    enter(QStringLiteral("onboarded"));
    // Someone who already has sources has been through setup. The flag is written only when it is
    // missing, so later starts change nothing here.
    if (!states->app->sourceBook().sources().empty() && !states->settings->onboarded())
        states->settings->set(QStringLiteral("onboarded"), true);

    enter(QStringLiteral("dock icon"));
    // The same channel serves the icon picker later.
    states->appIcon = std::make_unique<AppIconChanger>(m_engine);
    // Not waited for: a slow or failing icon change neither delays the boot nor ends it.
    detach(states->appIcon->restore(AppIcon::fromKey(states->settings->appIcon())), QStringLiteral("dock icon"));

    // The cast sheet searches the network through the platform's search, when there is one.
    CastController::instance().setDnsSd(m_engine->plugins().find<DnsSd>());
    // Receivers are pinned and consents kept on this device.
    CastController::instance().setTrust(std::make_shared<CastTrust>(states->prefs));

    enter(QStringLiteral("reminders"));
    co_await startReminders(*states);
    if (!self)
        co_return;

    enter(QStringLiteral("sync"));
    states->sync = std::make_unique<SyncState>(states->prefs, states->keys, m_options.sync);
    co_await soft(QStringLiteral("sync"), states->sync->init());
    if (!self)
        co_return;
    // Reached whether or not the sync init ended in time, as the answer of soft() is not used:
    // sync is optional and must not keep the main screen away.
    startSync(*states);

    enter(QStringLiteral("first frame"));
    // Connected before the root is shown, so that the swap of its first frame is not missed.
    markFirstFrame();

    enter(QStringLiteral("root"));
    showRoot(std::move(states));
}

QCoro::Task<> Boot::startReminders(States &states)
{
    // The notifier is shared and its callback may come late, so it holds the central state weakly
    // and does nothing once that is gone.
    QPointer<AppState> app(states.app.get());
    states.notifier = std::make_shared<LocalReminderNotifier>(
        m_engine->plugins().find<LocalNotifications>(), [app](const QString &channelKey) {
            if (app)
                app->reminderBook().openFromNotification(channelKey);
        });
    // The outer optional is empty when the step failed or ran late; the inner one is the launch
    // payload, which may be none. softStep is called directly because soft() would reduce the
    // result to a bool, so softOverride is not asked for this step.
    std::optional<std::optional<QString>> launched =
        co_await softStep(QStringLiteral("reminders"), states.notifier->init(), m_options.softLimit);
    // `states` is still valid after the wait, because it belongs to the frame of boot(), which is
    // suspended on this call. Both kinds of "none" fold into one, and the watch starts even
    // without a working notifier.
    attachReminders(*states.app, states.notifier, launched ? *launched : std::nullopt);
}

void Boot::startSync(States &states)
{
    SyncState &sync = *states.sync;
    QPointer<ProfilesState> profiles(states.profiles.get());
    QPointer<SettingsState> settings(states.settings.get());
    QPointer<AppState> app(states.app.get());
    // After synced data has been applied, the states read it again in the order wireStates() uses:
    // profiles, then settings, then the central state. The weak pointers cover a sync that ends
    // after they are gone.
    sync.setOnApplied([profiles, settings, app] {
        if (profiles)
            profiles->reload();
        if (settings)
            settings->reloadFromPrefs();
        if (app)
            app->reloadFromPrefs();
    });
    // Connected only now that the three states have loaded, so signals sent while loading do not
    // reach sync.
    connect(states.app.get(), &AppState::changed, &sync, &SyncState::changed);
    connect(states.settings.get(), &SettingsState::changed, &sync, &SyncState::changed);
    connect(states.profiles.get(), &ProfilesState::changed, &sync, &SyncState::changed);
    // Runs in the background, so the main screen does not wait for the network.
    detach(sync.syncNow(true), QStringLiteral("first sync"));
}

// Takes a timing and nothing more; without a window the mark is simply left out.
void Boot::markFirstFrame()
{
    QQuickWindow *window = m_engine->window();
    if (!window)
        return;
    // Frames are swapped on the render thread, so several may be queued before the first is
    // seen here: the connection goes at the first emission, not in the handler.
    connect(
        window, &QQuickWindow::frameSwapped, this, [] { PerfLog::mark(QStringLiteral("first frame")); },
        Qt::SingleShotConnection);
}

// Takes over the states and commits them last: doors, navigator and root are made, the engine gets
// its pointers, and only a main screen that was built moves the set into m_states.
void Boot::showRoot(std::unique_ptr<States> states)
{
    SetupDoors::install(std::make_shared<BootDoors>(states->sync.get()));
    states->navigator = std::make_unique<Navigator>(RouteEnv::of(states->settings.get(), states->app.get()));
    states->root = std::make_unique<BrintleApp>(states->app.get(), states->settings.get(), states->profiles.get(),
                                                states->sync.get());
    // Must come before the engine's showRoot(), since the QML tree reads these objects while it is
    // being built. They are raw pointers, so the set has to outlive the tree.
    provideStates(*m_engine->qmlEngine(),
                  {states->app.get(), states->settings.get(), states->profiles.get(), states->sync.get(),
                   states->navigator.get(), states->playback.get(), m_imageCache.get(), states->appIcon.get()});
    followLanguage(*m_engine->qmlEngine());
    FocusTrace::attach(m_engine->window());
    if (!m_engine->showRoot(kModule, kMain,
                            {{QStringLiteral("app"), QVariant::fromValue<QObject *>(states->root.get())}})) {
        // The engine keeps the singletons the failed tree read for its whole life, so these
        // objects must stay too.
        m_abandoned.push_back(std::move(states));
        // start() catches this and puts up the error screen, with "root" as the failed step.
        throw std::runtime_error("The main screen could not be built.");
    }
    if (m_states) {
        // Only a second successful boot gets here; its objects go after the tree that read them.
        QMetaObject::invokeMethod(this, [old = m_states.release()] { delete old; }, Qt::QueuedConnection);
    }
    // From here the accessors answer with the new set, in time for started(), which start() emits
    // after boot() returns.
    m_states = std::move(states);
    // After a successful retry the main screen has replaced the error screen, so its object can
    // go; m_error then clears itself.
    if (m_error)
        m_error->deleteLater();
}

} // namespace brintle
