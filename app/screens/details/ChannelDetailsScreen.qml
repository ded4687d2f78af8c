pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Brintle

// The page of one live channel (behaviour in ChannelDetailsModel): the hero with its chips, what
// is on now, the actions, and the tabs Today, Details, Other copies and Similar channels.
// Pushed by the channel sheet; Back closes it.
Rectangle {
    id: root
    objectName: "channelDetails"

    // What the channel sheet handed over: {item}.
    property var args: ({})
    readonly property string page: "ChannelDetailsScreen"
    readonly property ChannelDetailsModel details: info

    color: Theme.bg
    focus: true

    function close() {
        if (StackView.view && StackView.view.depth > 1)
            StackView.view.pop()
    }

    Keys.onBackPressed: root.close()
    Keys.onEscapePressed: root.close()
    // "Watch live" takes the focus once, when the page has opened.
    property bool focusTaken: false

    StackView.onActivated: {
        const first = actionRepeater.itemAt(0)
        if (first && !root.focusTaken) {
            root.focusTaken = true
            first.forceActiveFocus(Qt.OtherFocusReason)
        }
    }

    ChannelDetailsModel {
        id: info
        navigator: Navigator
        app: AppState
        settings: SettingsState
        item: root.args.item
    }

    component ListRow: FocusSurface {
        id: listRow
        property string title
        property string detail
        signal chosen()

        width: body.width
        height: 10 + Math.max(40, texts.implicitHeight) + 10
        radius: 10
        label: title
        onTap: listRow.chosen()

        Icon {
            id: glyph
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            name: "live_tv"
            size: 24
            color: Theme.accent
        }
        Column {
            id: texts
            anchors.left: glyph.right
            anchors.leftMargin: 16
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            Text {
                width: parent.width
                text: listRow.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.weight: Font.Bold
                color: Theme.text
            }
            Text {
                width: parent.width
                visible: text !== ""
                text: listRow.detail
                textFormat: Text.PlainText
                font.pixelSize: Theme.label
                color: Theme.muted
            }
        }
    }

    TvSafe {
        anchors.fill: parent

        Flickable {
            id: flick
            objectName: "pageBody"
            anchors.fill: parent
            contentWidth: width
            contentHeight: pageColumn.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            Column {
                id: pageColumn
                width: flick.width
                bottomPadding: 24

                DetailsHero {
                    objectName: "hero"
                    width: parent.width
                    title: info.title
                    poster: info.poster
                    chips: info.chips
                    onBack: root.close()
                }

                Column {
                    id: body
                    x: 20
                    width: parent.width - 40
                    spacing: 12

                    Column {
                        objectName: "nowBlock"
                        width: parent.width
                        visible: info.hasNow
                        topPadding: 8
                        spacing: 6

                        Row {
                            spacing: 10
                            Rectangle {
                                anchors.verticalCenter: parent.verticalCenter
                                width: badge.implicitWidth + 12
                                height: badge.implicitHeight + 6
                                radius: 4
                                color: Theme.live
                                Text {
                                    id: badge
                                    anchors.centerIn: parent
                                    text: qsTr("LIVE")
                                    textFormat: Text.PlainText
                                    font.pixelSize: Theme.caption
                                    font.weight: 800
                                    color: "white"
                                }
                            }
                            Text {
                                objectName: "nowTitle"
                                width: body.width - x
                                text: info.nowTitle
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                font.pixelSize: Theme.title
                                font.weight: 800
                                color: Theme.text
                            }
                        }
                        Text {
                            objectName: "nowLine"
                            width: parent.width
                            text: info.nowLine
                            font.pixelSize: Theme.caption
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            color: Theme.muted
                        }
                        Text {
                            width: parent.width
                            visible: text !== ""
                            text: info.nowDescription
                            font.pixelSize: Theme.caption
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            maximumLineCount: 3
                            elide: Text.ElideRight
                            color: Theme.text
                        }
                    }

                    Flow {
                        width: parent.width
                        spacing: 10

                        Repeater {
                            id: actionRepeater
                            // By count: the buttons stay (and keep the focus) while only their
                            // texts change.
                            model: info.actions.length

                            ThemeButton {
                                id: action
                                required property int index
                                readonly property var entry: info.actions[index] ?? ({})
                                objectName: "action_" + (entry.id ?? "")
                                text: entry.label ?? ""
                                icon.name: entry.icon ?? ""
                                kind: entry.filled ? ThemeButton.Kind.Filled : ThemeButton.Kind.Outlined
                                onClicked: info.act(action, action.entry.id)
                            }
                        }
                    }
                }

                DetailTabs {
                    objectName: "tabs"
                    width: parent.width
                    tabs: info.tabs
                    index: info.tab
                    onSelect: tab => info.tab = tab
                }

                Column {
                    objectName: "today"
                    x: 20
                    width: parent.width - 40
                    visible: info.tab === 0
                    spacing: 6

                    Text {
                        width: parent.width
                        visible: info.programmes.length === 0
                        text: qsTr("No guide for this channel. Load a TV guide in Settings > Source & library.")
                        font.pixelSize: Theme.caption
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: Theme.muted
                    }
                    Repeater {
                        model: info.programmes.length

                        FocusSurface {
                            id: programme
                            required property int index
                            readonly property var row: info.programmes[index] ?? ({})
                            objectName: "programme" + index
                            width: body.width
                            height: 10 + Math.max(24, lines.implicitHeight) + 10
                            radius: 10
                            label: row.title
                            onTap: info.pressProgramme(programme, programme.index)

                            Rectangle {
                                anchors.fill: parent
                                radius: 10
                                color: programme.row.now ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.18)
                                                               : Theme.wash
                            }
                            Text {
                                x: 12
                                y: 10
                                width: 84
                                text: programme.row.time
                                textFormat: Text.PlainText
                                font.weight: Font.Bold
                                color: Theme.muted
                            }
                            Column {
                                id: lines
                                x: 96
                                y: 10
                                width: parent.width - x - 56
                                Text {
                                    width: parent.width
                                    text: programme.row.title
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    font.weight: Font.Bold
                                    color: Theme.text
                                }
                                Text {
                                    width: parent.width
                                    visible: text !== ""
                                    text: programme.row.description
                                    textFormat: Text.PlainText
                                    wrapMode: Text.Wrap
                                    maximumLineCount: 2
                                    elide: Text.ElideRight
                                    font.pixelSize: Theme.label
                                    color: Theme.muted
                                }
                            }
                            Text {
                                objectName: "nowMark"
                                anchors.right: parent.right
                                anchors.rightMargin: 14
                                anchors.verticalCenter: parent.verticalCenter
                                visible: programme.row.mark === "now"
                                text: qsTr("NOW")
                                textFormat: Text.PlainText
                                font.pixelSize: Theme.caption
                                font.weight: 800
                                color: Theme.accent
                            }
                            Icon {
                                objectName: "mark"
                                anchors.right: parent.right
                                anchors.rightMargin: 14
                                anchors.verticalCenter: parent.verticalCenter
                                visible: name !== ""
                                size: 22
                                name: programme.row.mark === "catchUp" ? "history"
                                    : programme.row.mark === "reminder" ? "notifications_active"
                                    : programme.row.mark === "future" ? "notifications_none" : ""
                                color: programme.row.mark === "future" ? Theme.muted : Theme.accent
                            }
                        }
                    }
                }

                Column {
                    objectName: "facts"
                    x: 20
                    width: parent.width - 40
                    visible: info.tab === 1

                    DetailsHeading {
                        text: qsTr("Channel")
                    }
                    FactsTable {
                        width: parent.width
                        rows: info.facts
                    }
                }

                Column {
                    id: channelList
                    objectName: "channelList"
                    x: 20
                    width: parent.width - 40
                    visible: info.tab >= 2
                    spacing: 6
                    readonly property bool copies: info.tab === 2
                    readonly property var items: copies ? info.copies : info.similar

                    Text {
                        id: emptyText
                        width: parent.width
                        topPadding: 8
                        visible: channelList.items.length === 0
                        text: channelList.copies ? qsTr("No other copies of this channel in your library.")
                                                 : qsTr("No other channels in this category.")
                        font.pixelSize: Theme.caption
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: Theme.muted
                    }
                    Repeater {
                        model: channelList.items.length

                        ListRow {
                            id: entry
                            required property int index
                            readonly property var channel: channelList.items[index] ?? ({})
                            objectName: "channel" + index
                            title: entry.channel.name ?? ""
                            detail: entry.channel.detail ?? ""
                            onChosen: info.openChannel(info.tab === 2, entry.index)
                        }
                    }
                }
            }
        }
    }
}
