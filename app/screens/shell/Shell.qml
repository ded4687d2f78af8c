// Not bound: Qt 6.4's Loader refuses bound components, and the bars and bodies are loaded.
import QtQuick
import Brintle

// The main screen once a library is loaded: nine tab bodies, each built on its first visit and
// kept, with the navigation chrome of the layout and width around them.
Item {
    id: root
    objectName: "shell"

    required property SettingsState settings
    required property AppState app
    // For the tab bodies and home pages: the current tab and the select operation.
    readonly property ShellNav nav: ShellNav {
        tab: root.model.tab
        onSelectRequested: tab => root.model.select(tab)
    }
    readonly property ShellModel model: ShellModel {
        navigator: Navigator
        settings: root.settings
        app: root.app
        width: root.width
        tv: TvScope.tv
    }
    readonly property string chrome: model.chrome
    readonly property bool glassy: model.layout === "glass" || model.layout === "mosaic"

    Component.onCompleted: {
        model.start();
        model.afterFirstFrame(root);
    }
    Keys.onBackPressed: event => event.accepted = model.back()
    Keys.onEscapePressed: event => event.accepted = model.back()

    // The glass and mosaic layouts draw their own frame behind a transparent page.
    GlassBackdrop {
        anchors.fill: parent
        visible: root.model.layout === "glass"
    }
    MosaicBackdrop {
        anchors.fill: parent
        visible: root.model.layout === "mosaic"
    }
    Rectangle {
        anchors.fill: parent
        color: root.glassy ? "transparent" : Theme.bg
    }

    ShellBackdrop {
        id: backdrop
        anchors.fill: parent
        layout: root.model.layout

        TvSafe {
            anchors.fill: parent

            Loader {
                id: rail
                objectName: "rail"
                active: root.chrome === "rail"
                anchors.left: parent.left
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                width: active ? implicitWidth : 0
                sourceComponent: ShellRail {
                    tab: root.model.tab
                    animeVisible: root.model.animeVisible
                    marvikVisible: root.model.marvikVisible
                    onSelect: tab => root.model.select(tab)
                }
            }
            Loader {
                id: topBar
                objectName: "topBar"
                active: root.chrome === "topNav" || root.chrome === "hubBar"
                anchors.left: rail.right
                anchors.right: parent.right
                anchors.top: parent.top
                height: active ? implicitHeight : 0
                sourceComponent: root.chrome === "hubBar" ? hubBar : topNav
            }
            Item {
                id: body
                objectName: "body"
                anchors.left: rail.right
                anchors.right: parent.right
                anchors.top: topBar.bottom
                anchors.bottom: bottomBar.top
                anchors.bottomMargin: root.chrome === "glassPhoneNav" ? -bottomBar.height - 8 : 0

                Repeater {
                    model: 9
                    Loader {
                        id: slot
                        required property int index
                        objectName: "slot" + index
                        anchors.fill: parent
                        active: (root.model.visitedMask & (1 << index)) !== 0
                        visible: index === root.model.tab
                        focus: visible
                        sourceComponent: {
                            switch (slot.index) {
                            case 0: return homeBody;
                            case 1: return liveBody;
                            case 2: return guideBody;
                            case 3: return moviesBody;
                            case 4: return seriesBody;
                            case 5: return searchBody;
                            case 6: return settingsBody;
                            case 7: return animeBody;
                            default: return marvikBody;
                            }
                        }
                    }
                }
            }
            Loader {
                id: bottomBar
                objectName: "bottomBar"
                active: root.chrome === "phoneNav" || root.chrome === "glassPhoneNav" || root.chrome === "indexBackBar"
                        || root.chrome === "glassDock"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.leftMargin: root.chrome === "glassPhoneNav" ? 12 : 0
                anchors.rightMargin: root.chrome === "glassPhoneNav" ? 12 : 0
                anchors.bottomMargin: root.chrome === "glassPhoneNav" ? 8 : 0
                height: active ? implicitHeight : 0
                sourceComponent: {
                    switch (root.chrome) {
                    case "indexBackBar": return indexBackBar;
                    case "glassDock": return glassDock;
                    case "glassPhoneNav": return glassPhoneNav;
                    default: return phoneNav;
                    }
                }
            }
        }
    }

    Component {
        id: homeBody
        HomeScreen {
            appState: root.app
            settings: root.settings
            layout: root.model.layout
        }
    }
    Component {
        id: liveBody
        BrowseScreen {
            kind: "live"
            appState: root.app
            settings: root.settings
        }
    }
    Component {
        id: guideBody
        GuideScreen {
            appState: root.app
            settings: root.settings
        }
    }
    Component {
        id: moviesBody
        BrowseScreen {
            kind: "movie"
            appState: root.app
            settings: root.settings
        }
    }
    Component {
        id: seriesBody
        BrowseScreen {
            kind: "series"
            appState: root.app
            settings: root.settings
        }
    }
    Component {
        id: searchBody
        SearchScreen {
            appState: root.app
            settings: root.settings
        }
    }
    Component {
        id: settingsBody
        SettingsScreen {}
    }
    Component {
        id: animeBody
        AnimeScreen {
            appState: root.app
            settings: root.settings
        }
    }
    Component {
        id: marvikBody
        MarvikScreen {
            settings: root.settings
        }
    }
    Component {
        id: topNav
        TopNav {
            layout: root.model.layout
            tab: root.model.tab
            animeVisible: root.model.animeVisible
            marvikVisible: root.model.marvikVisible
            use24h: root.settings.use24h
            onSelect: tab => root.model.select(tab)
        }
    }
    Component {
        id: hubBar
        HubBar {
            layout: root.model.layout
            tab: root.model.tab
            use24h: root.settings.use24h
            onSelect: tab => root.model.select(tab)
        }
    }
    Component {
        id: phoneNav
        PhoneNav {
            layout: root.model.layout
            tab: root.model.tab
            animeVisible: root.model.animeVisible
            marvikVisible: root.model.marvikVisible
            onSelect: tab => root.model.select(tab)
        }
    }
    Component {
        id: glassPhoneNav
        GlassPanel {
            implicitHeight: 72
            PhoneNav {
                anchors.fill: parent
                layout: root.model.layout
                tab: root.model.tab
                animeVisible: root.model.animeVisible
                marvikVisible: root.model.marvikVisible
                onSelect: tab => root.model.select(tab)
            }
        }
    }
    Component {
        id: indexBackBar
        IndexBackBar {
            layout: root.model.layout
            tab: root.model.tab
            onSelect: tab => root.model.select(tab)
        }
    }
    Component {
        id: glassDock
        GlassDock {
            layout: root.model.layout
            tab: root.model.tab
            animeVisible: root.model.animeVisible
            marvikVisible: root.model.marvikVisible
            onSelect: tab => root.model.select(tab)
        }
    }
}
