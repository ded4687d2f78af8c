import QtQuick
import QtTest
import Brintle
import BrintleTest

TestCase {
    id: testCase
    name: "CrashNotice"
    width: 1000
    height: 800
    when: windowShown

    CrashNoticeFixture { id: fixture }

    Component {
        id: dialogComponent
        CrashNoticeDialog {}
    }

    function show(lines, step, fallback, wasSoftware) {
        const notice = fixture.make(lines, step, fallback, wasSoftware)
        const dialog = createTemporaryObject(dialogComponent, testCase, { notice: notice })
        dialog.open()
        tryVerify(function() { return dialog.opened })
        return dialog
    }

    function test_message_data() {
        return [
            { tag: "opening, switched to software", step: "open", fallback: "software", was: false,
              message: "Brintle closed while starting playback, so Safe playback is now on: software decoding, which is slower but works on more devices. You can change it in Settings > Playback > Decoder." },
            { tag: "opening, already software", step: "open", fallback: "", was: true,
              message: "Brintle closed while starting playback, even with software decoding." },
            { tag: "opening, nothing to change", step: "props", fallback: "", was: false,
              message: "Brintle closed while starting playback." },
            { tag: "while playing", step: "playing", fallback: "software", was: true,
              message: "Brintle closed unexpectedly during playback (step: playing). Nothing was changed." },
        ]
    }

    function test_message(data) {
        const dialog = show(3, data.step, data.fallback, data.was)
        compare(findChild(dialog.contentItem, "message").text, data.message)
        compare(dialog.title, "Playback closed unexpectedly")
    }

    function test_tailShowsLastLinesButCopyTakesAll() {
        const dialog = show(40, "playing", "", false)
        const tail = findChild(dialog.contentItem, "tail").text.split("\n")
        compare(tail.length, 14)
        compare(tail[0], "[12:00:27] line 27")
        compare(tail[13], "[12:01:00] step playing")

        const copied = findChild(dialog.footer, "copied")
        verify(!copied.visible)
        findChild(dialog.footer, "copyLog").clicked()
        const all = fixture.clipboardText().trim().split("\n")
        compare(all.length, 40)
        compare(all[0], "[12:00:01] line 1")
        verify(copied.visible)
    }

    function test_okHasFocusAndCloses() {
        const dialog = show(3, "playing", "", false)
        const ok = findChild(dialog.footer, "ok")
        tryVerify(function() { return ok.activeFocus })
        const closed = createTemporaryQmlObject("import QtTest; SignalSpy { signalName: \"closed\" }", testCase)
        closed.target = dialog.notice
        keyClick(Qt.Key_Space)
        tryCompare(closed, "count", 1)
        verify(!dialog.visible)
    }
}
