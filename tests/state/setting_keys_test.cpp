#include "models/setting_keys.h"

#include "platform/json_preferences_store.h"
#include "state/settings_state.h"
#include "support/fake_secure_key_store.h"

#include <QMetaMethod>
#include <QMetaProperty>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace brintle;

namespace {

QSet<QString> asSet(const QStringList &keys)
{
    return {keys.begin(), keys.end()};
}

QSet<QString> keysWith(SettingScope flag)
{
    QSet<QString> keys;
    for (const SettingInfo &info : kSettingTable)
        if (info.has(flag))
            keys.insert(QString::fromLatin1(info.key));
    return keys;
}

// A wrong flag in the table quietly changes what a profile keeps, what a backup carries or
// restores, and where a secret is stored.
TEST(SettingKeysTest, ScopesAreTheFixedSets)
{
    const QSet<QString> overlay = {"layout",   "accentColor", "background",      "uiScale",     "posterSize",
                                   "startTab", "audioLang",   "subLang",         "subsOn",      "subSize",
                                   "subColor", "subBg",       "subBold",         "subBottom",   "hideAdult",
                                   "sortAz",   "use24h",      "mergeDuplicates", "livePreview", "bedtime"};
    const QSet<QString> secret = {"tmdbKey", "osKey", "osUser", "osPass"};
    const QSet<QString> keptOnRestore = {"tvMode", "tvWidth", "layout", "videoOutput", "onboarded", "appIcon"};
    const QSet<QString> device = keptOnRestore
        + QSet<QString>{"decoder",      "fastStart", "bufferSecs", "startOnBoot", "updating",     "lastTab", "lastLive",
                        "lastLiveOpen", "uiScale",   "posterSize", "screensaver", "watchNextRow", "osPass"};
    EXPECT_EQ(asSet(SettingsState::overlayKeys()), overlay);
    EXPECT_EQ(asSet(SettingsState::secretKeys()), secret);
    EXPECT_EQ(asSet(SettingsState::keptOnRestoreKeys()), keptOnRestore);
    EXPECT_EQ(asSet(SettingsState::deviceKeys()), device);
    EXPECT_EQ(keysWith(kKeychain), QSet<QString>{"osPass"});
    EXPECT_EQ(findSetting("nope"), nullptr);
}

// Views read settings only through properties, so a setting without one cannot be shown; each
// property must change with `changed` and read the value in force.
TEST(SettingKeysTest, EverySettingAViewReadsIsAPropertyAnnouncedByChanged)
{
    QTemporaryDir dir;
    SettingsState settings(std::make_shared<JsonPreferencesStore>(dir.filePath("preferences.json")),
                           std::make_shared<test::FakeSecureKeyStore>());
    settings.set("bufferSecs", 60);
    settings.set("subBg", false);

    const QMetaObject *meta = settings.metaObject();
    const QMetaMethod changed = QMetaMethod::fromSignal(&SettingsState::changed);
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        EXPECT_EQ(property.notifySignal(), changed) << property.name();
    }
    // Read by nothing, or shown through a property of another name (subBackground, accent).
    const QSet<QString> unread = {"startOnBoot", "updating", "subBg", "accentColor"};
    for (const SettingInfo &info : kSettingTable) {
        const QString key = QString::fromLatin1(info.key);
        if (unread.contains(key))
            continue;
        const int index = meta->indexOfProperty(info.key);
        ASSERT_GE(index, 0) << info.key;
        EXPECT_EQ(meta->property(index).read(&settings).toString(), settings.value(key).toString()) << info.key;
    }
    EXPECT_EQ(settings.property("bufferSecs"), 60);
    EXPECT_EQ(settings.property("subBackground"), false);
}

} // namespace
