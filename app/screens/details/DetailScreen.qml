pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The page of one film (FilmDetailModel) in the title page's frame: the hero, a thin line while
// its details load, the actions, what is left to watch, and the four tabs. Pushed by the routing;
// Back closes it.
DetailPage {
    id: root
    objectName: "detailScreen"

    // What the routing handed over: {item}.
    property var args: ({})
    readonly property string page: "DetailScreen"
    readonly property FilmDetailModel film: detail

    title: detail.name
    backdrop: detail.backdrop
    poster: detail.poster
    tagline: detail.tagline
    chips: detail.chips
    loading: detail.loading
    buttons: detail.buttons
    tabs: detail.tabs
    tab: detail.tab
    onActivate: id => detail.activate(id)
    onSelectTab: index => detail.tab = index

    FilmDetailModel {
        id: detail
        navigator: Navigator
        app: AppState
        settings: SettingsState
        item: root.args.item
        context: root
    }

    belowButtons: [
        Text {
            objectName: "remaining"
            visible: text !== ""
            text: detail.remaining
            textFormat: Text.PlainText
            font.pixelSize: Theme.label
            color: Theme.muted
        },
        ProgressStripe {
            objectName: "detailProgress"
            width: 280
            visible: detail.hasProgress
            fraction: detail.progress
        }
    ]

    body: [
        DetailTabBody {
            width: parent ? parent.width : 0
            film: detail
        }
    ]
}
