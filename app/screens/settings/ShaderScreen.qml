pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Brintle

// The picture shaders: a note, one row per shader in running order (drag the handle to move
// it), a switch each, a bin for the user's own, and "Add custom" (behaviour in
// ShaderScreenModel). Pushed as a page; Back closes it.
Rectangle {
    id: root
    objectName: "shaderScreen"

    // What the routing handed over (nothing for this page).
    property var args: ({})
    readonly property alias shaders: shaders
    readonly property bool tv: TvScope.tv
    readonly property real rowHeight: 72
    // The row being dragged and where it would land; -1 while nothing is dragged.
    property int dragFrom: -1
    property int dragTo: -1

    color: Theme.bg
    focus: true

    function close() {
        if (StackView.view)
            StackView.view.pop()
    }

    // The focus on a row again once the list is rebuilt after a move.
    function focusRow(index: int) {
        refocus.row = index
        refocus.restart()
    }

    Timer {
        id: refocus

        property int row: -1

        interval: 0
        onTriggered: {
            list.positionViewAtIndex(refocus.row, ListView.Contain)
            const item = list.itemAtIndex(refocus.row)
            if (item)
                item.takeFocus()
        }
    }

    Keys.onBackPressed: root.close()
    Keys.onEscapePressed: root.close()

    ShaderScreenModel {
        id: shaders
        settings: SettingsState
    }

    Column {
        id: head
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        spacing: 12

        PageHeader {
            title: qsTr("Shaders")
            onBack: root.close()
        }
        Text {
            objectName: "note"
            width: parent.width
            wrapMode: Text.Wrap
            text: qsTr("Enabled shaders run top to bottom. Drag to change the order. Changes apply to the next video and live in the player's Shaders menu.")
            textFormat: Text.PlainText
            font.pixelSize: Theme.label
            color: Theme.muted
        }
    }

    ListView {
        id: list
        objectName: "list"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: head.bottom
        anchors.bottom: parent.bottom
        anchors.margins: 16
        anchors.bottomMargin: 0
        bottomMargin: 96
        clip: true
        interactive: root.dragFrom < 0
        model: shaders.rows

        delegate: Item {
            id: row
            required property int index
            required property var modelData
            objectName: "shader_" + modelData.id
            width: list.width
            height: root.rowHeight
            opacity: root.dragFrom === index ? 0.5 : 1

            function takeFocus() {
                main.forceActiveFocus(Qt.TabFocusReason)
            }

            Rectangle {
                objectName: "dropMark"
                width: parent.width
                height: 3
                y: root.dragTo > root.dragFrom ? parent.height - height : 0
                visible: root.dragFrom >= 0 && root.dragTo === row.index && root.dragTo !== root.dragFrom
                color: Theme.accent
            }
            FocusSurface {
                id: main
                objectName: "shaderRow"
                anchors.left: parent.left
                anchors.right: bin.visible ? bin.left : toggle.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                height: root.rowHeight - 8
                radius: 12
                label: row.modelData.name
                onTap: shaders.toggle(row.modelData.id)
                // A long press (or the menu key) lifts the row; the arrows then move it.
                onLongPress: shaders.lift(row.index)
                Keys.onPressed: event => {
                    const to = shaders.moveKey(row.index, event.key, event.modifiers)
                    if (to < 0)
                        return
                    event.accepted = true
                    root.focusRow(to)
                }

                Rectangle {
                    objectName: "liftMark"
                    anchors.fill: parent
                    visible: shaders.lifted === row.index
                    radius: 12
                    color: "transparent"
                    border.width: 2
                    border.color: Theme.accent
                }
                Icon {
                    id: handle
                    objectName: "handle"
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    name: shaders.lifted === row.index ? "swap_vert" : "drag_handle"
                    color: shaders.lifted === row.index ? Theme.accent : Theme.muted

                    MouseArea {
                        anchors.fill: parent
                        anchors.margins: -8
                        cursorShape: Qt.SizeVerCursor
                        preventStealing: true
                        onPressed: {
                            root.dragFrom = row.index
                            root.dragTo = row.index
                        }
                        onPositionChanged: mouse => {
                            const at = mapToItem(list.contentItem, mouse.x, mouse.y)
                            root.dragTo = Math.max(0, Math.min(list.count - 1, Math.floor(at.y / root.rowHeight)))
                        }
                        onReleased: {
                            const from = root.dragFrom
                            const to = root.dragTo
                            root.dragFrom = -1
                            root.dragTo = -1
                            if (from >= 0 && to >= 0 && from !== to)
                                shaders.move(from, to)
                        }
                        onCanceled: {
                            root.dragFrom = -1
                            root.dragTo = -1
                        }
                    }
                }
                Column {
                    anchors.left: handle.right
                    anchors.leftMargin: 16
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter

                    Text {
                        width: parent.width
                        text: row.modelData.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: Theme.heading
                        color: Theme.text
                    }
                    Text {
                        objectName: "detail"
                        width: parent.width
                        text: row.modelData.builtIn ? row.modelData.desc
                                                    : qsTr("Custom")
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: Theme.label
                        color: Theme.muted
                    }
                }
            }
            FocusSurface {
                id: bin
                objectName: "delete"
                anchors.right: toggle.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                width: 48
                height: 48
                radius: 24
                visible: !row.modelData.builtIn
                label: qsTr("Delete")
                onTap: shaders.remove(row.modelData.id)

                Icon {
                    anchors.centerIn: parent
                    name: "delete"
                    color: Theme.text
                }
            }
            FocusSurface {
                id: toggle
                objectName: "switch"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 64
                height: 48
                radius: 24
                label: row.modelData.name
                onTap: shaders.toggle(row.modelData.id)

                ShaderSwitch {
                    anchors.centerIn: parent
                    on: row.modelData.on
                    accent: Theme.accent
                }
            }
        }
    }

    ThemeButton {
        objectName: "addCustom"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 24
        text: qsTr("Add custom")
        icon.name: "add"
        kind: ThemeButton.Kind.Filled
        onClicked: shaders.addCustom(root)
    }
}
