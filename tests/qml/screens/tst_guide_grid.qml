import QtQuick
import QtQuick.Controls
import QtTest
import Brintle
import BrintleTest

// The guide grid over a test provider's XMLTV guide: arrow keys through names and cells, rows
// built as the focus reaches them, cells scrolled in sideways, what a press and a long press do,
// and the 12-hour clock.
Item {
    id: root
    width: 1280
    height: 720

    GuideGridFixture { id: fixture }

    property var picks: []

    Component {
        id: sceneComponent
        Item {
            id: scene
            anchors.fill: parent
            readonly property GuideGrid grid: gridItem
            readonly property StackView stack: stack
            PageStack {
                id: stack
                anchors.fill: parent
                initialItem: gridItem
            }
            GuideGrid {
                id: gridItem
                app: fixture.app
                settings: fixture.settings
                channels: fixture.channels
                pick: function(channel, programme) {
                    root.picks.push({ channel: fixture.channelName(channel), programme: programme })
                    return false
                }
            }
            PopupLayer { anchors.fill: parent }
            NoticeLayer { anchors.fill: parent }
        }
    }

    TestCase {
        id: testCase
        name: "GuideGrid"
        when: windowShown

        function initTestCase() {
            fixture.load()
            tryVerify(() => fixture.loaded, 30000, "library and guide loaded")
        }

        function init() {
            root.picks = []
            fixture.set("use24h", true)
        }

        function makeScene() {
            const scene = createTemporaryObject(sceneComponent, root)
            verify(scene !== null)
            tryVerify(() => scene.grid.rows.count > 0)
            return scene
        }

        function rowItem(grid, index) {
            const list = grid.rows
            list.positionViewAtIndex(index, ListView.Contain)
            list.forceLayout()
            return list.itemAtIndex(index)
        }

        function cellsOf(row) {
            const out = []
            const area = findChild(row, "programmeArea")
            for (let i = 0; i < area.children.length; ++i) {
                const child = area.children[i]
                if (child.objectName === "cell")
                    out.push(child)
            }
            return out
        }

        function focusedItem() {
            return root.Window.activeFocusItem
        }

        // Popups live on the window's overlay, beside the test's own items.
        function openSheetBody() {
            return findSheet(root.Window.contentItem)
        }

        function findSheet(item) {
            if (item.objectName === "sheetBody" && item.visible)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = findSheet(item.children[i])
                if (found)
                    return found
            }
            return null
        }

        function test_arrowsMoveBetweenNamesAndCells() {
            const scene = makeScene()
            const row = rowItem(scene.grid, 0)
            const name = findChild(row, "nameCell")
            name.forceActiveFocus()
            keyClick(Qt.Key_Right)
            compare(focusedItem().objectName, "cell")
            verify(row.contains(row.mapFromItem(focusedItem(), 1, 1)))
            keyClick(Qt.Key_Left)
            compare(focusedItem(), name)
            keyClick(Qt.Key_Down)
            compare(focusedItem(), findChild(rowItem(scene.grid, 1), "nameCell"))
        }

        function test_downReachesRowsNotYetBuilt() {
            const scene = makeScene()
            const list = scene.grid.rows
            const last = list.count - 1
            verify(list.contentHeight > 2 * list.height, "most rows start unbuilt")
            findChild(rowItem(scene.grid, 0), "nameCell").forceActiveFocus()
            for (let i = 0; i < last; ++i)
                keyClick(Qt.Key_Down)
            const row = list.itemAtIndex(last)
            verify(row !== null)
            compare(focusedItem(), findChild(row, "nameCell"))
            verify(list.contentY > 0)
        }

        function test_aCellPastTheRightEdgeScrollsIn() {
            const scene = makeScene()
            const grid = scene.grid
            const row = rowItem(grid, 0)
            findChild(row, "nameCell").forceActiveFocus()
            keyClick(Qt.Key_Right)
            compare(grid.offset, 0)
            let steps = 0
            while (focusedItem().modelData.left + focusedItem().modelData.width <= grid.visibleWidth && steps < 60) {
                keyClick(Qt.Key_Right)
                ++steps
            }
            const cell = focusedItem()
            compare(cell.objectName, "cell")
            verify(cell.modelData.left + cell.modelData.width > grid.visibleWidth, "reached a cell past the edge")
            const target = Math.min(cell.modelData.left - 16, grid.maxOffset)
            tryCompare(grid, "offset", target)
            const shown = cell.mapToItem(grid, 0, 0)
            verify(shown.x >= 140 && shown.x < grid.width, "the cell is in view")
        }

        function test_onNowCellPicksThenPlays() {
            const scene = makeScene()
            const row = rowItem(scene.grid, 0)
            const now = cellsOf(row).find(c => c.modelData.onNow)
            verify(now !== undefined)
            now.tap()
            compare(root.picks.length, 1)
            compare(root.picks[0].channel, fixture.channelName(fixture.channels[0]))
            compare(root.picks[0].programme.title, now.modelData.title)
            tryCompare(scene.stack, "depth", 2)
            verify(openSheetBody() === null)
        }

        function test_otherCellsAndLongPressOpenTheSheet() {
            const scene = makeScene()
            const row = rowItem(scene.grid, 1)
            const cells = cellsOf(row)
            const past = cells.find(c => !c.modelData.onNow && c.modelData.left === 0)
            const future = cells.find(c => !c.modelData.onNow && c.modelData.left > 0)
            const now = cells.find(c => c.modelData.onNow)
            for (const cell of [past, future]) {
                if (cell === undefined)
                    continue
                cell.tap()
                tryVerify(() => openSheetBody() !== null, 5000, "sheet for " + cell.modelData.title)
                compare(openSheetBody().sheet.title, cell.modelData.title)
                keyClick(Qt.Key_Escape)
                tryVerify(() => openSheetBody() === null)
            }
            verify(future !== undefined)
            now.longPress()
            tryVerify(() => openSheetBody() !== null)
            verify(openSheetBody().sheet.whenLine.endsWith("on now"))
            keyClick(Qt.Key_Escape)
            tryVerify(() => openSheetBody() === null)
            compare(root.picks.length, 0)
            compare(scene.stack.depth, 1)
        }

        function test_twelveHourClock() {
            fixture.set("use24h", false)
            const scene = makeScene()
            fixture.stopClock(scene.grid.model, 14, 10)
            compare(scene.grid.model.rulerLabels[0], "1:30 PM")
            compare(scene.grid.model.rulerLabels[1], "2:00 PM")
            const timesOf = () => findChild(cellsOf(rowItem(scene.grid, 0)).find(c => c.visible), "cellTimes").text
            tryVerify(() => /^\d{1,2}:\d\d [AP]M–\d{1,2}:\d\d [AP]M$/.test(timesOf()), 2000, timesOf())
            fixture.set("use24h", true)
            compare(scene.grid.model.rulerLabels[0], "13:30")
            tryVerify(() => /^\d\d:\d\d–\d\d:\d\d$/.test(timesOf()), 2000, timesOf())
        }
    }
}
