pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The full-screen player's shader sheet: one switch row per shader, in running order. Turning a
// switch applies at once and the sheet stays open; it is rebuilt whenever the settings change.
SheetFrame {
    id: root

    required property ShaderScreenModel model

    maxHeightFraction: 0.8
    background: Rectangle { color: Theme.mediaSurface; radius: 16 }

    Flickable {
        implicitWidth: column.implicitWidth
        implicitHeight: column.implicitHeight
        contentHeight: column.implicitHeight
        clip: true

        Column {
            id: column
            width: root.availableWidth
            spacing: 4

            Text {
                text: qsTr("Shaders")
                textFormat: Text.PlainText
                font.pixelSize: Theme.heading
                font.bold: true
                color: "white"
            }
            Repeater {
                model: root.model.rows

                FocusSurface {
                    id: row
                    required property int index
                    required property var modelData
                    objectName: "shaderRow_" + modelData.id
                    width: column.width
                    height: Math.max(48, texts.implicitHeight + 16)
                    label: modelData.name
                    autofocus: index === 0
                    onTap: root.model.toggle(row.modelData.id)

                    Column {
                        id: texts
                        x: 12
                        anchors.right: mark.left
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter

                        Text {
                            width: parent.width
                            text: row.modelData.name
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: "white"
                            font.pixelSize: Theme.heading
                        }
                        Text {
                            width: parent.width
                            visible: row.modelData.builtIn
                            text: row.modelData.desc
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: Theme.mediaMuted
                            font.pixelSize: Theme.label
                        }
                    }
                    ShaderSwitch {
                        id: mark
                        objectName: "switch"
                        anchors.right: parent.right
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        on: row.modelData.on
                    }
                }
            }
        }
    }
}
