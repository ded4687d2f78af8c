pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Shapes
import Brintle

// The large "Featured" card of a home: the title's picture on the accent gradient, a shade, the
// eyebrow, title and facts, and "Play" with the My list button.
Item {
    id: root
    objectName: "featureHero"

    property HomeModel home
    readonly property bool tv: TvScope.tv
    readonly property ThemeButton playButton: play
    readonly property ThemeButton listButton: myList

    implicitHeight: (tv ? 360 : 330) + 16

    Component.onCompleted: {
        if (root.tv)
            play.forceActiveFocus();
    }

    Item {
        id: card
        objectName: "heroCard"
        x: 16
        width: root.width - 32
        height: root.tv ? 360 : 330
        clip: true

        Shape {
            anchors.fill: parent
            ShapePath {
                strokeWidth: -1
                fillGradient: LinearGradient {
                    x1: card.width
                    y1: 0
                    x2: 0
                    y2: card.height
                    GradientStop { position: 0; color: Theme.accent }
                    GradientStop { position: 1; color: Theme.heroDeep }
                }
                PathLine { x: card.width; y: 0 }
                PathLine { x: card.width; y: card.height }
                PathLine { x: 0; y: card.height }
                PathLine { x: 0; y: 0 }
            }
        }

        NetImage {
            objectName: "heroPicture"
            anchors.fill: parent
            visible: url !== "" && !failed
            url: root.home ? root.home.heroPicture : ""
            fit: "cover"
            cacheWidth: 520
        }

        Shape {
            anchors.fill: parent
            ShapePath {
                strokeWidth: -1
                fillGradient: LinearGradient {
                    x1: 0
                    y1: card.height
                    x2: card.width
                    y2: 0
                    GradientStop { position: 0; color: Qt.rgba(Theme.bg.r, Theme.bg.g, Theme.bg.b, 0.95) }
                    GradientStop { position: 0.55; color: Qt.rgba(Theme.bg.r, Theme.bg.g, Theme.bg.b, 0.55) }
                    GradientStop { position: 1; color: Qt.rgba(Theme.bg.r, Theme.bg.g, Theme.bg.b, 0.05) }
                }
                PathLine { x: card.width; y: 0 }
                PathLine { x: card.width; y: card.height }
                PathLine { x: 0; y: card.height }
                PathLine { x: 0; y: 0 }
            }
        }

        Column {
            id: words
            readonly property real inset: root.tv ? 32 : 20
            x: inset
            anchors.bottom: parent.bottom
            anchors.bottomMargin: inset
            spacing: 0

            Eyebrow {
                text: "Featured"
            }
            Item { width: 1; height: 6 }
            Text {
                objectName: "heroTitle"
                width: Math.min(root.tv ? 620 : 420, card.width - 2 * words.inset)
                text: root.home ? root.home.heroTitle : ""
                textFormat: Text.PlainText
                font.pixelSize: root.tv ? Theme.display * 1.6 : Theme.display
                font.weight: 800
                font.letterSpacing: -0.5
                lineHeight: 1.0
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                color: Theme.text
            }
            Item { width: 1; height: 8 }
            Text {
                objectName: "heroFacts"
                text: root.home ? root.home.heroFacts : ""
                textFormat: Text.PlainText
                font.pixelSize: root.tv ? Theme.heading : Theme.body
                color: Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, 0.8)
            }
            Item {
                width: 1
                height: 6
                visible: plot.visible
            }
            Text {
                id: plot
                objectName: "heroPlot"
                width: Math.min(560, card.width - 2 * words.inset)
                visible: root.tv && text !== ""
                text: root.home ? root.home.heroPlot : ""
                textFormat: Text.PlainText
                font.pixelSize: Theme.heading
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                color: Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, 0.75)
            }
            Item { width: 1; height: 14 }
            Row {
                spacing: 10
                ThemeButton {
                    id: play
                    objectName: "playButton"
                    text: qsTr("Play")
                    icon.name: "play_arrow"
                    onClicked: root.home.open(root.home.hero, [])
                }
                ThemeButton {
                    id: myList
                    objectName: "myListButton"
                    kind: ThemeButton.Kind.Tonal
                    readonly property bool saved: root.home !== null && root.home.heroFavorite
                    text: qsTr(saved ? "In My list" : "My list")
                    icon.name: saved ? "check" : "add"
                    onClicked: root.home.toggleFavorite(root.home.hero)
                }
            }
        }

        // Rounds the corners: the page's colour around a rounded frame.
        Rectangle {
            anchors.fill: parent
            anchors.margins: -20
            radius: 40
            color: "transparent"
            border.width: 20
            border.color: Theme.bg
        }
    }
}
