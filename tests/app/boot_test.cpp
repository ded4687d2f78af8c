// The boot sequence in this process, over real preferences files, the in-memory keychain and a
// test provider on 127.0.0.1.
#include "boot.h"
#include "brintle_app.h"
#include "engine/ui_engine.h"
#include "platform/json_preferences_store.h"
#include "screens/startup/startup_error.h"
#include "services/diagnostics/crash_guard.h"
#include "services/diagnostics/perf_log.h"
#include "services/net/net_config.h"
#include "services/playback/engine_setup.h"
#include "state/app_state.h"
#include "state/profiles_state.h"
#include "state/settings_state.h"
#include "support/await_task.h"
#include "support/fake_secure_key_store.h"
#include "support/test_provider.h"
#include "widgets/net_image.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace brintle;
using namespace std::chrono_literals;

namespace {

// A file that cannot be opened gives the same empty list as an empty one, so tests can count lines
// before anything has been written.
QStringList fileLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList linesWith(const QStringList &lines, const QString &part)
{
    QStringList found;
    for (const QString &line : lines)
        if (line.contains(part))
            found.append(line);
    return found;
}

// Lets a step that never ends on its own end when the test says so.
class Release : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void go();
};

// Ends without suspending, the plain case of a step that is done well within its limit.
QCoro::Task<int> stepAnswering(int value)
{
    co_return value;
}

// The co_return after the throw is never reached, but it makes this a coroutine: the exception is
// kept in the task and comes out where the task is awaited, not at the call. The message carries
// an address with a password so that the test can look for both in the breadcrumbs.
QCoro::Task<int> stepFailing()
{
    throw std::runtime_error("Server said no at http://tv.example:8080/player_api.php?username=u&password=hunter2");
    co_return 0;
}

// Stays suspended until `release` emits go(), then reports through `ended`. It keeps both pointers
// while suspended, so they must outlive the step even after softStep has stopped waiting for it.
QCoro::Task<int> stepWaitingFor(Release *release, bool *ended)
{
    co_await qCoro(release, &Release::go);
    *ended = true;
    co_return 1;
}

} // namespace

// Gives each test a home folder, engine, preferences store and in-memory keychain of its own, then
// boots over them. The store and the keychain are members apart from Boot, so a second boot() in
// one test finds what the first one saved.
class BootTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        // Every folder of the application (its data, the breadcrumbs, the saved libraries) is the test's own.
        qputenv("HOME", m_home.path().toUtf8());
        m_engine = std::make_unique<UiEngine>();
        // The path comes from HOME, so this has to follow the change of the variable above.
        m_prefs = std::make_shared<JsonPreferencesStore>(QDir(dataFolder()).filePath("preferences.json"));
        m_engine->plugins().registrarFor("preferences_store")->provide<PreferencesStore>(m_prefs);
        m_engine->plugins().registrarFor("secure_key_store")->provide<SecureKeyStore>(m_keys);
        PerfLog::start();
        // The flag lives outside the fixture and an earlier test may have left it true; cleared
        // here, it shows whether this boot sets it.
        setEngineReady(false);
    }

    void TearDown() override
    {
        // m_boot is null when a test never booted, and there is no app state when the boot failed
        // before making one. Otherwise a load or refresh may still be running, and it has to end
        // before the engine is torn down beneath it.
        if (m_boot && m_boot->appState()) {
            EXPECT_TRUE(QTest::qWaitFor(
                [this] {
                    return !m_boot->appState()->library().loading() && !m_boot->appState()->library().refreshing();
                },
                30000));
        }
        m_engine.reset();
        // The user agent is shared by the whole process, so one set by a test would otherwise
        // carry over into the next.
        NetConfig::setUserAgent({});
        CrashGuard::initIn(m_home.filePath("elsewhere"));
    }

    // Worked out anew on each call, so it gives the test's own folder only once SetUp has changed
    // HOME.
    static QString dataFolder() { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); }
    static QString breadcrumbs() { return QDir(dataFolder()).filePath(CrashGuard::sessionFileName()); }

    // Boots and waits for the root or the error screen; true for the root.
    bool boot(BootOptions options = {})
    {
        m_boot = new Boot(m_engine.get(), std::move(options), m_engine.get());
        return startAgain();
    }

    // Starts the current m_boot and waits for either outcome. False covers a failed boot as well
    // as a timeout, but a timeout also records a test failure.
    bool startAgain()
    {
        // Both spies are in place before start(), since a boot that ends without suspending would
        // emit its signal before the wait begins.
        QSignalSpy started(m_boot, &Boot::started);
        QSignalSpy failed(m_boot, &Boot::failed);
        detach(m_boot->start(), "test start");
        EXPECT_TRUE(QTest::qWaitFor([&] { return started.count() + failed.count() > 0; }, 30000));
        return started.count() == 1;
    }

    // Declared first and so destroyed last: the folder is removed only after the engine and the
    // stores that use it are gone.
    QTemporaryDir m_home;
    std::unique_ptr<UiEngine> m_engine;
    std::shared_ptr<JsonPreferencesStore> m_prefs;
    std::shared_ptr<test::FakeSecureKeyStore> m_keys = std::make_shared<test::FakeSecureKeyStore>();
    // A guarded pointer, because Boot is not deleted by the fixture; it turns null by itself when
    // the object is destroyed. After a second boot() it points to the newer one.
    QPointer<Boot> m_boot;
};

TEST_F(BootTest, SoftStepsAnswerInTimeOrAreSkippedWithOneLine)
{
    // No Boot runs in this test, so the breadcrumbs folder has to be chosen by hand before the
    // first step can write to it.
    CrashGuard::initIn(m_home.filePath("crumbs"));
    const QString file = QDir(m_home.filePath("crumbs")).filePath(CrashGuard::sessionFileName());
    Release release;
    bool ended = false;
    const auto limit = 300ms;

    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(test::awaitTask(softStep(QStringLiteral("device check"), stepAnswering(5), limit)),
              std::optional<int>(5));
    EXPECT_TRUE(linesWith(fileLines(file), "startup:").isEmpty()) << "a step that ends in time leaves no line";

    // A failure and a timeout both come back as nullopt; only the breadcrumb line tells them
    // apart.
    EXPECT_EQ(test::awaitTask(softStep(QStringLiteral("sync"), stepFailing(), limit)), std::nullopt);
    QStringList lines = linesWith(fileLines(file), "startup:");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains("startup: sync skipped (Server said no")) << lines[0].toStdString();
    EXPECT_FALSE(lines[0].contains("hunter2"));
    EXPECT_FALSE(lines[0].contains("player_api")) << "addresses are cut to their host";

    clock.restart();
    EXPECT_EQ(test::awaitTask(softStep(QStringLiteral("reminders"), stepWaitingFor(&release, &ended), limit)),
              std::nullopt);
    // Qt's coarse timers may fire up to 5 % early.
    EXPECT_GE(clock.elapsed(), limit.count() * 9 / 10) << "the step had its whole limit";
    lines = linesWith(fileLines(file), "startup:");
    // The file still holds the line of the failed sync step, so the new one is the second.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].contains("startup: reminders skipped (it did not finish within 300 ms)"))
        << lines[1].toStdString();

    // The step that ran out of time ends later, unobserved, and writes nothing more.
    Q_EMIT release.go();
    // Waiting for `ended` proves that the step was left running and not destroyed at its limit. It
    // also keeps the step from outliving the two locals it points to.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 5000));
    EXPECT_EQ(linesWith(fileLines(file), "startup:").size(), 2);
}

TEST_F(BootTest, AFreshFolderBootsToOnboardingWithTheStepsInOrderAndNoBreadcrumbs)
{
    ASSERT_TRUE(boot());
    ASSERT_TRUE(m_boot->root());
    EXPECT_EQ(m_boot->root()->firstScreen(), FirstScreen::onboarding);
    EXPECT_TRUE(engineReady());
    EXPECT_TRUE(m_boot->root()->engineReady());
    ASSERT_TRUE(m_engine->root());
    EXPECT_EQ(m_engine->root()->property("app").value<QObject *>(), m_boot->root());

    const QStringList order{"boot: image cache",  "boot: error hooks", "boot: video engine", "boot: crash log",
                            "boot: device check", "boot: settings",    "boot: profiles",     "boot: app state",
                            "settings ready",     "state ready",       "boot: onboarded",    "boot: dock icon",
                            "boot: reminders",    "boot: sync",        "boot: first frame",  "boot: root"};
    QStringList marks;
    // Collects the known labels in the order of the report, so the comparison below fails on a
    // missing, repeated or misplaced step, while marks not in the list are ignored. A colon or
    // space must follow the label, so that it does not match a longer word that begins the same
    // way.
    for (const QString &line : PerfLog::report())
        for (const QString &label : order)
            if (line.startsWith(label + QLatin1Char(':')) || line.startsWith(label + QLatin1Char(' ')))
                marks.append(label);
    EXPECT_EQ(marks, order) << PerfLog::report().join(" | ").toStdString();

    // Asks for the file itself, because fileLines would give an empty list for an empty file too.
    EXPECT_FALSE(QFile::exists(breadcrumbs())) << fileLines(breadcrumbs()).join('\n').toStdString();
    EXPECT_FALSE(m_boot->settings()->onboarded());
    // The reminder notifier is attached; without a notification service it stays unsupported.
    ASSERT_TRUE(m_boot->appState()->reminderBook().notifier());
    EXPECT_FALSE(m_boot->appState()->reminderBook().notifier()->supported());
    EXPECT_FALSE(m_boot->appState()->reminderBook().notificationPayload()) << "no notification starts this program";
    // The picture cache is registered with the engine, with its memory limits.
    EXPECT_TRUE(m_engine->qmlEngine()->imageProvider(QString::fromLatin1(NetImageProvider::kId)));
    ASSERT_TRUE(m_boot->imageCache());
    EXPECT_EQ(m_boot->imageCache()->limits().decodedImages, 300);
    // 50331648 bytes are 48 MiB.
    EXPECT_EQ(m_boot->imageCache()->limits().decodedBytes, 50331648);
}

TEST_F(BootTest, QmlErrorsAndUnhandledFailuresReachTheBreadcrumbs)
{
    ASSERT_TRUE(boot());
    QQmlComponent component(m_engine->qmlEngine());
    // Reading a property of undefined throws when the binding is evaluated. That does not stop the
    // creation of the item, so `broken` is set and the error arrives only as an engine warning.
    component.setData("import QtQuick\nItem { width: undefined.size }", QUrl("qrc:/broken.qml"));
    std::unique_ptr<QObject> broken(component.create());
    ASSERT_TRUE(broken);
    // The lambda is called on the spot and its co_return makes it a coroutine, so detach receives
    // a task holding the exception. Nobody awaits that task, which leaves the handler for
    // unhandled failures as the only place where it can show up.
    detach(
        []() -> QCoro::Task<> {
            throw std::runtime_error("Lost at http://tv.example/get.php?username=u&password=hunter2");
            co_return;
        }(),
        "late work");
    // Read without running the event loop first, so both lines must have been written by the time
    // detach returns.
    const QStringList lines = fileLines(breadcrumbs());
    const QStringList qtErrors = linesWith(lines, "qt error ");
    ASSERT_EQ(qtErrors.size(), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(qtErrors[0].contains("TypeError")) << qtErrors[0].toStdString();
    const QStringList unhandled = linesWith(lines, "unhandled late work: Lost at http://tv.example/");
    ASSERT_EQ(unhandled.size(), 1) << lines.join('\n').toStdString();
    EXPECT_FALSE(unhandled[0].contains("hunter2"));
}

TEST_F(BootTest, ASoftStepThatNeverEndsCostsItsLimitAndBootGoesOn)
{
    Release release;
    bool ended = false;
    BootOptions options;
    options.softLimit = 400ms;
    // Replaces only the step labelled "sync"; every other label gets nullopt.
    options.softOverride = [&release, &ended](const QString &label) -> std::optional<QCoro::Task<>> {
        if (label != QLatin1String("sync"))
            return std::nullopt;
        // The pointers are passed as parameters because those are copied into the coroutine's
        // frame. Captures would stay in the lambda object, which is gone once this return is done,
        // while the coroutine is still suspended.
        return [](Release *r, bool *done) -> QCoro::Task<> {
            co_await qCoro(r, &Release::go);
            *done = true;
        }(&release, &ended);
    };
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(boot(std::move(options)));
    // The limit of 400 ms less a tenth, as coarse timers may fire early.
    EXPECT_GE(clock.elapsed(), 360) << "boot waited for the whole limit";
    const QStringList lines = linesWith(fileLines(breadcrumbs()), "startup:");
    ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].contains("startup: sync skipped (it did not finish within 400 ms)"));
    // It still ends later, unobserved.
    Q_EMIT release.go();
    // The step points to `release` and `ended`, so it has to finish before this test returns.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended; }, 5000));
    EXPECT_EQ(linesWith(fileLines(breadcrumbs()), "startup:").size(), 1);
}

TEST_F(BootTest, ACorruptPreferencesFileShowsTheErrorScreenAndTryAgainStarts)
{
    // The home is new and QFile does not create missing folders.
    QDir().mkpath(dataFolder());
    QFile file(m_prefs->filePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\"sources\": [ not json at all, password=hunter2");
    // Closing writes out the buffered text, so the boot reads the whole broken file.
    file.close();

    EXPECT_FALSE(boot());
    StartupError *error = m_boot->startupError();
    ASSERT_TRUE(error);
    EXPECT_EQ(m_engine->root()->property("error").value<QObject *>(), error);
    const QStringList details = error->details().split('\n');
    // Checked before the lines are read by index: the error, a blank line, then the step that
    // failed.
    ASSERT_GE(details.size(), 3);
    EXPECT_FALSE(details[0].isEmpty());
    EXPECT_TRUE(details[1].isEmpty()) << "a blank line after the error";
    EXPECT_EQ(details[2], "at start-up step: settings");
    // The error and the blank line, then at most twelve more, the step's line among them.
    EXPECT_LE(details.size(), 2 + 12);
    EXPECT_FALSE(error->details().contains("hunter2"));
    // The video engine step comes before the settings step, so the flag alone may already be true;
    // what must not exist along with it is a root.
    EXPECT_FALSE(engineReady() && m_boot->root());

    // The store set the unreadable file aside, so the next attempt starts afresh.
    QSignalSpy started(m_boot, &Boot::started);
    // Retries on the same Boot object, which is why the count of attempts below is 2.
    error->retry();
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.count() == 1; }, 30000));
    ASSERT_TRUE(m_boot->root());
    EXPECT_EQ(m_boot->root()->firstScreen(), FirstScreen::onboarding);
    EXPECT_EQ(m_boot->attempts(), 2);
    EXPECT_EQ(m_engine->root()->property("app").value<QObject *>(), m_boot->root());
}

TEST_F(BootTest, ASavedSourceMarksOnboardingDoneAndTheStatesAreWired)
{
    test::InProcessProvider provider;
    ASSERT_TRUE(provider.started());
    ASSERT_TRUE(boot());
    AppState *app = m_boot->appState();
    const QString link =
        provider.baseUrl() + "/get.php?username=" + provider.user() + "&password=" + provider.pass() + "&type=m3u_plus";
    test::awaitTask(app->addSource(Source{"Mine", SourceType::m3u, link, {}, {}}));
    // The source may still be loading after addSource has ended, and the first screen is checked
    // only once that is over.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app->library().loading(); }, 30000));
    EXPECT_EQ(m_boot->root()->firstScreen(), FirstScreen::shell);
    ASSERT_TRUE(m_prefs->flush());

    // A new start over the same store: the source is there but onboarding never finished.
    m_boot->settings()->set("onboarded", false);
    // This makes a second Boot and points m_boot to it, so the states are fetched again below;
    // `app` still belongs to the first one.
    ASSERT_TRUE(boot());
    SettingsState *settings = m_boot->settings();
    EXPECT_TRUE(settings->onboarded());
    // Only onboarding is ruled out; the check leaves open which of the other screens comes first.
    EXPECT_NE(m_boot->root()->firstScreen(), FirstScreen::onboarding);

    // Provider requests carry the user agent setting.
    settings->set("userAgent", "BootAgent/1.0");
    EXPECT_EQ(NetConfig::userAgent(), "BootAgent/1.0");
    // A setting that changes what is shown reaches the central state.
    QSignalSpy appChanged(m_boot->appState(), &AppState::changed);
    // Set to the opposite of its current value, so it is a real change whatever the default is.
    // The count is read right after, so the signal has to arrive within the call, and exactly
    // once.
    settings->set("hideAdult", !settings->hideAdult());
    EXPECT_EQ(appChanged.count(), 1);
    // A profile switch reaches the settings' overlay before the central state.
    QStringList heard;
    // The context object of both connections. It is declared after `heard` and so destroyed before
    // it, which cuts the connections before the list they append to is gone.
    QObject listener;
    QObject::connect(settings, &SettingsState::changed, &listener, [&] { heard.append("settings"); });
    QObject::connect(m_boot->appState(), &AppState::changed, &listener, [&] { heard.append("app"); });
    ProfilesState *profiles = m_boot->profiles();
    const Profile own = profiles->add("Own", false).copyWith(std::nullopt, std::nullopt, std::nullopt, true);
    profiles->update(own);
    // Adding and updating the profile may already have been heard; only what select() causes
    // should count.
    heard.clear();
    profiles->select(own.id);
    // Stops the test before first() is called on a list that could be empty.
    ASSERT_GE(heard.size(), 2) << heard.join(',').toStdString();
    EXPECT_EQ(heard.first(), "settings");
    EXPECT_TRUE(heard.contains("app"));
}

#include "boot_test.moc"
