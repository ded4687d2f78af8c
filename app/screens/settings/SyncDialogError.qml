pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The last error of a sync account dialog, in the accent colour; the server's sentences are
// shown as plain text.
Text {
    objectName: "dialogError"
    visible: text !== ""
    textFormat: Text.PlainText
    wrapMode: Text.Wrap
    font.pixelSize: Theme.body
    color: Theme.accent
}
