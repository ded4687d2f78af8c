import QtQuick
import QtQuick.Window
import QtTest
import Brintle
import BrintleTest

// Sheets and dialogs drawn on the TV canvas of a 1920×1080 window: at its scale, 1.5×.
// A test case is not drawn: the controls under test go beside it, in the root.
Item {
    id: root
    width: 1920
    height: 1080

    ControlsScene {
        id: scene
        anchors.fill: parent
        tv: true
    }

    TestCase {
        id: testCase
        name: "TvPopups"
        when: windowShown

        ThemeFixture { id: theme }
        PopupFixture { id: popups }

        function initTestCase() {
            theme.use("marquee", true)
        }

        function cleanupTestCase() {
            theme.reset()
        }

        function test_theCanvasIsScaled() {
            compare(testCase.Window.width, 1920)
            compare(scene.canvas.contentScale, 1.5)
            compare(scene.canvas.contentItem.width, 1280)
            compare(scene.canvas.contentItem.height, 720)
        }

        function test_aSheetIsDrawnAtTheCanvasScale() {
            scene.sheet.open()
            tryVerify(() => scene.sheet.opened)
            compare(scene.sheet.scale, 1.5)
            compare(scene.sheet.width, 560)
            const item = scene.sheet.background.parent
            const topLeft = item.mapToItem(null, 0, 0)
            const bottomRight = item.mapToItem(null, item.width, item.height)
            fuzzyCompare(bottomRight.x - topLeft.x, 840, 0.5)
            fuzzyCompare(bottomRight.y, 1080, 0.5)
            fuzzyCompare((topLeft.x + bottomRight.x) / 2, 960, 0.5)
            keyClick(Qt.Key_Escape)
            tryVerify(() => !scene.sheet.visible)
        }

        function test_aDialogIsDrawnAtTheCanvasScale() {
            scene.tile(0).forceActiveFocus()
            popups.confirm(scene, "Delete \"Kids\"?", "Its lists are deleted from this device.", "Delete")
            const focused = () => testCase.Window.activeFocusItem
            tryVerify(() => focused() && focused().objectName === "cancel")
            let item = focused()
            while (item && !item.toString().startsWith("QQuickPopupItem"))
                item = item.parent
            verify(item, "the dialog's own item")
            compare(item.scale, 1.5)
            const centre = item.mapToItem(null, item.width / 2, item.height / 2)
            fuzzyCompare(centre.x, 960, 0.5)
            fuzzyCompare(centre.y, 540, 0.5)
            keyClick(Qt.Key_Back)
            tryVerify(() => popups.finished)
            compare(popups.answer, false)
        }
    }
}
