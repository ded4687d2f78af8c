pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// A read-only settings row: `text` (English, translated here) and the value as given at its end.
SettingsRow {
    id: root

    property string text
    property string value

    title: qsTr(root.text)
    trailing: Text {
        objectName: "infoValue"
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(implicitWidth, root.width / 2)
        text: root.value
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.pixelSize: Theme.body
        color: Theme.muted
    }
}
