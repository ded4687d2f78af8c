pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Brintle

// The metadata service's six lists, each title marked when the library has it (behaviour in
// DiscoverModel). Pushed by the search screen; Back closes it.
Rectangle {
    id: root
    objectName: "discoverScreen"

    // What the routing handed over (nothing for this page).
    property var args: ({})
    readonly property string page: "DiscoverScreen"
    property AppState app: AppState
    property SettingsState settings: SettingsState
    readonly property DiscoverModel discover: discover
    readonly property bool tv: TvScope.tv

    color: Theme.bg
    focus: true

    function close() {
        if (StackView.view && StackView.view.depth > 1)
            StackView.view.pop()
    }

    Keys.onBackPressed: root.close()
    Keys.onEscapePressed: root.close()

    DiscoverModel {
        id: discover
        navigator: Navigator
        app: root.app
        settings: root.settings
    }
    Component.onCompleted: discover.start()

    Item {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        height: 48

        PageHeader {
            title: qsTr("Discover")
            onBack: root.close()
        }
        FilterChip {
            objectName: "onlyMine"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: discover.status !== "noKey"
            caption: qsTr("Only what I have")
            chosen: discover.onlyMine
            onTap: discover.onlyMine = !discover.onlyMine
        }
    }

    Text {
        objectName: "noKeyHint"
        anchors.centerIn: parent
        width: parent.width - 48
        visible: discover.status === "noKey"
        text: qsTr("Discover needs a TMDB key. Add yours in Settings > Network & metadata.")
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        color: Theme.muted
        font.pixelSize: Theme.title
    }

    BusyIndicator {
        objectName: "busy"
        anchors.centerIn: parent
        visible: discover.status === "loading"
        running: visible
    }

    Column {
        objectName: "failed"
        anchors.centerIn: parent
        visible: discover.status === "failed"
        spacing: 8

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Could not load TMDB.")
            textFormat: Text.PlainText
            color: Theme.muted
            font.pixelSize: Theme.body
        }
        ThemeButton {
            objectName: "tryAgain"
            anchors.horizontalCenter: parent.horizontalCenter
            kind: ThemeButton.Kind.Text
            text: qsTr("Try again")
            onClicked: discover.retry()
        }
    }

    ListView {
        id: rows
        objectName: "rows"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: bar.bottom
        anchors.topMargin: 8
        anchors.bottom: parent.bottom
        visible: discover.status === "rows"
        clip: true
        keyNavigationEnabled: false
        boundsBehavior: Flickable.StopAtBounds
        model: discover.rows
        bottomMargin: 32

        delegate: Column {
            id: row

            required property int index
            required property var modelData

            width: rows.width
            spacing: 8

            Text {
                objectName: "rowTitle"
                x: 16
                topPadding: 8
                text: row.modelData.title
                textFormat: Text.PlainText
                color: Theme.text
                font.pixelSize: Theme.heading
                font.weight: Font.ExtraBold
            }

            ListView {
                objectName: "strip"
                width: row.width
                height: 230
                orientation: ListView.Horizontal
                // 4 pixels on each side of a card, its focus frame included.
                spacing: 2
                leftMargin: 12
                rightMargin: 12
                clip: true
                keyNavigationEnabled: false
                boundsBehavior: Flickable.StopAtBounds
                model: row.modelData.cards

                delegate: DiscoverCard {
                    id: card
                    required property int index
                    required property var modelData
                    name: card.modelData.name
                    poster: card.modelData.poster
                    mine: card.modelData.mine
                    onTap: discover.open(card, row.index, card.index)
                }
            }
        }
    }
}
