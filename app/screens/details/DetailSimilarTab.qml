pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The More like this tab of a title's page: a shelf of titles, or a line saying there are none.
Column {
    id: root

    // MediaItemPtrs; only read while the tab is shown.
    property var items: []
    property bool shown: false

    signal open(var item)

    topPadding: 8

    TitleShelf {
        objectName: "similarShelf"
        width: parent.width
        visible: root.items.length > 0
        items: root.shown ? root.items : []
        onTap: item => root.open(item)
    }
    Text {
        objectName: "nothingSimilar"
        width: parent.width
        visible: root.items.length === 0
        text: qsTr("Nothing else in this category.")
        font.pixelSize: Theme.caption
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.muted
    }
}
