import QtQuick
import QtTest
import Brintle
import BrintleTest

// The watch page's arrangement at the window sizes where it changes, and the seek buttons by
// width. The page has nothing to play here: only its frame and bar are measured.
Item {
    id: root
    width: 1400
    height: 1000

    // The states the page reads, with no source and nothing playing.
    ShellFixture {}

    Component {
        id: pageComponent
        WatchScreen {}
    }

    TestCase {
        id: testCase
        name: "WatchLayout"
        when: windowShown

        function page(w, h) {
            const made = createTemporaryObject(pageComponent, root, { width: w, height: h })
            verify(made)
            return made
        }

        function test_arrangement_data() {
            return [
                { tag: "899 wide: one list", w: 899, h: 600, side: false, sideWidth: 0, radius: 0, fixed: false },
                { tag: "900 wide: two columns", w: 900, h: 600, side: true, sideWidth: 380, radius: 14, fixed: false },
                { tag: "1300 wide: a wider side", w: 1300, h: 800, side: true, sideWidth: 440, radius: 14, fixed: false },
                { tag: "800 x 1000: stage fixed", w: 800, h: 1000, side: false, sideWidth: 0, radius: 0, fixed: true },
            ]
        }

        function test_arrangement(data) {
            const p = page(data.w, data.h)
            const stage = findChild(p, "watchStage")
            const main = findChild(p, "watchMain")
            const side = findChild(p, "watchSide")
            compare(side.visible, data.side)
            if (data.side)
                compare(side.width, data.sideWidth)
            compare(main.width, data.w - data.sideWidth)
            compare(stage.radius, data.radius)
            // The stage keeps 16:9 and spans its column but the margins.
            compare(stage.width, data.w - data.sideWidth - 48)
            fuzzyCompare(stage.height, stage.width * 9 / 16, 0.5)
            const top = findChild(p, "watchTopBar")
            const stageTop = stage.mapToItem(p, 0, 0).y
            verify(stageTop >= top.height)
            // Scrolling the list moves the stage only when it is part of the list.
            main.contentY = 100
            const moved = stage.mapToItem(p, 0, 0).y !== stageTop
            compare(moved, !data.fixed)
            if (data.fixed)
                verify(main.y >= stageTop + stage.height)
        }

        function test_seekButtons_data() {
            return [
                { tag: "519 wide", w: 519, shown: false, secs: 10, back: "-10s", forward: "+10s" },
                { tag: "520 wide", w: 520, shown: true, secs: 10, back: "-10s", forward: "+10s" },
                { tag: "seek 15", w: 700, shown: true, secs: 15, back: "-15s", forward: "+15s" },
            ]
        }

        function test_seekButtons(data) {
            const p = page(data.w, 400)
            p.layout.seekSecs = data.secs
            const back = findChild(p, "watchSeekBack")
            const forward = findChild(p, "watchSeekForward")
            compare(back.visible, data.shown)
            compare(forward.visible, data.shown)
            compare(back.label, data.back)
            compare(forward.label, data.forward)
            // Nothing plays: the clock reads nothing and the seek bar cannot be moved.
            compare(findChild(p, "watchClock").text, "0:00 / 0:00")
            verify(!findChild(p, "watchSeekBar").enabled)
        }
    }
}
