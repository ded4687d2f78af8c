pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The full-screen player's common sheet: a title and rows (maps of "title", and optionally
// "detail" under it and an "icon" in front); the chosen row's index is the answer.
SheetFrame {
    id: root

    required property string heading
    required property var rows
    property int checked: -1

    maxHeightFraction: 0.8
    answer: -1
    background: Rectangle { color: "#15151F"; radius: 16 }

    Flickable {
        implicitWidth: column.implicitWidth
        implicitHeight: column.implicitHeight
        contentHeight: column.implicitHeight
        clip: true

        Column {
            id: column
            width: parent.width
            spacing: 4

            Text {
                text: root.heading
                textFormat: Text.PlainText
                font.pixelSize: 18
                font.bold: true
                color: "white"
            }
            Repeater {
                model: root.rows

                FocusSurface {
                    id: row
                    required property int index
                    required property var modelData
                    readonly property string detail: modelData.detail ?? ""
                    readonly property string iconName: modelData.icon ?? ""
                    objectName: "sheetRow" + index
                    width: column.width
                    height: detail !== "" ? 60 : 44
                    label: modelData.title
                    autofocus: index === Math.max(0, root.checked)
                    onTap: {
                        root.answer = index
                        root.close()
                    }

                    Icon {
                        id: rowIcon
                        anchors.verticalCenter: parent.verticalCenter
                        x: 12
                        width: row.iconName !== "" ? 24 : 0
                        visible: row.iconName !== ""
                        name: row.iconName
                        color: "white"
                    }
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.left: rowIcon.right
                        anchors.leftMargin: row.iconName !== "" ? 12 : 0
                        anchors.right: parent.right
                        anchors.rightMargin: 44

                        Text {
                            width: parent.width
                            text: row.modelData.title
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            color: "white"
                            font.pixelSize: 16
                        }
                        Text {
                            width: parent.width
                            visible: row.detail !== ""
                            text: row.detail
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            color: "#8C8CA1"
                            font.pixelSize: 13
                        }
                    }
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.right: parent.right
                        anchors.rightMargin: 12
                        visible: row.index === root.checked
                        name: "check"
                        color: "#FF3D71"
                    }
                }
            }
        }
    }
}
