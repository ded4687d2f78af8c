import QtQuick
import QtQuick.Controls
import QtTest
import Brintle
import BrintleTest

// The channel-first browse body over a test provider's library, walked with the arrow keys.
Item {
    id: root
    width: 1280
    height: 720

    LibraryFixture { id: fixture }

    Component {
        id: stackComponent
        PageStack {
            id: stack
            property string kind: "live"
            width: root.width
            height: root.height
            initialItem: ControlView {
                kind: stack.kind
                appState: fixture.app
                settings: fixture.settings
            }
        }
    }

    TestCase {
        id: testCase
        name: "ControlView"
        when: windowShown

        function cleanup() {
            TvScope.tv = false;
        }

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

        function make(kind) {
            const stack = createTemporaryObject(stackComponent, root, { kind: kind });
            const view = stack.currentItem;
            verify(view.objectName === "controlView");
            if (kind === "live")
                tryVerify(() => view.channelList.count > 0 && view.channelList.itemAtIndex(2) !== null);
            else
                tryVerify(() => view.posterGrid.count > 0 && view.posterGrid.itemAtIndex(0) !== null);
            return stack;
        }

        function test_arrowsCrossColumnsFilterBarRowsAndPane() {
            const view = make("live").currentItem;
            verify(view.model.wide);
            verify(view.categoryList.visible && view.pane.visible);
            verify(!view.chipRow.visible);
            tryVerify(() => view.categoryList.itemAtIndex(0) !== null);
            view.categoryList.itemAtIndex(0).forceActiveFocus();
            keyClick(Qt.Key_Down);
            compare(focusedIn("categoryColumn"), view.categoryList, "down stays in the categories");
            keyClick(Qt.Key_Right);
            verify(focusedIn("middle") !== null, "right leaves the category column for the middle");
            view.filterBar.field.forceActiveFocus();
            keyClick(Qt.Key_Down);
            verify(focusedIn("channelRows") !== null, "down from the filter bar reaches the rows");
            keyClick(Qt.Key_Down);
            verify(focusedIn("channelRows") !== null);
            keyClick(Qt.Key_Right);
            verify(focusedIn("previewPane") !== null, "right from a row reaches the pane's buttons");
            keyClick(Qt.Key_Right);
            compare(root.Window.activeFocusItem, view.pane.favoriteButton, "the heart beside Watch");
            keyClick(Qt.Key_Left);
            compare(root.Window.activeFocusItem, view.pane.actionButton);
            keyClick(Qt.Key_Left);
            verify(focusedIn("channelRows") !== null, "back on the rows");
            keyClick(Qt.Key_Left);
            verify(focusedIn("categoryColumn") !== null, "back on the categories");
        }

        function test_focusingARowSelectsItAndThePaneFollows() {
            const view = make("live").currentItem;
            compare(view.model.selectedIndex, 0);
            const row = view.channelList.itemAtIndex(2);
            row.forceActiveFocus();
            compare(view.model.selectedIndex, 2);
            compare(view.pane.item, view.model.selected);
            compare(view.pane.preview.item, view.model.selected, "the preview follows the focus");
            tryCompare(view.pane.actionButton, "text", "Watch");
            // Choosing a category starts again at its first channel.
            const category = view.categoryList.itemAtIndex(1);
            category.forceActiveFocus();
            keyClick(Qt.Key_Return);
            compare(view.model.chosen, 1);
            compare(view.model.selectedIndex, 0);
            tryVerify(() => view.channelList.itemAtIndex(0) !== null
                      && view.channelList.itemAtIndex(0).number === 1);
        }

        function test_selectOpensTheChannelWithTheVisibleListAsQueue() {
            const stack = make("live");
            const view = stack.currentItem;
            view.categoryList.itemAtIndex(1).forceActiveFocus();
            keyClick(Qt.Key_Return);
            tryVerify(() => view.channelList.itemAtIndex(1) !== null);
            verify(view.model.count >= 2);
            view.channelList.itemAtIndex(1).forceActiveFocus();
            keyClick(Qt.Key_Return);
            tryCompare(stack, "depth", 2);
            // The watch page takes the queue as its channels.
            compare(stack.currentItem.page, "WatchScreen");
            const args = stack.currentItem.args;
            compare(args.channels.length, view.model.count);
            compare(args.item, view.model.selected);
        }

        function test_longPressOnAFilmTogglesItsHeart() {
            const view = make("movie").currentItem;
            const tile = view.posterGrid.itemAtIndex(0).children[0];
            verify(!tile.favorite);
            tile.longPressMs = 100;
            mousePress(tile);
            tryVerify(() => tile.favorite, 5000, "the long press marks the film");
            mouseRelease(tile);
            compare(view.model.count, view.posterGrid.count, "no sheet, no page: the grid stays");
            verify(view.pane.item !== null);
            compare(view.pane.actionButton.text, "Play");
            mousePress(tile);
            tryVerify(() => !tile.favorite, 5000, "and again unmarks it");
            mouseRelease(tile);
        }

        function test_narrowShowsChipsAndCompactRowsWithoutPane() {
            const view = make("live").currentItem;
            view.model.width = 799;
            verify(!view.model.wide);
            verify(view.chipRow.visible);
            verify(!view.categoryList.visible);
            verify(!view.pane.parent.visible);
            tryVerify(() => view.channelList.itemAtIndex(0).compact);
            view.chipRow.itemAtIndex(0).forceActiveFocus();
            keyClick(Qt.Key_Right);
            keyClick(Qt.Key_Return);
            compare(view.model.chosen, 1);
            compare(view.chipRow.selected, 1);
            keyClick(Qt.Key_Down);
            verify(focusedIn("channelRows") !== null, "down from the chips reaches the rows");
            TvScope.tv = true;
            verify(view.model.wide, "TV mode is wide at any width");
        }
    }
}
