pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Brintle

// The frame of a title's page, film or series: the hero, a thin line while its details load, the
// actions with what stands under them, the tab strip and the chosen tab's body, in one scrolling
// column within the TV margins. Back closes the page.
Rectangle {
    id: root

    property string title
    property string backdrop
    property string poster
    property string tagline
    property var chips: []
    property bool loading: false
    // {id, label, icon, filled} in order; the first takes the focus.
    property var buttons: []
    property var tabs: []
    property int tab: 0
    // What stands under the buttons, and the chosen tab's body.
    property alias belowButtons: belowColumn.data
    property alias body: bodyColumn.data

    signal activate(string id)
    signal selectTab(int index)

    color: Theme.bg

    function close() {
        if (StackView.view && StackView.view.depth > 1)
            StackView.view.pop()
    }

    Keys.onBackPressed: root.close()
    Keys.onEscapePressed: root.close()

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
                    title: root.title
                    backdrop: root.backdrop
                    poster: root.poster
                    tagline: root.tagline
                    chips: root.chips
                    onBack: root.close()
                }

                Rectangle {
                    objectName: "detailsLoading"
                    width: parent.width
                    height: 2
                    visible: root.loading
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
                            model: root.buttons.length
                            onCountChanged: refocus.restart()

                            ThemeButton {
                                id: button
                                required property int index
                                readonly property var entry: root.buttons[index] || ({})
                                objectName: "detail_" + entry.id
                                text: entry.label || ""
                                icon.name: entry.icon || ""
                                kind: entry.filled ? ThemeButton.Kind.Filled : ThemeButton.Kind.Outlined
                                onActiveFocusChanged: if (activeFocus) root.focusedId = entry.id
                                onClicked: root.activate(button.entry.id)
                            }
                        }
                    }

                    Column {
                        id: belowColumn
                        width: parent.width
                        spacing: 10
                    }
                }

                DetailTabs {
                    objectName: "detailTabs"
                    width: parent.width
                    tabs: root.tabs
                    index: root.tab
                    onSelect: index => root.selectTab(index)
                }

                Column {
                    id: bodyColumn
                    x: 20
                    width: parent.width - 40
                }
            }
        }
    }
}
