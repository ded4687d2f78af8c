pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The spotlight layout's browse view: its sections of the kind's categories, under the film or
// series filter bar (channels have none and are not filtered).
FocusScope {
    id: root
    objectName: "browseSpotlight"

    property BrowseModel browse
    readonly property bool live: browse.kind === "live"
    readonly property SpotlightView view: spotlight

    FilterBar {
        id: bar
        objectName: "filterBar"
        anchors.left: parent.left
        anchors.right: parent.right
        height: root.live ? 0 : implicitHeight
        visible: !root.live
        appState: root.browse.app
        list: root.browse.filterList
        noun: root.browse.noun
        count: root.browse.sections.length > 0 ? root.browse.sections[0].count : 0
    }

    SpotlightView {
        id: spotlight
        objectName: "spotlightView"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        focus: true
        sections: root.browse.sections
        resume: false
        appState: root.browse.app
        settings: root.browse.settings
    }
}
