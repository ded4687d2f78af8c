pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The body of the Live, Movies and Series tabs: the browse view the layout asks for (behaviour
// in BrowseModel). A change of layout that leads to another view builds that view afresh.
FocusScope {
    id: root
    objectName: "browseScreen"

    // "live", "movie" or "series".
    required property string kind
    // The state objects of the shell; typed loosely, as their type names are singletons in QML.
    required property AppState appState
    required property SettingsState settings
    readonly property BrowseModel model: browse
    readonly property QtObject view: body.item

    BrowseModel {
        id: browse
        navigator: Navigator
        app: root.appState
        settings: root.settings
        kind: root.kind
        onViewChanged: root.load()
    }

    property bool completed: false

    function load() {
        if (!completed)
            return;
        switch (browse.view) {
        case "control":
            body.setSource("../../layouts/ControlView.qml", {
                kind: browse.kind,
                catalog: browse.catalog,
                appState: root.appState,
                settings: root.settings
            });
            break;
        case "spotlight":
            body.setSource("BrowseSpotlight.qml", { browse: browse });
            break;
        default:
            body.setSource("MarqueeBrowse.qml", { browse: browse });
        }
    }

    Component.onCompleted: {
        completed = true;
        load();
    }

    // The control view follows the catalog through reloads.
    Binding {
        target: body.item
        property: "catalog"
        value: browse.catalog
        when: browse.view === "control" && body.item !== null
    }

    Loader {
        id: body
        objectName: "browseView"
        anchors.fill: parent
        focus: true
    }
}
