pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Brintle

// A settings section pushed as a page in the narrow layout: a bar with the section's title over
// its page. Back, Escape or the bar's button return to the list.
Rectangle {
    id: root
    objectName: "settingsSectionPage"

    // The section's number and its English title and subtitle.
    property var args: ({})

    color: Theme.bg
    focus: true

    function close() {
        if (StackView.view)
            StackView.view.pop()
    }

    Keys.onBackPressed: root.close()
    Keys.onEscapePressed: root.close()

    PageHeader {
        id: bar
        objectName: "sectionBar"
        x: 16
        y: 12
        width: parent.width - 32
        title: qsTr(root.args.title ?? "")
        onBack: root.close()
    }
    SettingsPage {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        anchors.topMargin: 8
        section: root.args.section ?? 0
        title: qsTr(root.args.title ?? "")
        subtitle: qsTr(root.args.subtitle ?? "")
    }
}
