pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The first-run wizard (OnboardingModel): a header with the step and "Skip setup", the
// progress, the step's title and body scrolling together, and Back / Next. Next takes the
// focus on every step, so OK alone walks through it. `finished` is for the owner.
Rectangle {
    id: root

    required property SettingsState settings
    property bool revisit: false
    readonly property OnboardingModel onboarding: wizard
    readonly property bool tv: TvScope.tv

    signal finished()

    color: Theme.bg

    OnboardingModel {
        id: wizard
        settings: root.settings
        revisit: root.revisit
        onFinished: root.finished()
        onStepChanged: {
            flick.contentY = 0
            next.forceActiveFocus(Qt.TabFocusReason)
        }
    }

    Component.onCompleted: next.forceActiveFocus(Qt.TabFocusReason)

    Item {
        id: frame
        objectName: "frame"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.topMargin: 28
        anchors.bottomMargin: 28
        width: Math.min(parent.width - 48, wizard.frameWidth)

        Item {
            id: header
            width: parent.width
            height: Math.max(wordmark.implicitHeight, skip.implicitHeight)

            Text {
                id: wordmark
                objectName: "wordmark"
                anchors.verticalCenter: parent.verticalCenter
                text: "BRINTLE"
                textFormat: Text.PlainText
                font.pixelSize: Theme.title
                font.weight: 900
                font.letterSpacing: 3
                color: Theme.accent
            }
            Text {
                objectName: "stepText"
                anchors.right: skip.left
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                text: wizard.stepText
                textFormat: Text.PlainText
                font.pixelSize: Theme.body
                color: Theme.muted
            }
            ThemeButton {
                id: skip
                objectName: "skip"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                kind: ThemeButton.Kind.Text
                text: qsTr("Skip setup")
                onClicked: wizard.skip()
            }
        }

        Rectangle {
            id: progress
            objectName: "progress"
            anchors.top: header.bottom
            anchors.topMargin: 14
            width: parent.width
            height: 6
            radius: 3
            color: Theme.wash

            Rectangle {
                objectName: "progressFill"
                width: parent.width * wizard.progress
                height: parent.height
                radius: parent.radius
                color: Theme.accent
            }
        }

        Flickable {
            id: flick
            objectName: "body"
            anchors.top: progress.bottom
            anchors.topMargin: 28
            anchors.bottom: buttons.top
            anchors.bottomMargin: 20
            width: parent.width
            contentWidth: width
            contentHeight: body.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            Column {
                id: body
                width: flick.width
                spacing: 18

                Text {
                    objectName: "stepTitle"
                    width: parent.width
                    text: wizard.title
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: root.tv ? Theme.display * 1.6 : Theme.display
                    font.weight: 800
                    color: Theme.text
                }
                Text {
                    objectName: "intro"
                    width: parent.width
                    text: wizard.intro
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: root.tv ? Theme.title : Theme.heading
                    color: Theme.text
                }

                Repeater {
                    model: wizard.points

                    Row {
                        id: point
                        required property var modelData
                        width: body.width
                        spacing: 14

                        Icon {
                            name: point.modelData.icon
                            size: 28
                            color: Theme.accent
                        }
                        Column {
                            width: point.width - 42
                            spacing: 2

                            Text {
                                width: parent.width
                                text: point.modelData.title
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                font.pixelSize: root.tv ? Theme.title : Theme.heading
                                font.weight: 700
                                color: Theme.text
                            }
                            Text {
                                width: parent.width
                                text: point.modelData.text
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                font.pixelSize: root.tv ? Theme.heading : Theme.body
                                color: Theme.muted
                            }
                        }
                    }
                }

                // Your screen
                OnboardingChoiceRow {
                    width: body.width
                    visible: wizard.step === 1
                    heading: "Screen type"
                    choices: wizard.tvModes
                }
                Text {
                    width: body.width
                    visible: wizard.step === 1
                    text: qsTr("TV mode lays the screen out for a remote: a bold focus outline and safe margins.")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: Theme.body
                    color: Theme.muted
                }
                OnboardingChoiceRow {
                    width: body.width
                    visible: wizard.step === 1
                    heading: "Text size"
                    choices: wizard.textSizes
                }
                OnboardingChoiceRow {
                    objectName: "tvWidthRow"
                    width: body.width
                    visible: wizard.step === 1 && wizard.tv
                    heading: "How much fits on the TV"
                    choices: wizard.tvWidths
                }
                Text {
                    width: body.width
                    visible: wizard.step === 1 && wizard.tv
                    text: qsTr("Pick the size where everything is easy to read from your seat.")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: Theme.body
                    color: Theme.muted
                }

                // Pick a look. Made on entering the step, so each visit starts without an offer
                // to go back.
                Repeater {
                    model: wizard.step === 2 ? 1 : 0

                    LayoutPicker {
                        objectName: "layoutPicker"
                        width: body.width
                        settings: root.settings
                    }
                }
                Text {
                    width: body.width
                    visible: wizard.step === 2
                    text: qsTr("You can switch any time in Settings > Appearance > Layout.")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: Theme.body
                    color: Theme.muted
                }

                // Playback
                OnboardingChoiceRow {
                    width: body.width
                    visible: wizard.step === 3
                    heading: "Preferred audio language"
                    choices: wizard.audioLanguages
                }
                FocusSurface {
                    id: subtitles
                    objectName: "subtitles"
                    width: body.width
                    height: 64 + 2 * subtitles.frameWidth
                    visible: wizard.step === 3
                    radius: 14
                    label: qsTr("Show subtitles automatically")
                    onTap: wizard.setSubsOn(!wizard.subsOn)

                    Column {
                        anchors.left: parent.left
                        anchors.leftMargin: 14
                        anchors.right: toggle.left
                        anchors.verticalCenter: parent.verticalCenter

                        Text {
                            width: parent.width
                            text: subtitles.label
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: Theme.heading
                            font.weight: 600
                            color: Theme.text
                        }
                        Text {
                            width: parent.width
                            text: qsTr("When a video has them")
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: Theme.label
                            color: Theme.muted
                        }
                    }
                    Rectangle {
                        id: toggle
                        objectName: "toggle"
                        anchors.right: parent.right
                        anchors.rightMargin: 14
                        anchors.verticalCenter: parent.verticalCenter
                        width: 48
                        height: 28
                        radius: 14
                        color: wizard.subsOn ? Theme.accent : Theme.wash

                        Rectangle {
                            x: wizard.subsOn ? parent.width - width - 4 : 4
                            anchors.verticalCenter: parent.verticalCenter
                            width: 20
                            height: 20
                            radius: 10
                            color: wizard.subsOn ? Theme.onAccent : Theme.muted
                        }
                    }
                }
                Text {
                    width: body.width
                    visible: wizard.step === 3
                    text: qsTr("More playback options are in Settings > Playback.")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: Theme.body
                    color: Theme.muted
                }
            }
        }

        Item {
            id: buttons
            anchors.bottom: parent.bottom
            width: parent.width
            height: next.implicitHeight

            ThemeButton {
                objectName: "back"
                visible: wizard.hasBack
                anchors.verticalCenter: parent.verticalCenter
                kind: ThemeButton.Kind.Text
                text: qsTr("Back")
                onClicked: wizard.back()
            }
            ThemeButton {
                id: next
                objectName: "next"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                kind: ThemeButton.Kind.Filled
                text: wizard.nextText
                onClicked: wizard.next()
            }
        }
    }
}
