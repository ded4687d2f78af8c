import QtQuick
import QtTest
import Brintle
import BrintleTest

// ChipRow, SoftKeys and Eyebrow.
// A test case is not drawn: the controls under test go beside it, in the root.
Item {
    id: root
    width: 900
    height: 400

    TestCase {
        id: testCase
        name: "SmallPieces"
        when: windowShown

        ThemeFixture { id: theme }

        Component {
            id: chipsComponent
            ChipRow {
                width: 600
                labels: ["All", "News", "<i>Sport</i>"]
                selected: 1
            }
        }
        Component {
            id: keysComponent
            SoftKeys {
                width: 800
            }
        }
        Component {
            id: eyebrowComponent
            Eyebrow {
                text: "Settings"
            }
        }
        Component {
            id: spyComponent
            SignalSpy {}
        }

        function cleanup() {
            theme.reset()
            theme.useLanguage("en")
        }

        function chip(row, index) {
            return row.itemAtIndex(index)
        }

        function test_theSelectedChipIsFilledWithTheAccent() {
            const row = createTemporaryObject(chipsComponent, root)
            waitForRendering(row)
            compare(findChild(chip(row, 1), "fill").color, Theme.accent)
            compare(findChild(chip(row, 1), "text").font.weight, 700)
            compare(findChild(chip(row, 0), "fill").color, Theme.wash)
            compare(findChild(chip(row, 0), "text").font.weight, 500)
            compare(findChild(chip(row, 2), "text").text, "<i>Sport</i>", "labels are shown unchanged")
            compare(chip(row, 0).radius, 22)
            compare(row.height, 56)
        }

        function test_anUnknownIndexSelectsNoChip() {
            const row = createTemporaryObject(chipsComponent, root, { selected: 7 })
            waitForRendering(row)
            for (let i = 0; i < 3; ++i)
                compare(findChild(chip(row, i), "fill").color, Theme.wash)
        }

        function test_selectedTextIsWhiteUpToHalfLuminance_data() {
            // #BBBBBB lies just under a relative luminance of 0.5, #BCBCBC just over it.
            return [
                { tag: "just under half", accent: "#bbbbbb", text: "white" },
                { tag: "just over half", accent: "#bcbcbc", text: "black" },
            ]
        }

        function test_selectedTextIsWhiteUpToHalfLuminance(data) {
            theme.use("marquee", false, data.accent)
            const row = createTemporaryObject(chipsComponent, root)
            waitForRendering(row)
            compare(findChild(chip(row, 1), "text").color, Qt.color(data.text))
        }

        function test_choosingAChipReportsItsIndex() {
            const row = createTemporaryObject(chipsComponent, root)
            const spy = createTemporaryObject(spyComponent, testCase, { target: row, signalName: "select" })
            waitForRendering(row)
            mouseClick(chip(row, 2))
            compare(spy.count, 1)
            compare(spy.signalArguments[0][0], 2)
            compare(row.selected, 1, "the caller moves the selection")
        }

        function test_softKeysSelectTheirTabs() {
            const keys = createTemporaryObject(keysComponent, root)
            const spy = createTemporaryObject(spyComponent, testCase, { target: keys, signalName: "select" })
            waitForRendering(keys)
            const channels = findChild(keys, "key1")
            compare(channels.label, "CHANNELS")
            mouseClick(channels)
            compare(spy.signalArguments[0][0], 1, "CHANNELS is the Live tab, not the guide")
            // Left to right: the tab each key selects and its text.
            const shown = []
            for (const tab of [2, 1, 3, 4, 5, 6])
                shown.push({ x: findChild(keys, "key" + tab).mapToItem(keys, 0, 0).x, label: findChild(keys, "key" + tab).label })
            for (let i = 1; i < shown.length; ++i)
                verify(shown[i].x > shown[i - 1].x)
            compare(shown.map(k => k.label), ["GUIDE", "CHANNELS", "MOVIES", "SERIES", "SEARCH", "SETTINGS"])

            theme.useLanguage("es")
            compare(channels.label, "CANALES", "the keys follow the language")
        }

        function test_eyebrowTranslatesAndCapitalises() {
            const eyebrow = createTemporaryObject(eyebrowComponent, root)
            const label = findChild(eyebrow, "label")
            compare(label.font.capitalization, Font.AllUppercase)
            compare(label.color, Theme.accent2)
            theme.useLanguage("es")
            compare(label.text, L10n.tr("Settings"))
            verify(label.text !== "Settings")
        }
    }
}
