// The PIN keypad over the real profiles and a real preferences file, in an offscreen window:
// typing, refusals, the lock-out on an injected clock, the ways of leaving, and a new PIN
// entered twice.
#include "widgets/pin_dialog.h"

#include "platform/json_preferences_store.h"
#include "state/profiles_state.h"
#include "support/await_task.h"
#include "support/popup_scene.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace brintle;
using namespace std::chrono_literals;

namespace {

class PinDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The profiles are set up first, and then get the PIN that the tests type as the right
        // one.
        m_profiles.init();
        m_profiles.setPin(QStringLiteral("2468"));
    }

    // Opens askPin and waits for the keypad.
    QCoro::Task<bool> ask(QString hint = {})
    {
        // The task runs up to its first wait as soon as it is called, so the keypad opens without
        // anyone awaiting it. The test types first and awaits the returned task for the answer
        // afterwards.
        QCoro::Task<bool> asking = askPin(m_scene.caller(), &m_profiles, {}, std::move(hint));
        EXPECT_TRUE(m_scene.waitFor(QStringLiteral("pinPad"))) << "the keypad opens";
        return asking;
    }

    // Needs an open keypad, as the item found is used without a check; the same goes for dots().
    [[nodiscard]] QString error() { return m_scene.find(QStringLiteral("error"))->property("text").toString(); }
    [[nodiscard]] int dots()
    {
        int filled = 0;
        for (int i = 0; i < 4; ++i)
            filled += m_scene.find(QStringLiteral("dot%1").arg(i))->property("filled").toBool() ? 1 : 0;
        return filled;
    }
    [[nodiscard]] bool open() { return m_scene.find(QStringLiteral("pinPad")) != nullptr; }

    // The folder and the clock value come before the profiles, whose constructor arguments use
    // both.
    QTemporaryDir m_dir;
    // A fixed start, so the tests do not depend on the day they run. Adding to it is how a test
    // lets time pass.
    std::chrono::system_clock::time_point m_now{std::chrono::sys_days{std::chrono::year{2026} / 12 / 16} + 20h};
    ProfilesState m_profiles{std::make_shared<JsonPreferencesStore>(m_dir.filePath(QStringLiteral("preferences.json"))),
                             // A clock that moves a little with every reading, as a real one does.
                             [this] { return m_now += 1ms; }};
    test::PopupScene m_scene;
};

TEST_F(PinDialogTest, WithoutAPinTheAnswerIsYesAndNothingIsShown)
{
    m_profiles.clearPin();
    EXPECT_TRUE(test::awaitTask(askPin(m_scene.caller(), &m_profiles)));
    // Without a PIN the question is answered before a window is looked for, so a null caller is
    // fine here.
    EXPECT_TRUE(test::awaitTask(askPin(nullptr, &m_profiles))) << "no window is needed either";
    EXPECT_FALSE(open());
}

TEST_F(PinDialogTest, TheRightPinClosesAtTheFourthDigit)
{
    QCoro::Task<bool> asking = ask();
    EXPECT_EQ(m_scene.find(QStringLiteral("title"))->property("text").toString(), QStringLiteral("Enter PIN"));
    m_scene.type(QStringLiteral("246"));
    // Three digits wait for more. There is no key to confirm: the fourth digit alone sends the PIN
    // off to be checked.
    EXPECT_EQ(dots(), 3);
    EXPECT_TRUE(open());
    m_scene.type(QStringLiteral("8"));
    EXPECT_TRUE(test::awaitTask(std::move(asking)));
    EXPECT_EQ(m_profiles.wrongTries(), 0);
}

TEST_F(PinDialogTest, AWrongPinIsRefusedAndTheNextDigitClearsTheText)
{
    QCoro::Task<bool> asking = ask();
    m_scene.key(Qt::Key_Backspace);
    EXPECT_EQ(dots(), 0) << "Backspace with nothing entered does nothing";
    m_scene.type(QStringLiteral("1111"));
    EXPECT_EQ(error(), QStringLiteral("Wrong PIN"));
    EXPECT_EQ(dots(), 0) << "the dots are emptied";
    EXPECT_TRUE(open());
    m_scene.type(QStringLiteral("2"));
    EXPECT_EQ(error(), QString()) << "the next digit clears the text";
    EXPECT_EQ(dots(), 1);
    // Together with the digit above this makes 2222, the second wrong PIN. That stays below the
    // five that would lock the entry.
    m_scene.type(QStringLiteral("222"));
    EXPECT_EQ(error(), QStringLiteral("Wrong PIN"));
    m_scene.key(Qt::Key_Backspace);
    EXPECT_EQ(error(), QStringLiteral("Wrong PIN")) << "Backspace after a refusal keeps it";
    // Typing 24 and taking back the 4 leaves 2; with 468 after it the entry is 2468, so Backspace
    // removes exactly the last digit.
    m_scene.type(QStringLiteral("24"));
    m_scene.key(Qt::Key_Backspace);
    EXPECT_EQ(dots(), 1);
    m_scene.type(QStringLiteral("468"));
    EXPECT_TRUE(test::awaitTask(std::move(asking)));
}

TEST_F(PinDialogTest, FiveWrongPinsLockEntryForThirtySeconds)
{
    QCoro::Task<bool> asking = ask();
    for (int i = 0; i < 4; ++i) {
        m_scene.type(QStringLiteral("0000"));
        ASSERT_EQ(error(), QStringLiteral("Wrong PIN"));
    }
    // The first four refusals say "Wrong PIN"; the fifth is the one that starts the lock, and its
    // text already says so.
    m_scene.type(QStringLiteral("0000"));
    EXPECT_EQ(error(), QStringLiteral("Too many tries. Wait 30 seconds."));
    EXPECT_EQ(dots(), 0);
    // The clock also gains a millisecond with each reading, so a little over 10 seconds have
    // passed. That the text says 20 and not 19 shows that the part of a second still left is
    // counted as a full one.
    m_now += 10s;
    m_scene.type(QStringLiteral("2468"));
    EXPECT_EQ(error(), QStringLiteral("Too many tries. Wait 20 seconds.")) << "even the right PIN is refused";
    EXPECT_TRUE(open());
    m_now += 19s;
    m_scene.type(QStringLiteral("2468"));
    EXPECT_EQ(error(), QStringLiteral("Too many tries. Wait 1 seconds."));
    // The profiles count whole seconds toward zero, so the last one lasts until 31 s.
    m_now += 1s;
    m_scene.type(QStringLiteral("2468"));
    EXPECT_EQ(error(), QStringLiteral("Too many tries. Wait 1 seconds."));
    EXPECT_TRUE(open());
    // 10 + 19 + 1 + 1 make 31 seconds since the lock. The right PIN typed meanwhile was refused
    // each time, but did not make the lock any longer.
    m_now += 1s;
    m_scene.type(QStringLiteral("2468"));
    EXPECT_TRUE(test::awaitTask(std::move(asking)));
}

struct LeaveCase {
    // Becomes the last part of the test's name, for which GoogleTest allows letters, digits and
    // underscores.
    const char *name;
    std::function<void(test::PopupScene &)> leave;
};

class PinDialogLeaving : public PinDialogTest, public ::testing::WithParamInterface<LeaveCase>
{};

TEST_P(PinDialogLeaving, GivesNothing)
{
    QCoro::Task<bool> asking = ask();
    // Leaves with two digits entered, to show that a half-typed PIN is dropped and the answer is a
    // plain no.
    m_scene.type(QStringLiteral("24"));
    GetParam().leave(m_scene);
    EXPECT_FALSE(test::awaitTask(std::move(asking)));
    // The first keypad has to be gone before the next is asked for; otherwise the wait below could
    // find the old one and the test would leave that.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !open(); }, 5000)) << "the keypad is gone";

    QCoro::Task<std::optional<QString>> choosing = askNewPin(m_scene.caller());
    ASSERT_TRUE(m_scene.waitFor(QStringLiteral("pinPad")));
    GetParam().leave(m_scene);
    EXPECT_EQ(test::awaitTask(std::move(choosing)), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, PinDialogLeaving,
    ::testing::Values(LeaveCase{"CancelKey",
                                [](test::PopupScene &scene) {
                                    QQuickItem *cancel = scene.find(QStringLiteral("keyCancel"));
                                    ASSERT_TRUE(cancel);
                                    // A point inside the key is mapped to the window, so the click
                                    // goes the way a real one does and does not depend on where
                                    // the keypad is laid out.
                                    QTest::mouseClick(&scene.view(), Qt::LeftButton, {},
                                                      cancel->mapToScene(QPointF(20, 20)).toPoint());
                                }},
                      LeaveCase{"Escape", [](test::PopupScene &scene) { scene.key(Qt::Key_Escape); }},
                      LeaveCase{"Back", [](test::PopupScene &scene) { scene.key(Qt::Key_Back); }},
                      LeaveCase{"ClickOutside",
                                [](test::PopupScene &scene) {
                                    // Close to the window's corner, where the keypad does not
                                    // reach.
                                    QTest::mouseClick(&scene.view(), Qt::LeftButton, {}, QPoint(8, 8));
                                }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PinDialogTest, ANewPinIsEnteredTwice)
{
    QCoro::Task<std::optional<QString>> choosing = askNewPin(m_scene.caller());
    ASSERT_TRUE(m_scene.waitFor(QStringLiteral("pinPad")));
    EXPECT_EQ(m_scene.find(QStringLiteral("title"))->property("text").toString(), QStringLiteral("Choose a PIN"));
    EXPECT_EQ(m_scene.find(QStringLiteral("hint"))->property("text").toString(),
              QStringLiteral("Four digits. It guards Kids profiles and locked profiles."));
    m_scene.type(QStringLiteral("1357"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // During the change to the second entry the title may be missing or hidden, so each
            // try looks it up anew and checks it before reading its text.
            QQuickItem *title = m_scene.find(QStringLiteral("title"));
            return title && title->isVisible()
                && title->property("text").toString() == QStringLiteral("Enter it again");
        },
        5000));
    EXPECT_FALSE(m_scene.find(QStringLiteral("hint"))->isVisible()) << "no hint the second time";
    // A mismatch keeps the first PIN and asks for the second again: typing 1357 once more is
    // enough, and the first step is not repeated.
    m_scene.type(QStringLiteral("1358"));
    EXPECT_EQ(error(), QStringLiteral("The two PINs do not match"));
    EXPECT_EQ(dots(), 0);
    m_scene.type(QStringLiteral("1357"));
    EXPECT_EQ(test::awaitTask(std::move(choosing)), QStringLiteral("1357"));
}

TEST_F(PinDialogTest, ANewPinGivesNothingOnceItsScreenIsGone)
{
    QQuickItem *screen = m_scene.screen();
    QCoro::Task<std::optional<QString>> choosing = askNewPin(screen);
    ASSERT_TRUE(m_scene.waitFor(QStringLiteral("pinPad")));
    m_scene.type(QStringLiteral("13"));
    // Takes the screen out of its window without deleting it, as when its page is left while the
    // question is still open.
    screen->setParentItem(nullptr);
    EXPECT_EQ(test::awaitTask(std::move(choosing)), std::nullopt);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !open(); }, 5000)) << "no second keypad";
}

TEST(PinPadModel, AFifthDigitIsIgnored)
{
    int checks = 0;
    // The check returns the text of a refusal, or nothing when the PIN is accepted.
    PinPadModel pad(QStringLiteral("Enter PIN"), {}, [&](const QString &) -> std::optional<QString> {
        ++checks;
        return std::nullopt;
    });
    QSignalSpy accepted(&pad, &PinPadModel::accepted);
    // The fifth key returns true as well: it is taken and dropped, and not passed on to something
    // else. The check does not run again, so one entry can't be accepted twice.
    for (const char *key : {"9", "8", "7", "6", "5"})
        EXPECT_TRUE(pad.key(0, QString::fromLatin1(key)));
    // After an accepted PIN the digits stay, unlike after a refusal, where the dots are emptied.
    EXPECT_EQ(pad.entered(), QStringLiteral("9876"));
    EXPECT_EQ(checks, 1);
    ASSERT_EQ(accepted.count(), 1);
    EXPECT_EQ(accepted.front().front().toString(), QStringLiteral("9876"));
    EXPECT_EQ(pad.dotsLabel(), QStringLiteral("4 of 4 digits entered"));
    EXPECT_FALSE(pad.key(Qt::Key_Right, {})) << "arrows are left to the focus";
    EXPECT_FALSE(pad.key(Qt::Key_A, QStringLiteral("a")));
    // The typed text decides and not the key code: Key_1 with two characters is turned down, while
    // the digits above came with key code 0.
    EXPECT_FALSE(pad.key(Qt::Key_1, QStringLiteral("12"))) << "only one typed digit counts";
}

} // namespace
