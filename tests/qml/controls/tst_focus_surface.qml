import QtQuick
import QtTest
import Brintle
import BrintleTest

// The focus surface and the small pieces built from it.
// A test case is not drawn: the controls under test go beside it, in the root.
Item {
    id: root
    width: 800
    height: 600

    TestCase {
        id: testCase
        name: "FocusSurface"
        when: windowShown

        ThemeFixture { id: theme }
        KeyFixture { id: keys }

        Component {
            id: sceneComponent

            Item {
                id: scene

                property alias tapOnly: tapOnly
                property alias pressOnly: pressOnly
                property alias inert: inert
                property alias after: after
                property var passedKeys: []
                property int taps: 0
                property int longPresses: 0
                property var focusChanges: []

                anchors.fill: parent
                focus: true
                Keys.onPressed: event => {
                    scene.passedKeys = scene.passedKeys.concat([event.key])
                    event.accepted = false
                }

                Row {
                    x: 20
                    y: 20
                    spacing: 20

                    FocusSurface {
                        id: tapOnly
                        objectName: "tapOnly"
                        width: 120
                        height: 80
                        radius: 12
                        label: "Play"
                        onTap: scene.taps += 1
                        onFocusChange: focused => scene.focusChanges = scene.focusChanges.concat([focused])

                        Rectangle {
                            objectName: "tapContent"
                            anchors.fill: parent
                            color: tapOnly.focused ? "red" : "blue"
                        }
                    }
                    FocusSurface {
                        id: pressOnly
                        objectName: "pressOnly"
                        width: 120
                        height: 80
                        longPressMs: 60
                        onLongPress: scene.longPresses += 1
                    }
                    FocusSurface {
                        id: inert
                        objectName: "inert"
                        width: 120
                        height: 80
                    }
                    FocusSurface {
                        id: after
                        objectName: "after"
                        width: 120
                        height: 80
                        onTap: scene.taps += 10
                    }
                }
            }
        }

        property Item scene

        function init() {
            theme.reset()
            scene = createTemporaryObject(sceneComponent, root)
            verify(scene)
            waitForRendering(scene)
        }

        function cleanup() {
            theme.reset()
        }

        function frameOf(surface) {
            return findChild(surface, "frame")
        }

        function test_onlyALongPressActionMakesAControl() {
            const s = scene.pressOnly
            verify(s.actionable)
            verify(s.activeFocusOnTab)
            s.forceActiveFocus()
            keys.hold(s, Qt.Key_Menu, 5)
            compare(scene.longPresses, 1, "a held Menu key runs it once")
            compare(scene.passedKeys.length, 5, "its repeats pass on")
            keys.click(s, Qt.Key_Info)
            keys.click(s, Qt.Key_Yellow)
            compare(scene.longPresses, 3)

            mouseClick(s)
            compare(scene.longPresses, 3, "a click runs nothing")
            mousePress(s)
            wait(200)
            mouseRelease(s)
            compare(scene.longPresses, 4, "a long press runs it")
            compare(scene.taps, 0)
        }

        function test_aTapOnlySurfacePassesTheMenuKeysOn() {
            const s = scene.tapOnly
            s.forceActiveFocus()
            keys.click(s, Qt.Key_Menu)
            keys.click(s, Qt.Key_Info)
            keys.click(s, Qt.Key_Yellow)
            compare(scene.passedKeys, [Qt.Key_Menu, Qt.Key_Info, Qt.Key_Yellow])
            mouseClick(s)
            compare(scene.taps, 1)
            mousePress(s)
            wait(Qt.styleHints.mousePressAndHoldInterval + 100)
            mouseRelease(s)
            compare(scene.taps, 2, "without a long-press action, a long press is a tap")
        }

        function test_aSurfaceWithNoActionIsNeverFocused() {
            const s = scene.inert
            verify(!s.actionable)
            verify(!s.activeFocusOnTab)
            mouseClick(s)
            verify(!s.activeFocus)
            scene.pressOnly.forceActiveFocus()
            keyClick(Qt.Key_Right)
            compare(testCase.Window.activeFocusItem, scene.after, "the arrows pass over it")
        }

        function test_focusIsReportedAfterTheFlagChanged() {
            scene.tapOnly.forceActiveFocus()
            scene.after.forceActiveFocus()
            compare(scene.focusChanges, [true, false])
        }

        function test_clipRadius_data() {
            return [
                { tag: "0", radius: 0, clip: 0 },
                { tag: "1", radius: 1, clip: 0 },
                { tag: "2", radius: 2, clip: 0 },
                { tag: "12", radius: 12, clip: 10 },
            ]
        }

        function test_clipRadius(data) {
            scene.tapOnly.radius = data.radius
            compare(scene.tapOnly.clipRadius, data.clip)
        }

        function test_focusKeepsTheContentInPlace() {
            const content = findChild(scene.tapOnly, "tapContent")
            const before = content.mapToItem(null, 0, 0)
            const size = Qt.size(content.width, content.height)
            scene.tapOnly.forceActiveFocus()
            compare(content.color, Qt.color("red"), "the content restyles itself on focus")
            const now = content.mapToItem(null, 0, 0)
            compare(now.x, before.x)
            compare(now.y, before.y)
            compare(Qt.size(content.width, content.height), size)
            compare(frameOf(scene.tapOnly).border.width, 3)
        }

        function test_theFrame_data() {
            return [
                { tag: "desktop", layout: "marquee", tv: false, glow: false, colour: () => Theme.accent },
                { tag: "TV, dark palette", layout: "marquee", tv: true, glow: true, colour: () => Qt.color("white") },
                { tag: "TV, light palette", layout: "tonight", tv: true, glow: true, colour: () => Theme.text },
            ]
        }

        function test_theFrame(data) {
            theme.use(data.layout, data.tv)
            const s = scene.tapOnly
            const frame = frameOf(s)
            compare(frame.border.color, Qt.color("transparent"))
            s.forceActiveFocus()
            tryVerify(() => Qt.colorEqual(frame.border.color, data.colour()), 1000, "frame colour")
            const glow = findChild(s, "glow")
            compare(glow.active, data.glow)
            if (data.glow)
                tryCompare(glow.item, "opacity", 1)
            scene.after.forceActiveFocus()
            tryVerify(() => frame.border.color.a === 0, 1000, "no frame without focus")
            if (data.glow)
                tryCompare(glow.item, "opacity", 0)
        }

        function test_labelMakesAnAccessibleButton() {
            compare(scene.tapOnly.Accessible.name, "Play")
            compare(scene.tapOnly.Accessible.role, Accessible.Button)
        }
    }
}
