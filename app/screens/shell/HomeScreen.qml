pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// Tab 0: the home of the chosen layout, built again only when the layout changes.
FocusScope {
    id: root
    objectName: "homeScreen"

    // The state objects of the shell; typed loosely, as their type names are singletons in QML.
    required property QtObject appState
    required property QtObject settings
    // The layout's name, read once per change of it.
    property string layout

    readonly property QtObject home: body.item

    property string shownLayout
    property bool completed: false

    function load() {
        if (!completed || (shownLayout === layout && body.item))
            return;
        shownLayout = layout;
        body.setSource("../../layouts/LayoutHome.qml",
                       { layout: root.layout, appState: root.appState, settings: root.settings });
    }

    onLayoutChanged: load()
    Component.onCompleted: {
        completed = true;
        load();
    }

    Loader {
        id: body
        objectName: "layoutHomeLoader"
        anchors.fill: parent
        focus: true
    }
}
