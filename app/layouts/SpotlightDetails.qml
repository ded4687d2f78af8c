pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The spotlight's details of the title in focus: the kind, the name, pills for the rating and
// the resume position, the plot, and the buttons that open it and keep it in My list.
Item {
    id: root

    required property SpotlightViewModel model
    readonly property ThemeButton playButton: play
    readonly property ThemeButton listButton: list
    readonly property Text nameText: name
    readonly property Repeater pills: pillRepeater

    Item {
        anchors.fill: parent
        anchors.leftMargin: 24
        anchors.topMargin: 12
        anchors.rightMargin: 16
        anchors.bottomMargin: 12
        visible: root.model.selected !== null && root.model.selected !== undefined

        Column {
            width: parent.width
            spacing: 0

            Eyebrow {
                objectName: "eyebrow"
                text: root.model.kindWord
            }
            Item { width: 1; height: 8 }
            Text {
                id: name
                objectName: "name"
                width: parent.width
                text: root.model.name
                textFormat: Text.PlainText
                color: Theme.text
                font.pixelSize: Theme.display * 1.4
                font.weight: 800
                font.letterSpacing: -0.8
                lineHeight: 1.0
                maximumLineCount: 3
                wrapMode: Text.Wrap
                elide: Text.ElideRight
            }
            Item { width: 1; height: 12 }
            Flow {
                objectName: "pills"
                width: parent.width
                spacing: 8

                Repeater {
                    id: pillRepeater
                    model: root.model.pills

                    delegate: Rectangle {
                        id: pill

                        required property string modelData

                        width: pillText.implicitWidth + 20
                        height: pillText.implicitHeight + 6
                        radius: 20
                        color: Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, 0.12)

                        Text {
                            id: pillText
                            anchors.centerIn: parent
                            text: pill.modelData
                            textFormat: Text.PlainText
                            color: Theme.text
                            font.pixelSize: Theme.body
                        }
                    }
                }
            }
            Item { width: 1; height: 12 }
            Text {
                objectName: "plot"
                width: parent.width
                text: root.model.plot
                textFormat: Text.PlainText
                color: Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, 0.82)
                font.pixelSize: Theme.heading
                lineHeight: 1.35
                maximumLineCount: 5
                wrapMode: Text.Wrap
                elide: Text.ElideRight
            }
        }

        Row {
            anchors.bottom: parent.bottom
            spacing: 10

            ThemeButton {
                id: play
                objectName: "playButton"
                text: root.model.playText
                onClicked: root.model.openSelected()
            }
            ThemeButton {
                id: list
                objectName: "listButton"
                kind: ThemeButton.Kind.Tonal
                text: root.model.listText
                onClicked: root.model.toggleSelectedFavorite()
            }
        }
    }
}
