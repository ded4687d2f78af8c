import QtQuick
import QtTest
import Brintle
import BrintleTest

// The text field in TV mode (display box, then editing) and on the desktop.
// A test case is not drawn: the controls under test go beside it, in the root.
Item {
    id: root
    width: 600
    height: 400

    TestCase {
        id: testCase
        name: "TvTextField"
        when: windowShown

        ThemeFixture { id: theme }

        Component {
            id: sceneComponent

            Column {
                id: column

                property alias above: above
                property alias field: field
                property alias below: below
                property var submittedTexts: []
                property var editingAtSubmit: []
                property var changes: []

                x: 20
                y: 20
                spacing: 12

                ThemeButton {
                    id: above
                    objectName: "above"
                    text: "Above"
                }
                TvTextField {
                    id: field
                    objectName: "field"
                    width: 400
                    label: "Name"
                    onSubmitted: text => {
                        column.submittedTexts = column.submittedTexts.concat([text])
                        column.editingAtSubmit = column.editingAtSubmit.concat([field.editing])
                    }
                    onChanged: text => column.changes = column.changes.concat([text])
                }
                ThemeButton {
                    id: below
                    objectName: "below"
                    text: "Below"
                }
            }
        }

        property Item scene

        function init() {
            theme.use("marquee", true)
            scene = createTemporaryObject(sceneComponent, root)
            verify(scene)
            waitForRendering(scene)
        }

        function cleanup() {
            theme.reset()
        }

        function focused() {
            return testCase.Window.activeFocusItem
        }

        function editor() {
            return scene.field.editor
        }

        function startEditing() {
            scene.field.forceActiveFocus()
            keyClick(Qt.Key_Return)
            verify(scene.field.editing)
            tryVerify(() => editor().activeFocus)
        }

        function test_arrowsLeaveTheDisplayBox() {
            scene.field.forceActiveFocus()
            verify(scene.field.showsBox)
            keyClick(Qt.Key_Down)
            compare(focused(), scene.below)
            keyClick(Qt.Key_Up)
            compare(focused(), scene.field)
            keyClick(Qt.Key_Up)
            compare(focused(), scene.above)
            verify(!scene.field.editing)
        }

        function test_activateKeysButSpaceStartEditing_data() {
            return [
                { tag: "Select", key: Qt.Key_Select, modifiers: Qt.NoModifier, edits: true },
                { tag: "Return", key: Qt.Key_Return, modifiers: Qt.NoModifier, edits: true },
                { tag: "keypad Enter", key: Qt.Key_Enter, modifiers: Qt.KeypadModifier, edits: true },
                { tag: "Space", key: Qt.Key_Space, modifiers: Qt.NoModifier, edits: false },
            ]
        }

        function test_activateKeysButSpaceStartEditing(data) {
            scene.field.text = "Kids"
            scene.field.forceActiveFocus()
            keyClick(data.key, data.modifiers)
            compare(scene.field.editing, data.edits)
            if (data.edits) {
                tryVerify(() => editor().activeFocus)
                compare(editor().cursorPosition, 4, "the cursor is in the field, after the text")
            } else {
                compare(focused(), scene.field)
                compare(scene.field.text, "Kids")
            }
        }

        function test_aClickStartsEditing() {
            mouseClick(scene.field)
            verify(scene.field.editing)
            tryVerify(() => editor().activeFocus)
        }

        function test_backKeysKeepTheTextAndReturnToTheBox_data() {
            return [
                { tag: "Escape", key: Qt.Key_Escape },
                { tag: "Back", key: Qt.Key_Back },
            ]
        }

        function test_backKeysKeepTheTextAndReturnToTheBox(data) {
            startEditing()
            keyClick("a")
            keyClick("b")
            keyClick(data.key)
            verify(!scene.field.editing)
            compare(scene.field.text, "ab")
            compare(scene.changes, ["a", "ab"])
            tryVerify(() => focused() === scene.field, 1000, "the remote stays on the field")
            compare(findChild(scene.field, "display").text, "ab")
        }

        function test_theCallersNodeGetsTheFocusBack() {
            scene.field.focusNode = scene.below
            startEditing()
            keyClick(Qt.Key_Back)
            tryVerify(() => focused() === scene.below)
        }

        function test_submittingTellsBeforeLeaving() {
            startEditing()
            keyClick("x")
            keyClick(Qt.Key_Return)
            compare(scene.submittedTexts, ["x"])
            compare(scene.editingAtSubmit, [true], "told while still editing")
            verify(!scene.field.editing)
            tryVerify(() => focused() === scene.field)
            verify(!scene.field.editing, "the key that submitted does not open the box again")
        }

        function test_losingFocusStopsEditingWhereTheFocusWent() {
            startEditing()
            scene.above.forceActiveFocus()
            verify(!scene.field.editing)
            wait(50)
            compare(focused(), scene.above)
        }

        function test_anObscuredFieldShowsOneDotPerCharacter() {
            scene.field.obscureText = true
            scene.field.text = "s3cr\u00e9t"
            compare(findChild(scene.field, "display").text, "••••••")
            startEditing()
            compare(editor().echoMode, TextInput.Password)
        }

        function test_maxLengthLimitsTypingOnly() {
            const given = "x".repeat(40)
            scene.field.maxLength = 30
            scene.field.text = given
            compare(editor().text, given, "a longer text given to the field stays")
            startEditing()
            keyClick("y")
            compare(scene.field.text, given)

            scene.field.text = ""
            for (let i = 0; i < 30; ++i)
                keyClick("z")
            compare(scene.field.text.length, 30)
            keyClick("z")
            compare(scene.field.text.length, 30, "a 31st character is refused")
        }

        function test_outsideTvModeTheFieldIsItsEditor() {
            theme.use("marquee", false)
            verify(!scene.field.showsBox)
            scene.field.forceActiveFocus()
            compare(focused(), editor())
            keyClick("q")
            compare(scene.field.text, "q")
            keyClick(Qt.Key_Down)
            compare(focused(), scene.below)
            keyClick(Qt.Key_Up)
            compare(focused(), editor())
            keyClick(Qt.Key_Return)
            compare(scene.submittedTexts, ["q"])
            keyClick(Qt.Key_Escape)
            compare(focused(), editor(), "Escape is left to whatever encloses the field")
        }
    }
}
