pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Brintle

// The top of a detail page: the backdrop (or the poster, enlarged and blurred), a gradient into
// the page's colour, a back button, and the title with its tagline and chips at the bottom.
// Large (340 high, 38-point title) in TV mode or from 700 wide, else 240 and 26.
Item {
    id: root

    property string title
    property string backdrop
    property string poster
    property string tagline
    property var chips: []
    // Kept for the pages' sake; the hero does not show them.
    property var actions: []
    readonly property bool wide: DetailsKit.heroWide(width, TvScope.tv)

    signal back()

    implicitWidth: 800
    height: wide ? 340 : 240
    clip: true

    Rectangle {
        objectName: "heroFill"
        anchors.fill: parent
        color: Theme.surfaceHi
    }

    NetImage {
        objectName: "heroBackdrop"
        anchors.fill: parent
        visible: root.backdrop !== ""
        url: root.backdrop
        fit: "cover"
        cacheWidth: 1280
    }

    Loader {
        objectName: "heroBlurred"
        anchors.fill: parent
        active: root.backdrop === "" && root.poster !== ""
        source: "HeroBlur.qml"
        onLoaded: item.url = Qt.binding(() => root.poster)
    }

    Rectangle {
        objectName: "heroGradient"
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(Theme.bg.r, Theme.bg.g, Theme.bg.b, 0.15) }
            GradientStop { position: 0.55; color: Qt.rgba(Theme.bg.r, Theme.bg.g, Theme.bg.b, 0.55) }
            GradientStop { position: 1; color: Theme.bg }
        }
    }

    FocusSurface {
        id: backButton
        objectName: "heroBack"
        x: 8
        y: 8
        width: 40 + 2 * frameWidth
        height: width
        radius: width / 2
        label: qsTr("Back")
        onTap: root.back()

        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: Qt.rgba(Theme.bg.r, Theme.bg.g, Theme.bg.b, 0.45)
        }
        Icon {
            anchors.centerIn: parent
            name: "arrow_back"
            color: Theme.text
        }

        T.ToolTip {
            visible: backButton.hovered
            delay: 600
            text: backButton.label
            contentItem: Text {
                text: backButton.label
                textFormat: Text.PlainText
                font.pixelSize: Theme.label
                color: Theme.text
            }
            background: Rectangle {
                radius: 6
                color: Theme.surfaceHi
            }
        }
    }

    Column {
        x: 20
        width: root.width - 40
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 14

        Text {
            objectName: "heroTitle"
            width: parent.width
            text: root.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            lineHeightMode: Text.ProportionalHeight
            lineHeight: 1.1
            font.pixelSize: root.wide ? Theme.display * 1.4 : Theme.display
            font.weight: 800
            color: Theme.text
        }
        Text {
            objectName: "heroTagline"
            width: parent.width
            visible: root.tagline !== ""
            topPadding: 4
            text: root.tagline
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.italic: true
            color: Theme.muted
        }
        Item {
            width: 1
            height: 10
            visible: root.chips.length > 0
        }
        MetaChips {
            objectName: "heroChips"
            width: parent.width
            visible: root.chips.length > 0
            chips: root.chips
        }
    }
}
