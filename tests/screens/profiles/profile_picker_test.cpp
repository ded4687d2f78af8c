// The profile picker's rules over the real profiles and a real preferences file: avatar
// colours and letters, when switching asks for the PIN and with which hint, the switch through
// the keypad in an offscreen window, and the tiles the picker shows.
#include "screens/profiles/profile_picker_screen.h"

#include "platform/json_preferences_store.h"
#include "state/profiles_state.h"
#include "support/await_task.h"
#include "support/popup_scene.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using namespace brintle;
using namespace std::chrono_literals;

namespace {

TEST(AvatarColor, FollowsTheSumOfTheIdsCodeUnits)
{
    EXPECT_EQ(avatarColor(QStringLiteral("main")).rgba(), 0xFFFFB02Eu) << "421 % 6 = 1";
    EXPECT_EQ(avatarColor(QString()).rgba(), 0xFFFF3D71u);
    EXPECT_EQ(avatarColor(QStringLiteral("p1734")), avatarColor(QStringLiteral("4p371")))
        << "the same characters in another order";
    EXPECT_EQ(avatarColor(QStringLiteral("b")).rgba(), 0xFF2FBF8Fu) << "98 % 6 = 2";
    EXPECT_EQ(avatarColor(QStringLiteral("\U0001F600")).rgba(), 0xFFFFB02Eu)
        << "code units: 0xD83D + 0xDE00 = 112 189, % 6 = 1 (the code point would give 4)";
}

TEST(AvatarLetter, IsTheFirstCharacterAsSeen)
{
    struct Case {
        QString name;
        QString letter;
    };
    const Case cases[] = {
        {QString(), QStringLiteral("?")},
        {QStringLiteral("   "), QStringLiteral("?")},
        {QStringLiteral(" émile"), QStringLiteral("É")},
        {QStringLiteral("e\u0301mile"), QStringLiteral("E\u0301")},
        {QStringLiteral("anna"), QStringLiteral("A")},
        // A flag: two regional indicators.
        {QStringLiteral("\U0001F1EB\U0001F1F7 Marie"), QStringLiteral("\U0001F1EB\U0001F1F7")},
        // A family joined by zero-width joiners.
        {QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467 Home"),
         QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467")},
        {QStringLiteral("\U0001D49C bc"), QStringLiteral("\U0001D49C")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(avatarLetter(c.name), c.letter) << c.name.toStdString();
}

class ProfileSwitch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_profiles.init();
        m_kid = m_profiles.add(QStringLiteral("Kid"), true);
        m_now += 1ms;
        m_otherKid = m_profiles.add(QStringLiteral("Other kid"), true);
        m_now += 1ms;
        m_locked = m_profiles.add(QStringLiteral("Dad"), false).copyWith(std::nullopt, std::nullopt, true);
        m_profiles.update(m_locked);
    }

    [[nodiscard]] Profile main() const { return m_profiles.profiles().front(); }

    QTemporaryDir m_dir;
    std::chrono::system_clock::time_point m_now{std::chrono::sys_days{std::chrono::year{2026} / 12 / 16} + 20h};
    ProfilesState m_profiles{std::make_shared<JsonPreferencesStore>(m_dir.filePath(QStringLiteral("preferences.json"))),
                             [this] { return m_now; }};
    Profile m_kid;
    Profile m_otherKid;
    Profile m_locked;
};

TEST_F(ProfileSwitch, WhenThePinIsAskedAndWithWhichHint)
{
    const QString leaving = QStringLiteral("Leaving a Kids profile needs the PIN.");
    const QString dadLocked = QStringLiteral("Dad is locked.");
    struct Case {
        const char *name;
        bool pin;
        QString from;
        Profile to;
        std::optional<QString> hint;
    };
    const Case cases[] = {
        {"NoPinLockedProfile", false, main().id, m_locked, std::nullopt},
        {"NoPinLeavingKids", false, m_kid.id, main(), std::nullopt},
        {"GrownUpToKids", true, main().id, m_kid, std::nullopt},
        {"KidsToKids", true, m_kid.id, m_otherKid, std::nullopt},
        {"KidsToGrownUp", true, m_kid.id, main(), leaving},
        {"ToALockedProfile", true, main().id, m_locked, dadLocked},
        {"KidsToALockedProfile", true, m_kid.id, m_locked, dadLocked},
        {"TheCurrentLockedProfile", true, m_locked.id, m_locked, std::nullopt},
    };
    for (const Case &c : cases) {
        if (c.pin)
            m_profiles.setPin(QStringLiteral("2468"));
        else
            m_profiles.clearPin();
        m_profiles.select(c.from);
        EXPECT_EQ(switchPinHint(m_profiles, c.to), c.hint) << c.name;
        if (!c.hint) {
            EXPECT_TRUE(test::awaitTask(switchProfile(nullptr, &m_profiles, c.to))) << c.name << ": no dialog";
            EXPECT_EQ(m_profiles.currentId(), c.to.id) << c.name;
        }
    }
}

TEST_F(ProfileSwitch, LeavingKidsGoesThroughTheKeypad)
{
    test::PopupScene scene;
    m_profiles.setPin(QStringLiteral("2468"));
    m_profiles.select(m_kid.id);

    QCoro::Task<bool> wrong = switchProfile(scene.caller(), &m_profiles, main());
    ASSERT_TRUE(scene.waitFor(QStringLiteral("pinPad")));
    EXPECT_EQ(scene.find(QStringLiteral("title"))->property("text").toString(), QStringLiteral("Enter PIN"));
    EXPECT_EQ(scene.find(QStringLiteral("hint"))->property("text").toString(),
              QStringLiteral("Leaving a Kids profile needs the PIN."));
    scene.type(QStringLiteral("1111"));
    scene.key(Qt::Key_Escape);
    EXPECT_FALSE(test::awaitTask(std::move(wrong)));
    EXPECT_EQ(m_profiles.currentId(), m_kid.id) << "the current profile stays";

    QCoro::Task<bool> right = switchProfile(scene.caller(), &m_profiles, m_locked);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QQuickItem *hint = scene.find(QStringLiteral("hint"));
            return hint && hint->isVisible() && hint->property("text").toString() == QStringLiteral("Dad is locked.");
        },
        5000));
    scene.type(QStringLiteral("2468"));
    EXPECT_TRUE(test::awaitTask(std::move(right)));
    EXPECT_EQ(m_profiles.currentId(), m_locked.id);
    EXPECT_FALSE(m_profiles.needsPick()) << "a profile has been chosen in this run";
}

TEST_F(ProfileSwitch, TheTilesFollowTheProfiles)
{
    ProfilePickerModel picker;
    QAbstractItemModelTester tester(&picker, QAbstractItemModelTester::FailureReportingMode::Fatal);
    picker.setProfiles(&m_profiles);
    ASSERT_EQ(picker.rowCount(), 4);
    const auto at = [&](int row, ProfilePickerModel::Roles role) { return picker.data(picker.index(row), role); };
    EXPECT_EQ(at(0, ProfilePickerModel::NameRole).toString(), main().name);
    EXPECT_EQ(at(0, ProfilePickerModel::ColorRole).value<QColor>().rgba(), 0xFFFFB02Eu);
    EXPECT_EQ(at(3, ProfilePickerModel::LetterRole).toString(), QStringLiteral("D"));
    EXPECT_TRUE(at(1, ProfilePickerModel::KidsRole).toBool());
    EXPECT_FALSE(at(3, ProfilePickerModel::LockBadgeRole).toBool()) << "no badge without a PIN";
    EXPECT_EQ(picker.currentRow(), 0);

    QSignalSpy reset(&picker, &QAbstractItemModel::modelReset);
    m_profiles.setPin(QStringLiteral("2468"));
    EXPECT_TRUE(at(3, ProfilePickerModel::LockBadgeRole).toBool());
    m_profiles.select(m_otherKid.id);
    EXPECT_EQ(picker.currentRow(), 2);
    EXPECT_TRUE(at(2, ProfilePickerModel::CurrentRole).toBool());
    (void)m_profiles.checkPin(QStringLiteral("0000"));
    EXPECT_EQ(reset.count(), 0) << "the same tiles stay, and with them the focus";

    m_profiles.add(QStringLiteral("Guest"), false);
    EXPECT_EQ(picker.rowCount(), 5);
    EXPECT_EQ(reset.count(), 1);
}

} // namespace
