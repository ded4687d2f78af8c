// A source that arrived through sync has no password on this device: setup's row says so, and
// tapping it asks for the password, which AppState keeps in a real gnome-keyring on a private
// D-Bus session, never in the preferences file. The process's session bus is the private one
// from the start, so this file holds this one test.
#include "screens/setup/setup_screen.h"

#include "platform/json_preferences_store.h"
#include "platform/keychain_key_store.h"
#include "state/app_state.h"
#include "support/await_task.h"
#include "support/dbus_session.h"
#include "support/popup_scene.h"
#include "support/test_provider.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

using namespace brintle;
using namespace std::chrono_literals;

namespace {

// Blocks until init has finished, so the returned state has read its saved sources. Both calls in
// the test pass the same file and use the same key store name, which lets the second start find
// what the first one stored.
std::unique_ptr<AppState> startState(const QString &prefsFile, const QString &cacheFolder)
{
    AppStateOptions options;
    options.loader.cacheFolder = cacheFolder;
    options.loader.apiLimit = 10s;
    auto state =
        std::make_unique<AppState>(std::make_shared<JsonPreferencesStore>(prefsFile),
                                   std::make_shared<KeychainKeyStore>(QStringLiteral("brintle-test")), options);
    test::awaitTask(state->init());
    return state;
}

TEST(SetupKeyring, ASyncedSourceAsksForItsPasswordAndKeepsItInTheKeyring)
{
    // Declared first and so destroyed last: the private bus and its keyring are still there while
    // every AppState below is torn down, also when an assertion returns early.
    test::PrivateDbusSession session;
    ASSERT_TRUE(session.start()) << session.error().toStdString();
    ASSERT_TRUE(session.startKeyring()) << session.error().toStdString();
    const QProcessEnvironment env = session.environment();
    // Libraries in this process read its own environment, so the session's values are copied into
    // it. This has to come before the first use of D-Bus, because Qt keeps the session bus
    // connection it has once opened.
    for (const QString &name : {QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("XDG_DATA_HOME"),
                                QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("XDG_CACHE_HOME")})
        qputenv(name.toLatin1().constData(), env.value(name).toUtf8());
    // With these hints gone, the desktop of the machine running the test cannot steer which
    // password store is chosen.
    for (const char *hint : {"XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION"})
        qunsetenv(hint);

    test::InProcessProvider provider;
    ASSERT_TRUE(provider.started());
    QTemporaryDir dir;
    const QString prefsFile = dir.filePath(QStringLiteral("preferences.json"));
    {
        // The saved list as sync leaves it: the account without its password.
        const QJsonObject synced{{"name", "Synced"},
                                 {"type", "xtream"},
                                 {"url", provider.baseUrl()},
                                 {"user", provider.user()},
                                 {"pass", ""}};
        // Each entry of "sources" is a string that itself holds compact JSON, not a nested object,
        // hence the inner document turned to text first.
        const QJsonObject prefs{
            {"sources", QJsonArray{QString::fromUtf8(QJsonDocument(synced).toJson(QJsonDocument::Compact))}},
            {"onboarded", true}};
        QFile file(prefsFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(prefs).toJson());
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    std::unique_ptr<AppState> state = startState(prefsFile, dir.path());
    SetupModel setup;
    setup.setApp(state.get());
    ASSERT_EQ(setup.sources()->rowCount(), 1);
    const QModelIndex row = setup.sources()->index(0);
    EXPECT_EQ(setup.sources()->data(row, SavedSourcesModel::LineRole).toString(),
              "password needed on this device, tap to enter it");
    EXPECT_TRUE(setup.sources()->data(row, SavedSourcesModel::NeedsPasswordRole).toBool());

    {
        test::PopupScene scene;
        // A QCoro task starts at once and runs up to its first suspension, here the open dialog.
        // The test therefore keeps the task, fills in the dialog, and awaits it only after
        // clicking save.
        QCoro::Task<> asking = setup.openSource(scene.caller(), 0);
        QQuickItem *title = scene.waitFor(QStringLiteral("title"));
        ASSERT_TRUE(title);
        EXPECT_EQ(title->property("text").toString(), "Password for \"Synced\"");
        QQuickItem *field = scene.find(QStringLiteral("passwordField"));
        ASSERT_TRUE(field);
        field->setProperty("text", provider.pass());
        QMetaObject::invokeMethod(scene.find(QStringLiteral("save")), "clicked");
        test::awaitTask(std::move(asking), 30s);
    }
    EXPECT_FALSE(state->library().loadError()) << state->library().loadError().value_or(QString()).toStdString();
    EXPECT_EQ(state->activeName(), "Synced") << "the password made the source usable";
    EXPECT_EQ(setup.sources()->data(row, SavedSourcesModel::LineRole).toString(), "xtream");

    // Written out and read again by a new start: the file holds no password, the keyring does.
    (void)QTest::qWaitFor([&] { return !state->library().loading() && !state->library().refreshing(); }, 20000);
    state.reset();
    // Destroying the state comes first, then the pool is drained, so no job still running there
    // can touch the preferences file while it is read below.
    QThreadPool::globalInstance()->waitForDone();
    QFile file(prefsFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Searches the raw bytes instead of a parsed field, so a copy of the password under any key
    // would be found.
    EXPECT_FALSE(file.readAll().contains(provider.pass().toUtf8()));
    file.close();
    // The file was just shown to lack the password, so the one this start comes up with has to be
    // from the keyring.
    state = startState(prefsFile, dir.path());
    ASSERT_EQ(state->sourceBook().sources().size(), 1u);
    EXPECT_EQ(state->sourceBook().sources().front().pass, provider.pass());
    EXPECT_FALSE(SourceBook::needsPassword(state->sourceBook().sources().front()));
    (void)QTest::qWaitFor([&] { return !state->library().loading() && !state->library().refreshing(); }, 20000);
    state.reset();
    QThreadPool::globalInstance()->waitForDone();
}

} // namespace
