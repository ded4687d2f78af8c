pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Shapes
import Brintle

// The screensaver over the whole window: poster columns drifting up and down, a vignette and a
// large clock wandering slowly across, on a 240 s cycle (the columns' places in
// ScreensaverLayout). A press or the start of a drag wakes it and reaches nothing beneath.
Item {
    id: root
    objectName: "screensaverView"

    // Picture addresses of the user's own catalog; none leaves the night, vignette and clock.
    property var posters: []
    // The clock's text; the owner reads the time again whenever `t` moves, that is at every frame.
    property string clockText
    // 0 to 1 over the cycle.
    property real t
    readonly property ScreensaverLayout layout: columns

    signal wake()

    NumberAnimation on t {
        from: 0
        to: 1
        duration: 240000
        loops: Animation.Infinite
    }

    ScreensaverLayout {
        id: columns
        width: root.width
        height: root.height
        posters: root.posters
    }

    Rectangle {
        anchors.fill: parent
        color: columns.background
    }

    Repeater {
        objectName: "columns"
        model: columns.count

        Item {
            id: column
            required property int index
            x: columns.columnX(index)
            width: columns.posterWidth
            height: root.height
            clip: true

            Item {
                objectName: "stack"
                width: parent.width
                height: 2 * columns.span
                y: columns.offset(column.index, root.t)
                // Drawn once; moving it repaints nothing.
                layer.enabled: true

                Repeater {
                    model: columns.columnPosters(column.index)
                    SaverPoster {
                        required property int index
                        required property string modelData
                        y: index * columns.step
                        width: columns.posterWidth
                        height: columns.posterHeight
                        url: modelData
                    }
                }
            }
        }
    }

    Shape {
        objectName: "vignette"
        anchors.fill: parent
        ShapePath {
            strokeWidth: -1
            fillGradient: RadialGradient {
                centerX: root.width / 2
                centerY: root.height / 2
                centerRadius: 1.1 * Math.min(root.width, root.height) / 2
                focalX: centerX
                focalY: centerY
                GradientStop { position: 0; color: columns.vignette }
                GradientStop { position: 1; color: Theme.scrimStrong }
            }
            startX: 0
            startY: 0
            PathLine { x: root.width; y: 0 }
            PathLine { x: root.width; y: root.height }
            PathLine { x: 0; y: root.height }
            PathLine { x: 0; y: 0 }
        }
    }

    Column {
        id: clockGroup
        objectName: "clockGroup"
        readonly property point align: columns.clockAlignment(root.t)
        x: (root.width - width) / 2 * (1 + align.x)
        y: (root.height - height) / 2 * (1 + align.y)

        Text {
            objectName: "clockText"
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.clockText
            textFormat: Text.PlainText
            color: Theme.overMedia
            font.pixelSize: Theme.display * 72 / 28
            font.weight: Font.ExtraLight
            font.letterSpacing: 2
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Brintle")
            textFormat: Text.PlainText
            color: Theme.overMedia
            opacity: 0.54
            font.pixelSize: Theme.body
            font.letterSpacing: 6
        }
    }

    MouseArea {
        anchors.fill: parent
        onPressed: root.wake()
    }
}
