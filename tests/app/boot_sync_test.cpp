// The boot's sync steps in this process: signed in with its token in a real gnome-keyring, the
// quiet run of the start reaches the server once; on a desktop without any Secret Service the
// sync state ends signed out within the keychain's limit and the boot goes on. A process keeps
// its first session bus, so each case runs in a child of this program on a bus of its own. The
// setup screen of a booted program offers the sync account until the device signs in.
#include "boot.h"
#include "brintle_app.h"
#include "engine/ui_engine.h"
#include "platform/json_preferences_store.h"
#include "platform/keychain_key_store.h"
#include "server/sync_server_harness.h"
#include "services/diagnostics/crash_guard.h"
#include "state/sync_state.h"
#include "support/await_task.h"
#include "support/dbus_session.h"
#include "support/fake_secure_key_store.h"
#include "support/popup_scene.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <iostream>

using namespace brintle;
using namespace std::chrono_literals;

namespace {

constexpr const char *kStepVariable = "BRINTLE_BOOT_SYNC_STEP";
constexpr auto kKeychainLimit = 1500ms;
constexpr auto kSoftLimit = 40s;

// Runs the child test on the session and answers what it printed; the child fails the parent
// when it fails.
QStringList runChild(const test::PrivateDbusSession &session, const QString &step, const QString &server,
                     const QString &token = {})
{
    QProcess child;
    QProcessEnvironment env = session.environment();
    env.insert(QString::fromLatin1(kStepVariable), QStringList{step, server, token}.join(QChar(0x1f)));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=BootSyncChild.Step"});
    EXPECT_TRUE(child.waitForFinished(120000));
    EXPECT_EQ(child.exitCode(), 0);
    QStringList answers;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n'))
        if (line.startsWith("answer:"))
            answers.append(QString::fromUtf8(line.mid(7)));
    return answers;
}

void answer(const QString &text)
{
    std::cout << "answer:" << text.toStdString() << '\n' << std::flush;
}

} // namespace

// In a child: boots over a data folder signed in to `server`, with the token written to the
// keychain first when it has one; answers how it went.
TEST(BootSyncChild, Step)
{
    const QStringList step = qEnvironmentVariable(kStepVariable).split(QChar(0x1f));
    if (step.size() != 3)
        GTEST_SKIP() << "runs only as a child of the boot sync tests";
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dataFolder);
    const QString prefsFile = QDir(dataFolder).filePath("preferences.json");
    {
        QFile file(prefsFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(QJsonObject{{"syncServer", step[1]}, {"syncEmail", "me@example.org"}}).toJson());
    }
    auto keys = std::make_shared<KeychainKeyStore>(QStringLiteral("brintle-test"), kKeychainLimit);
    if (step[0] == "signed-in") {
        ASSERT_TRUE(test::awaitTask(keys->write("sync:token", step[2])));
    }
    CrashGuard::initIn(QDir(dataFolder).filePath("crumbs"));
    auto engine = std::make_unique<UiEngine>();
    auto prefs = std::make_shared<JsonPreferencesStore>(prefsFile);
    engine->plugins().registrarFor("preferences_store")->provide<PreferencesStore>(prefs);
    engine->plugins().registrarFor("secure_key_store")->provide<SecureKeyStore>(keys);
    // A limit far above a loaded machine's whole boot, so that waiting it out cannot pass for a
    // slow start.
    BootOptions options;
    options.softLimit = kSoftLimit;
    auto *boot = new Boot(engine.get(), std::move(options), engine.get());
    QSignalSpy started(boot, &Boot::started);
    QElapsedTimer clock;
    clock.start();
    detach(boot->start(), QStringLiteral("test start"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.count() == 1; }, 60000));
    answer(QStringLiteral("boot ms %1").arg(clock.elapsed()));
    answer(QStringLiteral("signed in %1").arg(boot->sync()->signedIn()));
    answer(QStringLiteral("keychain %1").arg(keys->isAvailable()));
    // The first run, when there is one, reaches the server before the child ends.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boot->sync()->busy(); }, 30000));
    QTest::qWait(300);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boot->sync()->busy(); }, 30000));
    QFile crumbs(QDir(dataFolder).filePath("crumbs/" + CrashGuard::sessionFileName()));
    answer(QStringLiteral("sync skipped %1")
               .arg(crumbs.open(QIODevice::ReadOnly) && crumbs.readAll().contains("startup: sync skipped")));
    if (step[0] == "no-keychain") {
        // A state of its own over a keychain store that has not yet found the service missing.
        SyncState again(prefs, std::make_shared<KeychainKeyStore>(QStringLiteral("brintle-test"), kKeychainLimit));
        clock.restart();
        test::awaitTask(again.init());
        answer(QStringLiteral("init ms %1").arg(clock.elapsed()));
        answer(QStringLiteral("again signed in %1").arg(again.signedIn()));
    }
    engine.reset();
    CrashGuard::initIn(QDir(dataFolder).filePath("elsewhere"));
}

TEST(BootSync, TheStartRunsOneQuietSyncWhenSignedIn)
{
    test::ServerLog log;
    test::InProcessSyncServer server([&] {
        syncserver::ServerOptions options;
        options.log = log.sink();
        return options;
    }());
    ASSERT_TRUE(server.started());
    test::PrivateDbusSession session;
    ASSERT_TRUE(session.start()) << session.error().toStdString();
    ASSERT_TRUE(session.startKeyring()) << session.error().toStdString();
    const std::string token = test::SyncClient(server.baseUrl()).registerAccount("me@example.org", "correct horse 1");
    ASSERT_FALSE(token.empty());
    log.clear();
    const QStringList answers =
        runChild(session, "signed-in", QString::fromStdString(server.baseUrl()), QString::fromStdString(token));
    EXPECT_TRUE(answers.contains("signed in 1")) << answers.join(" | ").toStdString();
    EXPECT_TRUE(answers.contains("sync skipped 0")) << answers.join(" | ").toStdString();
    // The server logs a call once its answer has gone out.
    EXPECT_TRUE(QTest::qWaitFor([&] { return log.count("GET /api/data 200") == 1; }, 5000)) << log.text();
}

TEST(BootSync, WithoutASecretServiceTheStartEndsSignedOutAndGoesOn)
{
    test::ServerLog log;
    test::InProcessSyncServer server([&] {
        syncserver::ServerOptions options;
        options.log = log.sink();
        return options;
    }());
    ASSERT_TRUE(server.started());
    test::PrivateDbusSession session;
    ASSERT_TRUE(session.start()) << session.error().toStdString();
    const QStringList answers = runChild(session, "no-keychain", QString::fromStdString(server.baseUrl()));
    EXPECT_TRUE(answers.contains("signed in 0")) << answers.join(" | ").toStdString();
    EXPECT_TRUE(answers.contains("keychain 0")) << answers.join(" | ").toStdString();
    EXPECT_TRUE(answers.contains("sync skipped 0")) << "init ended within the boot's limit";
    EXPECT_TRUE(answers.contains("again signed in 0")) << answers.join(" | ").toStdString();
    for (const QString &line : answers) {
        if (line.startsWith("boot ms ")) {
            EXPECT_LT(line.mid(8).toInt(), std::chrono::milliseconds(kSoftLimit).count() / 2)
                << "boot did not wait out its soft limit";
        }
        if (line.startsWith("init ms ")) {
            EXPECT_LT(line.mid(8).toInt(), kKeychainLimit.count() + 3000) << "init ends within the keychain's limit";
        }
    }
    EXPECT_EQ(log.lines().size(), 0u) << log.text();
}

TEST(BootSync, TheSetupScreenOffersTheSyncAccountUntilSignedIn)
{
    test::SyncServerProcess server;
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    ASSERT_FALSE(test::SyncClient(server.baseUrl()).registerAccount("me@example.org", "correct horse 1").empty());

    // A data folder of its own, onboarded without a source: the program starts on the setup screen.
    QTemporaryDir home;
    struct Home {
        QByteArray before = qgetenv("HOME");
        ~Home() { qputenv("HOME", before); }
    } restore;
    qputenv("HOME", home.path().toUtf8());
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dataFolder);
    const QString prefsFile = QDir(dataFolder).filePath("preferences.json");
    {
        QFile file(prefsFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(QJsonObject{{"onboarded", true}}).toJson());
    }
    QQuickWindow window;
    window.resize(1280, 760);
    auto engine = std::make_unique<UiEngine>();
    engine->setWindow(&window);
    engine->plugins()
        .registrarFor("preferences_store")
        ->provide<PreferencesStore>(std::make_shared<JsonPreferencesStore>(prefsFile));
    engine->plugins()
        .registrarFor("secure_key_store")
        ->provide<SecureKeyStore>(std::make_shared<test::FakeSecureKeyStore>());
    auto *boot = new Boot(engine.get(), {}, engine.get());
    QSignalSpy started(boot, &Boot::started);
    detach(boot->start(), QStringLiteral("test start"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.count() == 1; }, 60000));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(boot->root()->firstScreen(), FirstScreen::setup);

    auto find = [&](const char *name) { return test::findItem(window.contentItem(), QString::fromLatin1(name)); };
    auto click = [&](QQuickItem *item) {
        ASSERT_TRUE(item);
        QTest::mouseClick(&window, Qt::LeftButton, {}, item->mapToScene(item->boundingRect().center()).toPoint());
    };
    auto typeInto = [&](const char *name, const QString &text) {
        click(find(name));
        for (const QChar c : text)
            QTest::keyClick(&window, c.toLatin1());
    };
    QQuickItem *button = find("syncAccount");
    ASSERT_TRUE(button);
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->isVisible(); }, 5000)) << "shown while signed out";

    // It opens the sign-in dialog, not the one that creates an account.
    click(button);
    ASSERT_TRUE(QTest::qWaitFor([&] { return find("submit") && find("submit")->isVisible(); }, 10000));
    EXPECT_EQ(find("title")->property("text").toString(), "Sign in");
    EXPECT_FALSE(find("passwordHint")->isVisible());
    typeInto("serverField", QString::fromStdString(server.baseUrl()));
    typeInto("emailField", QStringLiteral("me@example.org"));
    typeInto("passwordEditor", QStringLiteral("correct horse 1"));
    click(find("submit"));

    ASSERT_TRUE(QTest::qWaitFor([&] { return boot->sync()->signedIn() && !boot->sync()->busy(); }, 20000))
        << boot->sync()->errorText().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !find("submit") || !find("submit")->isVisible(); }, 10000));
    EXPECT_FALSE(button->isVisible()) << "gone once signed in";

    engine.reset();
    CrashGuard::initIn(home.filePath("elsewhere"));
}
