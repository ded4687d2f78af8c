import QtQuick
import QtTest
import Brintle
import BrintleTest

// The onboarding wizard and the profile picker as a remote drives them.
Item {
    id: root
    width: 1100
    height: 800

    Component {
        id: onboardingComponent
        OnboardingScreen {
            anchors.fill: parent
        }
    }
    Component {
        id: pickerComponent
        ProfilePickerScreen {
            anchors.fill: parent
        }
    }

    TestCase {
        name: "OnboardingAndProfiles"
        when: windowShown

        SettingsFixture { id: settingsFixture }
        ProfilesFixture { id: profilesFixture }
        ThemeFixture { id: theme }

        function cleanup() {
            theme.reset()
        }

        function test_selectAloneWalksTheSteps() {
            const screen = createTemporaryObject(onboardingComponent, root, {settings: settingsFixture.settings})
            const finished = signalSpy.createObject(screen, {target: screen, signalName: "finished"})
            const next = findChild(screen, "next")
            for (let step = 0; step < 5; ++step) {
                tryVerify(() => next.activeFocus, 2000, "Next is focused on step " + step)
                compare(screen.onboarding.step, step)
                compare(findChild(screen, "stepText").text, "Step " + (step + 1) + " of 5")
                keyClick(Qt.Key_Return)
            }
            compare(finished.count, 1)
            compare(next.text, "Connect my provider")
        }

        function test_choosingTvWidensTheFrame() {
            const screen = createTemporaryObject(onboardingComponent, root, {settings: settingsFixture.settings})
            screen.onboarding.next()
            const frame = findChild(screen, "frame")
            const row = findChild(screen, "tvWidthRow")
            compare(frame.width, 760)
            verify(!row.visible)
            waitForRendering(screen)
            mouseClick(findChild(screen, "chip_tvMode_1"))
            compare(settingsFixture.settings.tvMode, "on")
            compare(frame.width, 960)
            verify(row.visible, "the TV-width row shows at once")
            verify(findChild(findChild(screen, "chip_tvMode_1"), "check").visible, "TV checked")
            verify(!findChild(findChild(screen, "chip_tvMode_0"), "check").visible)
            mouseClick(findChild(screen, "chip_tvMode_2"))
            compare(frame.width, 760)
        }

        function test_revisitEndsWithDone() {
            const screen = createTemporaryObject(onboardingComponent, root,
                                                 {settings: settingsFixture.settings, revisit: true})
            for (let step = 0; step < 4; ++step)
                screen.onboarding.next()
            compare(findChild(screen, "next").text, "Done")
            compare(findChild(screen, "intro").text,
                    "You are all set. Your provider and everything else stay as they are.")
        }

        function test_pickerFocusesTheCurrentProfile() {
            const picker = createTemporaryObject(pickerComponent, root, {profiles: profilesFixture.profiles})
            const chosen = signalSpy.createObject(picker, {target: picker, signalName: "chosen"})
            tryVerify(() => findChild(picker, "tile0").activeFocus, 2000, "the current profile first")
            waitForRendering(picker)
            const mia = findChild(picker, "tile1")
            const dad = findChild(picker, "tile2")
            verify(findChild(mia, "kids").visible)
            verify(!findChild(mia, "lockBadge").visible)
            verify(findChild(dad, "lockBadge").visible)
            compare(findChild(dad, "letter").text, "D")
            keyClick(Qt.Key_Right)
            verify(mia.activeFocus)
            keyClick(Qt.Key_Return)
            tryCompare(chosen, "count", 1)
            compare(findChild(picker, "tile1").label, "Mia")
            verify(profilesFixture.profiles.currentId !== "main", "Mia is the current profile")
            tryVerify(() => findChild(picker, "tile1").activeFocus, 2000, "and her tile keeps the focus")
        }

        Component {
            id: signalSpy
            SignalSpy {}
        }
    }
}
