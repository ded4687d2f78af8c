import QtQuick
import QtTest
import Brintle
import BrintleTest

// The channel and film filter bars and their sheets over a real AppState with a test provider's
// library: the typing wait, clearing during it, spoken text, independent film lists and the
// sheet's keys. A test case is not drawn: the bars go beside it, in the root.
Item {
    id: root
    width: 1280
    height: 720

    FilterStateFixture { id: fixture }
    VoiceScriptFixture { id: voice }

    TestCase {
        id: testCase
        name: "FilterBars"
        when: windowShown

        ThemeFixture { id: theme }

        Component {
            id: sceneComponent

            Column {
                property alias channels: channels
                property alias movies: movies
                property alias series: series

                width: root.width
                spacing: 4

                ChannelFilterBar {
                    id: channels
                    width: parent.width
                    appState: fixture.appState
                    count: 60
                }
                VodFilterBar {
                    id: movies
                    width: parent.width
                    appState: fixture.appState
                    list: "movie"
                    noun: "movies"
                    count: 40
                }
                VodFilterBar {
                    id: series
                    width: parent.width
                    appState: fixture.appState
                    list: "series"
                    noun: "series"
                    count: 12
                }
            }
        }

        property var scene
        property var typedAt: 0
        property var changedAt: 0

        Connections {
            target: fixture
            function onChangesChanged() {
                if (fixture.changes > 0)
                    testCase.changedAt = Date.now()
            }
        }

        function initTestCase() {
            fixture.load()
            tryVerify(() => fixture.loaded, 30000, "the provider's library is in")
        }

        function init() {
            theme.reset()
            fixture.reset()
            scene = createTemporaryObject(sceneComponent, root)
            verify(scene)
            waitForRendering(scene)
        }

        function focused() {
            return testCase.Window.activeFocusItem
        }

        function typeWord(bar, word) {
            bar.field.forceActiveFocus()
            for (let i = 0; i < word.length; ++i)
                keyClick(word[i])
            typedAt = Date.now()
        }

        function test_aWordTypedQuicklyIsOneChangeAfterTheLastLetter() {
            const bar = scene.channels
            compare(bar.typingWait, 200)
            typeWord(bar, "news")
            compare(bar.field.text, "news", "the field shows every letter at once")
            compare(bar.model.fieldText, "news")
            verify(bar.model.waiting)
            compare(fixture.changes, 0, "nothing reaches the state while typing")
            tryVerify(() => fixture.changes > 0, 5000)
            compare(fixture.channelText(), "news")
            // Timers may fire a little early; the wait starts at the last letter, not before it.
            verify(changedAt - typedAt >= 180, "waited after the last letter: " + (changedAt - typedAt) + " ms")
            compare(bar.field.text, "news")
            verify(!bar.model.waiting, "no second wait to come")
            compare(fixture.changes, 1, "one change for the whole word")
            verify(bar.model.on)
            compare(bar.model.countText, "60")
        }

        function test_clearingDuringTheWaitEmptiesTheFieldForGood_data() {
            return [
                { tag: "clear button", how: "button" },
                { tag: "Clear all", how: "sheet" },
            ]
        }

        function test_clearingDuringTheWaitEmptiesTheFieldForGood(data) {
            const bar = scene.channels
            fixture.chooseFirstCountry()
            verify(bar.model.on)
            verify(bar.clearButton.visible)
            // Long enough that the wait is still pending after a sheet opened on a slow machine.
            bar.typingWait = 60000
            typeWord(bar, "spor")
            verify(bar.model.waiting)
            if (data.how === "button") {
                mouseClick(bar.clearButton)
            } else {
                mouseClick(bar.chip)
                let clearAll = null
                tryVerify(() => (clearAll = sheetItem("clearAll")) !== null, 5000, "the sheet opened")
                verify(clearAll.enabled)
                mouseClick(clearAll)
                verify(!clearAll.enabled, "nothing left to clear")
                keyClick(Qt.Key_Escape)
            }
            verify(!bar.model.waiting, "the typing wait is cancelled")
            verify(fixture.channelFilterEmpty())
            compare(bar.field.text, "", "the field empties")
            verify(!bar.model.on)
            verify(!bar.clearButton.visible)
        }

        function test_aSpokenTextIsAppliedAtOnce() {
            const bar = scene.channels
            typeWord(bar, "wea")
            bar.model.applySpoken("sport")
            compare(fixture.channelText(), "sport", "no wait")
            compare(bar.field.text, "sport")
            verify(!bar.model.waiting)
        }

        function test_filmAndSeriesFiltersAreIndependent() {
            scene.movies.typingWait = 20
            typeWord(scene.movies, "star")
            tryVerify(() => fixture.vodText("movie") === "star")
            compare(fixture.vodText("series"), "")
            compare(scene.series.field.text, "")
            verify(!scene.series.model.on)
            verify(scene.movies.model.on)
            compare(scene.movies.model.chipText, "Filters · 1")
            compare(findChild(scene.series, "hint").text, "Filter series")
            compare(findChild(scene.movies, "hint").text, "Filter movies")
            compare(findChild(scene.channels, "hint").text, "Filter channels")
        }

        // The open sheet's items, found under the focus (sheets are drawn outside the scene).
        function sheetItem(name) {
            let p = focused()
            while (p) {
                const found = p.objectName === name ? p : findChild(p, name)
                if (found)
                    return found
                p = p.parent
            }
            return null
        }

        function test_arrowsReachEveryChipAndDoneAndBackReturnsToTheChip() {
            const bar = scene.channels
            fixture.chooseFirstCountry()
            bar.chip.forceActiveFocus()
            keyClick(Qt.Key_Return)
            let body = null
            tryVerify(() => (body = sheetItem("sheetBody")) !== null, 5000, "the sheet opened")
            const expected = ["done", "clearAll"]
            const sections = body.contentItem.children[0].children
            for (let s = 0; s < sections.length; ++s) {
                const name = sections[s].objectName
                if (!name.startsWith("section"))
                    continue
                const flow = sections[s].children[1]
                for (let c = 0; c < flow.children.length; ++c)
                    if (flow.children[c].objectName.startsWith("chip"))
                        expected.push(flow.children[c].objectName)
            }
            for (const chip of ["chip0_3", "chip1_1", "chip2_1", "chip3_1", "chip4_2"])
                verify(expected.indexOf(chip) >= 0, "quality, countries, languages, show only and order: " + chip)

            compare(focused().objectName, "chip0_0", "the focus starts on the chosen quality")
            // Every control the arrows lead to from the start, and from there on.
            const seen = {}
            seen[focused().objectName] = true
            const queue = [focused()]
            while (queue.length > 0) {
                const item = queue.shift()
                for (const key of [Qt.Key_Left, Qt.Key_Right, Qt.Key_Up, Qt.Key_Down]) {
                    item.forceActiveFocus()
                    keyClick(key)
                    const now = focused()
                    if (now && !seen[now.objectName]) {
                        seen[now.objectName] = true
                        queue.push(now)
                    }
                }
            }
            for (let i = 0; i < expected.length; ++i)
                verify(seen[expected[i]], expected[i] + " was reached; reached: " + Object.keys(seen).join(" "))

            sheetItem("done").forceActiveFocus()
            keyClick(Qt.Key_Back)
            tryVerify(() => focused() === bar.chip, 5000, "the chip has the focus again")
        }

        function test_theAwaitableSheetEndsWhenItCloses() {
            fixture.openChannelSheet(scene.channels.chip)
            let done = null
            tryVerify(() => (done = sheetItem("done")) !== null, 5000, "the sheet opened")
            verify(!fixture.sheetClosed())
            mouseClick(done)
            tryVerify(() => fixture.sheetClosed(), 5000)
        }

        function test_disposingTheBarDuringItsWaitChangesNothing() {
            const bar = scene.movies
            // Long enough that a loaded machine cannot type the word and outlast it before the
            // bar is gone.
            bar.typingWait = 1000
            typeWord(bar, "dune")
            verify(bar.model.waiting)
            scene.destroy()
            // A wait of the same length started after the first one ends after it.
            scene = createTemporaryObject(sceneComponent, root)
            scene.series.typingWait = 1000
            typeWord(scene.series, "x")
            tryVerify(() => fixture.vodText("series") === "x", 5000)
            verify(fixture.vodFilterEmpty("movie"))
            compare(fixture.changes, 1, "only the series bar's change")
        }

        function test_theMicrophoneOpensTheDialogByKeysAndTheWordsFilterAtOnce() {
            const bar = scene.channels
            // A typing wait would still be pending long after the test ends.
            bar.typingWait = 60000
            bar.voiceButton.forceActiveFocus()
            keyClick(Qt.Key_Return)
            tryVerify(() => focused() && focused().objectName === "done", 5000, "the dialog opened with Done focused")
            compare(voice.starts, 1)
            voice.say("news", false)
            compare(sheetItem("message").text, "news")
            voice.say(" news ", true)
            tryVerify(() => focused() === bar.voiceButton, 5000, "the dialog closed and gave the focus back")
            // Far sooner than the typing wait set above.
            tryVerify(() => fixture.channelText() === "news", 5000, "the spoken words filter at once")
            compare(bar.field.text, "news")
            verify(!bar.model.waiting, "no typing wait")
        }
    }
}
