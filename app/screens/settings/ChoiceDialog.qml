pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The options of a settings choice row (see ChoiceRowModel): one entry per option, the current
// one checked in the accent and focused first, so a remote starts there. The answer is the
// chosen entry's row; Back or a click outside answer nothing.
DialogFrame {
    id: root
    objectName: "choiceDialog"

    // The translated labels, in order.
    property var entries: []
    // The entry of the stored value; -1 when no option holds it.
    property int current: -1

    implicitWidth: 380

    Flickable {
        id: flick
        implicitWidth: 332
        implicitHeight: Math.min(column.implicitHeight, root.area.height - 200)
        contentHeight: column.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            width: flick.width

            Repeater {
                model: root.entries

                FocusSurface {
                    id: entry
                    required property string modelData
                    required property int index
                    readonly property bool current: index === root.current
                    objectName: "choice" + index
                    width: column.width
                    height: 52
                    radius: 10
                    label: modelData
                    focus: index === Math.max(root.current, 0)
                    onTap: {
                        root.answer = entry.index
                        root.close()
                    }
                    // Keeps the focused entry in sight in a long list.
                    onFocusChange: focused => {
                        if (focused)
                            flick.contentY = Math.min(entry.y, Math.max(flick.contentY,
                                                                        entry.y + entry.height - flick.height))
                    }

                    Text {
                        x: 16
                        width: parent.width - 64
                        anchors.verticalCenter: parent.verticalCenter
                        text: entry.modelData
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: Theme.body
                        font.weight: entry.current ? Font.DemiBold : Font.Normal
                        color: entry.current ? Theme.accent : Theme.text
                    }
                    Icon {
                        objectName: "check"
                        anchors.right: parent.right
                        anchors.rightMargin: 16
                        anchors.verticalCenter: parent.verticalCenter
                        visible: entry.current
                        name: "check"
                        size: 20
                        color: Theme.accent
                    }
                }
            }
        }
    }
}
