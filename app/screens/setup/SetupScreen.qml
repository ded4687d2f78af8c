pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Brintle

// Where the user gives the application a source (behaviour in SetupModel): pairing from a phone,
// the saved sources, the form, the connection test, the free lists, the sync account and the
// demo. While a source loads in the foreground only the loading view shows.
Rectangle {
    id: root

    required property AppState app
    property SyncState sync: null
    readonly property alias setup: setup
    readonly property bool tv: TvScope.tv

    color: Theme.bg

    SetupModel {
        id: setup
        navigator: Navigator
        app: root.app
        sync: root.sync
        tv: root.tv
    }

    // The controls in the order of SetupModel.Input.
    readonly property list<Item> inputs: [pairing, nameField, addressField, userField, passwordField, connect]

    function focusInput(input) {
        if (input >= 0)
            inputs[input].forceActiveFocus(Qt.TabFocusReason)
    }

    Component.onCompleted: focusInput(setup.firstFocus())

    Column {
        objectName: "loadingView"
        anchors.centerIn: parent
        visible: setup.loading
        spacing: 20

        BusyIndicator {
            anchors.horizontalCenter: parent.horizontalCenter
            running: setup.loading
        }
        Text {
            objectName: "loadingText"
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Loading your library…")
            textFormat: Text.PlainText
            font.pixelSize: root.tv ? Theme.title : Theme.heading
            color: Theme.text
        }
    }

    Flickable {
        id: scroller
        objectName: "form"
        anchors.fill: parent
        visible: !setup.loading
        contentWidth: width
        contentHeight: column.implicitHeight + 2 * column.y
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            width: Math.min(460, scroller.width - 48)
            x: (scroller.width - width) / 2
            y: Math.max(32, (scroller.height - implicitHeight) / 2)
            spacing: 14

            Text {
                objectName: "wordmark"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "BRINTLE"
                textFormat: Text.PlainText
                font.pixelSize: root.tv ? Theme.display * 1.9 : Theme.display * 1.4
                font.weight: Font.Black
                font.letterSpacing: 6
                color: Theme.accent
            }
            Text {
                objectName: "tagline"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: qsTr("Bring your own provider. We just play it.")
                textFormat: Text.PlainText
                font.pixelSize: root.tv ? Theme.title : Theme.body
                color: Theme.muted
            }

            Item { width: 1; height: 4 }

            ThemeButton {
                id: pairing
                objectName: "pairing"
                width: parent.width
                visible: setup.pairingShown
                kind: ThemeButton.Kind.Tonal
                icon.name: "phone_iphone"
                text: qsTr("Set up from your phone")
                onClicked: setup.openPairing(pairing)
            }
            Text {
                objectName: "orHere"
                width: parent.width
                visible: setup.pairingShown
                horizontalAlignment: Text.AlignHCenter
                text: qsTr("or enter it here")
                textFormat: Text.PlainText
                font.pixelSize: Theme.label
                color: Theme.muted
            }

            Text {
                objectName: "loadError"
                width: parent.width
                visible: text !== ""
                wrapMode: Text.Wrap
                text: setup.loadError
                textFormat: Text.PlainText
                font.pixelSize: root.tv ? Theme.heading : Theme.body
                color: Theme.accent
            }

            Column {
                objectName: "savedSources"
                width: parent.width
                visible: rows.count > 0
                spacing: 6

                Repeater {
                    id: rows
                    model: setup.sources

                    Row {
                        id: sourceRow

                        required property int index
                        required property string name
                        required property string line
                        required property bool needsPassword

                        objectName: "source" + index
                        width: parent.width
                        spacing: 6

                        FocusSurface {
                            id: open
                            objectName: "open"
                            width: parent.width - remove.width - parent.spacing
                            height: 64
                            radius: 12
                            label: sourceRow.name
                            onTap: setup.tapSource(open, sourceRow.index)

                            Row {
                                anchors.fill: parent
                                anchors.leftMargin: 12
                                spacing: 12

                                Icon {
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: "dns"
                                    size: 24
                                    color: Theme.muted
                                }
                                Column {
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: parent.width - 48
                                    Text {
                                        objectName: "name"
                                        width: parent.width
                                        text: sourceRow.name
                                        textFormat: Text.PlainText
                                        elide: Text.ElideRight
                                        font.pixelSize: Theme.heading
                                        font.weight: Font.DemiBold
                                        color: Theme.text
                                    }
                                    Text {
                                        objectName: "line"
                                        width: parent.width
                                        text: sourceRow.line
                                        textFormat: Text.PlainText
                                        elide: Text.ElideRight
                                        font.pixelSize: Theme.label
                                        color: sourceRow.needsPassword ? Theme.accent : Theme.muted
                                    }
                                }
                            }
                        }
                        FocusSurface {
                            id: remove
                            objectName: "delete"
                            width: 56
                            height: 64
                            radius: 12
                            label: qsTr("Delete")
                            onTap: setup.askDelete(remove, sourceRow.index)

                            Icon {
                                anchors.centerIn: parent
                                name: "delete"
                                size: 24
                                color: Theme.muted
                            }
                        }
                    }
                }

                Rectangle {
                    width: parent.width
                    height: 1
                    color: Theme.line
                }
            }

            ChipRow {
                objectName: "typeSelector"
                width: parent.width
                labels: [qsTr("Xtream"), qsTr("M3U")]
                selected: setup.typeIndex
                onSelect: index => setup.typeIndex = index
            }

            TvTextField {
                id: nameField
                objectName: "nameField"
                width: parent.width
                label: qsTr("Name")
                inputMethodHints: Qt.ImhNoAutoUppercase
                text: setup.name
                onChanged: value => setup.name = value
                onSubmitted: root.focusInput(setup.inputSubmitted(SetupModel.NameInput, nameField))
            }
            TvTextField {
                id: addressField
                objectName: "addressField"
                width: parent.width
                label: setup.addressLabel
                inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                text: setup.address
                onChanged: value => setup.address = value
                onSubmitted: root.focusInput(setup.inputSubmitted(SetupModel.AddressInput, addressField))
            }
            TvTextField {
                id: userField
                objectName: "userField"
                width: parent.width
                visible: setup.xtream
                label: qsTr("Username")
                inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                text: setup.user
                onChanged: value => setup.user = value
                onSubmitted: root.focusInput(setup.inputSubmitted(SetupModel.UserInput, userField))
            }
            TvTextField {
                id: passwordField
                objectName: "passwordField"
                width: parent.width
                visible: setup.xtream
                label: qsTr("Password")
                obscureText: true
                inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText | Qt.ImhSensitiveData
                text: setup.password
                onChanged: value => setup.password = value
                onSubmitted: root.focusInput(setup.inputSubmitted(SetupModel.PasswordInput, passwordField))
            }

            ThemeButton {
                id: connect
                objectName: "connect"
                width: parent.width
                kind: ThemeButton.Kind.Filled
                text: qsTr("Connect")
                onClicked: setup.submit(connect)
            }

            Column {
                width: parent.width
                spacing: 2

                ThemeButton {
                    id: test
                    objectName: "testConnection"
                    anchors.horizontalCenter: parent.horizontalCenter
                    kind: ThemeButton.Kind.Text
                    text: qsTr("Test connection")
                    onClicked: setup.testConnection(test)
                }
                ThemeButton {
                    id: free
                    objectName: "freeLists"
                    anchors.horizontalCenter: parent.horizontalCenter
                    kind: ThemeButton.Kind.Text
                    text: qsTr("Browse free public channels")
                    onClicked: setup.openFreePlaylists()
                }
                ThemeButton {
                    id: account
                    objectName: "syncAccount"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: setup.accountShown
                    kind: ThemeButton.Kind.Text
                    text: qsTr("Use my sync account")
                    onClicked: setup.openAccount(account)
                }
                ThemeButton {
                    objectName: "demo"
                    anchors.horizontalCenter: parent.horizontalCenter
                    kind: ThemeButton.Kind.Text
                    text: qsTr("Try demo mode")
                    onClicked: setup.tryDemo()
                }
            }
        }
    }
}
