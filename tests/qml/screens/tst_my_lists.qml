import QtQuick
import QtTest
import Brintle
import BrintleTest

// The My lists page over a test provider's library: where the focus starts, the title sheet a
// long press opens, and the arrow keys between the chips, the order row and the grid.
Item {
    id: root
    width: 1280
    height: 720

    LibraryFixture { id: fixture }

    Component {
        id: pageComponent
        MyListsScreen {
            width: root.width
            height: root.height
            app: fixture.app
            settings: fixture.settings
        }
    }

    TestCase {
        id: testCase
        name: "MyLists"
        when: windowShown

        // The nearest item around the focused one with this object name.
        function focusedIn(name) {
            for (let item = root.Window.activeFocusItem; item; item = item.parent)
                if (item.objectName === name)
                    return item;
            return null;
        }
        function tileAt(page, index) {
            const cell = page.grid.itemAtIndex(index);
            return cell ? cell.children[0] : null;
        }
        function openPage() {
            const page = createTemporaryObject(pageComponent, root);
            verify(page !== null);
            tryVerify(() => page.grid.count === 3);
            return page;
        }

        function initTestCase() {
            fixture.saveFilms(3);
        }

        function test_theFirstTileHasTheFocus() {
            const page = openPage();
            tryVerify(() => tileAt(page, 0) !== null && tileAt(page, 0).activeFocus);
            compare(page.chipRow.selected, 0);
        }

        function test_aLongPressOpensTheTitleSheet() {
            const page = openPage();
            tryVerify(() => tileAt(page, 0) !== null);
            const first = tileAt(page, 0).art.name;
            const second = tileAt(page, 1).art.name;
            const tile = tileAt(page, 0);
            tile.longPressMs = 100;
            mousePress(tile);
            tryVerify(() => focusedIn("entry_later") !== null, 3000, "the sheet's first entry");
            mouseRelease(tile);
            keyClick(Qt.Key_Return);
            tryVerify(() => tileAt(page, 0) !== null && tileAt(page, 0).art.name === second);
            compare(tileAt(page, 1).art.name, first);
            // And back, so that the other tests find the stored order.
            tileAt(page, 1).longPressMs = 100;
            mousePress(tileAt(page, 1));
            tryVerify(() => focusedIn("entry_top") !== null, 3000);
            mouseRelease(tileAt(page, 1));
            keyClick(Qt.Key_Return);
            tryVerify(() => tileAt(page, 0).art.name === first);
        }

        function test_arrowsReachTheChipsTheOrderRowAndTheGrid() {
            const page = openPage();
            tryVerify(() => tileAt(page, 0) !== null && tileAt(page, 0).activeFocus);
            keyClick(Qt.Key_Up);
            verify(focusedIn("orderRow") !== null, "the order row");
            keyClick(Qt.Key_Right);
            verify(focusedIn("orderAz") !== null, "A to Z");
            keyClick(Qt.Key_Return);
            verify(page.lists.alphabetical);
            keyClick(Qt.Key_Up);
            verify(focusedIn("chips") !== null, "the list chips");
            keyClick(Qt.Key_Down);
            verify(focusedIn("orderRow") !== null, "down to the order row");
            keyClick(Qt.Key_Down);
            verify(focusedIn("tileGrid") !== null, "down to the grid");
            keyClick(Qt.Key_Right);
            verify(focusedIn("tileGrid") !== null, "right stays in the grid");
            page.lists.alphabetical = false;
        }
    }
}
