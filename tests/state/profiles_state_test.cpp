/*
 * Checks ProfilesState against a real JSON preferences file in a temporary directory, with a clock
 * that stands still until a test moves it, so lock-outs and time windows are tested to the
 * millisecond without waiting. Each test drives the live state, then may restart on the same file
 * or change the stored values and reload. Restarting builds a new store and state from disk, while
 * reloading keeps part of what the running state knows; several tests depend on that difference.
 * Setting a PIN comes before any check that expects a refusal, because without one nothing is
 * locked.
 */
#include "state/profiles_state.h"

#include "platform/json_preferences_store.h"

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace brintle;
using namespace std::chrono_literals;

namespace {

class ProfilesStateTest : public ::testing::Test
{
protected:
    // The order of these four members matters: makePrefs() needs the directory, and makeState()
    // needs the store and the clock. Destruction runs the other way, so the state goes before the
    // directory is deleted.
    QTemporaryDir m_dir;
    std::chrono::system_clock::time_point m_now{std::chrono::sys_days{std::chrono::year{2026} / 12 / 16} + 20h};
    std::shared_ptr<JsonPreferencesStore> m_prefs = makePrefs();
    std::unique_ptr<ProfilesState> m_state = makeState();

    [[nodiscard]] std::shared_ptr<JsonPreferencesStore> makePrefs() const
    {
        return std::make_shared<JsonPreferencesStore>(m_dir.filePath("preferences.json"));
    }

    std::unique_ptr<ProfilesState> makeState()
    {
        // The lambda reads m_now at every call, so moving m_now also moves time for a state that
        // already exists.
        auto state = std::make_unique<ProfilesState>(m_prefs, [this] { return m_now; });
        state->init();
        return state;
    }

    // A new run: what was written reaches the disk, then a new store and state read it.
    void restart()
    {
        m_state.reset();
        // Without the flush the new store could read an older file, and a restart test would check
        // stale values.
        ASSERT_TRUE(m_prefs->flush());
        m_prefs = makePrefs();
        m_state = makeState();
    }

    [[nodiscard]] Profile profile(const QString &id) const
    {
        for (const Profile &p : m_state->profiles())
            if (p.id == id)
                return p;
        ADD_FAILURE() << "no profile " << id.toStdString();
        return {};
    }

    // Main (grown-up), a kids profile, a locked kids profile and a locked grown-up profile.
    void addFamily()
    {
        m_state->add("Kid", true);
        m_now += 1ms;
        // add() takes only a name and the kids flag, so the lock is set on a copy of the returned
        // profile and written back. The two nullopt values leave their fields unchanged.
        m_state->update(m_state->add("Locked kid", true).copyWith(std::nullopt, std::nullopt, true));
        m_now += 1ms;
        m_state->update(m_state->add("Locked adult", false).copyWith(std::nullopt, std::nullopt, true));
    }

    // An unknown name gives an empty id without failing the test here; passing the result on to
    // profile() does report it.
    [[nodiscard]] QString idOf(const QString &name) const
    {
        for (const Profile &p : m_state->profiles())
            if (p.name == name)
                return p.id;
        return {};
    }

    // Returns the result of every try in order, so a test sees at which entry the lock-out began.
    // The clock does not move between tries.
    std::vector<PinResult> enter(const QString &pin, int times)
    {
        std::vector<PinResult> results;
        results.reserve(times);
        for (int i = 0; i < times; ++i)
            results.push_back(m_state->checkPin(pin));
        return results;
    }
};

TEST_F(ProfilesStateTest, WithoutAPinEverythingIsOpen)
{
    addFamily();
    m_state->select(idOf("Kid"));
    EXPECT_EQ(m_state->checkPin("anything"), PinResult::ok);
    EXPECT_EQ(m_state->checkPin(""), PinResult::ok);
    EXPECT_FALSE(m_state->settingsLocked());
    for (const Profile &p : m_state->profiles())
        EXPECT_FALSE(m_state->needsPinToEnter(p)) << p.name.toStdString();
}

TEST_F(ProfilesStateTest, PinIsKeptAsASaltedDigestOfSaltColonPin)
{
    // A fixed digest pins the hashing itself. The checks below only compare hashPin() with what
    // setPin() stored, and would still pass if both changed together, while PINs already stored
    // would stop matching.
    EXPECT_EQ(ProfilesState::hashPin("1234", "AAECAwQFBgcICQoL"),
              "f425b9934ce187ac0d5f16e1d5d5542b20193a00c373194dd3273a7801fb31e5");

    m_state->setPin("1234");
    const QString salt = m_state->pinSalt().value();
    const QString hash = m_state->pinHash().value();
    EXPECT_TRUE(QRegularExpression("^[A-Za-z0-9_-]{16}$").match(salt).hasMatch()) << salt.toStdString();
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{64}$").match(hash).hasMatch()) << hash.toStdString();
    EXPECT_EQ(hash, ProfilesState::hashPin("1234", salt));
    EXPECT_EQ(m_prefs->getString("pinSalt"), salt);
    EXPECT_EQ(m_prefs->getString("pinHash"), hash);

    // Setting the same PIN again draws a new salt, so the digest changes too.
    m_state->setPin("1234");
    EXPECT_NE(m_state->pinSalt(), salt);
    EXPECT_NE(m_state->pinHash(), hash);
    EXPECT_EQ(m_state->checkPin("1234"), PinResult::ok);
    EXPECT_EQ(m_state->checkPin("4321"), PinResult::wrong);

    // Nothing of the PIN itself reaches the preferences.
    QFile file(m_prefs->filePath());
    ASSERT_TRUE(m_prefs->flush());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("1234"));
}

TEST_F(ProfilesStateTest, FiveWrongEntriesLockPinEntryForThirtySeconds)
{
    m_state->setPin("1234");
    QSignalSpy notified(m_state.get(), &ProfilesState::changed);
    const std::vector<PinResult> fourWrong(4, PinResult::wrong);
    EXPECT_EQ(enter("0000", 4), fourWrong);
    EXPECT_EQ(notified.count(), 0);
    // The fifth wrong entry already answers lockedOut rather than wrong, and it is the first to
    // notify.
    EXPECT_EQ(m_state->checkPin("0000"), PinResult::lockedOut);
    EXPECT_EQ(notified.count(), 1);
    const auto lockedAt = m_now;
    // At the moment of locking 30,000 ms are left, which reads as 31; one millisecond later 29,999
    // ms give 29 + 1 = 30.
    m_now += 1ms;
    EXPECT_EQ(m_state->lockedSeconds(), 30);
    EXPECT_EQ(m_state->checkPin("1234"), PinResult::lockedOut);

    // Whole seconds left, rounded down, plus one: 1 in the last second and for a second after it.
    const std::vector<std::pair<std::chrono::milliseconds, int>> countdown = {
        {0ms, 31}, {1ms, 30}, {28'999ms, 2}, {29'001ms, 1}, {29'999ms, 1}, {30'000ms, 1}, {30'999ms, 1}, {31'000ms, 0}};
    // Worked through: after 28,999 ms, 1,001 ms are left, so 1 + 1 = 2. After 30,999 ms the rest
    // is -999 ms, which cuts to 0 and reads 1; only at 31,000 ms does -1 + 1 give 0.
    for (const auto &[after, seconds] : countdown) {
        m_now = lockedAt + after;
        EXPECT_EQ(m_state->lockedSeconds(), seconds) << after.count() << " ms after the lock-out";
    }
    // The last row left the clock 31 s after the lock-out, so the right PIN is accepted again.
    EXPECT_EQ(m_state->checkPin("1234"), PinResult::ok);
    EXPECT_EQ(m_state->lockedSeconds(), 0);
    // The count starts again from zero.
    EXPECT_EQ(enter("0000", 4), fourWrong);
    EXPECT_EQ(m_state->checkPin("0000"), PinResult::lockedOut);
}

TEST_F(ProfilesStateTest, ACorrectEntryResetsTheCountAndANewPinEndsALockOut)
{
    m_state->setPin("1234");
    enter("0000", 3);
    EXPECT_EQ(m_state->checkPin("1234"), PinResult::ok);
    // Had the three earlier tries still counted, the second of these four would be the fifth and
    // lock.
    EXPECT_EQ(enter("0000", 4), std::vector<PinResult>(4, PinResult::wrong));
    EXPECT_EQ(m_state->checkPin("0000"), PinResult::lockedOut);

    m_state->setPin("5678");
    // The clock has not moved since the lock-out, so only the new PIN can have ended it.
    EXPECT_EQ(m_state->lockedSeconds(), 0);
    EXPECT_EQ(m_state->checkPin("5678"), PinResult::ok);
}

TEST_F(ProfilesStateTest, LockOutAndWrongTriesSurviveARestart)
{
    m_state->setPin("1234");
    enter("0000", 5);
    m_now += 10'500ms;
    restart();
    // 19,500 ms are left of the 30 s, which reads as 19 + 1 = 20.
    EXPECT_EQ(m_state->lockedSeconds(), 20);
    EXPECT_EQ(m_state->checkPin("1234"), PinResult::lockedOut);
    m_now += 21s;
    EXPECT_EQ(m_state->checkPin("1234"), PinResult::ok);

    // Restarting between wrong entries does not buy more tries.
    enter("0000", 3);
    restart();
    // Three tries before the restart and two after it make five, so the second one here locks.
    EXPECT_EQ(enter("0000", 2), (std::vector<PinResult>{PinResult::wrong, PinResult::lockedOut}));

    // A correct entry clears what was stored.
    m_now += 31s;
    EXPECT_EQ(m_state->checkPin("1234"), PinResult::ok);
    restart();
    EXPECT_EQ(m_state->lockedSeconds(), 0);
    EXPECT_EQ(enter("0000", 4), std::vector<PinResult>(4, PinResult::wrong));
}

TEST_F(ProfilesStateTest, ALockOutStoredUnderAClockSetBackLastsAtMostThirtySeconds)
{
    m_state->setPin("1234");
    enter("0000", 5);
    // The stored end of the lock-out now lies 24 h and 30 s ahead. Taken as it stands, it would
    // read as 86,430 seconds below instead of 30.
    m_now -= 24h;
    restart();
    m_now += 1ms;
    EXPECT_EQ(m_state->lockedSeconds(), 30);
}

TEST_F(ProfilesStateTest, WhoNeedsThePinToEnterWhom)
{
    addFamily();
    m_state->setPin("1234");
    struct Case {
        const char *from;
        const char *to;
        bool needsPin;
    };
    // Staying in the current profile is free even if it is locked, entering another locked one
    // needs the PIN, and so does going from a kids profile to a grown-up one. Locked kid to Kid is
    // free because the lock guards entering, not leaving.
    const Case cases[] = {
        {"Main", "Main", false},         {"Main", "Kid", false},
        {"Main", "Locked kid", true},    {"Main", "Locked adult", true},
        {"Kid", "Kid", false},           {"Kid", "Main", true},
        {"Kid", "Locked kid", true},     {"Kid", "Locked adult", true},
        {"Locked kid", "Kid", false},    {"Locked kid", "Locked kid", false},
        {"Locked adult", "Main", false},
    };
    for (const Case &c : cases) {
        // select() switches without asking for the PIN, so a caller has to consult
        // needsPinToEnter() first.
        m_state->select(idOf(c.from));
        EXPECT_EQ(m_state->needsPinToEnter(profile(idOf(c.to))), c.needsPin) << c.from << " -> " << c.to;
    }
}

TEST_F(ProfilesStateTest, SettingsOfAKidsProfileOpenForFiveMinutesAfterThePin)
{
    m_state->add("Kid", true);
    m_state->select(idOf("Kid"));
    EXPECT_FALSE(m_state->settingsLocked());
    m_state->setPin("1234");
    EXPECT_TRUE(m_state->settingsLocked());

    m_state->openSettings();
    EXPECT_FALSE(m_state->settingsLocked());
    m_now += 299s;
    EXPECT_FALSE(m_state->settingsLocked());
    // Exactly 300 s after opening, the window is already over: its end is not part of it.
    m_now += 1s;
    EXPECT_TRUE(m_state->settingsLocked());

    m_state->openSettings();
    // Selecting the profile that is already current also closes the window; no time has passed
    // since openSettings().
    m_state->select(idOf("Kid"));
    EXPECT_TRUE(m_state->settingsLocked());
    m_state->select("main");
    EXPECT_FALSE(m_state->settingsLocked());
}

TEST_F(ProfilesStateTest, ClearingThePinUnlocksProfilesButKeepsKidsFlags)
{
    addFamily();
    m_state->setPin("1234");
    m_state->clearPin();
    EXPECT_FALSE(m_state->hasPin());
    EXPECT_FALSE(m_prefs->contains("pinHash"));
    EXPECT_FALSE(m_prefs->contains("pinSalt"));
    QStringList names;
    for (const Profile &p : m_state->profiles()) {
        EXPECT_FALSE(p.locked) << p.name.toStdString();
        names << p.name + (p.kids ? "*" : "");
    }
    // The star stands for the kids flag, so one comparison covers names, flags and the order of
    // adding.
    EXPECT_EQ(names, (QStringList{"Main", "Kid*", "Locked kid*", "Locked adult"}));
}

TEST_F(ProfilesStateTest, AddingRemovingAndSelectingProfiles)
{
    EXPECT_FALSE(m_state->remove("main"));
    EXPECT_FALSE(m_state->needsPick());

    const Profile anna = m_state->add("  Anna ", false);
    EXPECT_EQ(anna.name, "Anna");
    EXPECT_TRUE(anna.id.startsWith('p'));
    // Frozen clock: the next id is still unique.
    const Profile blank = m_state->add("   ", true);
    // A name that is blank after trimming is replaced by one with the profile's position, here the
    // third.
    EXPECT_EQ(blank.name, "Profile 3");
    EXPECT_NE(blank.id, anna.id);
    EXPECT_TRUE(m_state->needsPick());

    QSignalSpy notified(m_state.get(), &ProfilesState::changed);
    // An unknown id is ignored: no signal, and the pick is still open.
    m_state->select("nobody");
    EXPECT_EQ(notified.count(), 0);
    EXPECT_TRUE(m_state->needsPick());
    m_state->select("main");
    EXPECT_EQ(notified.count(), 1);
    EXPECT_FALSE(m_state->needsPick());

    m_state->select(anna.id);
    EXPECT_TRUE(m_state->remove(anna.id));
    EXPECT_EQ(m_state->currentId(), "main");
    // Removing an unknown id also returns true, so the result does not tell whether a profile was
    // removed.
    EXPECT_TRUE(m_state->remove("not-there"));
    EXPECT_EQ(m_state->profiles().size(), 2u);
}

TEST_F(ProfilesStateTest, ProfilesAndTheCurrentOneAreLoadedFromThePreferences)
{
    const Profile kid = m_state->add("Kid", true);
    m_state->select(kid.id);
    restart();
    ASSERT_EQ(m_state->profiles().size(), 2u);
    EXPECT_EQ(m_state->currentId(), kid.id);
    EXPECT_TRUE(m_state->current().kids);
    // A new run asks again which profile is watching.
    EXPECT_TRUE(m_state->needsPick());
}

TEST_F(ProfilesStateTest, UnreadableStoredProfilesKeepTheSingleMainProfile)
{
    const std::vector<std::pair<const char *, PreferenceValue>> cases = {
        {"not JSON", QStringLiteral("[{\"id\":")},
        {"not a list", QStringLiteral("{\"id\":\"a\",\"name\":\"A\"}")},
        {"an element without a name", QStringLiteral("[{\"id\":\"a\"}]")},
        {"an empty list", QStringLiteral("[]")},
        {"not a text", true},
    };
    for (const auto &[label, stored] : cases) {
        SCOPED_TRACE(label);
        m_prefs->setValue("profiles", stored);
        // The id "a" occurs in two of the broken values, so a partly accepted list would show up
        // as the current profile.
        m_prefs->setString("profileCurrent", "a");
        // A restart is needed here, since reload() can keep the list loaded before, as the next
        // test shows.
        restart();
        ASSERT_EQ(m_state->profiles().size(), 1u);
        EXPECT_EQ(m_state->current().id, "main");
        EXPECT_EQ(m_state->current().name, "Main");
    }
}

TEST_F(ProfilesStateTest, ReloadKeepsTheCurrentProfileUnlessItIsGone)
{
    const Profile kid = m_state->add("Kid", true);
    m_state->select(kid.id);
    m_state->setPin("1234");
    enter("0000", 2);

    // Another writer drops the kids profile and the PIN.
    m_prefs->setString("profiles", R"([{"id":"main","name":"Main"},{"id":"x","name":"X"}])");
    m_prefs->remove("pinHash");
    m_prefs->remove("pinSalt");
    QSignalSpy notified(m_state.get(), &ProfilesState::changed);
    m_state->reload();
    EXPECT_EQ(notified.count(), 1);
    EXPECT_EQ(m_state->currentId(), "main");
    EXPECT_FALSE(m_state->hasPin());
    // Two profiles exist and the picked one is gone, yet the pick made in this run still counts.
    EXPECT_FALSE(m_state->needsPick());
    EXPECT_EQ(m_state->wrongTries(), 2);

    m_state->select("x");
    // With no stored list at all, reload() keeps the profiles it has, so "x" stays current.
    m_prefs->remove("profiles");
    m_state->reload();
    EXPECT_EQ(m_state->currentId(), "x");
    EXPECT_EQ(m_state->profiles().size(), 2u);
}

TEST_F(ProfilesStateTest, ACorruptPreferencesFileFailsInit)
{
    m_state.reset();
    ASSERT_TRUE(m_prefs->flush());
    QFile file(m_dir.filePath("preferences.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\"profiles\":");
    file.close();
    // Built by hand because makeState() calls init() itself, and the exception has to be thrown
    // inside EXPECT_THROW.
    ProfilesState state(makePrefs(), [this] { return m_now; });
    EXPECT_THROW(state.init(), PreferencesError);
}

} // namespace
