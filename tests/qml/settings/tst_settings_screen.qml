import QtQuick
import QtTest
import Brintle
import BrintleTest

// The settings screen on a page stack as the program shows it: which layout a width gets, the
// keys on each, a language change in place, and the rows a page builds from.
Item {
    id: root
    width: 1000
    height: 760

    // Provides the state objects and the navigator to this engine, as the boot does.
    RootFixture {
        id: fixture
    }

    Component {
        id: sceneComponent
        Item {
            readonly property alias stack: stack
            PageStack {
                id: stack
                anchors.fill: parent
                initialItem: SettingsScreen {}
            }
            PopupLayer {
                anchors.fill: parent
            }
        }
    }

    Component {
        id: rowsComponent
        Column {
            id: rowsColumn
            width: 600
            property int runs: 0
            readonly property alias slider: slider
            readonly property alias idle: idle
            readonly property alias busy: busy
            readonly property alias off: off
            readonly property alias last: last
            SliderRow {
                id: slider
                width: parent.width
                icon: "text_fields"
                title: "Text size"
                value: 70
                from: 20
                to: 64
                divisions: 44
                valueText: "70"
            }
            ActionRow {
                id: busy
                width: parent.width
                icon: "refresh"
                title: "Reload"
                accent: true
                onTap: rowsColumn.runs++
            }
            ActionRow {
                id: idle
                width: parent.width
                icon: "delete"
                title: "Clear history"
            }
            ActionRow {
                id: off
                width: parent.width
                icon: "backup"
                title: "Back up now"
                enabled: false
                onTap: rowsColumn.runs++
            }
            ActionRow {
                id: last
                width: parent.width
                icon: "info"
                title: "About"
                onTap: rowsColumn.runs += 10
            }
        }
    }

    Component {
        id: plainRowsComponent
        Column {
            width: 600
            readonly property alias header: header
            readonly property alias toggle: toggle
            readonly property alias info: info
            SettingsHeader {
                id: header
                width: parent.width
                text: "Playback"
            }
            SwitchRow {
                id: toggle
                width: parent.width
                icon: "subtitles"
                title: "Subtitles on"
                checked: false
            }
            InfoRow {
                id: info
                width: parent.width
                text: "About"
                value: "Mia's <b>box</b>"
            }
        }
    }

    TestCase {
        name: "SettingsScreen"
        when: windowShown

        function cleanup() {
            compare(fixture.set("language", "en"), "")
        }

        function scene(width) {
            const made = createTemporaryObject(sceneComponent, root, {width: width, height: root.height})
            verify(made)
            const screen = findChild(made, "settingsScreen")
            verify(screen)
            waitForRendering(screen)
            return made
        }

        function test_theWidthDecidesTheLayout_data() {
            return [{tag: "860 px", width: 860, wide: true}, {tag: "859 px", width: 859, wide: false}]
        }
        function test_theWidthDecidesTheLayout(data) {
            const screen = findChild(scene(data.width), "settingsScreen")
            compare(screen.model.wide, data.wide)
            compare(findChild(screen, "divider").visible, data.wide)
            compare(findChild(screen, "sectionList").width, data.wide ? 320 : data.width)
            const page = findChild(screen, "page")
            compare(page !== null, data.wide, "the page beside the list")
            if (data.wide) {
                compare(page.x, 321)
                verify(findChild(page, "sourcePage") !== null, "the first section's page is the source page")
                compare(findChild(page, "sectionPlaceholder"), null)
            }
            for (let i = 0; i < 11; ++i) {
                const tile = findChild(screen, "tile" + i)
                compare(findChild(tile, "chevron").visible, !data.wide, "chevron of tile " + i)
                compare(findChild(tile, "mark").visible, data.wide && i === 0, "mark of tile " + i)
            }
            compare(findChild(screen, "note").visible, false, "no profile of its own settings")
        }

        function test_wideDownAloneChangesThePage() {
            const screen = findChild(scene(1000), "settingsScreen")
            const first = findChild(screen, "tile0")
            first.forceActiveFocus()
            const before = findChild(screen, "page")
            keyClick(Qt.Key_Down)
            const second = findChild(screen, "tile1")
            tryCompare(second, "activeFocus", true)
            compare(screen.model.selected, 1)
            const after = findChild(screen, "page")
            verify(after !== before, "the page is built afresh")
            verify(findChild(after, "playbackPage") !== null, "the playback section's own page")
            verify(findChild(second, "mark").visible)
            verify(!findChild(first, "mark").visible)
            verify(Qt.colorEqual(findChild(second, "tileTitle").color, Theme.accent))
            compare(findChild(root, "settingsSectionPage"), null, "nothing pushed")
        }

        function test_narrowTilePushesItsPageAndBackReturns() {
            const made = scene(700)
            const screen = findChild(made, "settingsScreen")
            const tile = findChild(screen, "tile2")
            tile.forceActiveFocus()
            keyClick(Qt.Key_Return)
            tryCompare(made.stack, "depth", 2)
            let page = made.stack.currentItem
            compare(page.objectName, "settingsSectionPage")
            compare(findChild(findChild(page, "sectionBar"), "title").text, "Subtitles")
            verify(findChild(page, "subtitlesPage") !== null, "the subtitle section's own page")
            tryCompare(page, "activeFocus", true)
            keyClick(Qt.Key_Escape)
            tryCompare(made.stack, "depth", 1)
            tryCompare(made.stack, "busy", false)

            // By mouse: a tile, then the bar's back button.
            mouseClick(findChild(screen, "tile4"))
            tryCompare(made.stack, "depth", 2)
            tryCompare(made.stack, "busy", false)
            page = made.stack.currentItem
            compare(findChild(findChild(page, "sectionBar"), "title").text, "Library & guide")
            mouseClick(findChild(findChild(page, "sectionBar"), "back"))
            tryCompare(made.stack, "depth", 1)
        }

        function test_spanishShowsInPlace() {
            const screen = findChild(scene(1000), "settingsScreen")
            const tile = findChild(screen, "tile7")
            compare(fixture.set("language", "es"), "")
            compare(findChild(screen, "tile7"), tile, "the same tile")
            compare(findChild(tile, "tileTitle").text, "Perfiles y PIN")
            compare(findChild(tile, "tileSubtitle").text, "Quién está viendo, perfiles infantiles, bloqueo con PIN")
            compare(findChild(findChild(findChild(screen, "page"), "reloadLibrary"), "rowTitle").text,
                    "Recargar biblioteca")
            verify(findChild(screen, "heading").text !== "Settings")
        }

        function test_aSliderRowHoldsItsSliderInRangeAndTheTitleTheStoredValue() {
            const rows = createTemporaryObject(rowsComponent, root)
            compare(rows.slider.slider.value, 64)
            compare(findChild(rows.slider, "sliderTitle").text, "Text size: 70")
            const moved = signalSpy.createObject(rows, {target: rows.slider, signalName: "moved"})
            rows.slider.slider.forceActiveFocus()
            keyClick(Qt.Key_Left)
            compare(moved.count, 1)
            compare(moved.signalArguments[0][0], 63)
        }

        function test_aSwitchRowReportsTheOtherValueAndWaitsForItsPage() {
            const rows = createTemporaryObject(plainRowsComponent, root)
            waitForRendering(rows)
            const toggled = signalSpy.createObject(rows, {target: rows.toggle, signalName: "toggled"})
            const knob = findChild(rows.toggle, "switch")
            mouseClick(rows.toggle, rows.toggle.width / 4, rows.toggle.height / 2)
            compare(toggled.count, 1)
            compare(toggled.signalArguments[0][0], true)
            verify(!knob.on, "the switch waits for the page to store the value")
            rows.toggle.checked = true
            rows.toggle.forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(toggled.count, 2)
            compare(toggled.signalArguments[1][0], false)
            verify(knob.on)
        }

        function test_headersAndInfoRowsTranslateTheirTitleAndShowTheValueAsGiven() {
            const rows = createTemporaryObject(plainRowsComponent, root)
            const heading = findChild(rows.header, "headerText")
            compare(heading.text, "PLAYBACK")
            verify(Qt.colorEqual(heading.color, Theme.accent))
            compare(findChild(rows.info, "rowTitle").text, "About")
            compare(fixture.set("language", "es"), "")
            compare(heading.text, "REPRODUCCIÓN")
            compare(findChild(rows.info, "rowTitle").text, "Acerca de")
            const value = findChild(rows.info, "infoValue")
            compare(value.text, "Mia's <b>box</b>")
            compare(value.textFormat, Text.PlainText)
            verify(!rows.info.actionable, "nothing to do")
        }

        function test_anActionRowWithoutAnActionIgnoresClickAndSelect() {
            const rows = createTemporaryObject(rowsComponent, root)
            waitForRendering(rows)
            // No action, or one the page switched off: shown disabled, passed over, no press.
            for (const row of [rows.idle, rows.off]) {
                compare(row.opacity, 0.45, row.title + " is shown disabled")
                mouseClick(row)
            }
            compare(rows.runs, 0)
            rows.busy.forceActiveFocus()
            keyClick(Qt.Key_Down)
            verify(rows.last.activeFocus, "Down passes over both")
            keyClick(Qt.Key_Select)
            compare(rows.runs, 10)

            mouseClick(rows.busy)
            compare(rows.runs, 11)
            rows.busy.forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(rows.runs, 12)
            verify(Qt.colorEqual(findChild(rows.busy, "rowTitle").color, Theme.accent))
        }
    }

    Component {
        id: signalSpy
        SignalSpy {}
    }
}
