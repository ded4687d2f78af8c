/*
 * Drives a SettingsState through preference files in a temporary directory and a fake key store,
 * checking typed writes, profile overlays, shader lists, backup, reset, sync reload and where the
 * password is kept. The fixture opens the store through the settings, builds the profiles on the
 * same store and wires the two, so that selecting or updating a profile changes which overlay the
 * settings read. Many tests compare the getter with what reached the preferences or the key store.
 * A restart flushes and rebuilds everything but the key store, which therefore outlives the states
 * as a system keychain would.
 */
#include "state/settings_state.h"

#include <nlohmann/json.hpp>

#include "platform/json_preferences_store.h"
#include "state/profiles_state.h"
#include "support/await_task.h"
#include "support/failure_of.h"
#include "support/fake_secure_key_store.h"
#include "support/state_wiring.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace brintle;

namespace {

class SettingsStateTest : public ::testing::Test
{
protected:
    // Declared first and so destroyed last, after the states and the store whose file lies in it.
    QTemporaryDir m_dir;
    std::shared_ptr<JsonPreferencesStore> m_prefs;
    // Made once per test and not in start(), so its entries survive restart().
    std::shared_ptr<test::FakeSecureKeyStore> m_keys = std::make_shared<test::FakeSecureKeyStore>();
    std::unique_ptr<ProfilesState> m_profiles;
    std::unique_ptr<SettingsState> m_settings;

    void SetUp() override { start(); }

    // The start-up order: settings, profiles, then the binding of the two.
    void start()
    {
        // The path is the same at each start, so a restart reads what the previous store flushed.
        m_prefs = std::make_shared<JsonPreferencesStore>(m_dir.filePath("preferences.json"));
        m_settings = std::make_unique<SettingsState>(m_prefs, m_keys);
        // The store is opened by this init and not by its constructor, so it has to finish before
        // the profiles read from the same store.
        test::awaitTask(m_settings->init());
        m_profiles = std::make_unique<ProfilesState>(m_prefs);
        m_profiles->init();
        test::wireStates(*m_settings, *m_profiles);
    }

    void restart()
    {
        // Both states hold the shared store, so they are dropped before it. The flush comes after
        // them and before the reset, so that the file has every write when start() reads it again.
        m_settings.reset();
        m_profiles.reset();
        ASSERT_TRUE(m_prefs->flush());
        m_prefs.reset();
        start();
    }

    // A second profile that keeps its own settings, made current.
    Profile ownProfile()
    {
        // The fourth argument of copyWith is the flag for own settings. It is stored by update()
        // before select(), so the profile already carries it when it becomes current and its
        // overlay is made.
        Profile own = m_profiles->add("Own", false).copyWith(std::nullopt, std::nullopt, std::nullopt, true);
        m_profiles->update(own);
        m_profiles->select(own.id);
        return own;
    }

    QString badSettingOf(const QString &key, const QVariant &value)
    {
        // The expected text is the message of the SettingError itself, so a write that is accepted
        // or fails in another way does not match.
        return QString::fromStdString(test::failureOf<SettingError>([&] { m_settings->set(key, value); }));
    }

    [[nodiscard]] Json storedOverlay(const QString &profileId) const
    {
        // A missing entry gives a null Json, whose size is 0, so a size check fails plainly
        // instead of throwing from the parser.
        const auto text = m_prefs->getString("profileSettings:" + profileId);
        return text ? Json::parse(text->toStdString()) : Json();
    }
};

TEST_F(SettingsStateTest, DefaultsFixTheKeysTheirOrderAndTheirKinds)
{
    const auto &defaults = SettingsState::defaults();
    // A new setting changes this number, and with it the 58 in the backup test and the two lists
    // of the sync test.
    ASSERT_EQ(defaults.size(), 58u);
    EXPECT_EQ(defaults.front().first, "decoder");
    EXPECT_EQ(defaults.back().first, "realPosters");
    EXPECT_EQ(SettingsState::overlayKeys().size(), 20);

    EXPECT_EQ(m_settings->bufferSecs(), 20);
    EXPECT_EQ(m_settings->speed(), 1.0);
    // All 32 bits set is more than a signed 32-bit int can hold, so colours are kept as 64-bit
    // whole numbers.
    EXPECT_EQ(m_settings->subColor(), 4294967295LL);
    EXPECT_EQ(m_settings->subSize(), 36.0);
    EXPECT_TRUE(m_settings->subBackground());
    EXPECT_EQ(m_settings->language(), "system");
    EXPECT_EQ(m_settings->layout(), UiLayout::marquee);
    EXPECT_EQ(m_settings->guideView(), "compact");
    EXPECT_EQ(m_settings->value("tvWidth").typeId(), QMetaType::LongLong);
    EXPECT_EQ(m_settings->value("posterSize").typeId(), QMetaType::Double);
    // Reading an unknown key gives an invalid variant, while writing one throws.
    EXPECT_FALSE(m_settings->value("nope").isValid());
}

TEST_F(SettingsStateTest, WritesAreConvertedToTheKindOfTheDefault)
{
    struct Case {
        const char *label;
        QString key;
        QVariant value;
        QVariant stored;
    };
    // Conversion goes between number types only, and the default's kind decides: 7.6 becomes 8,
    // 2.5 becomes 3 and not the even 2, -1.5 becomes -2, and the int 2 becomes 2.0. The unsigned
    // colour must widen without turning negative. No range is enforced here, as the negative
    // startTab shows.
    const Case cases[] = {
        {"fraction into a whole number", "bufferSecs", 7.6, QVariant::fromValue<qint64>(8)},
        {"half rounds away from zero", "seekSecs", 2.5, QVariant::fromValue<qint64>(3)},
        {"negative half rounds away from zero", "startTab", -1.5, QVariant::fromValue<qint64>(-2)},
        {"whole number into a double", "speed", 2, 2.0},
        {"32-bit colour", "accentColor", 4294901760U, QVariant::fromValue<qint64>(4294901760LL)},
        {"text", "aspect", QStringLiteral("16:9"), QStringLiteral("16:9")},
        {"boolean", "subsOn", false, false},
    };
    for (const Case &c : cases) {
        m_settings->set(c.key, c.value);
        const QVariant stored = m_settings->value(c.key);
        // QVariant compares numbers of different types by value, so 2 would equal 2.0; the type id
        // has to be checked on its own.
        EXPECT_EQ(stored.typeId(), c.stored.typeId()) << c.label;
        EXPECT_EQ(stored, c.stored) << c.label;
    }
    // The typed getters show that the converted value went to the store, not the 7.6 or the int 2
    // that was passed in.
    EXPECT_EQ(m_prefs->getInt("bufferSecs"), 8);
    EXPECT_EQ(m_prefs->getDouble("speed"), 2.0);
}

TEST_F(SettingsStateTest, WritesThatDoNotFitAreRefusedWithTheKeyAndValue)
{
    struct Case {
        QString key;
        QVariant value;
        const char *message;
    };
    // Text is not parsed, even where its content would fit, and booleans and numbers do not stand
    // in for each other. Null, NaN and lists are refused too. The message prints the value so that
    // its kind shows: 2.0 keeps its fraction, an invalid variant reads null and a list is put in
    // brackets.
    const Case cases[] = {
        {"subsOn", QStringLiteral("true"), "Bad setting subsOn=true"},
        {"nope", 1, "Bad setting nope=1"},
        {"bufferSecs", QStringLiteral("20"), "Bad setting bufferSecs=20"},
        {"speed", true, "Bad setting speed=true"},
        {"subsOn", 2.0, "Bad setting subsOn=2.0"},
        {"layout", 5, "Bad setting layout=5"},
        {"speed", QVariant(), "Bad setting speed=null"},
        {"speed", std::numeric_limits<double>::quiet_NaN(), "Bad setting speed=nan"},
        {"uiScale", QVariantList{1, "a"}, "Bad setting uiScale=[1, a]"},
    };
    // Watches the whole run of refusals, so one stray signal from any of them breaks the count
    // below.
    QSignalSpy notified(m_settings.get(), &SettingsState::changed);
    for (const Case &c : cases)
        EXPECT_EQ(badSettingOf(c.key, c.value), c.message);
    // trySet reports the same text as its return value instead of throwing.
    EXPECT_EQ(m_settings->trySet("subsOn", QStringLiteral("true")), "Bad setting subsOn=true");
    EXPECT_EQ(notified.count(), 0);
    // A refused write must leave no half-done state: the defaults still read back and the store
    // has no entry, not even for the unknown key.
    EXPECT_TRUE(m_settings->subsOn());
    EXPECT_EQ(m_settings->bufferSecs(), 20);
    EXPECT_FALSE(m_prefs->contains("subsOn"));
    EXPECT_FALSE(m_prefs->contains("nope"));
}

TEST_F(SettingsStateTest, QuietWritesAreStoredWithoutNotifying)
{
    QSignalSpy notified(m_settings.get(), &SettingsState::changed);
    // The third argument silences the signal only; the value is still stored, as the read from the
    // preferences shows.
    m_settings->set("lastTab", 3, false);
    EXPECT_EQ(notified.count(), 0);
    EXPECT_EQ(m_prefs->getInt("lastTab"), 3);
    m_settings->set("lastTab", 4);
    EXPECT_EQ(notified.count(), 1);
}

TEST_F(SettingsStateTest, ValuesReadBackWithTheirKindsAfterARestart)
{
    m_settings->set("bufferSecs", 60);
    m_settings->set("speed", 1.25);
    // An int into a double setting, stored as 40.0. The type id checked after the restart proves
    // that a double without a fraction does not come back from the file as a whole number.
    m_settings->set("subSize", 40);
    m_settings->set("autoResume", false);
    m_settings->set("layout", QStringLiteral("deck"));
    // Beyond the signed 32-bit range, so reading it back through a 32-bit int would change it.
    m_settings->set("subColor", 4294961979LL);
    restart();
    EXPECT_EQ(m_settings->bufferSecs(), 60);
    EXPECT_EQ(m_settings->speed(), 1.25);
    EXPECT_EQ(m_settings->subSize(), 40.0);
    EXPECT_EQ(m_settings->value("subSize").typeId(), QMetaType::Double);
    EXPECT_FALSE(m_settings->autoResume());
    EXPECT_EQ(m_settings->layout(), UiLayout::deck);
    EXPECT_EQ(m_settings->subColor(), 4294961979LL);
}

TEST_F(SettingsStateTest, AStoredValueOfAnotherKindOrABadShaderFailsInit)
{
    // Reading is stricter than writing: set() would round 10.0 for seekSecs, but a stored 10.0 is
    // of the wrong kind and stops init. Entries of shaderCustom are JSON texts, one without its
    // src and one that does not parse.
    const std::vector<std::pair<QString, PreferenceValue>> cases = {
        {"bufferSecs", QStringLiteral("20")},
        {"subsOn", qint64(1)},
        {"seekSecs", 10.0},
        {"shaderCustom", QStringList{R"({"id":"custom_1","name":"No source"})"}},
        {"shaderCustom", QStringList{"not json"}},
    };
    for (const auto &[key, stored] : cases) {
        SCOPED_TRACE(key.toStdString());
        // One file per key. Both shaderCustom cases share a file, so the second opens what the
        // first left and replaces the value.
        auto prefs = std::make_shared<JsonPreferencesStore>(m_dir.filePath(key + ".json"));
        // No settings object opens this store, so the test does it before writing.
        prefs->open();
        prefs->setValue(key, stored);
        ASSERT_TRUE(prefs->flush());
        // A second store on the same path makes init read from disk and not from the writer's
        // memory.
        SettingsState settings(std::make_shared<JsonPreferencesStore>(prefs->filePath()), m_keys);
        EXPECT_ANY_THROW(test::awaitTask(settings.init()));
    }

    QFile broken(m_dir.filePath("broken.json"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // Cut off after the comma, so the file as a whole is not JSON. This gives a PreferencesError,
    // where the cases above leave the exception type open.
    broken.write("{\"bufferSecs\": 20,");
    broken.close();
    SettingsState settings(std::make_shared<JsonPreferencesStore>(broken.fileName()), m_keys);
    EXPECT_THROW(test::awaitTask(settings.init()), PreferencesError);
    // A failed open also clears the path, so the broken file is not met again under this name at
    // the next start.
    EXPECT_FALSE(broken.exists());
}

TEST_F(SettingsStateTest, AProfileWithOwnSettingsKeepsOverlayKeysToItself)
{
    // Set before the profile exists, so that 1.3 can only reach the overlay by being copied from
    // the global values.
    m_settings->set("uiScale", 1.3);
    const Profile own = ownProfile();
    // A new overlay starts as a copy of the global values, saved at once.
    EXPECT_TRUE(m_settings->hasOverlay());
    EXPECT_EQ(m_settings->uiScale(), 1.3);
    EXPECT_EQ(storedOverlay(own.id).size(), 20u);
    EXPECT_EQ(storedOverlay(own.id)["uiScale"], 1.3);

    // uiScale is an overlay key and bufferSecs is not. The first write stays in the overlay as
    // 1.15 and leaves the global 1.3 alone; the second goes to the global settings, so 60 holds in
    // both profiles below.
    m_settings->set("uiScale", 1.15);
    m_settings->set("bufferSecs", 60);
    EXPECT_EQ(m_settings->uiScale(), 1.15);
    EXPECT_EQ(m_prefs->getDouble("uiScale"), 1.3);
    EXPECT_EQ(storedOverlay(own.id)["uiScale"], 1.15);

    QSignalSpy notified(m_settings.get(), &SettingsState::changed);
    m_profiles->select("main");
    // A profile switch may change many values at once but must notify once.
    EXPECT_EQ(notified.count(), 1);
    EXPECT_FALSE(m_settings->hasOverlay());
    EXPECT_EQ(m_settings->uiScale(), 1.3);
    EXPECT_EQ(m_settings->bufferSecs(), 60);
    // Switching away keeps the other profile's overlay.
    EXPECT_EQ(storedOverlay(own.id)["uiScale"], 1.15);

    m_profiles->select(own.id);
    EXPECT_EQ(m_settings->uiScale(), 1.15);
    EXPECT_EQ(m_settings->bufferSecs(), 60);

    // Turning own settings off deletes the stored overlay.
    m_profiles->update(own.copyWith(std::nullopt, std::nullopt, std::nullopt, false));
    // The profile is still current, so the overlay has to go at once and uiScale falls back to the
    // global 1.3 without a switch.
    EXPECT_FALSE(m_settings->hasOverlay());
    EXPECT_FALSE(m_prefs->contains("profileSettings:" + own.id));
    EXPECT_EQ(m_settings->uiScale(), 1.3);
}

TEST_F(SettingsStateTest, StoredOverlaysAreReadThroughOrRebuilt)
{
    // Differs from the default so that it marks the global values: whether the overlay is read
    // through or rebuilt, subLang must come out as es.
    m_settings->set("subLang", QStringLiteral("es"));
    struct Case {
        const char *label;
        const char *stored;
        double uiScale;
        bool rebuilt;
    };
    // One bad value costs only itself: "big" is dropped and uiScale reads the global 1.0. Text
    // that is no JSON object, or an overlay key holding null, discards the whole overlay. In the
    // null case even the valid 1.15 is lost, and a fresh copy of the global values gives 1.0.
    const Case cases[] = {
        {"a missing key reads the global value", R"({"uiScale":1.15})", 1.15, false},
        {"a value of another kind is dropped", R"({"uiScale":"big","subsOn":false})", 1.0, false},
        {"not JSON", R"({"uiScale":)", 1.0, true},
        {"not an object", R"([1,2])", 1.0, true},
        {"an overlay key holding null", R"({"uiScale":1.15,"subLang":null})", 1.0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Written while own settings are off, so turning them on in the next step is what reads
        // it.
        m_prefs->setString("profileSettings:main", QString::fromUtf8(c.stored));
        m_profiles->update(m_profiles->current().copyWith(std::nullopt, std::nullopt, std::nullopt, true));
        EXPECT_EQ(m_settings->uiScale(), c.uiScale);
        EXPECT_EQ(m_settings->subLang(), "es");
        // A rebuilt overlay is saved with all 20 keys, while one that was accepted keeps its
        // stored text of one or two keys.
        EXPECT_EQ(storedOverlay("main").size() == 20u, c.rebuilt);
        // Turning the flag off deletes the stored overlay, so the next case starts without one and
        // its text is read afresh.
        m_profiles->update(m_profiles->current().copyWith(std::nullopt, std::nullopt, std::nullopt, false));
    }
}

TEST_F(SettingsStateTest, BackupMapLeavesSecretsAndDeviceKeysAlone)
{
    m_settings->set("tmdbKey", QStringLiteral("tmdb-secret"));
    m_settings->set("osPass", QStringLiteral("os-secret"));
    m_settings->setShaders(
        {.custom = std::vector<ShaderDef>{{"custom_1", "Mine", "", "//!HOOK MAIN\nvec4 hook(){}", false}},
         .enabled = QStringList{"grain"},
         .order = QStringList{"grain", "sharpen"}});
    const Json map = m_settings->toMap();
    std::vector<std::string> keys;
    for (auto it = map.begin(); it != map.end(); ++it)
        keys.push_back(it.key());
    // Of the 58 settings the four secrets are left out and the three shader lists added, which
    // makes 57 entries.
    ASSERT_EQ(keys.size(), 58u - 4u + 3u);
    // The map keeps the order of the defaults with the shader lists at the end; sorted keys would
    // put accentColor before decoder.
    EXPECT_EQ(keys.front(), "decoder");
    EXPECT_EQ(std::vector<std::string>(keys.end() - 3, keys.end()),
              (std::vector<std::string>{"shaderOrder", "shaderEnabled", "shaderCustom"}));
    for (const char *secret : {"tmdbKey", "osKey", "osUser", "osPass"})
        EXPECT_FALSE(map.contains(secret)) << secret;
    // Written as 1.0 and not 1, so the number keeps its kind in the backup.
    EXPECT_EQ(map["speed"].dump(), "1.0");
    EXPECT_EQ(map["shaderCustom"][0]["name"], "Mine");

    // A restore skips what it cannot use, where set() would throw: the unknown key, the null speed
    // and the text for subsOn. 7.6 is rounded to 8 as in a write. The keys tied to the device, the
    // secret and the shader order are valid here but must stay as they are.
    Json restore = Json::parse(R"({
        "bufferSecs": 7.6, "unknown": 1, "speed": null, "subsOn": "yes", "hideAdult": true,
        "tvMode": "on", "tvWidth": 1600, "layout": "deck", "videoOutput": "x", "onboarded": true,
        "appIcon": "bold", "tmdbKey": "other", "shaderOrder": ["warm"]})");
    QSignalSpy notified(m_settings.get(), &SettingsState::changed);
    m_settings->applyMap(restore);
    // One signal for the whole map, not one per key.
    EXPECT_EQ(notified.count(), 1);
    EXPECT_EQ(m_settings->bufferSecs(), 8);
    EXPECT_EQ(m_settings->speed(), 1.0);
    EXPECT_TRUE(m_settings->subsOn());
    EXPECT_TRUE(m_settings->hideAdult());
    EXPECT_EQ(m_settings->tvMode(), "auto");
    EXPECT_EQ(m_settings->tvWidth(), 1280);
    EXPECT_EQ(m_settings->layout(), UiLayout::marquee);
    EXPECT_EQ(m_settings->videoOutput(), "auto");
    EXPECT_FALSE(m_settings->onboarded());
    EXPECT_EQ(m_settings->appIcon(), "crown");
    EXPECT_EQ(m_settings->tmdbKey(), "tmdb-secret");
    EXPECT_EQ(m_settings->shaderOrder(), (QStringList{"grain", "sharpen"}));
}

TEST_F(SettingsStateTest, RestoringLandsOverlayKeysInTheOwnProfile)
{
    const Profile own = ownProfile();
    // A restore writes through the current profile, so uiScale lands in its overlay as 1.15. The
    // global uiScale was never set and must still have no entry, while bufferSecs is no overlay
    // key and is stored globally.
    m_settings->applyMap(Json::parse(R"({"uiScale": 1.15, "bufferSecs": 5})"));
    EXPECT_EQ(storedOverlay(own.id)["uiScale"], 1.15);
    EXPECT_EQ(m_prefs->getDouble("uiScale"), std::nullopt);
    EXPECT_EQ(m_prefs->getInt("bufferSecs"), 5);
}

TEST_F(SettingsStateTest, ShaderMapRestoresTheThreeLists)
{
    // The number 7 is taken as the text "7", the doubled "warm" is enabled once, and the missing
    // desc becomes an empty text.
    m_settings->applyShaderMap(Json::parse(R"({
        "shaderOrder": ["warm", 7], "shaderEnabled": ["warm", "warm"],
        "shaderCustom": [{"id": "custom_9", "name": "Nine", "src": "//!HOOK MAIN"}]})"));
    EXPECT_EQ(m_settings->shaderOrder(), (QStringList{"warm", "7"}));
    EXPECT_EQ(m_settings->enabledShaders(), QStringList{"warm"});
    ASSERT_EQ(m_settings->customShaders().size(), 1u);
    EXPECT_EQ(m_settings->customShaders()[0].desc, "");
    EXPECT_EQ(m_prefs->getStringList("shaderOrder"), (QStringList{"warm", "7"}));

    // Only desc may be missing; a shader with nothing but an id is refused as a whole.
    EXPECT_THROW(m_settings->applyShaderMap(Json::parse(R"({"shaderCustom": [{"id": "x"}]})")), RecordError);
    // A missing list counts as an empty one, so an empty object clears all three, unlike
    // setShaders, which leaves out what it is not given.
    m_settings->applyShaderMap(Json::object());
    EXPECT_TRUE(m_settings->shaderOrder().isEmpty());
    EXPECT_TRUE(m_settings->customShaders().empty());
}

TEST_F(SettingsStateTest, ResetRestoresDefaultsButKeepsCustomShadersAndOtherProfiles)
{
    m_settings->set("uiScale", 1.3);
    const Profile own = ownProfile();
    m_settings->set("uiScale", 1.15);
    m_profiles->select("main");
    // No profile with this id is in the list; the entry stands for an overlay that the reset must
    // not touch.
    m_prefs->setString("profileSettings:someone", R"({"uiScale":0.85})");
    m_profiles->select(own.id);

    m_settings->set("bufferSecs", 60);
    m_settings->set("userAgent", QStringLiteral("VLC/3.0.20 LibVLC/3.0.20"));
    m_settings->set("osPass", QStringLiteral("os-secret"));
    // Enables a custom and a built-in shader, so that the reset must turn off both while keeping
    // the definition of the first.
    m_settings->setShaders({.custom = std::vector<ShaderDef>{{"custom_1", "Mine", "", "src", false}},
                            .enabled = QStringList{"custom_1", "warm"},
                            .order = QStringList{"custom_1"}});

    QSignalSpy notified(m_settings.get(), &SettingsState::changed);
    m_settings->resetAll();
    EXPECT_EQ(notified.count(), 1);
    EXPECT_EQ(m_settings->bufferSecs(), 20);
    EXPECT_EQ(m_settings->uiScale(), 1.0);
    // The current profile keeps its overlay, filled with defaults; it is not deleted as when own
    // settings are turned off.
    EXPECT_EQ(storedOverlay(own.id)["uiScale"], 1.0);
    EXPECT_EQ(m_prefs->getString("profileSettings:someone"), R"({"uiScale":0.85})");
    // Global values are reset by removing their entries, so getters fall back to the defaults and
    // nothing is written in their place.
    EXPECT_FALSE(m_prefs->contains("bufferSecs"));
    EXPECT_FALSE(m_prefs->contains("uiScale"));
    EXPECT_EQ(m_settings->userAgent(), "");
    EXPECT_FALSE(m_keys->entries.contains("osPass"));
    EXPECT_TRUE(m_settings->activeShaders().empty());
    EXPECT_TRUE(m_settings->shaderOrder().isEmpty());
    ASSERT_EQ(m_settings->customShaders().size(), 1u);
    // With the saved order cleared, custom shaders come after the built-in ones, so the kept one
    // is last.
    EXPECT_EQ(m_settings->shaders().back().id, "custom_1");
    EXPECT_FALSE(m_prefs->contains("shaderEnabled"));
    EXPECT_TRUE(m_prefs->contains("shaderCustom"));
}

TEST_F(SettingsStateTest, TheSubtitlePasswordLivesOnlyInTheKeychain)
{
    m_settings->set("osPass", QStringLiteral("os-secret"));
    m_settings->set("tmdbKey", QStringLiteral("tmdb-key"));
    // osPass goes to the key store alone, while tmdbKey, also left out of backups, is an ordinary
    // preference.
    EXPECT_EQ(m_keys->entries.value("osPass"), "os-secret");
    EXPECT_FALSE(m_prefs->contains("osPass"));
    EXPECT_EQ(m_prefs->getString("tmdbKey"), "tmdb-key");

    restart();
    EXPECT_EQ(m_settings->osPass(), "os-secret");
    // An empty password removes the entry instead of storing an empty one.
    m_settings->set("osPass", QString());
    EXPECT_FALSE(m_keys->entries.contains("osPass"));
}

TEST_F(SettingsStateTest, APasswordLeftInThePreferencesMovesToTheKeychain)
{
    struct Case {
        const char *label;
        std::optional<QString> inKeychain;
        bool keychainAvailable;
        QString expected;
    };
    // A password already in the keychain wins over the one in the preferences. Without a keychain
    // the old one still works for the running session. The entry in the preferences is removed in
    // each case.
    const Case cases[] = {
        {"keychain empty", std::nullopt, true, "old-pass"},
        {"keychain already holds one", QStringLiteral("kept"), true, "kept"},
        {"no keychain", std::nullopt, false, "old-pass"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The key store lives through restart(), so each case has to clear what the last one put
        // there.
        m_keys->entries.clear();
        if (c.inKeychain)
            m_keys->entries.insert("osPass", *c.inKeychain);
        m_keys->available = c.keychainAvailable;
        // Written straight to the store, because set() would send it to the keychain.
        m_prefs->setString("osPass", "old-pass");
        restart();
        EXPECT_EQ(m_settings->osPass(), c.expected);
        EXPECT_FALSE(m_prefs->contains("osPass"));
        if (c.keychainAvailable) {
            EXPECT_EQ(m_keys->entries.value("osPass"), c.expected);
        }
    }
}

TEST_F(SettingsStateTest, UserAgentIsKeptAcrossARestartAndClearedByAReset)
{
    m_settings->set("userAgent", QStringLiteral("VLC/3.0.20 LibVLC/3.0.20"));
    restart();
    EXPECT_EQ(m_settings->userAgent(), "VLC/3.0.20 LibVLC/3.0.20");
    m_settings->resetAll();
    EXPECT_EQ(m_settings->userAgent(), "");
}

TEST_F(SettingsStateTest, DerivedGetters)
{
    struct Case {
        const char *tvMode;
        bool deviceTv;
        const char *screensaver;
        bool isTv;
        int minutes;
    };
    // "on" and "off" decide alone, and "auto" follows the device. The screensaver's "auto" means
    // 10 minutes on a TV and 0 elsewhere, a number is taken as minutes whatever the device, and
    // text that is no number gives 0.
    const Case cases[] = {
        {"auto", false, "off", false, 0},  {"auto", false, "auto", false, 0}, {"on", false, "auto", true, 10},
        {"auto", true, "auto", true, 10},  {"off", true, "auto", false, 0},   {"auto", false, "20", false, 20},
        {"auto", false, "soon", false, 0},
    };
    for (const Case &c : cases) {
        m_settings->setDeviceIsTv(c.deviceTv);
        m_settings->set("tvMode", QString::fromLatin1(c.tvMode));
        m_settings->set("screensaver", QString::fromLatin1(c.screensaver));
        EXPECT_EQ(m_settings->isTv(), c.isTv) << c.tvMode << " " << c.deviceTv;
        EXPECT_EQ(m_settings->screensaverMinutes(), c.minutes) << c.tvMode << " " << c.screensaver;
    }

    EXPECT_EQ(m_settings->accent(), std::nullopt);
    // Alpha is the top byte, then red, green and blue: 0x80, 0xFF, 0x40, 0x10.
    m_settings->set("accentColor", 0x80FF4010LL);
    ASSERT_TRUE(m_settings->accent());
    EXPECT_EQ(m_settings->accent()->alpha(), 0x80);
    EXPECT_EQ(m_settings->accent()->red(), 0xFF);
    EXPECT_EQ(m_settings->accent()->green(), 0x40);
    EXPECT_EQ(m_settings->accent()->blue(), 0x10);

    // A write checks the kind and not the name, so an unknown layout is stored and the getter
    // falls back to the default.
    m_settings->set("layout", QStringLiteral("no-such-layout"));
    EXPECT_EQ(m_settings->layout(), UiLayout::marquee);
    m_settings->set("posterSize", 1.25);
    EXPECT_EQ(m_settings->posterScale(), 1.25);
}

TEST_F(SettingsStateTest, ShaderListsFollowTheSavedOrder)
{
    auto names = [&](const std::vector<ShaderDef> &defs) {
        QStringList out;
        for (const ShaderDef &def : defs)
            out << def.name;
        return out;
    };
    EXPECT_EQ(names(m_settings->shaders()), (QStringList{"Sharpen", "Vibrance", "Night warm", "Film grain"}));
    EXPECT_TRUE(m_settings->activeShaders().empty());

    // Only the enabled list is given. The active shaders follow the order of shaders(), not the
    // order of enabling, so Sharpen comes first although grain was named first.
    m_settings->setShaders({.enabled = QStringList{"grain", "sharpen"}});
    EXPECT_EQ(names(m_settings->activeShaders()), (QStringList{"Sharpen", "Film grain"}));

    QSignalSpy notified(m_settings.get(), &SettingsState::changed);
    // Listed ids come first, and custom_gone is skipped as it matches no shader. The rest follow
    // in their usual order with the custom one last. The enabled list is not given, so it stays
    // and merely appears in the new order.
    m_settings->setShaders({.custom = std::vector<ShaderDef>{{"custom_5", "Five", "", "src", false}},
                            .order = QStringList{"grain", "custom_gone", "sharpen"}});
    EXPECT_EQ(notified.count(), 1);
    EXPECT_EQ(names(m_settings->shaders()), (QStringList{"Film grain", "Sharpen", "Vibrance", "Night warm", "Five"}));
    EXPECT_EQ(names(m_settings->activeShaders()), (QStringList{"Film grain", "Sharpen"}));

    restart();
    EXPECT_EQ(names(m_settings->shaders()), (QStringList{"Film grain", "Sharpen", "Vibrance", "Night warm", "Five"}));
    EXPECT_EQ(m_settings->enabledShaders(), (QStringList{"grain", "sharpen"}));
    EXPECT_FALSE(m_settings->shaders().back().builtIn);
}

TEST_F(SettingsStateTest, ReloadReadsWhatTheSyncWrote)
{
    m_settings->set("bufferSecs", 60);
    m_settings->set("osPass", QStringLiteral("os-secret"));
    const Profile own = ownProfile();
    m_settings->set("uiScale", 1.15);

    // These writes go past the settings object straight to the store, so it still holds the old
    // values until the reload.
    m_prefs->remove("bufferSecs");
    m_prefs->setBool("hideAdult", true);
    m_prefs->setString("userAgent", "Synced/1.0");
    m_prefs->setString("profileSettings:" + own.id, R"({"uiScale":0.85})");
    m_prefs->setStringList("shaderEnabled", {"warm"});

    QSignalSpy notified(m_settings.get(), &SettingsState::changed);
    m_settings->reloadFromPrefs();
    EXPECT_EQ(notified.count(), 1);
    // A removed entry means the default of 20, not the 60 still held in memory.
    EXPECT_EQ(m_settings->bufferSecs(), 20);
    EXPECT_TRUE(m_settings->hideAdult());
    // The password has no entry in the preferences, and the reload must not take that for a
    // removal.
    EXPECT_EQ(m_settings->osPass(), "os-secret");
    EXPECT_EQ(m_settings->uiScale(), 0.85);
    EXPECT_EQ(m_settings->userAgent(), "Synced/1.0");
    EXPECT_EQ(m_settings->enabledShaders(), QStringList{"warm"});
}

TEST_F(SettingsStateTest, BeforeInitWritesStayInMemory)
{
    auto prefs = std::make_shared<JsonPreferencesStore>(m_dir.filePath("early.json"));
    SettingsState settings(prefs, m_keys);
    settings.set("bufferSecs", 60);
    settings.set("osPass", QStringLiteral("early"));
    // The reload does nothing before init; reading the empty store here would put bufferSecs back
    // to 20.
    settings.reloadFromPrefs();
    EXPECT_EQ(settings.bufferSecs(), 60);
    EXPECT_FALSE(m_keys->entries.contains("osPass"));
    // Neither the write nor the reload may open the store, which is left to init.
    EXPECT_FALSE(prefs->isOpen());
}

} // namespace
