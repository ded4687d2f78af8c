pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The "About" page (behaviour in AboutModel): the version and the update check, the web site,
// the first-run steps again, and what support asks for.
Flickable {
    id: root
    objectName: "aboutPage"

    readonly property AboutModel model: AboutModel {
        app: AppState
        settings: SettingsState
        navigator: Navigator
    }

    contentHeight: column.implicitHeight + 48
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    Column {
        id: column
        x: 24
        y: 8
        width: root.width - 48
        spacing: 4

        SettingsHeader {
            width: parent.width
            text: "Brintle"
        }
        InfoRow {
            objectName: "version"
            width: parent.width
            text: "Version"
            value: root.model.versionLine
        }
        ActionRow {
            id: checkRow
            objectName: "checkUpdates"
            width: parent.width
            enabled: root.model.known && !root.model.checking
            icon: root.model.checking ? "hourglass_top" : "system_update"
            title: qsTr("Check for updates")
            subtitle: qsTr("Looks for a newer release on the Brintle website")
            onTap: root.model.checkForUpdates(checkRow)
        }
        ActionRow {
            objectName: "downloads"
            width: parent.width
            icon: "new_releases"
            title: qsTr("Release notes & downloads")
            onTap: root.model.openDownloads()
        }
        ActionRow {
            objectName: "setupAgain"
            width: parent.width
            icon: "auto_awesome"
            title: qsTr("Run setup again")
            subtitle: qsTr("The first-run steps: screen, look and playback defaults")
            onTap: root.model.runSetupAgain()
        }

        SettingsHeader {
            width: parent.width
            text: "Support"
        }
        ActionRow {
            objectName: "reportProblem"
            width: parent.width
            icon: "report_problem"
            title: qsTr("Report a problem")
            subtitle: qsTr("Opens the Brintle website. Tip: copy diagnostics first and paste them in.")
            onTap: root.model.reportProblem()
        }
        ActionRow {
            id: logRow
            objectName: "playbackLog"
            width: parent.width
            icon: "receipt_long"
            title: qsTr("Playback log")
            subtitle: qsTr("What the player did last time, to find out why a video would not play")
            onTap: root.model.showPlaybackLog(logRow)
        }
        ActionRow {
            id: diagnosticsRow
            objectName: "copyDiagnostics"
            width: parent.width
            enabled: root.model.known
            icon: "content_copy"
            title: qsTr("Copy diagnostics")
            subtitle: qsTr("Version, platform and settings. No logins, addresses or keys.")
            onTap: root.model.copyDiagnostics(diagnosticsRow)
        }
        ActionRow {
            objectName: "licenses"
            width: parent.width
            icon: "description"
            title: qsTr("Open-source licenses")
            onTap: root.model.openLicenses()
        }
        Item {
            width: 1
            height: 12
        }
        Rectangle {
            objectName: "playerOnly"
            width: parent.width
            height: playerOnly.implicitHeight + 24
            radius: 12
            color: Theme.wash

            SettingsRow {
                id: playerOnly
                y: 12
                width: parent.width
                icon: "info_outline"
                title: qsTr("Brintle is a player only")
                subtitle: qsTr("No content is included. Use services you are licensed to watch.")
            }
        }
    }
}
