pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The small upper-case heading over a section of a detail page.
Text {
    topPadding: 18
    bottomPadding: 8
    textFormat: Text.PlainText
    font.capitalization: Font.AllUppercase
    font.pixelSize: Theme.caption
    font.weight: 800
    font.letterSpacing: 1.1
    color: Theme.muted
}
