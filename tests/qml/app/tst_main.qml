pragma ComponentBehavior: Bound
import QtQuick
import QtTest
import Brintle
import BrintleTest

TestCase {
    id: testCase
    name: "Main"
    width: 800
    height: 500
    when: windowShown

    RootFixture {
        id: fixture
    }

    Component {
        id: mainComponent
        Main {
            anchors.fill: parent
        }
    }

    Component {
        id: brokenPart
        ScreenPart {
            width: 300
            height: 200
            // A screen that cannot be built: its file is not there.
            component: Qt.createComponent(Qt.resolvedUrl("NoSuchScreen.qml"))
            errorPanel: Component {
                ErrorPanel {}
            }
        }
    }

    property var shown: null

    function makeRoot() {
        const main = createTemporaryObject(mainComponent, testCase, { app: fixture.app })
        verify(main)
        shown = main
        return { fixture: fixture, main: main }
    }

    // The root goes before the state objects it reads, as in the program; the settings go back
    // to a fresh start.
    function cleanup() {
        if (shown) {
            shown.destroy()
            shown = null
            wait(0)
        }
        for (const [key, value] of [["language", "en"], ["tvMode", "off"], ["uiScale", 1.0], ["onboarded", false],
                                   ["layout", "marquee"]])
            compare(fixture.set(key, value), "")
    }

    function test_aFreshStartShowsOnboarding() {
        const root = makeRoot()
        compare(root.fixture.app.firstScreen, "onboarding")
        const onboarding = findChild(root.main, "onboardingRoute")
        verify(onboarding, "onboarding is the home route")
        compare(findChild(onboarding, "stepTitle").text, "Welcome")
        // The program gives the root the focus once it is shown; Next has it from there, so
        // Return walks the wizard at once.
        root.main.forceActiveFocus()
        tryVerify(() => findChild(onboarding, "next").activeFocus, 5000, "Next has the keys")
        keyClick(Qt.Key_Return)
        compare(findChild(onboarding, "stepTitle").text, "Your screen")
        verify(!findChild(root.main, "refreshLine").visible, "nothing refreshes")
        compare(Navigator.stack, findChild(root.main, "route"), "the mini player and every page open on the route")
        verify(findChild(root.main, "popups"))
        verify(findChild(root.main, "notices"))
        compare(findChild(root.main, "syncHost").sync, SyncState)
    }

    function test_settingTheLanguageTranslatesWhatIsShown() {
        const root = makeRoot()
        const skip = findChild(findChild(root.main, "onboardingRoute"), "skip")
        compare(skip.text, "Skip setup")
        compare(root.fixture.set("language", "es"), "")
        compare(skip.text, "Omitir configuración")
        compare(root.fixture.set("language", "en"), "")
        compare(skip.text, "Skip setup")
    }

    function test_aLookPickedInOnboardingRecoloursItAtOnce() {
        const root = makeRoot()
        const onboarding = findChild(root.main, "onboardingRoute")
        onboarding.onboarding.next()
        onboarding.onboarding.next()
        compare(findChild(onboarding, "stepTitle").text, "Pick a look")
        const picker = findChild(onboarding, "layoutPicker")
        verify(picker, "the step shows the layout picker")
        const control = findChild(picker, "card_control")
        control.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Return)
        compare(SettingsState.layout, "control")
        tryCompare(onboarding, "color", Qt.color("#090d13"), 1000, "the wizard takes the control room's background")
        tryCompare(Theme, "accent", Qt.color("#ffb02e"))
        // (Nothing here counts as visible: the test case is not drawn.)
        verify(picker.model.offerShown)
        onboarding.onboarding.next()
        compare(findChild(onboarding, "layoutPicker"), null, "leaving the step drops the picker")
        onboarding.onboarding.back()
        verify(!findChild(onboarding, "layoutPicker").model.offerShown, "a new visit starts without an offer")
        compare(SettingsState.layout, "control")
    }

    function test_finishingOnboardingChangesTheHomeRoute() {
        const root = makeRoot()
        root.fixture.app.finishOnboarding()
        tryVerify(() => findChild(root.main, "setupRoute") !== null)
        compare(findChild(root.main, "onboardingRoute"), null)
    }

    function test_tvModeAndTextScaleReachEveryControl() {
        const root = makeRoot()
        compare(TvScope.tv, false)
        compare(root.fixture.set("tvMode", "on"), "")
        compare(TvScope.tv, true)
        verify(findChild(root.main, "canvas").active)
        compare(root.fixture.set("uiScale", 1.3), "")
        compare(Theme.textScale, 1.3)
        compare(root.fixture.set("tvMode", "off"), "")
        compare(root.fixture.set("uiScale", 1.0), "")
        compare(TvScope.tv, false)
    }

    function test_aPartThatFailsToBuildShowsTheErrorPanel() {
        const part = createTemporaryObject(brokenPart, testCase)
        verify(part.error.length > 0)
        const text = findChild(part, "errorText")
        verify(text, "the error panel stands in")
        compare(text.text, part.error)
        compare(text.textFormat, Text.PlainText)
        verify(part.item.color === Qt.color("#14161d") || String(part.item.color) === "#14161d")
    }
}
