pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Brintle

// The due reminder's banner at the top of the window, over every route (behaviour in
// ReminderHost): bell, title, start and channel, "Watch" (focused when it appears) and a close
// button. The host also opens the channel of a chosen notification, banner or not.
Item {
    id: root

    readonly property ReminderHost host: reminders
    readonly property Item card: card
    // The banner went away while it had the focus: the owner gives it back to the route.
    signal focusLeft()

    ReminderHost {
        id: reminders
        app: AppState
        navigator: Navigator
        onShownChanged: {
            if (shown) {
                focusSoon.restart();
            } else if (card.activeFocus) {
                root.focusLeft();
            }
        }
    }

    // Once the card is visible: a hidden item takes no focus.
    Timer {
        id: focusSoon
        interval: 0
        onTriggered: {
            if (reminders.shown)
                watch.forceActiveFocus();
        }
    }

    TvSafe {
        anchors.fill: parent
        visible: reminders.shown

        FocusScope {
            id: card
            objectName: "reminderBanner"
            anchors.top: parent.top
            anchors.topMargin: 12
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(560, parent.width - 24)
            height: row.implicitHeight + 24

            Rectangle {
                anchors.fill: parent
                anchors.margins: -1
                anchors.topMargin: 3
                radius: 15
                color: Theme.scrim
            }
            Rectangle {
                anchors.fill: parent
                radius: 14
                color: Theme.surface
                border.width: 2
                border.color: Theme.accent
            }

            Row {
                id: row
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                anchors.leftMargin: 16
                anchors.rightMargin: 12
                spacing: 12

                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "notifications_active"
                    size: 24
                    color: Theme.accent
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    width: row.width - 24 - watch.width - close.width - 3 * row.spacing
                    Text {
                        objectName: "bannerTitle"
                        width: parent.width
                        text: reminders.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: Theme.text
                        font.pixelSize: Theme.heading
                        font.weight: Font.ExtraBold
                    }
                    Text {
                        objectName: "bannerLine"
                        width: parent.width
                        text: reminders.line
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: Theme.muted
                        font.pixelSize: Theme.label
                    }
                }
                ThemeButton {
                    id: watch
                    objectName: "watch"
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Watch")
                    onClicked: reminders.watch()
                }
                FocusSurface {
                    id: close
                    objectName: "dismiss"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 40 + 2 * frameWidth
                    height: width
                    radius: width / 2
                    label: qsTr("Dismiss")
                    onTap: reminders.dismiss()

                    Icon {
                        anchors.centerIn: parent
                        name: "close"
                        size: 22
                        color: Theme.muted
                    }

                    T.ToolTip {
                        visible: close.hovered
                        delay: 600
                        text: close.label
                        contentItem: Text {
                            text: close.label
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
            }
        }
    }
}
