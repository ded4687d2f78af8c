// The subtitle service's login saved from the network settings page into a real gnome-keyring on
// a private D-Bus session and read back by a new start: the password exactly as typed and only in
// the keyring, and "Remove" forgetting all three values there and in the preferences file. The
// process's session bus is the private one from the start, so this file holds this one test.
#include "screens/settings/network_page.h"

#include "platform/json_preferences_store.h"
#include "platform/keychain_key_store.h"
#include "state/settings_state.h"
#include "support/await_task.h"
#include "support/dbus_session.h"
#include "support/popup_scene.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace brintle;
using namespace std::chrono_literals;

namespace {

const QString kService = QStringLiteral("brintle-test");

std::unique_ptr<SettingsState> startSettings(const QString &prefsFile)
{
    auto settings = std::make_unique<SettingsState>(std::make_shared<JsonPreferencesStore>(prefsFile),
                                                    std::make_shared<KeychainKeyStore>(kService));
    test::awaitTask(settings->init());
    return settings;
}

std::optional<QString> inKeyring(const QString &key)
{
    KeychainKeyStore keys(kService);
    return test::awaitTask(keys.read(key));
}

QJsonObject fileOf(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QJsonDocument::fromJson(file.readAll()).object();
}

TEST(NetworkPageKeyring, TheSubtitlePasswordLivesInTheKeyringAsTypedUntilRemoved)
{
    test::PrivateDbusSession session;
    ASSERT_TRUE(session.start()) << session.error().toStdString();
    ASSERT_TRUE(session.startKeyring()) << session.error().toStdString();
    const QProcessEnvironment env = session.environment();
    for (const QString &name : {QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("XDG_DATA_HOME"),
                                QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("XDG_CACHE_HOME")})
        qputenv(name.toLatin1().constData(), env.value(name).toUtf8());
    for (const char *hint : {"XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION"})
        qunsetenv(hint);

    QTemporaryDir dir;
    const QString prefsFile = dir.filePath(QStringLiteral("preferences.json"));
    std::unique_ptr<SettingsState> settings = startSettings(prefsFile);
    NetworkPageModel page;
    page.setSettings(settings.get());
    {
        test::PopupScene scene;
        auto asking = page.askSubtitleLogin(scene.caller());
        ASSERT_TRUE(scene.waitFor(QStringLiteral("apiKeyField")));
        scene.find(QStringLiteral("apiKeyField"))->setProperty("text", QStringLiteral(" os-key-7 "));
        scene.find(QStringLiteral("userField"))->setProperty("text", QStringLiteral(" mia "));
        scene.find(QStringLiteral("passwordField"))->setProperty("text", QStringLiteral("pw "));
        QMetaObject::invokeMethod(scene.find(QStringLiteral("save")), "clicked");
        test::awaitTask(std::move(asking), 10s);
    }
    EXPECT_TRUE(page.hasSubtitleLogin());
    ASSERT_TRUE(QTest::qWaitFor([] { return inKeyring(QStringLiteral("osPass")) == QStringLiteral("pw "); }, 10000))
        << "the keyring holds the password with its blank";

    // A new start reads it back from the keyring; the file never held it.
    settings.reset();
    EXPECT_FALSE(fileOf(prefsFile).contains(QStringLiteral("osPass")));
    settings = startSettings(prefsFile);
    EXPECT_EQ(settings->osPass(), "pw ");
    EXPECT_EQ(settings->osKey(), "os-key-7");
    EXPECT_EQ(settings->osUser(), "mia");

    page.setSettings(settings.get());
    page.removeSubtitleLogin();
    EXPECT_FALSE(page.hasSubtitleLogin());
    ASSERT_TRUE(QTest::qWaitFor([] { return !inKeyring(QStringLiteral("osPass")).has_value(); }, 10000))
        << "the keyring entry is gone";
    page.setSettings(nullptr);
    settings.reset();
    settings = startSettings(prefsFile);
    EXPECT_EQ(settings->osPass(), "");
    EXPECT_EQ(settings->osKey(), "");
    EXPECT_EQ(settings->osUser(), "");
    const QJsonObject stored = fileOf(prefsFile);
    for (const char *key : {"osKey", "osUser"})
        EXPECT_EQ(stored.value(QString::fromLatin1(key)).toString(), "") << key;
    EXPECT_FALSE(stored.contains(QStringLiteral("osPass")));
}

} // namespace
