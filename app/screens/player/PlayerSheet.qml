pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The full-screen player's common sheet: a title and rows; the chosen row's index is the answer.
// A row is a text, or a map of "title", "detail" (a second line), "icon" (before the title),
// "lead" (a bold number first), "trail" (a muted text at the end), "titleLines" and "selected"
// (the checked row is shown selected instead of carrying the check mark).
SheetFrame {
    id: root

    required property string heading
    required property var rows
    property int checked: -1

    maxHeightFraction: 0.8
    answer: -1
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
                text: root.heading
                textFormat: Text.PlainText
                font.pixelSize: Theme.heading
                font.bold: true
                color: "white"
            }
            Repeater {
                model: root.rows

                FocusSurface {
                    id: row
                    required property int index
                    required property var modelData
                    readonly property bool plain: typeof modelData === "string"
                    readonly property string title: plain ? modelData : (modelData.title || "")
                    readonly property string detail: plain ? "" : (modelData.detail || "")
                    readonly property string icon: plain ? "" : (modelData.icon || "")
                    readonly property string lead: plain ? "" : (modelData.lead || "")
                    readonly property string trail: plain ? "" : (modelData.trail || "")
                    readonly property bool showsSelected: !plain && modelData.selected === true
                    readonly property bool isChecked: index === root.checked
                    objectName: "sheetRow" + index
                    width: column.width
                    height: Math.max(44, texts.implicitHeight + 16)
                    label: title
                    autofocus: index === Math.max(0, root.checked)
                    onTap: {
                        root.answer = index
                        root.close()
                    }

                    Rectangle {
                        anchors.fill: parent
                        visible: row.showsSelected && row.isChecked
                        radius: 8
                        color: Qt.rgba(1, 61 / 255, 113 / 255, 0.18)
                    }
                    Row {
                        id: lineStart
                        x: 12
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 12

                        Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            visible: row.icon !== ""
                            name: row.icon
                            color: "white"
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            visible: row.lead !== ""
                            text: row.lead
                            textFormat: Text.PlainText
                            color: "white"
                            font.pixelSize: Theme.heading
                            font.bold: true
                        }
                    }
                    Column {
                        id: texts
                        anchors.left: lineStart.right
                        anchors.leftMargin: lineStart.width > 0 ? 12 : 0
                        anchors.right: trailText.left
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter

                        Text {
                            width: parent.width
                            text: row.title
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            maximumLineCount: row.plain ? 1 : (row.modelData.titleLines || 1)
                            elide: Text.ElideRight
                            color: "white"
                            font.pixelSize: Theme.heading
                        }
                        Text {
                            width: parent.width
                            visible: row.detail !== ""
                            text: row.detail
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            color: Theme.mediaMuted
                            font.pixelSize: Theme.label
                        }
                    }
                    Text {
                        id: trailText
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.right: checkMark.left
                        anchors.rightMargin: 12
                        text: row.trail
                        textFormat: Text.PlainText
                        color: Theme.mediaMuted
                        font.pixelSize: Theme.body
                    }
                    Icon {
                        id: checkMark
                        objectName: "check"
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.right: parent.right
                        anchors.rightMargin: 12
                        visible: row.isChecked && !row.showsSelected
                        name: "check"
                        color: Theme.mediaAccent
                    }
                }
            }
        }
    }
}
