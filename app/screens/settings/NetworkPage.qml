pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Brintle

// The "Network & metadata" page (behaviour in NetworkPageModel): the User-Agent of provider
// requests, the connection test, the metadata key, the subtitle service's login and filling in
// missing posters. It shows whether a key is saved, never the key.
Flickable {
    id: root
    objectName: "networkPage"

    readonly property NetworkPageModel model: NetworkPageModel {
        app: AppState
        settings: SettingsState
    }

    contentHeight: column.implicitHeight + 48
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    // A round close button at the end of a row, its name as a tooltip.
    component RemoveButton: FocusSurface {
        id: button

        width: 44 + 2 * frameWidth
        height: width
        radius: width / 2

        Icon {
            anchors.centerIn: parent
            name: "close"
            size: 22
            color: Theme.muted
        }
        T.ToolTip {
            x: Math.min(0, button.width - implicitWidth)
            y: -implicitHeight - 6
            padding: 8
            visible: button.hovered
            delay: 600
            text: button.label
            contentItem: Text {
                text: button.label
                textFormat: Text.PlainText
                font.pixelSize: Theme.label
                color: Theme.text
            }
            background: Rectangle {
                radius: 6
                color: Theme.surfaceHi
                border.color: Theme.line
            }
        }
    }

    Column {
        id: column
        x: 24
        y: 8
        width: root.width - 48
        spacing: 4

        SettingsHeader {
            width: parent.width
            text: "Requests"
        }
        ChoiceRow {
            id: agentRow
            objectName: "userAgent"
            width: parent.width
            icon: "badge"
            title: qsTr("User-Agent")
            subtitle: qsTr("Some providers only answer familiar players. Try VLC if a source refuses to connect.")
            value: root.model.agentChoice
            options: root.model.agentOptions
            onChosen: value => root.model.chooseAgent(agentRow, value)
        }
        Item {
            width: parent.width
            height: agentText.implicitHeight + 12
            visible: root.model.agent !== ""

            Text {
                id: agentText
                objectName: "agentText"
                x: 54
                y: 2
                width: parent.width - x - 14
                text: root.model.agent
                textFormat: Text.PlainText
                wrapMode: Text.WrapAnywhere
                maximumLineCount: 3
                elide: Text.ElideRight
                font.pixelSize: 12
                color: Theme.muted
            }
        }
        ActionRow {
            id: testRow
            objectName: "testConnection"
            width: parent.width
            icon: "network_check"
            title: qsTr("Test connection")
            subtitle: qsTr("Checks DNS, IPv4 and IPv6 and an HTTP request to your provider. No logins are shown.")
            onTap: root.model.testConnection(testRow)
        }

        SettingsHeader {
            width: parent.width
            text: "Movie & series details"
        }
        SettingsRow {
            id: tmdbRow
            objectName: "tmdbKey"
            width: parent.width
            icon: "movie"
            title: qsTr("TMDB API key")
            subtitle: root.model.tmdbSubtitle
            onTap: root.model.editTmdbKey(tmdbRow)
            trailing: RemoveButton {
                objectName: "removeTmdbKey"
                anchors.verticalCenter: parent.verticalCenter
                visible: root.model.hasTmdbKey
                label: qsTr("Remove key")
                onTap: root.model.removeTmdbKey()
            }
        }
        SettingsRow {
            id: subtitlesRow
            objectName: "subtitleService"
            width: parent.width
            icon: "subtitles"
            title: qsTr("OpenSubtitles")
            subtitle: root.model.subtitleServiceSubtitle
            onTap: root.model.editSubtitleLogin(subtitlesRow)
            trailing: RemoveButton {
                objectName: "removeSubtitleLogin"
                anchors.verticalCenter: parent.verticalCenter
                visible: root.model.hasSubtitleLogin
                label: qsTr("Remove")
                onTap: root.model.removeSubtitleLogin()
            }
        }
        SwitchRow {
            objectName: "realPosters"
            width: parent.width
            icon: "image"
            title: qsTr("Fill in missing posters")
            subtitle: root.model.postersSubtitle
            checked: root.model.realPosters
            onToggled: checked => root.model.setRealPosters(checked)
        }
        ActionRow {
            objectName: "keyPage"
            width: parent.width
            icon: "open_in_new"
            title: qsTr("Get a free TMDB key")
            subtitle: root.model.keyPageSubtitle
            onTap: root.model.openKeyPage()
        }
    }
}
