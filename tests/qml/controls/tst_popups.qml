import QtQuick
import QtTest
import Brintle
import BrintleTest

// confirmDialog and toast as a screen's code calls them.
// A test case is not drawn: the controls under test go beside it, in the root.
Item {
    id: root
    width: 1280
    height: 720

    TestCase {
        id: testCase
        name: "Popups"
        when: windowShown

        ThemeFixture { id: theme }
        PopupFixture { id: popups }

        Component {
            id: sceneComponent
            ControlsScene {}
        }
        Component {
            id: contextComponent
            Item {}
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

        function openConfirm() {
            scene.tile(4).forceActiveFocus()
            popups.confirm(scene, "Remove \"<b>News</b>\"?", "The saved login is deleted from this device.", "Remove")
            tryVerify(() => focused() && focused().objectName === "cancel", 2000, "Cancel is focused first")
            return focused()
        }

        function dialogOf(item) {
            let p = item
            while (p && !p.header)
                p = p.parent
            return p
        }

        function test_cancelIsFocusedFirstAndTheTextsAreShownAsGiven() {
            const cancel = openConfirm()
            compare(findChild(cancel, "label").text, "Cancel")
            const dialog = dialogOf(cancel)
            verify(dialog, "the dialog's own item")
            compare(dialog.header.text, "Remove \"<b>News</b>\"?")
            compare(dialog.header.textFormat, Text.PlainText)
            compare(findChild(dialog.contentItem, "message").text, "The saved login is deleted from this device.")
            keyClick(Qt.Key_Escape)
            tryVerify(() => popups.finished)
        }

        function test_onlyTheActionAnswersTrue_data() {
            return [
                { tag: "action", close: "action", answer: true },
                { tag: "Cancel", close: "cancel", answer: false },
                { tag: "Back", close: "back", answer: false },
                { tag: "Escape", close: "escape", answer: false },
                { tag: "click outside", close: "outside", answer: false },
            ]
        }

        function test_onlyTheActionAnswersTrue(data) {
            openConfirm()
            switch (data.close) {
            case "action":
                keyClick(Qt.Key_Right)
                compare(focused().objectName, "action")
                keyClick(Qt.Key_Return)
                break
            case "cancel":
                keyClick(Qt.Key_Return)
                break
            case "back":
                keyClick(Qt.Key_Back)
                break
            case "escape":
                keyClick(Qt.Key_Escape)
                break
            case "outside":
                mouseClick(root, 5, 5)
                break
            }
            tryVerify(() => popups.finished)
            compare(popups.answer, data.answer)
            compare(focused(), scene.tile(4), "the focus is back where it was")
        }

        function test_aDialogWhoseScreenIsGoneAnswersFalse() {
            const context = createTemporaryObject(contextComponent, scene)
            popups.confirm(context, "Delete?", "Gone for good.", "Delete")
            tryVerify(() => focused() && focused().objectName === "cancel")
            context.destroy()
            tryVerify(() => popups.finished)
            compare(popups.answer, false)
        }

        function test_twoQuickNoticesShowOnlyTheSecond() {
            const host = scene.notices.host
            const bubble = findChild(scene.notices, "toast")
            scene.tile(2).forceActiveFocus()
            popups.toast(scene, "That name is taken.")
            popups.toast(scene, "Reminder removed")
            verify(host.shown)
            compare(host.text, "Reminder removed")
            tryVerify(() => bubble.opened)
            compare(findChild(bubble.contentItem, "text").text, "Reminder removed")
            compare(focused(), scene.tile(2), "a notice takes no focus")
        }

        function test_aNoticeDrawsAboveAnOpenSheet() {
            scene.sheet.open()
            tryVerify(() => scene.sheet.opened)
            const bubble = findChild(scene.notices, "toast")
            popups.toast(scene, "Reloading the guide…")
            tryVerify(() => bubble.opened)
            verify(bubble.z > scene.sheet.z)
            verify(scene.sheet.opened, "the sheet stays open")
            compare(focused().objectName, "sheetFirst")
        }

        function test_aNoticeGoesWithItsScreenOrItsTime() {
            const host = scene.notices.host
            const context = createTemporaryObject(contextComponent, scene)
            popups.toast(context, "Saved library cleared")
            verify(host.shown)
            context.destroy()
            tryVerify(() => !host.shown)

            host.durationMs = 50
            popups.toast(scene, "Copied")
            verify(host.shown)
            tryVerify(() => !host.shown, 2000)
        }

        function test_aContextWithNoPlaceForNoticesShowsNothing() {
            const detached = createTemporaryObject(contextComponent, null)
            popups.toast(detached, "Nobody sees this")
            verify(!scene.notices.host.shown)
        }
    }
}
