pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The add dialog's field for a shader's source: the shared text field's behaviour and box around
// a text editor of six to twelve lines, with a hint while it is empty.
TvTextFieldItem {
    id: root

    property string label
    property string hint
    readonly property bool lookFocused: activeFocus || editor.activeFocus
    readonly property real lineHeight: fontMetrics.lineSpacing

    implicitWidth: 280
    implicitHeight: 34 + lineHeight * Math.min(12, Math.max(6, editor.lineCount)) + 12
    editor: editor

    FontMetrics {
        id: fontMetrics
        font: editor.font
    }

    Rectangle {
        anchors.fill: parent
        radius: Theme.textFieldRadius
        color: Theme.textFieldFill
        border.width: root.lookFocused ? (TvScope.tv ? 3 : 2) : 0
        border.color: TvScope.tv ? Theme.ring : Theme.accent
    }
    Text {
        x: 16
        y: 8
        width: root.width - 32
        text: root.label
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.pixelSize: Theme.caption
        color: root.lookFocused ? Theme.accent : Theme.muted
    }
    Text {
        x: 16
        y: 30
        visible: root.text === ""
        text: root.hint
        textFormat: Text.PlainText
        font: editor.font
        color: Theme.muted
    }
    Flickable {
        id: scroller
        x: 16
        y: 30
        width: root.width - 32
        height: root.height - 38
        contentWidth: width
        contentHeight: editor.contentHeight
        clip: true

        TextEdit {
            id: editor
            objectName: "editor"
            width: scroller.width
            text: root.text
            wrapMode: TextEdit.Wrap
            selectByMouse: true
            textFormat: TextEdit.PlainText
            font.family: "monospace"
            font.pixelSize: Theme.label
            color: Theme.text
            selectionColor: Theme.focusColor
            selectedTextColor: Theme.text
            onTextChanged: if (text !== root.text) root.userEdited(text)
            onCursorRectangleChanged: {
                if (cursorRectangle.y < scroller.contentY)
                    scroller.contentY = cursorRectangle.y
                else if (cursorRectangle.y + cursorRectangle.height > scroller.contentY + scroller.height)
                    scroller.contentY = cursorRectangle.y + cursorRectangle.height - scroller.height
            }
        }
    }
}
