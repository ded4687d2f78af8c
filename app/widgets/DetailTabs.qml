pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The tabs of a detail page as a chip row; choosing one reports its index through `select`.
ChipRow {
    property var tabs: []
    property int index: -1

    labels: tabs
    selected: index
    leftMargin: 16
    rightMargin: 16
    topMargin: 8
    bottomMargin: 8
    implicitHeight: 56 + 16
}
