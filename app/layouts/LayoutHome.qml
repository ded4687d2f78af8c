pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The Home tab body of a layout: the shelves of marquee and control, the spotlight view, or the
// layout's own home. Behaviour in HomeModel.
FocusScope {
    id: root
    objectName: "layoutHome"

    // A layout name.
    required property string layout
    // The state objects of the shell; typed loosely, as their type names are singletons in QML.
    required property AppState appState
    required property SettingsState settings
    readonly property HomeModel model: home
    readonly property QtObject view: body.item

    HomeModel {
        id: home
        navigator: Navigator
        app: root.appState
        settings: root.settings
        layout: root.layout
    }

    Component.onCompleted: {
        switch (home.home) {
        case "marquee":
        case "control":
            body.setSource("HomeShelves.qml", { home: home });
            break;
        case "spotlight":
            body.setSource("SpotlightHome.qml", { home: home });
            break;
        case "wall":
            body.setSource("WallHome.qml", { appState: root.appState, settings: root.settings });
            break;
        default:
            if (home.layout === "bento")
                body.setSource("BentoHome.qml", { home: home });
            else if (home.layout === "hub")
                body.setSource("HubHome.qml", { home: home });
            else if (home.layout === "cable")
                body.setSource("CableHome.qml", { home: home });
            else if (home.layout === "lounge")
                body.setSource("LoungeHome.qml", { home: home });
            else
                body.setSource("../screens/shell/TabPlaceholder.qml",
                               { title: home.layoutLabel, comingWith: home.layoutLabel + " layout" });
        }
    }

    Loader {
        id: body
        objectName: "homeView"
        anchors.fill: parent
        focus: true
    }
}
