// Draws the onboarding steps, the onboarding in TV mode, the profile picker and the PIN keypad
// after a wrong PIN on the test display, over real settings and profiles. With BRINTLE_SHOT_DIR
// set the frames are also saved there as PNG files.
#include "active_theme.h"
#include "controls/tv.h"
#include "platform/json_preferences_store.h"
#include "screens/profiles/profile_picker_screen.h"
#include "state/profiles_state.h"
#include "state/settings_state.h"
#include "support/await_task.h"
#include "support/fake_secure_key_store.h"
#include "support/gl_shots.h"
#include "support/popup_scene.h"

#include <QDir>
#include <QImage>
#include <QQuickView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

using namespace brintle;

namespace {

// Shows the first screens in a real window and drives them by key and mouse, with settings and
// profiles stored in a temporary directory. SetUp creates the profiles, loads the scene and
// returns once the window is active. The tests then wait for a named item to appear or take the
// focus, grab a settled frame, and check item properties and, for the progress bar, pixels. Theme
// and TV scope are shared by the whole process, so TearDown puts them back.
class FirstScreensOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::useTheme(UiLayout::marquee, false, false);
        QCoro::waitFor(m_settings.init());
        m_profiles.init();
        m_profiles.add(QStringLiteral("Mia"), true);
        // copyWith() makes a changed copy, which reaches the stored profiles only through
        // update(). The copy is kept because the picker test switches to it.
        m_dad = m_profiles.add(QStringLiteral("Dad"), false).copyWith(std::nullopt, std::nullopt, true);
        m_profiles.update(m_dad);
        // The PIN is set without naming a profile. The picker test types 1111, which must differ
        // from it.
        m_profiles.setPin(QStringLiteral("2468"));

        m_view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_view.setTitle(QStringLiteral("Brintle first screens test"));
        m_view.setResizeMode(QQuickView::SizeRootObjectToView);
        // Has to come before setSource(), which creates the root object with these values.
        m_view.setInitialProperties({{QStringLiteral("settings"), QVariant::fromValue(&m_settings)},
                                     {QStringLiteral("profiles"), QVariant::fromValue(&m_profiles)}});
        m_view.setSource(
            QUrl::fromLocalFile(QStringLiteral(BRINTLE_SOURCE_DIR "/tests/qml/screens/FirstScreenScene.qml")));
        // The root is null when the scene did not load; value(0) gives an empty error instead of
        // failing when the list is empty.
        ASSERT_NE(m_view.rootObject(), nullptr) << m_view.errors().value(0).toString().toStdString();
        m_view.resize(1280, 800);
        m_view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_view));
        m_view.requestActivate();
        // Items get the active focus only while their window has it, and the tests wait on
        // focusedName().
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_view));
    }

    void TearDown() override
    {
        // Done here rather than in the TV test, because a failed ASSERT leaves a test body early.
        TvScope::instance()->setTv(false);
        test::useTheme(UiLayout::marquee, false, false);
    }

    // Gives null while no item has that name, which the TV test uses to wait for a chip.
    QQuickItem *find(const QString &name) { return test::findItem(m_view.contentItem(), name); }
    [[nodiscard]] QString focusedName() const
    {
        return m_view.activeFocusItem() ? m_view.activeFocusItem()->objectName() : QString();
    }

    // Declared before the store that takes a path in it, so the directory is also removed after
    // the store is gone.
    QTemporaryDir m_dir;
    std::shared_ptr<JsonPreferencesStore> m_prefs =
        std::make_shared<JsonPreferencesStore>(m_dir.filePath(QStringLiteral("preferences.json")));
    SettingsState m_settings{m_prefs, std::make_shared<test::FakeSecureKeyStore>()};
    ProfilesState m_profiles{m_prefs};
    Profile m_dad;
    // Last, so that the scene is destroyed before the settings and profiles it points to.
    QQuickView m_view;
};

TEST_F(FirstScreensOnScreen, OnboardingStepByStep)
{
    const LayoutPalette &palette = LayoutPalette::forLayout(UiLayout::marquee);
    for (int step = 0; step < 5; ++step) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return focusedName() == QStringLiteral("next"); }, 5000))
            << "Next has the focus on step " << step;
        const QImage image = test::grabSettled(m_view);
        test::saveShot(image, QStringLiteral("onboarding-step%1").arg(step));
        EXPECT_EQ(find(QStringLiteral("stepText"))->property("text").toString(),
                  QStringLiteral("Step %1 of 5").arg(step + 1));
        QQuickItem *fill = find(QStringLiteral("progressFill"));
        const QRectF bar = fill->mapRectToScene(QRectF(0, 0, fill->width(), fill->height()));
        // Step 0 fills 1/5 of the track, 0.2, and step 4 fills all of it.
        EXPECT_NEAR(fill->width() / fill->parentItem()->width(), (step + 1) / 5.0, 0.001);
        // Samples 4 pixels inside the right end at half height, clear of the edge. Scene
        // coordinates index the image directly, which assumes one image pixel per scene unit.
        EXPECT_LT(test::colourDistance(image.pixel(int(bar.right()) - 4, int(bar.center().y())), palette.accent.rgb()),
                  40)
            << "the progress is drawn in the accent";
        // Return goes to the focused item, which is why each pass first waits for "next".
        QTest::keyClick(&m_view, Qt::Key_Return);
    }
}

TEST_F(FirstScreensOnScreen, OnboardingInTvMode)
{
    QTest::keyClick(&m_view, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return find(QStringLiteral("chip_tvMode_1")) != nullptr; }, 5000));
    (void)test::grabSettled(m_view);
    // The frame grabbed just before is thrown away; it is there to let the step settle, so that
    // the chip's position is final when it is turned into a click point.
    QQuickItem *tvChip = find(QStringLiteral("chip_tvMode_1"));
    test::useTheme(UiLayout::marquee, true, false);
    QTest::mouseClick(&m_view, Qt::LeftButton, {},
                      tvChip->mapToScene(QPointF(tvChip->width() / 2, tvChip->height() / 2)).toPoint());
    ASSERT_TRUE(m_settings.isTv());
    ASSERT_TRUE(QTest::qWaitFor([&] { return find(QStringLiteral("tvWidthRow"))->isVisible(); }, 5000));
    // Next takes the focus back, as a remote would have it.
    QQuickItem *next = find(QStringLiteral("next"));
    next->forceActiveFocus();
    const QImage image = test::grabSettled(m_view);
    test::saveShot(image, QStringLiteral("onboarding-step1-tv"));
    EXPECT_EQ(find(QStringLiteral("frame"))->width(), 960);
    // Searched under this chip and not the whole window, since another chip could have an item of
    // the same name.
    EXPECT_TRUE(test::findItem(tvChip, QStringLiteral("check"))->isVisible()) << "TV checked";
}

TEST_F(FirstScreensOnScreen, PickerAndPinAfterAWrongEntry)
{
    m_view.rootObject()->setProperty("picker", true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return focusedName() == QStringLiteral("tile0"); }, 5000))
        << "the current profile's tile first";
    QImage image = test::grabSettled(m_view);
    test::saveShot(image, QStringLiteral("profile-picker"));
    // Tiles follow the order of the profiles: "main" is tile0, Mia tile1 and Dad tile2.
    EXPECT_TRUE(find(QStringLiteral("tile2"))->isVisible());

    // The task is held without being awaited, because it can finish only after the key presses
    // below. Focus on "key1" shows that the keypad is up.
    QCoro::Task<bool> switching = switchProfile(find(QStringLiteral("tile2")), &m_profiles, m_dad);
    ASSERT_TRUE(QTest::qWaitFor([&] { return focusedName() == QStringLiteral("key1"); }, 5000));
    // Four digits, as many as the PIN has. No confirming key follows and the error is read without
    // a wait, so the fourth digit alone has to trigger the check.
    for (const char digit : {'1', '1', '1', '1'})
        QTest::keyClick(&m_view, digit);
    QQuickItem *error = find(QStringLiteral("error"));
    ASSERT_EQ(error->property("text").toString(), QStringLiteral("Wrong PIN"));
    image = test::grabSettled(m_view);
    test::saveShot(image, QStringLiteral("pin-wrong"));
    EXPECT_EQ(error->property("color").value<QColor>(), LayoutPalette::forLayout(UiLayout::marquee).accent2)
        << "the second accent";
    // A wrong PIN leaves the keypad open and the task pending. Escape ends it with false, and the
    // current profile stays as it was.
    QTest::keyClick(&m_view, Qt::Key_Escape);
    EXPECT_FALSE(test::awaitTask(std::move(switching)));
    EXPECT_EQ(m_profiles.currentId(), QStringLiteral("main"));
}

} // namespace
