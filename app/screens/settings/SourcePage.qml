pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The "Source & library" page (behaviour in SourcePageModel): the current source and its
// account, reloading, the saved library, the live check and the saved sources.
Flickable {
    id: root
    objectName: "sourcePage"

    readonly property SourcePageModel model: SourcePageModel {
        app: AppState
        settings: SettingsState
        navigator: Navigator
    }

    // A check started from the keyboard leaves the focus on "Stop", and on the check row again
    // once the run ends; moving the focus elsewhere meanwhile cancels that.
    property bool refocusCheck: false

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
            text: "Current source"
        }
        SettingsRow {
            objectName: "currentSource"
            width: parent.width
            icon: "dns"
            title: root.model.sourceTitle
            subtitle: root.model.typeLine + "\n" + root.model.countsLine
        }
        SettingsRow {
            objectName: "account"
            width: parent.width
            visible: root.model.accountShown
            icon: "shield"
            iconColor: root.model.accountEnding ? Theme.accent2 : Theme.muted
            title: qsTr("Account")
            subtitle: root.model.accountText
        }
        ActionRow {
            objectName: "reloadLibrary"
            width: parent.width
            enabled: root.model.canReload
            icon: "refresh"
            title: qsTr("Reload library")
            subtitle: qsTr("Fetch channels, movies and series again")
            onTap: root.model.reloadLibrary()
        }
        ActionRow {
            id: savedRow
            objectName: "savedLibrary"
            width: parent.width
            icon: "bolt"
            title: qsTr("Clear saved library")
            subtitle: root.model.savedSubtitle
            onTap: root.model.clearSaved(savedRow)
        }
        ActionRow {
            id: guideRow
            objectName: "reloadGuide"
            width: parent.width
            enabled: root.model.hasGuide
            icon: "timeline"
            title: qsTr("Reload TV guide")
            subtitle: root.model.guideSubtitle
            onTap: root.model.reloadGuide(guideRow)
        }

        SettingsHeader {
            width: parent.width
            text: "Channel check"
        }
        Item {
            id: checkingTile
            objectName: "checking"
            width: parent.width
            height: Math.max(56, progressTexts.implicitHeight + 20)
            visible: root.model.checking

            Icon {
                id: checkingIcon
                x: 14
                anchors.verticalCenter: parent.verticalCenter
                name: "checklist"
                size: 24
                color: Theme.muted
            }
            Column {
                id: progressTexts
                anchors.left: checkingIcon.right
                anchors.leftMargin: 16
                anchors.right: stop.left
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4

                Text {
                    objectName: "checkingTitle"
                    width: parent.width
                    text: root.model.checkingTitle
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: Theme.heading
                    font.weight: Font.Medium
                    color: Theme.text
                }
                Rectangle {
                    id: track
                    objectName: "checkProgress"
                    // Done ÷ total; below zero while the total is not known.
                    readonly property real value: root.model.checkProgress
                    width: parent.width
                    height: 4
                    radius: 2
                    clip: true
                    color: Theme.line

                    Rectangle {
                        id: fill
                        objectName: "checkProgressFill"
                        // Runs from 0 to 1 over and over while the total is not known.
                        property real sweep

                        x: track.value < 0 ? (sweep * 1.25 - 0.25) * track.width : 0
                        width: track.value < 0 ? track.width / 4 : track.width * track.value
                        height: parent.height
                        radius: 2
                        color: Theme.accent

                        NumberAnimation on sweep {
                            running: track.value < 0 && checkingTile.visible
                            from: 0
                            to: 1
                            duration: 1400
                            loops: Animation.Infinite
                        }
                    }
                }
                Item {
                    width: 1
                    height: 2
                }
                Text {
                    objectName: "offlineSoFar"
                    width: parent.width
                    text: root.model.offlineSoFar
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: Theme.label
                    color: Theme.muted
                }
            }
            ThemeButton {
                id: stop
                objectName: "stopCheck"
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                kind: ThemeButton.Kind.Text
                text: "Stop"
                onClicked: root.model.stopCheck()
                onActiveFocusChanged: {
                    if (!activeFocus && checkingTile.visible)
                        root.refocusCheck = false
                }
            }
        }
        ActionRow {
            id: checkRow
            objectName: "checkLive"
            width: parent.width
            visible: !root.model.checking
            enabled: root.model.canCheck
            icon: "checklist"
            title: root.model.checkTitle
            subtitle: root.model.checkSubtitle
            onTap: {
                const focused = activeFocus
                root.model.startCheck()
                if (focused && root.model.checking) {
                    root.refocusCheck = true
                    stop.forceActiveFocus()
                }
            }
            onVisibleChanged: {
                if (visible && root.refocusCheck) {
                    root.refocusCheck = false
                    forceActiveFocus()
                }
            }
        }
        SwitchRow {
            objectName: "hideDead"
            width: parent.width
            icon: "visibility_off"
            title: qsTr("Hide offline channels")
            subtitle: root.model.hideDeadSubtitle
            checked: root.model.hideDead
            onToggled: checked => root.model.setHideDead(checked)
        }
        ActionRow {
            objectName: "forgetCheck"
            width: parent.width
            visible: root.model.canForget
            icon: "restart_alt"
            title: qsTr("Forget check results")
            subtitle: qsTr("Shows every channel again")
            onTap: root.model.forgetCheck()
        }

        SettingsHeader {
            width: parent.width
            text: "Saved sources"
        }
        Text {
            objectName: "noSources"
            x: 14
            width: parent.width - 28
            visible: sourceList.count === 0
            text: qsTr("No saved sources")
            textFormat: Text.PlainText
            font.pixelSize: Theme.body
            color: Theme.muted
        }
        Repeater {
            id: sourceList
            model: root.model.sources

            SettingsRow {
                id: sourceRow

                required property int index
                required property string name
                required property string line
                required property bool active
                required property bool hasSwitch
                required property bool extra

                objectName: "source" + index
                width: column.width
                icon: active ? "radio_button_checked" : "radio_button_unchecked"
                iconColor: active ? Theme.accent : Theme.muted
                title: name
                subtitle: line
                onTap: root.model.openSource(sourceRow, sourceRow.index)

                trailing: Row {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4

                    RowButton {
                        objectName: "extraSwitch"
                        visible: sourceRow.hasSwitch
                        width: 64
                        label: qsTr("Also show this source in the library")
                        onTap: root.model.setExtra(sourceRow.index, !sourceRow.extra)

                        ShaderSwitch {
                            anchors.centerIn: parent
                            on: sourceRow.extra
                            accent: Theme.accent
                            track: Theme.line
                            knob: Theme.muted
                        }
                    }
                    RowButton {
                        id: removeButton
                        objectName: "removeSource"
                        icon: "delete_outline"
                        label: qsTr("Remove")
                        onTap: root.model.askRemove(removeButton, sourceRow.index)
                    }
                }
            }
        }
        Text {
            objectName: "sourcesHelp"
            x: 14
            width: parent.width - 28
            visible: root.model.helpShown
            text: qsTr("Tap a source to make it the main one. The switch on the others adds them to the same library, so channels, movies and guides from all of them are listed together. My List and history stay with the main source.")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            lineHeight: 1.4
            font.pixelSize: Theme.label
            color: Theme.muted
        }
        ActionRow {
            objectName: "addFree"
            width: parent.width
            icon: "public"
            title: qsTr("Add free public channels")
            subtitle: qsTr("Browse public lists by category, country or language and add as many as you like")
            onTap: root.model.addFreeChannels()
        }
        ActionRow {
            objectName: "addAnother"
            width: parent.width
            icon: "add"
            title: qsTr("Add another source")
            subtitle: qsTr("Opens the connect screen; your saved sources stay")
            onTap: root.model.addAnotherSource()
        }
    }
}
