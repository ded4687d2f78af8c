import QtQuick
import QtTest
import Brintle
import BrintleTest

// The shell with its bars: bodies built once and kept, the More sheet, arrow keys, the clock.
Item {
    id: root
    width: 1280
    height: 720

    ShellFixture { id: fixture }

    Component {
        id: shellComponent
        Shell {
            width: root.width
            height: root.height
            settings: fixture.settings
            app: fixture.app
        }
    }

    TestCase {
        id: testCase
        name: "Shell"
        when: windowShown

        function init() {
            root.width = 1280;
            fixture.set("layout", "marquee");
            fixture.set("startTab", 0);
        }

        function makeShell() {
            const shell = createTemporaryObject(shellComponent, root);
            verify(shell !== null);
            return shell;
        }

        function test_bodyBuiltOnFirstVisitAndKeptWithItsState() {
            const shell = makeShell();
            const settingsSlot = findChild(shell, "slot6");
            verify(findChild(shell, "slot0").item !== null);
            compare(settingsSlot.item, null);
            shell.nav.select(6);
            verify(settingsSlot.item !== null);
            compare(fixture.settings.lastTab, 6);
            const body = settingsSlot.item;
            compare(body.objectName, "settingsScreen");
            body.model.focusTile(3);
            shell.nav.select(0);
            verify(!settingsSlot.visible);
            shell.nav.select(6);
            compare(settingsSlot.item, body);
            compare(settingsSlot.item.model.selected, 3);
            compare(findChild(shell, "slot4").item, null);

            // The Search tab keeps what was typed across tab switches.
            shell.nav.select(5);
            const search = findChild(shell, "slot5").item;
            compare(search.objectName, "searchScreen");
            search.model.setQuery("news");
            shell.nav.select(0);
            shell.nav.select(5);
            compare(findChild(shell, "slot5").item, search);
            compare(search.model.query, "news");
            compare(search.field.text, "news");

            // The browse tabs: the Movies grid, kept with its chosen category.
            shell.nav.select(3);
            const movies = findChild(shell, "slot3").item;
            compare(movies.objectName, "browseScreen");
            compare(movies.kind, "movie");
            shell.nav.select(1);
            compare(findChild(shell, "slot1").item.kind, "live");
            shell.nav.select(3);
            compare(findChild(shell, "slot3").item, movies);
            compare(findChild(shell, "slot0").item.objectName, "homeScreen");
        }

        function test_guideTabShowsTheGuideScreen() {
            const shell = makeShell();
            shell.nav.select(2);
            const guide = findChild(shell, "slot2").item;
            verify(guide !== null);
            compare(guide.objectName, "guideScreen");
            verify(findChild(guide, "nothingText").visible, "no library, only the notice");
            verify(!guide.filterBar.visible);
        }

        function test_moreSheetSelectsAndCloses() {
            root.width = 600;
            const shell = makeShell();
            compare(shell.chrome, "phoneNav");
            const more = findChild(shell, "more");
            verify(more.visible);
            mouseClick(more);
            const sheet = findChild(shell, "moreSheet");
            tryCompare(sheet, "opened", true);
            const row = findChild(sheet.contentItem, "moreRow4");
            verify(row !== null);
            const last = findChild(sheet.contentItem, "moreRow6");
            // The sheet's rows are placed on its next frame.
            tryVerify(() => last.y > row.y);
            mouseClick(row);
            tryCompare(sheet, "visible", false);
            compare(shell.model.tab, 4);
            // The current tab is in the More list: More lights up.
            compare(findChild(shell, "bottomBar").item.highlighted, 4);
        }

        function test_arrowsWalkTheRailAndTheTopBar() {
            const shell = makeShell();
            compare(shell.chrome, "rail");
            const first = findChild(shell, "rail0");
            first.forceActiveFocus();
            keyClick(Qt.Key_Down);
            tryCompare(findChild(shell, "rail1"), "activeFocus", true);
            keyClick(Qt.Key_Down);
            tryCompare(findChild(shell, "rail2"), "activeFocus", true);

            fixture.set("layout", "control");
            compare(shell.chrome, "topNav");
            const home = findChild(shell, "tab0");
            home.forceActiveFocus();
            keyClick(Qt.Key_Right);
            tryCompare(findChild(shell, "tab1"), "activeFocus", true);
            keyClick(Qt.Key_Return);
            tryCompare(shell.model, "tab", 1);
        }

        // Opening the Search tab puts the keys in its field, each time it opens; typing searches.
        function test_openingSearchFocusesItsField() {
            const shell = makeShell();
            const railSearch = findChild(shell, "rail5");
            railSearch.forceActiveFocus();
            keyClick(Qt.Key_Return);
            tryCompare(shell.model, "tab", 5);
            const search = findChild(shell, "slot5").item;
            tryVerify(() => search.field.editor.activeFocus, 2000, "the field has the keys");
            keyClick("n");
            keyClick("e");
            compare(search.model.query, "ne");

            findChild(shell, "rail0").forceActiveFocus();
            keyClick(Qt.Key_Return);
            tryCompare(shell.model, "tab", 0);
            railSearch.forceActiveFocus();
            keyClick(Qt.Key_Return);
            tryVerify(() => search.field.editor.activeFocus, 2000, "and again on the next visit");
        }

        Component {
            id: clockComponent
            NavClock {
                property date fake: new Date(2026, 0, 1, 23, 59, 50)
                clock: function() { return fake }
                refreshMs: 50
                use24h: true
            }
        }

        function test_clockTurnsOverMidnight() {
            const clock = createTemporaryObject(clockComponent, root);
            compare(clock.text, "23:59");
            clock.fake = new Date(2026, 0, 2, 0, 0, 5);
            tryCompare(clock, "text", "00:00");
        }
    }
}
