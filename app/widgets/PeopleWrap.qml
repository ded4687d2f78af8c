pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// Cast and crew as entries that flow and wrap: a round photo, or the initials without one, then
// the name and the role.
Flow {
    id: root

    // {name, role, photo} per person; role and photo may be empty.
    property var people: []

    spacing: 14

    Repeater {
        model: root.people

        Item {
            id: entry
            required property var modelData
            readonly property string photo: modelData.photo ? modelData.photo : ""
            readonly property string role: modelData.role ? modelData.role : ""

            width: 220
            height: 52

            Rectangle {
                id: avatar
                width: 52
                height: 52
                radius: 26
                color: Theme.surfaceHi

                Text {
                    objectName: "initials"
                    anchors.centerIn: parent
                    visible: entry.photo === "" || picture.failed
                    text: DetailsKit.initials(entry.modelData.name)
                    textFormat: Text.PlainText
                    font.weight: 800
                    color: Theme.text
                }
                RoundPicture {
                    id: picture
                    anchors.fill: parent
                    visible: entry.photo !== ""
                    url: entry.photo
                }
            }
            Column {
                x: avatar.width + 10
                width: entry.width - x
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    objectName: "personName"
                    width: parent.width
                    text: entry.modelData.name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.weight: 700
                    color: Theme.text
                }
                Text {
                    width: parent.width
                    visible: entry.role !== ""
                    text: entry.role
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: Theme.caption
                    color: Theme.muted
                }
            }
        }
    }
}
