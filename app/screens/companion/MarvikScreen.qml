pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The companion tab: Marvik's page in a web view under a small toolbar (behaviour in
// MarvikModel). The view is loaded by its file, never named here: a type named in this file
// would bring the web engine's library in with the shell.
FocusScope {
    id: root
    objectName: "marvikScreen"

    required property SettingsState settings
    property url viewFile: Qt.resolvedUrl("MarvikWebView.qml")
    readonly property MarvikModel model: MarvikModel {
        settings: root.settings
        viewFile: root.viewFile
        view: webLoader.item
    }

    focus: true
    Keys.onBackPressed: event => event.accepted = root.model.takeBack()
    Keys.onEscapePressed: event => event.accepted = root.model.takeBack()

    MarvikCard {
        objectName: "noAddressCard"
        anchors.fill: parent
        visible: !root.model.hasAddress
        icon: "link_off"
        title: qsTr("Marvik has no address")
        text: qsTr("Check the Marvik address in Settings > Appearance.")
    }

    // Where no web view can be made, the page opens in the browser.
    MarvikCard {
        objectName: "browserCard"
        anchors.fill: parent
        visible: root.model.hasAddress && root.model.viewMissing
        icon: "explore"
        title: "Marvik"
        text: qsTr("Find movies and shows to watch. It opens in your browser on this device.")
        buttonText: qsTr("Open Marvik")
        buttonIcon: "open_in_new"
        onActivated: root.model.open()
    }

    Item {
        id: page
        objectName: "marvikPage"
        anchors.fill: parent
        visible: root.model.hasAddress && !root.model.viewMissing

        Item {
            id: toolbar
            objectName: "toolbar"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            height: 44

            Row {
                id: leading
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2

                MarvikToolButton {
                    objectName: "backButton"
                    icon: "arrow_back"
                    label: qsTr("Back")
                    enabled: root.model.canGoBack
                    onTap: root.model.back()
                }
                MarvikToolButton {
                    objectName: "reloadButton"
                    icon: "refresh"
                    label: qsTr("Reload")
                    onTap: root.model.retry()
                }
            }
            Text {
                objectName: "toolbarTitle"
                anchors.left: leading.right
                anchors.leftMargin: 8
                anchors.right: openButton.left
                anchors.verticalCenter: parent.verticalCenter
                text: "Marvik"
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.muted
                font.pixelSize: Theme.body
                font.weight: Font.Bold
            }
            MarvikToolButton {
                id: openButton
                objectName: "openButton"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                icon: "open_in_new"
                label: qsTr("Open in browser")
                onTap: root.model.open()
            }
        }

        Item {
            id: body
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: toolbar.bottom
            anchors.bottom: parent.bottom

            Loader {
                id: webLoader
                objectName: "webLoader"
                anchors.fill: parent
                visible: !root.model.failed
                focus: true
                source: root.model.viewSource
                onStatusChanged: {
                    if (status === Loader.Error)
                        root.model.viewFailed();
                }
            }

            MarvikCard {
                objectName: "failedCard"
                anchors.fill: parent
                visible: root.model.failed
                icon: "cloud_off"
                title: qsTr("Marvik did not load")
                text: qsTr("Check your connection, then try again.")
                buttonText: qsTr("Try again")
                buttonIcon: "refresh"
                onActivated: root.model.retry()
            }

            // The thin line that runs while a page loads.
            Item {
                objectName: "progressLine"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                height: 2
                clip: true
                visible: root.model.loading

                Rectangle {
                    anchors.fill: parent
                    color: Theme.accent
                    opacity: 0.25
                }
                Rectangle {
                    id: runner
                    width: parent.width * 0.3
                    height: parent.height
                    color: Theme.accent
                    NumberAnimation on x {
                        from: -runner.width
                        to: page.width
                        duration: 1200
                        loops: Animation.Infinite
                        running: root.model.loading && root.visible
                    }
                }
            }
        }
    }
}
