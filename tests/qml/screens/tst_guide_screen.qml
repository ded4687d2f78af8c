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

    property var told: []

    Component {
        id: embeddedComponent
        Item {
            anchors.fill: parent
            readonly property GuideScreen screen: guide
            GuideScreen {
                id: guide
                anchors.fill: parent
                appState: fixture.app
                settings: fixture.settings
                focusCallback: (channel, programme) => root.told.push({ channel: fixture.channelName(channel),
                                                                        programme: programme ? programme.title : "" })
            }
            PopupLayer { anchors.fill: parent }
        }
    }

    Component {
        id: sceneComponent
        Item {
            anchors.fill: parent
            readonly property GuideScreen screen: guide
            PageStack {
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
            // No video engines in an offscreen window, and no channel logos: the software renderer
            // of an offscreen window keeps a drawn picture's texture past the window's end.
            fixture.set("livePreview", false)
            verify(fixture.setFault("images", "404"))
            fixture.load()
            tryVerify(() => fixture.loaded, 30000, "library and guide loaded")
        }

        function init() {
            fixture.set("guideView", "compact")
            root.told = []
        }

        // Popups live on the window's overlay, beside the test's own items.
        function openMenu(item) {
            if (item.objectName === "viewEntry0" && item.visible)
                return item.parent
            for (let i = 0; i < item.children.length; ++i) {
                const found = openMenu(item.children[i])
                if (found)
                    return found
            }
            return null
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

        function test_viewMenuSetsTheViewAndShowPlayerBringsItBack() {
            const scene = createTemporaryObject(sceneComponent, root)
            const screen = scene.screen
            const preview = screen.preview
            tryVerify(() => screen.body !== null && screen.body.objectName === "guideGrid", 10000)
            const view = findChild(preview, "viewButton")
            tryVerify(() => view.x > 0)
            view.tap()
            tryVerify(() => openMenu(root.Window.contentItem) !== null)
            let entries = openMenu(root.Window.contentItem)
            // Below the button, from its left edge; the current view is checked and focused.
            const corner = view.mapToItem(null, 0, view.height)
            const first = entries.mapToItem(null, 0, 0)
            verify(first.y >= corner.y - 1, "below the button: " + first.y + " " + corner.y)
            verify(Math.abs(first.x - corner.x) < 12, "at its left edge: " + first.x + " " + corner.x)
            compare(findChild(entries, "viewEntry0").height, 48)
            verify(findChild(findChild(entries, "viewEntry0"), "check").visible)
            verify(!findChild(findChild(entries, "viewEntry1"), "check").visible)
            compare(focusedItem(), findChild(entries, "viewEntry0"))
            // Dismissed: nothing changes.
            keyClick(Qt.Key_Escape)
            tryVerify(() => openMenu(root.Window.contentItem) === null)
            compare(fixture.settings.guideView, "compact")

            view.tap()
            tryVerify(() => openMenu(root.Window.contentItem) !== null)
            entries = openMenu(root.Window.contentItem)
            findChild(entries, "viewEntry3").tap()
            tryCompare(fixture.settings, "guideView", "off")
            tryVerify(() => openMenu(root.Window.contentItem) === null)
            verify(findChild(preview, "offBar").visible)
            verify(!findChild(preview, "previewPanel").visible)
            findChild(preview, "showPlayer").tap()
            compare(fixture.settings.guideView, "compact")
            verify(findChild(preview, "previewPanel").visible)
        }

        function test_embeddedTellsEveryFocusedCell() {
            const scene = createTemporaryObject(embeddedComponent, root)
            const screen = scene.screen
            tryVerify(() => screen.body !== null && screen.body.objectName === "guideGrid", 10000)
            verify(!screen.preview.visible, "no preview of its own")
            const grid = screen.body
            tryVerify(() => grid.rows.count > 0 && grid.rows.itemAtIndex(0) !== null)
            findChild(grid.rows.itemAtIndex(0), "nameCell").forceActiveFocus()
            keyClick(Qt.Key_Right)
            keyClick(Qt.Key_Right)
            compare(root.told.length, 2)
            compare(root.told[0].channel, fixture.channelName(fixture.channels[0]))
            compare(root.told[1].programme, focusedItem().modelData.title)
        }
    }
}
