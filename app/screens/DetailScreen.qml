pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Brintle

// The page of one film (FilmDetailModel): the hero, a thin line while its details load, the
// actions, what is left to watch, and the four tabs. Pushed by the routing; Back closes it.
Rectangle {
    id: root
    objectName: "detailScreen"

    // What the routing handed over: {item}.
    property var args: ({})
    readonly property string page: "DetailScreen"
    readonly property FilmDetailModel film: detail

    color: Theme.bg

    function close() {
        if (StackView.view && StackView.view.depth > 1)
            StackView.view.pop()
    }

    Keys.onBackPressed: root.close()
    Keys.onEscapePressed: root.close()

    FilmDetailModel {
        id: detail
        app: AppState
        settings: SettingsState
        item: root.args.item
        context: root
    }

    // The first button takes the focus as the page opens. When buttons come or go under the
    // focus, it returns to the same button, else to the first.
    property string focusedId: ""
    function restoreFocus() {
        if (StackView.view && StackView.status !== StackView.Active)
            return
        const current = Window.activeFocusItem
        if (current && current !== root && current.activeFocusOnTab)
            return
        let target = buttonRepeater.itemAt(0)
        for (let i = 0; i < buttonRepeater.count; ++i) {
            const candidate = buttonRepeater.itemAt(i)
            if (candidate && candidate.objectName === "detail_" + root.focusedId)
                target = candidate
        }
        if (target)
            target.forceActiveFocus(Qt.TabFocusReason)
    }
    // Once the current change has settled.
    Timer {
        id: refocus
        interval: 0
        onTriggered: root.restoreFocus()
    }
    Component.onCompleted: refocus.restart()
    StackView.onActivated: refocus.restart()

    TvSafe {
        anchors.fill: parent

        Flickable {
            id: flick
            objectName: "detailBody"
            anchors.fill: parent
            contentWidth: width
            contentHeight: column.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            Column {
                id: column
                width: flick.width
                bottomPadding: 24

                DetailsHero {
                    objectName: "hero"
                    width: parent.width
                    title: detail.name
                    backdrop: detail.backdrop
                    poster: detail.poster
                    tagline: detail.tagline
                    chips: detail.chips
                    onBack: root.close()
                }

                Rectangle {
                    objectName: "detailsLoading"
                    width: parent.width
                    height: 2
                    visible: detail.loading
                    color: Theme.accent
                }

                Column {
                    x: 20
                    width: parent.width - 40
                    topPadding: 16
                    spacing: 10

                    Flow {
                        width: parent.width
                        spacing: 10

                        Repeater {
                            id: buttonRepeater
                            // Built again only when buttons come or go; labels follow in place.
                            model: detail.buttons.length
                            onCountChanged: refocus.restart()

                            ThemeButton {
                                id: button
                                required property int index
                                readonly property var entry: detail.buttons[index] || ({})
                                objectName: "detail_" + entry.id
                                text: entry.label || ""
                                icon.name: entry.icon || ""
                                kind: entry.filled ? ThemeButton.Kind.Filled : ThemeButton.Kind.Outlined
                                onActiveFocusChanged: if (activeFocus) root.focusedId = entry.id
                                onClicked: detail.activate(button.entry.id)
                            }
                        }
                    }

                    Text {
                        objectName: "remaining"
                        visible: text !== ""
                        text: detail.remaining
                        textFormat: Text.PlainText
                        font.pixelSize: 13
                        color: Theme.muted
                    }

                    ProgressStripe {
                        objectName: "detailProgress"
                        width: 280
                        visible: detail.hasProgress
                        fraction: detail.progress
                    }
                }

                DetailTabs {
                    objectName: "detailTabs"
                    width: parent.width
                    tabs: detail.tabs
                    index: detail.tab
                    onSelect: index => detail.tab = index
                }

                DetailTabBody {
                    x: 20
                    width: parent.width - 40
                    film: detail
                }
            }
        }
    }
}
