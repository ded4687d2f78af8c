pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The recent searches, newest first, as chips that wrap; with none, a word on how to search.
Item {
    id: root

    property var searches: []
    signal pick(string text)
    signal clear

    Text {
        objectName: "emptyHint"
        anchors.centerIn: parent
        width: parent.width - 48
        visible: root.searches.length === 0
        text: qsTr("Type at least two letters.\nSeveral words narrow it down, and small typos are forgiven.")
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        lineHeight: 1.4
        color: Theme.muted
        font.pixelSize: Theme.body
    }

    Flickable {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.topMargin: 8
        anchors.rightMargin: 16
        anchors.bottomMargin: 16
        visible: root.searches.length > 0
        clip: true
        contentHeight: list.height
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: list
            width: parent.width
            spacing: 8

            Item {
                width: list.width
                height: clearButton.height

                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Recent searches")
                    textFormat: Text.PlainText
                    color: Theme.muted
                    font.pixelSize: Theme.body
                    font.weight: 800
                }

                ThemeButton {
                    id: clearButton
                    objectName: "clearRecent"
                    anchors.right: parent.right
                    kind: ThemeButton.Kind.Text
                    text: qsTr("Clear")
                    onClicked: root.clear()
                }
            }

            Flow {
                width: list.width
                spacing: 8

                Repeater {
                    model: root.searches

                    FocusSurface {
                        id: chip

                        required property string modelData

                        objectName: "recentChip"
                        width: chipRow.implicitWidth + 28 + 2 * frameWidth
                        height: chipRow.implicitHeight + 20 + 2 * frameWidth
                        radius: 20
                        // English in every language, as the spoken names of chips are.
                        label: "Search " + modelData
                        onTap: root.pick(modelData)

                        Rectangle {
                            anchors.fill: parent
                            radius: chip.clipRadius
                            color: Theme.wash

                            Row {
                                id: chipRow
                                anchors.centerIn: parent
                                spacing: 6

                                Icon {
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: "history"
                                    size: 16
                                    color: Theme.muted
                                }
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: chip.modelData
                                    textFormat: Text.PlainText
                                    color: Theme.text
                                    font.pixelSize: Theme.body
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
