import QtQuick
import QtTest
import Brintle
import BrintleTest

// The setup screen as a remote drives it in TV mode: display boxes opened with Select, text
// typed, arrows between the inputs, and Connect pressed.
Item {
    id: root
    width: 1280
    height: 900

    SetupFixture { id: fixture }

    Component {
        id: setupComponent
        SetupScreen {
            anchors.fill: parent
            app: fixture.app
        }
    }

    TestCase {
        id: testCase
        name: "Setup"
        when: windowShown

        ThemeFixture { id: theme }

        function cleanup() {
            theme.reset()
        }

        function focused() {
            return testCase.Window.activeFocusItem
        }

        function typeText(text) {
            for (const c of text)
                keyClick(c)
        }

        // Select opens the focused display box, the text is typed and Return leaves the editor.
        function fill(field, text) {
            compare(focused(), field, "the remote is on " + field.objectName)
            verify(field.showsBox, "a display box in TV mode")
            keyClick(Qt.Key_Select)
            tryVerify(() => field.editing, 2000, field.objectName + " edits")
            typeText(text)
            keyClick(Qt.Key_Return)
            tryVerify(() => !field.editing && focused() === field, 2000, "back on the box")
            compare(findChild(field, "display").text.length, text.length)
        }

        function test_theFormFilledAndSubmittedByKeys() {
            theme.use("marquee", true)
            const screen = createTemporaryObject(setupComponent, root)
            verify(screen)
            waitForRendering(screen)
            const name = findChild(screen, "nameField")
            const address = findChild(screen, "addressField")
            const user = findChild(screen, "userField")
            const password = findChild(screen, "passwordField")
            const connect = findChild(screen, "connect")
            verify(!findChild(screen, "pairing").visible, "pairing is not available yet")
            verify(!findChild(screen, "syncAccount").visible)
            // Listed only once there are some: the desktop form's test may have saved one.
            compare(findChild(screen, "savedSources").visible, fixture.saved("My Provider") !== "")
            compare(address.label, "Server URL (http://host:port)")

            name.forceActiveFocus()
            keyClick(Qt.Key_Select)
            tryVerify(() => name.editing)
            for (let i = 0; i < "My Provider".length; ++i)
                keyClick(Qt.Key_Backspace)
            typeText("Home")
            keyClick(Qt.Key_Return)
            tryVerify(() => !name.editing && focused() === name)
            keyClick(Qt.Key_Down)
            fill(address, fixture.baseUrl)
            keyClick(Qt.Key_Down)
            fill(user, fixture.user)
            keyClick(Qt.Key_Down)
            fill(password, fixture.pass)
            verify(findChild(password, "display").text.indexOf(fixture.pass) < 0, "the password stays hidden")
            keyClick(Qt.Key_Down)
            compare(focused(), connect)
            keyClick(Qt.Key_Select)

            tryVerify(() => fixture.app.loading || fixture.app.hasActive, 10000, "the source loads")
            tryVerify(() => fixture.app.activeName === "Home" && !fixture.app.loading, 30000)
            compare(fixture.app.loadError, "")
            compare(fixture.saved("Home"), "xtream " + fixture.baseUrl + " " + fixture.user)
        }

        // On the desktop the form works as any other: the first empty input has the keys as the
        // screen opens, Tab moves on, Return moves on too and connects from the last input.
        function test_aDesktopFormTypedWithTabAndReturn() {
            theme.use("marquee", false)
            const screen = createTemporaryObject(setupComponent, root)
            verify(screen)
            const address = findChild(screen, "addressField")
            const user = findChild(screen, "userField")
            const password = findChild(screen, "passwordField")
            tryVerify(() => focused() === address.editor, 2000, "the address, the first empty input")
            typeText(fixture.baseUrl)
            keyClick(Qt.Key_Tab)
            compare(focused(), user.editor)
            typeText(fixture.user)
            keyClick(Qt.Key_Return)
            compare(focused(), password.editor, "Return before the last input moves on")
            verify(!fixture.app.loading && !fixture.app.hasActive, "and connects nothing yet")
            typeText(fixture.pass)
            keyClick(Qt.Key_Return)
            tryVerify(() => fixture.app.loading || fixture.app.hasActive, 10000, "Return in the last input connects")
            tryVerify(() => fixture.app.activeName === "My Provider" && !fixture.app.loading, 30000)
            compare(fixture.app.loadError, "")
            compare(fixture.saved("My Provider"), "xtream " + fixture.baseUrl + " " + fixture.user)
        }

        function test_firstFocus_data() {
            return [
                { tag: "a playlist: its address", type: 1, name: "Mine", address: "", to: "addressField" },
                { tag: "no name: the name", type: 0, name: "", address: "", to: "nameField" },
                { tag: "all filled: Connect", type: 1, name: "Mine", address: "http://127.0.0.1:1/a.m3u", to: "connect" },
            ]
        }

        function test_firstFocus(data) {
            theme.use("marquee", false)
            const screen = createTemporaryObject(setupComponent, root)
            screen.setup.typeIndex = data.type
            screen.setup.name = data.name
            screen.setup.address = data.address
            screen.focusInput(screen.setup.firstFocus())
            const target = findChild(screen, data.to)
            compare(focused(), target.editor ? target.editor : target)
        }

        function test_theTypeSelectorSwitchesTheForm() {
            const screen = createTemporaryObject(setupComponent, root)
            const selector = findChild(screen, "typeSelector")
            compare(selector.selected, 0)
            screen.setup.typeIndex = 1
            compare(selector.selected, 1)
            compare(findChild(screen, "addressField").label, "Playlist URL (.m3u)")
            verify(!findChild(screen, "userField").visible)
            verify(!findChild(screen, "passwordField").visible)
            compare(findChild(screen, "loadError").visible, false)
        }
    }
}
