pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Brintle

// The open-source licences under the version text: a row per linked library with its licence's
// name; the row opened shows the licence's full text. Back, Escape or the bar's button close it.
Rectangle {
    id: root
    objectName: "licensesPage"

    // The version text the About page shows.
    property var args: ({})

    color: Theme.bg
    focus: true

    function close() {
        if (StackView.view)
            StackView.view.pop()
    }

    Keys.onBackPressed: root.close()
    Keys.onEscapePressed: root.close()

    LicensesModel {
        id: licences
    }

    PageHeader {
        id: bar
        objectName: "licensesBar"
        x: 16
        y: 12
        width: parent.width - 32
        title: qsTr("Open-source licenses")
        onBack: root.close()
    }
    Flickable {
        id: scroller
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        anchors.topMargin: 8
        contentHeight: column.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            x: 24
            y: 8
            width: Math.min(scroller.width - 48, 960)
            spacing: 4

            Text {
                objectName: "licensesVersion"
                x: 14
                width: parent.width - 28
                text: "Brintle " + (root.args.version ?? "")
                textFormat: Text.PlainText
                font.pixelSize: Theme.heading
                font.weight: Font.DemiBold
                color: Theme.text
            }
            Item {
                width: 1
                height: 8
            }
            Repeater {
                model: licences

                Column {
                    id: entry

                    required property int index
                    required property string name
                    required property string licence
                    required property string text
                    readonly property bool open: licences.opened === index

                    width: column.width
                    spacing: 4

                    SettingsRow {
                        objectName: "licence" + entry.index
                        width: parent.width
                        icon: "description"
                        title: entry.name
                        subtitle: entry.licence
                        onTap: licences.toggle(entry.index)

                        trailing: Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: entry.open ? "expand_less" : "expand_more"
                            size: 24
                            color: Theme.muted
                        }
                    }
                    TextEdit {
                        objectName: "licenceText"
                        x: 14
                        width: parent.width - 28
                        visible: entry.open
                        height: visible ? implicitHeight : 0
                        text: entry.open ? entry.text : ""
                        textFormat: TextEdit.PlainText
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        font.family: "monospace"
                        font.pixelSize: Theme.caption
                        color: Theme.muted
                        selectionColor: Theme.focusColor
                    }
                }
            }
        }
    }
}
