pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The full-screen player's common sheet: a title and rows; the chosen row's index is the answer.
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
                    required property string modelData
                    objectName: "sheetRow" + index
                    width: column.width
                    height: 44
                    label: modelData
                    autofocus: index === Math.max(0, root.checked)
                    onTap: {
                        root.answer = index
                        root.close()
                    }

                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        x: 12
                        text: row.modelData
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 16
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
