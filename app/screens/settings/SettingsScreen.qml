pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The Settings tab (behaviour in SettingsScreenModel): the sections' list and the selected page
// side by side from 860 pixels on, the list alone below that (a tile pushes its page), and the
// lock instead while a Kids profile with a PIN has not unlocked it.
FocusScope {
    id: root
    objectName: "settingsScreen"
    focus: true

    property ProfilesState profiles: ProfilesState
    readonly property SettingsScreenModel model: SettingsScreenModel {
        navigator: Navigator
        profiles: root.profiles
        width: root.width
    }

    onVisibleChanged: {
        if (visible)
            model.refresh()
    }

    SettingsLocked {
        objectName: "lockView"
        anchors.fill: parent
        visible: root.model.locked
        focus: root.model.locked
        model: root.model
    }

    FocusScope {
        objectName: "sections"
        anchors.fill: parent
        visible: !root.model.locked
        focus: !root.model.locked

        Flickable {
            id: list
            objectName: "sectionList"
            width: root.model.wide ? 320 : parent.width
            height: parent.height
            contentHeight: column.implicitHeight + 32
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            Column {
                id: column
                x: 12
                y: 16
                width: list.width - 24
                spacing: 4

                Text {
                    objectName: "heading"
                    x: 12
                    text: qsTr("Settings")
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.display
                    font.weight: Font.ExtraBold
                    color: Theme.text
                }
                Text {
                    objectName: "note"
                    x: 12
                    width: parent.width - 24
                    visible: text !== ""
                    text: root.model.note
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: Theme.label
                    color: Theme.accent2
                }
                Item {
                    width: 1
                    height: 8
                }
                Repeater {
                    model: root.model

                    FocusSurface {
                        id: tile

                        required property int index
                        required property string title
                        required property string subtitle
                        required property string icon
                        required property bool selected
                        readonly property bool marked: selected && root.model.wide
                        readonly property color tint: marked ? Theme.accent : Theme.text

                        objectName: "tile" + index
                        width: column.width
                        height: Math.max(64, texts.implicitHeight + 20) + 2 * frameWidth
                        radius: 12
                        label: title
                        focus: index === root.model.selected
                        onTap: root.model.activate(index)
                        onFocusChange: focused => {
                            if (focused)
                                root.model.focusTile(tile.index)
                        }

                        Rectangle {
                            objectName: "mark"
                            anchors.fill: parent
                            radius: tile.clipRadius
                            visible: tile.marked
                            color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.12)
                        }
                        Icon {
                            id: glyph
                            objectName: "tileIcon"
                            x: 14
                            anchors.verticalCenter: parent.verticalCenter
                            name: tile.icon
                            size: 24
                            color: tile.marked ? Theme.accent : Theme.muted
                        }
                        Column {
                            id: texts
                            anchors.left: glyph.right
                            anchors.leftMargin: 16
                            anchors.right: chevron.visible ? chevron.left : parent.right
                            anchors.rightMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 2

                            Text {
                                objectName: "tileTitle"
                                width: parent.width
                                text: tile.title
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font.pixelSize: Theme.heading
                                font.weight: Font.DemiBold
                                color: tile.tint
                            }
                            Text {
                                objectName: "tileSubtitle"
                                width: parent.width
                                text: tile.subtitle
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                maximumLineCount: 2
                                elide: Text.ElideRight
                                font.pixelSize: Theme.label
                                color: tile.marked ? Theme.accent : Theme.muted
                            }
                        }
                        Icon {
                            id: chevron
                            objectName: "chevron"
                            anchors.right: parent.right
                            anchors.rightMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            visible: !root.model.wide
                            name: "chevron_right"
                            size: 24
                            color: Theme.muted
                        }
                    }
                }
            }
        }

        Rectangle {
            objectName: "divider"
            x: list.width
            width: 1
            height: parent.height
            visible: root.model.wide
            color: Theme.line
        }

        // Keyed by the selected section: another section builds its page afresh.
        Repeater {
            model: root.model.wide ? [root.model.selected] : []

            SettingsPage {
                required property int modelData
                objectName: "page"
                x: list.width + 1
                width: root.width - x
                height: root.height
                section: modelData
                title: root.model.selectedTitle
                subtitle: root.model.selectedSubtitle
            }
        }
    }
}
