import QtQuick
import QtTest
import Brintle
import BrintleTest

// The spotlight layout's Home over a test provider's library, wide, walked with the arrow keys:
// chips, tiles and the pane's buttons, with the pane following the focus.
Item {
    id: root
    width: 1280
    height: 720

    LibraryFixture { id: fixture }

    Component {
        id: homeComponent
        Item {
            id: scene
            property alias view: spotlight
            width: root.width
            height: root.height

            HomeModel {
                id: home
                navigator: Navigator
                app: fixture.app
                settings: fixture.settings
                layout: "spotlight"
            }
            SpotlightView {
                id: spotlight
                anchors.fill: parent
                sections: home.sections
                resume: true
                appState: fixture.app
                settings: fixture.settings
            }
        }
    }

    TestCase {
        id: testCase
        name: "SpotlightView"
        when: windowShown

        // The scene graph lets go of the last views' pictures on the next turn of the event loop.
        function cleanupTestCase() {
            wait(100);
        }

        // The nearest item around the focused one with this object name.
        function focusedIn(name) {
            for (let item = root.Window.activeFocusItem; item; item = item.parent)
                if (item.objectName === name)
                    return item;
            return null;
        }

        function focusedTile() {
            const tile = root.Window.activeFocusItem;
            return tile && tile.objectName === "tile" ? tile : null;
        }

        function make() {
            const scene = createTemporaryObject(homeComponent, root);
            const view = scene.view;
            tryVerify(() => view.grid.count > 0 && view.grid.itemAtIndex(1) !== null);
            tryVerify(() => view.chipRow.itemAtIndex(1) !== null);
            return view;
        }

        function test_arrowsWalkChipsGridAndPaneButtons() {
            const view = make();
            verify(view.model.wide);
            verify(view.details.visible);
            verify(!view.searchField.visible, "no search field on a wide screen");
            verify(!view.resumeBar.visible);

            view.chipRow.itemAtIndex(0).forceActiveFocus();
            keyClick(Qt.Key_Right);
            compare(focusedIn("chips"), view.chipRow, "right walks the chips");
            compare(root.Window.activeFocusItem, view.chipRow.itemAtIndex(1));
            keyClick(Qt.Key_Left);
            compare(root.Window.activeFocusItem, view.chipRow.itemAtIndex(0));

            keyClick(Qt.Key_Down);
            verify(focusedIn("tileGrid") !== null, "down from the chips reaches the tiles");
            const first = focusedTile();
            verify(first !== null);
            compare(view.details.nameText.text, first.label, "the pane shows the focused title");
            keyClick(Qt.Key_Right);
            const second = focusedTile();
            verify(second !== null && second !== first, "right walks the grid");
            compare(view.model.selected, second.item);
            compare(view.details.nameText.text, second.label, "and the pane follows");

            keyClick(Qt.Key_Left);
            keyClick(Qt.Key_Left);
            verify(focusedIn("details") !== null, "left of the first column: the pane's buttons");
            compare(view.model.selected, first.item, "the pane still shows the title last focused");
            const button = root.Window.activeFocusItem;
            verify(button === view.details.playButton || button === view.details.listButton);
            view.details.playButton.forceActiveFocus();
            keyClick(Qt.Key_Right);
            compare(root.Window.activeFocusItem, view.details.listButton, "My list beside Play");
            keyClick(Qt.Key_Return);
            compare(view.details.listButton.text, "In My list");
            keyClick(Qt.Key_Return);
            compare(view.details.listButton.text, "My list");
        }

        function test_aChipShowsItsFirstTitle() {
            const view = make();
            const chips = view.model.chips;
            const live = chips.indexOf("Live");
            verify(live > 0);
            view.chipRow.positionViewAtIndex(live, ListView.Contain);
            tryVerify(() => view.chipRow.itemAtIndex(live) !== null);
            view.chipRow.itemAtIndex(live).forceActiveFocus();
            keyClick(Qt.Key_Return);
            compare(view.chipRow.selected, live);
            verify(view.model.allLive);
            compare(view.model.selectedIndex, 0);
            tryVerify(() => view.grid.itemAtIndex(0) !== null
                      && view.grid.itemAtIndex(0).children[0].item === view.model.selected);
            compare(view.details.nameText.text, view.model.name);
            const tile = view.grid.itemAtIndex(0).children[0];
            verify(Math.abs(tile.width / tile.height - 1.6) < 0.01, "logo tiles");
        }
    }
}
