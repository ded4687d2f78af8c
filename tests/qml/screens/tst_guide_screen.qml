import QtQuick
import QtQuick.Controls
import QtTest
import Brintle
import BrintleTest

// The guide screen over a test provider's library and XMLTV guide: the arrow keys go from the
// preview's buttons through the filter bar and the category chips into the grid, and back up.
Item {
    id: root
    width: 1280
    height: 900

    GuideGridFixture { id: fixture }

    Component {
        id: sceneComponent
        Item {
            anchors.fill: parent
            readonly property GuideScreen screen: guide
            StackView {
                anchors.fill: parent
                initialItem: guide
            }
            GuideScreen {
                id: guide
                appState: fixture.app
                settings: fixture.settings
            }
            PopupLayer { anchors.fill: parent }
            NoticeLayer { anchors.fill: parent }
        }
    }

    TestCase {
        name: "GuideScreen"
        when: windowShown

        function initTestCase() {
            // No video engines in an offscreen window.
            fixture.set("livePreview", false)
            fixture.load()
            tryVerify(() => fixture.loaded, 30000, "library and guide loaded")
        }

        function focusedItem() {
            return root.Window.activeFocusItem
        }

        function inside(item, container) {
            for (let at = item; at !== null; at = at.parent) {
                if (at === container)
                    return true
            }
            return false
        }

        function test_arrowsFromThePreviewIntoTheGridAndBack() {
            const scene = createTemporaryObject(sceneComponent, root)
            verify(scene !== null)
            const screen = scene.screen
            tryVerify(() => screen.body !== null && screen.body.objectName === "guideGrid", 10000)
            tryVerify(() => screen.body.rows.count > 0)
            const preview = screen.preview
            verify(preview.visible)
            compare(findChild(preview, "programmeTitle").text.length > 0, true)

            const watch = findChild(preview, "watchButton")
            watch.forceActiveFocus()
            // The buttons stand in one row once the panel is laid out.
            tryVerify(() => findChild(preview, "miniButton").x > watch.x + watch.width)
            keyClick(Qt.Key_Right)
            compare(focusedItem(), findChild(preview, "miniButton"))
            keyClick(Qt.Key_Right)
            compare(focusedItem(), findChild(preview, "viewButton"))
            keyClick(Qt.Key_Left)
            keyClick(Qt.Key_Left)
            compare(focusedItem(), watch)

            keyClick(Qt.Key_Down)
            verify(inside(focusedItem(), screen.filterBar), "the filter bar: " + focusedItem())
            keyClick(Qt.Key_Down)
            verify(inside(focusedItem(), screen.chipRow), "the chips: " + focusedItem())
            keyClick(Qt.Key_Down)
            verify(inside(focusedItem(), screen.body), "the grid: " + focusedItem())

            keyClick(Qt.Key_Up)
            verify(inside(focusedItem(), screen.chipRow), "back to the chips: " + focusedItem())
            keyClick(Qt.Key_Up)
            verify(inside(focusedItem(), screen.filterBar), "back to the filter bar: " + focusedItem())
            keyClick(Qt.Key_Up)
            verify(inside(focusedItem(), preview), "back to the preview: " + focusedItem())
        }

        function test_switchToTheListAndPickARow() {
            const scene = createTemporaryObject(sceneComponent, root)
            const screen = scene.screen
            tryVerify(() => screen.body !== null && screen.body.objectName === "guideGrid", 10000)
            const listSegment = findChild(screen, "listSegment")
            verify(listSegment.visible)
            listSegment.tap()
            tryVerify(() => screen.body !== null && screen.body.objectName === "nowNextList")
            compare(screen.model.mode, "list")
            const list = screen.body
            tryVerify(() => list.count > 0 && list.itemAtIndex(1) !== null)
            // The second channel's row: a first press shows it in the preview.
            list.itemAtIndex(1).tap()
            compare(fixture.channelName(screen.model.previewChannel), fixture.channelName(fixture.channels[1]))
            findChild(screen, "gridSegment").tap()
            tryVerify(() => screen.body !== null && screen.body.objectName === "guideGrid")
        }
    }
}
