pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The page of one series (SeriesModel) in the title page's frame: the hero, a thin line while its
// details and episodes load, the actions and the episode to continue, and the five tabs. Pushed by
// the routing; Back closes it.
DetailPage {
    id: root
    objectName: "seriesScreen"

    // What the routing handed over: {item}.
    property var args: ({})
    readonly property string page: "SeriesScreen"
    readonly property SeriesModel series: model

    title: model.name
    backdrop: model.backdrop
    poster: model.poster
    tagline: model.tagline
    chips: model.chips
    loading: model.loading
    buttons: model.buttons
    tabs: model.tabs
    tab: model.tab
    onActivate: id => model.activate(id)
    onSelectTab: index => model.tab = index

    SeriesModel {
        id: model
        navigator: Navigator
        app: AppState
        settings: SettingsState
        item: root.args.item
        context: root
    }

    belowButtons: [
        Text {
            objectName: "nextLine"
            width: parent ? parent.width : 0
            visible: text !== ""
            text: model.nextLine
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: Theme.label
            color: Theme.muted
        }
    ]

    body: [
        SeriesTabBody {
            width: parent ? parent.width : 0
            series: model
        }
    ]
}
