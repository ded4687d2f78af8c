pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Brintle

// A password entry: a TvTextField whose text stays hidden unless `revealed`, with an eye button
// at its end that asks for the other state (`revealToggled`); the owner keeps the flag. The eye
// shows what the text is now: open while shown, struck through while hidden. It sits beside the
// box rather than inside it, so the arrows reach it from the box.
Item {
    id: root

    property bool revealed: false
    readonly property alias field: field
    property alias text: field.text
    property alias label: field.label

    signal edited(string text)
    signal submitted(string text)
    signal revealToggled()

    implicitWidth: field.implicitWidth + 8 + eye.width
    implicitHeight: field.implicitHeight

    TvTextField {
        id: field
        objectName: "passwordEditor"
        anchors.left: parent.left
        anchors.right: eye.left
        anchors.rightMargin: 8
        height: parent.height
        obscureText: !root.revealed
        inputMethodHints: Qt.ImhHiddenText | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
        onChanged: text => root.edited(text)
        onSubmitted: text => root.submitted(text)
    }

    FocusSurface {
        id: eye
        objectName: "showPassword"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: 40 + 2 * frameWidth
        height: width
        radius: width / 2
        label: qsTr("Show the password")
        onTap: root.revealToggled()

        Icon {
            objectName: "eyeIcon"
            anchors.centerIn: parent
            name: root.revealed ? "visibility" : "visibility_off"
            size: 22
            color: Theme.muted
        }

        T.ToolTip {
            visible: eye.hovered
            delay: 600
            text: eye.label
            contentItem: Text {
                text: eye.label
                textFormat: Text.PlainText
                font.pixelSize: Theme.label
                color: Theme.text
            }
            background: Rectangle {
                radius: 6
                color: Theme.surface
            }
        }
    }
}
