import QtQuick
import QtTest
import Brintle
import BrintleTest

// Arrow keys, lists, sheets and activate keys on a screen of every control (desktop mode).
// A test case is not drawn: the controls under test go beside it, in the root.
Item {
    id: root
    width: 1280
    height: 720

    TestCase {
        id: testCase
        name: "SpatialFocus"
        when: windowShown

        ThemeFixture { id: theme }
        KeyFixture { id: keys }

        Component {
            id: sceneComponent
            ControlsScene {}
        }

        property ControlsScene scene

        function init() {
            theme.reset()
            scene = createTemporaryObject(sceneComponent, root)
            verify(scene)
            waitForRendering(scene)
        }

        function focused() {
            return testCase.Window.activeFocusItem
        }

        function focusedName() {
            const item = focused()
            return item ? item.objectName : ""
        }

        function test_arrowsReachTheNearestControl_data() {
            return [
                { tag: "right along a row", from: "tile0", key: Qt.Key_Right, to: "tile1" },
                { tag: "down a column", from: "tile1", key: Qt.Key_Down, to: "tile4" },
                { tag: "left back", from: "tile4", key: Qt.Key_Left, to: "tile3" },
                { tag: "up back", from: "tile4", key: Qt.Key_Up, to: "tile1" },
                { tag: "past the grid's edge to the field", from: "tile2", key: Qt.Key_Right, to: "field" },
                { tag: "down from the grid to the chips", from: "tile6", key: Qt.Key_Down, to: "chip0" },
                { tag: "from the field into the list", from: "field", key: Qt.Key_Right, to: "row0" },
                { tag: "from the list back to the field", from: "row0", key: Qt.Key_Left, to: "field" },
                { tag: "field to slider", from: "field", key: Qt.Key_Down, to: "slider" },
                { tag: "button to button", from: "openButton", key: Qt.Key_Right, to: "countButton" },
                { tag: "nothing above the first row stays", from: "tile0", key: Qt.Key_Up, to: "tile0" },
            ]
        }

        function itemNamed(name) {
            if (name.startsWith("tile"))
                return scene.tile(Number(name.substring(4)))
            if (name.startsWith("row"))
                return scene.row(Number(name.substring(3)))
            if (name === "chip0")
                return scene.chips.itemAtIndex(0)
            if (name === "field")
                return scene.field.editor
            return scene[name]
        }

        function test_arrowsReachTheNearestControl(data) {
            itemNamed(data.from).forceActiveFocus()
            keyClick(data.key)
            if (data.to === "chip0")
                compare(focused(), scene.chips.itemAtIndex(0))
            else if (data.to === "field")
                compare(focusedName(), "editor") // outside TV mode the field is its editor
            else
                compare(focusedName(), data.to)
        }

        // A screen that has just opened holds the focus on itself or on a pane, which no arrow can
        // leave by geometry alone: the arrow goes in to the first control, unless one lies that way.
        function test_anArrowOnAFocusedPaneEntersIt_data() {
            return [
                { tag: "the whole screen, down", from: "scene", key: Qt.Key_Down, to: "tile0" },
                { tag: "the whole screen, left", from: "scene", key: Qt.Key_Left, to: "tile0" },
                { tag: "a pane with nothing that way", from: "list", key: Qt.Key_Right, to: "row0" },
                { tag: "a pane with a control that way", from: "list", key: Qt.Key_Left, to: "editor" },
            ]
        }

        function test_anArrowOnAFocusedPaneEntersIt(data) {
            const pane = data.from === "scene" ? scene : scene[data.from]
            pane.forceActiveFocus()
            // A list hands its focus on to its current row: taken back, as on a pane just opened.
            if (focused() !== pane)
                focused().focus = false
            compare(focused(), pane)
            keyClick(data.key)
            compare(focusedName(), data.to)
        }

        function test_heldArrowsKeepMovingAcrossTheGrid() {
            scene.tile(0).forceActiveFocus()
            keys.hold(scene.tile(0), Qt.Key_Right, 1)
            compare(focusedName(), "tile2")
        }

        function test_downAtTheLastBuiltRowFocusesTheNext() {
            const list = scene.list
            let last = -1
            for (let i = 0; i < 500; ++i) {
                if (scene.row(i))
                    last = i
            }
            verify(last > 0 && last < 499, "the list builds only part of its rows: " + last)
            verify(!scene.row(last + 1))
            scene.row(last).forceActiveFocus()
            keyClick(Qt.Key_Down)
            compare(focusedName(), "row" + (last + 1))
            const shown = focused().mapToItem(list, 0, 0)
            verify(shown.y >= 0 && shown.y + focused().height <= list.height + 0.5, "scrolled into view: " + shown.y)

            // Far down the list, Up still walks back one row at a time.
            keyClick(Qt.Key_Up)
            compare(focusedName(), "row" + last)
        }

        function test_theListScrollsOnToItsEnd() {
            scene.row(0).forceActiveFocus()
            for (let i = 0; i < 40; ++i)
                keyClick(Qt.Key_Down)
            compare(focusedName(), "row40")
            verify(scene.list.contentY > 0)
        }

        function test_focusStaysInTheOpenSheetAndReturnsToItsOpener() {
            scene.openButton.forceActiveFocus()
            keyClick(Qt.Key_Return)
            tryVerify(() => scene.sheet.opened)
            tryVerify(() => focusedName() === "sheetFirst", 2000, "the sheet's first row takes the focus")
            for (const key of [Qt.Key_Up, Qt.Key_Left, Qt.Key_Right, Qt.Key_Up]) {
                keyClick(key)
                compare(focusedName(), "sheetFirst", "nothing of the screen behind is reached")
            }
            keyClick(Qt.Key_Down)
            compare(focusedName(), "sheetSecond")
            keyClick(Qt.Key_Down)
            compare(focusedName(), "sheetClose")
            keyClick(Qt.Key_Down)
            compare(focusedName(), "sheetClose")

            keyClick(Qt.Key_Escape)
            tryVerify(() => !scene.sheet.visible)
            compare(focusedName(), "openButton")
        }

        function test_backClosesTheSheetAndADoneButtonToo() {
            scene.openButton.forceActiveFocus()
            scene.sheet.open()
            tryVerify(() => scene.sheet.opened)
            keyClick(Qt.Key_Back)
            tryVerify(() => !scene.sheet.visible)
            compare(focusedName(), "openButton")

            scene.sheet.open()
            tryVerify(() => scene.sheet.opened)
            tryVerify(() => focusedName() === "sheetFirst")
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Space)
            tryVerify(() => !scene.sheet.visible)
            compare(focusedName(), "openButton")
        }

        function test_aClickOutsideClosesTheSheet() {
            scene.countButton.forceActiveFocus()
            scene.sheet.open()
            tryVerify(() => scene.sheet.opened)
            mouseClick(root, 100, 80) // on tile 0, under the dimmed sheet
            tryVerify(() => !scene.sheet.visible)
            compare(scene.taps.length, 0, "the click went to the sheet, not to what is under it")
        }

        function test_eachActivateKeyPressesASurfaceAndAButton_data() {
            return [
                { tag: "Select", key: Qt.Key_Select, modifiers: Qt.NoModifier },
                { tag: "Return", key: Qt.Key_Return, modifiers: Qt.NoModifier },
                { tag: "keypad Enter", key: Qt.Key_Enter, modifiers: Qt.KeypadModifier },
                { tag: "Space", key: Qt.Key_Space, modifiers: Qt.NoModifier },
            ]
        }

        function test_eachActivateKeyPressesASurfaceAndAButton(data) {
            scene.tile(4).forceActiveFocus()
            keyClick(data.key, data.modifiers)
            compare(scene.taps, ["tile4"])

            scene.countButton.forceActiveFocus()
            keyClick(data.key, data.modifiers)
            compare(scene.buttonClicks, 1)
        }

        function test_aHeldActivateKeyPressesOnce() {
            scene.tile(4).forceActiveFocus()
            keys.hold(scene.tile(4), Qt.Key_Return, 3)
            compare(scene.taps, ["tile4"])
        }

        function test_heldDownOnTheSliderMovesTheFocusOnce() {
            scene.slider.forceActiveFocus()
            keys.hold(scene.slider, Qt.Key_Down, 4)
            compare(focusedName(), "openButton")
            compare(scene.slider.value, 40)

            scene.slider.forceActiveFocus()
            keys.hold(scene.slider, Qt.Key_Up, 4)
            compare(focusedName(), "editor")
        }

        function test_leftAndRightChangeTheSlider() {
            scene.slider.forceActiveFocus()
            keyClick(Qt.Key_Right)
            compare(scene.slider.value, 50)
            keyClick(Qt.Key_Left)
            keyClick(Qt.Key_Left)
            compare(scene.slider.value, 30)
            compare(focusedName(), "slider")
        }

        function test_chipsTakeTheArrowsAndScrollIntoView() {
            const chips = scene.chips
            chips.itemAtIndex(0).forceActiveFocus()
            for (let i = 0; i < 6; ++i)
                keyClick(Qt.Key_Right)
            const chip = chips.itemAtIndex(6)
            verify(chip)
            compare(focused(), chip)
            verify(chips.contentX > 0, "the row scrolled to its last chip")
            keyClick(Qt.Key_Return)
            compare(chips.selected, 6)
        }
    }
}
