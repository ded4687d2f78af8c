import QtQuick
import QtTest
import Brintle
import BrintleTest

// The appearance page over the real settings: the rows that follow other settings (the Marvik
// address, the start screen's "Custom", the icon for a name of no icon, the TV mode's subtitle),
// the Marvik address dialog, the screensaver preview and the text size reaching every text.
Item {
    id: root
    width: 1000
    height: 760

    RootFixture {
        id: fixture
    }

    TileFixture {
        id: tiles
    }

    Component {
        id: sceneComponent
        Item {
            readonly property alias page: page
            readonly property alias idle: idle
            anchors.fill: parent
            AppearancePage {
                id: page
                anchors.fill: parent
            }
            IdleController {
                id: idle
                host: page
                timeoutMinutes: 0
            }
            PopupLayer {
                anchors.fill: parent
            }
            NoticeLayer {
                anchors.fill: parent
            }
        }
    }

    Component {
        id: mainComponent
        Main {
            anchors.fill: parent
        }
    }

    Component {
        id: shelfComponent
        Shelf {
            width: 600
            title: "Films"
        }
    }

    TestCase {
        id: testCase
        name: "AppearancePage"
        when: windowShown

        function cleanup() {
            for (const [key, value] of [["marvikTab", true], ["marvikUrl", ""], ["startTab", 0], ["appIcon", "crown"],
                                        ["uiScale", 1.0], ["tvMode", "auto"]])
                compare(fixture.set(key, value), "", key)
        }

        function scene() {
            const made = createTemporaryObject(sceneComponent, root)
            verify(made)
            waitForRendering(made.page)
            return made
        }
        // Scrolls the page to a row and clicks it.
        function press(made, name) {
            const row = findChild(made.page, name)
            verify(row, name)
            verify(row.visible, name + " is shown")
            made.page.contentY = Math.max(0, Math.min(row.mapToItem(made.page.contentItem, 0, 0).y - 40,
                                                      made.page.contentHeight - made.page.height))
            waitForRendering(made.page)
            mouseClick(row, row.width / 4, row.height / 2)
        }
        function subtitleOf(made, name) {
            return findChild(findChild(made.page, name), "rowSubtitle").text
        }
        // The open dialog holding `part`, found from the focus it takes.
        function dialogWith(part) {
            let found = null
            tryVerify(() => {
                found = testCase.Window.activeFocusItem
                while (found && !found.header)
                    found = found.parent
                return found !== null && findChild(found, part) !== null
            }, 5000, "a dialog with " + part)
            return found
        }
        function dialog() {
            return dialogWith("nameField")
        }
        function notice() {
            const shown = findChild(root, "toast")
            return shown && shown.visible ? findChild(shown, "text").text : ""
        }

        function test_theMarvikAddressRowFollowsTheTab() {
            compare(fixture.set("marvikUrl", "https://marvik.example.org/"), "")
            const made = scene()
            const row = findChild(made.page, "marvikAddress")
            verify(row.visible)
            compare(subtitleOf(made, "marvikAddress"), "https://marvik.example.org/")
            press(made, "marvikTab")
            compare(SettingsState.marvikTab, false)
            verify(!row.visible, "gone at once")
            press(made, "marvikTab")
            compare(SettingsState.marvikTab, true)
            verify(row.visible)
            compare(subtitleOf(made, "marvikAddress"), "https://marvik.example.org/", "the stored text again")
        }

        function test_theMarvikAddressDialog_data() {
            return [
                {tag: "blanks store nothing of their own", typed: "   ", stored: "",
                 subtitle: "The project's own Marvik", notice: ""},
                {tag: "an address is stored as typed, trimmed", typed: "  https://marvik.example.org/home ",
                 stored: "https://marvik.example.org/home", subtitle: "https://marvik.example.org/home", notice: ""},
                {tag: "plain http to this machine", typed: "http://localhost:8080", stored: "http://localhost:8080",
                 subtitle: "http://localhost:8080", notice: ""},
                {tag: "plain http elsewhere is refused", typed: "http://192.168.1.5", stored: "https://old.example.org/",
                 subtitle: "https://old.example.org/", notice: "That is not a usable address. Use https://..."}
            ]
        }
        function test_theMarvikAddressDialog(data) {
            compare(fixture.set("marvikUrl", "https://old.example.org/"), "")
            const made = scene()
            press(made, "marvikAddress")
            const asked = dialog()
            compare(findChild(asked, "title").text, "Marvik address")
            compare(findChild(asked, "hint").text, "Leave empty for the project's own. It must start with https://.")
            const field = findChild(asked, "nameField")
            compare(field.text, "https://old.example.org/")
            field.text = data.typed
            // The enter key only ends the typing here.
            keyClick(Qt.Key_Return)
            verify(findChild(asked, "nameField").visible, "still open after the enter key")
            compare(SettingsState.marvikUrl, "https://old.example.org/")
            mouseClick(findChild(asked, "save"))
            tryCompare(SettingsState, "marvikUrl", data.stored)
            compare(subtitleOf(made, "marvikAddress"), data.subtitle)
            tryVerify(() => notice() === data.notice, 5000, "notice: " + data.notice)
        }

        function test_cancelChangesNothing() {
            compare(fixture.set("marvikUrl", "https://old.example.org/"), "")
            const made = scene()
            press(made, "marvikAddress")
            const asked = dialog()
            findChild(asked, "nameField").text = ""
            mouseClick(findChild(asked, "cancel"))
            wait(100)
            compare(SettingsState.marvikUrl, "https://old.example.org/")
        }

        function test_openOnListsAnimeBeforeSearchAndAnOldTabReadsCustom() {
            const made = scene()
            const row = findChild(made.page, "startTab")
            compare(row.options.map(o => o.value), [-1, 0, 1, 2, 3, 4, 7, 5])
            compare(row.choiceLabel, "Home")
            compare(fixture.set("startTab", 6), "")
            compare(row.choiceLabel, "Custom")
            compare(fixture.set("startTab", 7), "")
            compare(row.choiceLabel, "Anime")
        }

        function test_aStoredIconOfNoNameShowsCrown() {
            compare(fixture.set("appIcon", "none"), "")
            const made = scene()
            const crown = findChild(made.page, "icon_crown")
            verify(findChild(crown, "check").visible)
            compare(findChild(crown, "face").border.width, 2)
            compare(crown.label, "Crown icon, selected")
            for (const other of ["bold", "signal", "screen"]) {
                const tile = findChild(made.page, "icon_" + other)
                verify(!findChild(tile, "check").visible, other)
                compare(findChild(tile, "face").border.width, 0, other)
            }
        }

        function test_theTvModeRowSaysWhenItTurnsOnByItself() {
            const made = scene()
            compare(subtitleOf(made, "tvMode"), "A fixed-size screen layout, a bold focus outline, safe screen margins and "
                    + "Back-to-Home. Auto turns on for Android TV, Google TV and Fire TV.")
            compare(findChild(made.page, "tvMode").choiceLabel, "Auto")
        }

        function test_previewingTheScreensaverShowsItEachTime() {
            const made = scene()
            const before = Screensaver.preview
            verify(!made.idle.showing)
            press(made, "previewSaver")
            compare(Screensaver.preview, before + 1)
            verify(made.idle.showing)
            made.idle.wake()
            verify(!made.idle.showing)
            press(made, "previewSaver")
            compare(Screensaver.preview, before + 2)
            verify(made.idle.showing, "shown again")
            made.idle.wake()
            compare(SettingsState.screensaver, "auto", "nothing stored")
        }

        function test_extraLargeTextGrowsRowsAndShelvesButNotTheCanvas() {
            const main = createTemporaryObject(mainComponent, root, {app: fixture.app})
            verify(main)
            const canvas = findChild(main, "canvas")
            const width = canvas.canvasWidth
            const made = scene()
            const shelf = createTemporaryObject(shelfComponent, root, {items: [tiles.item("movie", "1", "A film")]})
            const rowTitle = findChild(findChild(made.page, "textSize"), "rowTitle")
            const shelfTitle = findChild(shelf, "shelfTitle")
            const rowSize = rowTitle.font.pixelSize
            const shelfSize = shelfTitle.font.pixelSize

            press(made, "textSize")
            const choices = dialogWith("choice3")
            mouseClick(findChild(choices, "choice3"))
            tryCompare(SettingsState, "uiScale", 1.3)
            compare(findChild(made.page, "textSize").choiceLabel, "Extra large")
            compare(rowTitle.font.pixelSize, Math.round(rowSize * 1.3))
            compare(shelfTitle.font.pixelSize, Math.round(shelfSize * 1.3))
            compare(canvas.canvasWidth, width)
        }
    }
}
