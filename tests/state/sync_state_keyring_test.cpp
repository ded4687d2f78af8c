// The sync token in a real gnome-keyring on a private D-Bus session: it survives a restart of
// the state, never reaches the preferences file, and a sign-out deletes it. The process's
// session bus is the private one from the start, so this file holds this one test.
#include "state/sync_state.h"

#include "platform/json_preferences_store.h"
#include "platform/keychain_key_store.h"
#include "server/sync_server_harness.h"
#include "support/await_task.h"
#include "support/dbus_session.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace brintle;
using test::awaitTask;

TEST(SyncStateKeyring, TheTokenLivesOnlyInTheKeyring)
{
    // Declared first so that it is destroyed last: the sync server, the stores and the states
    // below are gone before the private bus goes.
    test::PrivateDbusSession session;
    ASSERT_TRUE(session.start()) << session.error().toStdString();
    ASSERT_TRUE(session.startKeyring()) << session.error().toStdString();
    const QProcessEnvironment env = session.environment();
    // Copies the private session's bus address and folders into this process's own environment,
    // because the key store runs here and not in a child process. This has to come before the
    // first KeychainKeyStore is made.
    for (const QString &name : {QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("XDG_DATA_HOME"),
                                QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("XDG_CACHE_HOME")})
        qputenv(name.toLatin1().constData(), env.value(name).toUtf8());
    for (const char *hint : {"XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION"})
        qunsetenv(hint);

    test::InProcessSyncServer server([] {
        syncserver::ServerOptions options;
        options.registration = syncserver::Registration::open;
        return options;
    }());
    ASSERT_TRUE(server.started());
    QTemporaryDir dir;
    const QString prefsFile = dir.filePath("preferences.json");
    // Each call builds a new store object and a new state over the same file and the same keychain
    // name, so the second start knows just what the first left behind.
    const auto startState = [&] {
        auto prefs = std::make_shared<JsonPreferencesStore>(prefsFile);
        prefs->open();
        auto state = std::make_unique<SyncState>(prefs, std::make_shared<KeychainKeyStore>("brintle-test"));
        awaitTask(state->init());
        return std::make_pair(prefs, std::move(state));
    };

    QString token;
    {
        auto [prefs, state] = startState();
        ASSERT_EQ(awaitTask(state->signIn(QString::fromStdString(server.baseUrl()), "me@example.org", "correct horse 1",
                                          true)),
                  std::nullopt);
        ASSERT_TRUE(prefs->flush());
        // Read through a key store of its own, past the state. The check for a non-empty token
        // matters for the search below: a byte array counts as containing the empty one.
        token = awaitTask(KeychainKeyStore("brintle-test").read("sync:token")).value_or(QString());
        ASSERT_FALSE(token.isEmpty());
    }
    QFile file(prefsFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    file.close();
    // Shows that the account details did reach the file, so the two searches after it do not pass
    // on an empty one.
    EXPECT_TRUE(saved.contains("syncServer"));
    EXPECT_FALSE(saved.contains(token.toUtf8()));
    EXPECT_FALSE(saved.contains("correct horse"));

    // No password is given this time, so being signed in rests on what the first start stored.
    auto [prefs, state] = startState();
    EXPECT_TRUE(state->signedIn());
    EXPECT_EQ(state->email(), "me@example.org");
    awaitTask(state->syncNow());
    EXPECT_EQ(state->error(), std::nullopt);
    awaitTask(state->signOut());
    EXPECT_EQ(awaitTask(KeychainKeyStore("brintle-test").read("sync:token")), std::nullopt);
}
