import QtQuick
import QtTest
import Brintle
import BrintleTest

// The Home tab and the Movies grid over a test provider's library, walked with the arrow keys.
Item {
    id: root
    width: 1280
    height: 720

    LibraryFixture { id: fixture }

    Component {
        id: homeComponent
        HomeScreen {
            width: root.width
            height: root.height
            appState: fixture.app
            settings: fixture.settings
            layout: "marquee"
        }
    }
    Component {
        id: browseComponent
        BrowseScreen {
            width: root.width
            height: root.height
            kind: "movie"
            appState: fixture.app
            settings: fixture.settings
        }
    }

    TestCase {
        id: testCase
        name: "HomeAndBrowse"
        when: windowShown

        function cleanup() {
            TvScope.tv = false;
        }

        // The nearest item around the focused one with this object name.
        function focusedIn(name) {
            for (let item = root.Window.activeFocusItem; item; item = item.parent)
                if (item.objectName === name)
                    return item;
            return null;
        }

        function test_arrowsWalkTheHome() {
            fixture.playFirstFilm();
            const screen = createTemporaryObject(homeComponent, root);
            const shelves = screen.home.view;
            tryVerify(() => shelves.hero.visible);
            const hero = shelves.hero;
            hero.playButton.forceActiveFocus();
            keyClick(Qt.Key_Right);
            tryCompare(hero.listButton, "activeFocus", true);
            keyClick(Qt.Key_Down);
            const first = focusedIn("shelfRow");
            verify(first !== null, "a tile of the first shelf");
            compare(shelves.shelves.itemAt(0).row, first);
            compare(shelves.shelves.itemAt(0).title, "Continue watching");
            keyClick(Qt.Key_Down);
            const second = focusedIn("shelfRow");
            verify(second !== null && second !== first, "a tile of the next shelf");
            keyClick(Qt.Key_Right);
            compare(focusedIn("shelfRow"), second, "right stays in the shelf");
            keyClick(Qt.Key_Up);
            compare(focusedIn("shelfRow"), first);
            keyClick(Qt.Key_Up);
            verify(focusedIn("featureHero") !== null, "back on the hero's buttons");
        }

        function test_playIsFocusedFirstInTvMode() {
            TvScope.tv = true;
            const screen = createTemporaryObject(homeComponent, root);
            const shelves = screen.home.view;
            tryVerify(() => shelves.hero.playButton.activeFocus);
            compare(shelves.hero.height, 360 + 16);
        }

        function test_arrowsWalkTheMoviesGrid() {
            const screen = createTemporaryObject(browseComponent, root);
            const view = screen.view;
            verify(view.objectName === "marqueeBrowse");
            tryVerify(() => view.grid.count > 0);
            const chips = view.chipRow;
            tryVerify(() => chips.itemAtIndex(1) !== null);
            chips.itemAtIndex(0).forceActiveFocus();
            keyClick(Qt.Key_Right);
            tryCompare(chips.itemAtIndex(1), "activeFocus", true);
            keyClick(Qt.Key_Return);
            compare(chips.selected, 1);
            compare(screen.model.chip, 1);
            keyClick(Qt.Key_Down);
            verify(focusedIn("tileGrid") !== null, "a tile of the grid");
            keyClick(Qt.Key_Right);
            verify(focusedIn("tileGrid") !== null);
            keyClick(Qt.Key_Up);
            verify(focusedIn("chips") !== null, "back on the chips");
            keyClick(Qt.Key_Up);
            verify(focusedIn("filterBar") !== null, "the filter bar");
        }

        function test_posterSizeWidensTheTiles() {
            fixture.set("posterSize", 1.5);
            const screen = createTemporaryObject(browseComponent, root);
            const view = screen.view;
            tryVerify(() => view.grid.count > 0);
            verify(view.geometry.tileWidth <= 240);
            // 1256 pixels take six tiles of at most 240 with their gaps, eight of at most 160.
            compare(view.geometry.columns, 6);
            fixture.set("posterSize", 1.0);
            compare(view.geometry.columns, 8);
        }
    }
}
