import QtQuick
import QtTest
import Brintle
import BrintleTest

// The PIN keypad with a remote: the arrows move between keys, OK presses the focused one.
Item {
    id: root
    width: 900
    height: 700

    PopupLayer {
        id: layer
        anchors.fill: parent
    }

    TestCase {
        name: "PinDialog"
        when: windowShown

        ProfilesFixture { id: fixture }
        KeyFixture { id: keys }

        function key(name) {
            return fixture.find(root, name)
        }
        function filled() {
            let count = 0
            for (let i = 0; i < 4; ++i)
                count += key("dot" + i).filled ? 1 : 0
            return count
        }

        function test_arrowsAndSelect() {
            fixture.askPin(layer)
            tryVerify(() => key("key1") !== null && key("key1").activeFocus, 5000, "1 is focused first")
            const moves = [[Qt.Key_Right, "key2"], [Qt.Key_Down, "key5"], [Qt.Key_Left, "key4"],
                           [Qt.Key_Down, "key7"], [Qt.Key_Down, "keyCancel"], [Qt.Key_Right, "key0"],
                           [Qt.Key_Up, "key8"], [Qt.Key_Right, "key9"], [Qt.Key_Down, "keyDelete"]]
            for (const [arrow, name] of moves) {
                keyClick(arrow)
                verify(key(name).activeFocus, name + " after the arrow")
            }
            keyClick(Qt.Key_Up)
            keyClick(Qt.Key_Return)
            compare(filled(), 1, "OK typed the focused 9")
            keys.click(key("key9"), Qt.Key_Select)
            compare(filled(), 2, "so does the remote's Select")
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Return)
            compare(filled(), 1, "Delete removed one")
            keyClick(Qt.Key_Left)
            keyClick(Qt.Key_Left)
            verify(key("keyCancel").activeFocus)
            keyClick(Qt.Key_Return)
            tryCompare(fixture, "finished", true)
            compare(fixture.answer, false)
        }
    }
}
