/*
 * Checks each default setting against two hand-written lists and the sync policy: a shared key
 * must be a scalar to the policy, and a key of the device must have no kind.
 */
#include "services/sync/sync_policy.h"
#include "state/settings_state.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace brintle;

// Every setting either follows the user to every device or stays on this one; a setting added
// without a decision fails here.
TEST(SettingsSyncTest, EverySettingIsSharedOrStaysOnTheDevice)
{
    const QSet<QString> shared = {
        "reminderLead", "speed",           "autoResume", "pauseOnLeave", "marvikTab",   "marvikUrl",        "watchPage",
        "autoplayNext", "creditsNext",     "aspect",     "seekSecs",     "skipSecs",    "controlsHideSecs", "audioLang",
        "subLang",      "subsOn",          "subSize",    "subColor",     "subBg",       "subBold",          "subBottom",
        "startTab",     "language",        "animePage",  "bedtime",      "accentColor", "background",       "hideAdult",
        "sortAz",       "mergeDuplicates", "hideDead",   "livePreview",  "use24h",      "guideView",        "userAgent",
        "tmdbKey",      "osKey",           "osUser",     "realPosters",
    };
    // osPass is here although osUser and osKey are shared, as the password is kept in the keychain
    // and not in the preferences.
    const QSet<QString> device = {
        "tvMode",    "tvWidth",    "layout",      "videoOutput",  "onboarded", "appIcon",  "decoder",
        "fastStart", "bufferSecs", "startOnBoot", "updating",     "lastTab",   "lastLive", "lastLiveOpen",
        "uiScale",   "posterSize", "screensaver", "watchNextRow", "osPass",
    };
    // 39 and 19 make up the 58 defaults. The sizes also reveal a key written twice, which a set
    // would swallow.
    ASSERT_EQ(shared.size(), 39);
    ASSERT_EQ(device.size(), 19);

    QSet<QString> settings;
    for (const auto &[key, fallback] : SettingsState::defaults()) {
        settings.insert(key);
        if (shared.contains(key))
            EXPECT_EQ(SyncPolicy::kindOf(key), SyncKind::scalar) << key.toStdString();
        else if (device.contains(key))
            EXPECT_EQ(SyncPolicy::kindOf(key), std::nullopt) << key.toStdString();
        else
            ADD_FAILURE() << key.toStdString() << " is neither shared nor kept on the device";
    }
    // The loop finds a default that no list names; this also finds a listed key that is no longer
    // a setting.
    EXPECT_EQ(settings, shared + device);
    // One list says what belongs to the device; what a restored backup leaves alone is part of it.
    EXPECT_EQ(QSet<QString>(SettingsState::deviceKeys().begin(), SettingsState::deviceKeys().end()), device);
    const QStringList &kept = SettingsState::keptOnRestoreKeys();
    EXPECT_EQ(kept.size(), 6);
    // Given a set, contains() asks whether all its members are there.
    EXPECT_TRUE(device.contains(QSet<QString>(kept.begin(), kept.end())));
}
