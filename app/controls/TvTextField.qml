pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// Every text entry of the interface (behaviour in TvTextFieldItem): a plain field on the desktop;
// in TV mode a display box first, the real field only while editing.
TvTextFieldItem {
    id: root

    // Names the field; rests in place of the text while the field is empty and unfocused.
    property string label
    // Shown in the empty field while typing.
    property string placeholderText
    property alias font: editor.font
    property alias inputMethodHints: editor.inputMethodHints
    // The box and the room kept free at its sides, for fields that draw an icon or a count there.
    property real boxRadius: Theme.textFieldRadius
    property color boxColor: Theme.textFieldFill
    property real startInset: 16
    property real endInset: 16
    readonly property bool lookFocused: activeFocus || editor.activeFocus
    readonly property bool raised: text !== "" || editor.activeFocus

    implicitWidth: 280
    implicitHeight: 60
    editor: editor

    Rectangle {
        objectName: "box"
        anchors.fill: parent
        radius: root.boxRadius
        color: root.boxColor
        border.width: root.lookFocused ? (TvScope.tv ? 3 : 2) : 0
        border.color: TvScope.tv ? Theme.ring : Theme.accent
    }

    Text {
        objectName: "label"
        x: 16
        y: root.raised ? 8 : (root.height - height) / 2
        width: root.width - 32
        visible: root.label !== ""
        text: root.label
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.pixelSize: root.raised ? Theme.caption : Theme.heading
        color: root.lookFocused ? Theme.accent : Theme.muted
    }

    Text {
        objectName: "display"
        anchors.fill: parent
        leftPadding: root.startInset
        rightPadding: root.endInset
        topPadding: root.label !== "" ? 26 : 0
        verticalAlignment: root.label !== "" ? Text.AlignTop : Text.AlignVCenter
        visible: root.showsBox
        text: root.displayText
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        font: editor.font
        color: Theme.text
    }

    Text {
        anchors.fill: parent
        leftPadding: root.startInset
        rightPadding: root.endInset
        topPadding: editor.topPadding
        verticalAlignment: editor.verticalAlignment
        visible: editor.visible && editor.activeFocus && root.text === "" && root.placeholderText !== ""
        text: root.placeholderText
        textFormat: Text.PlainText
        font: editor.font
        color: Theme.muted
    }

    // The editor covers the whole box, so a click anywhere in it lands in the text.
    TextInput {
        id: editor
        objectName: "editor"
        anchors.fill: parent
        leftPadding: root.startInset
        rightPadding: root.endInset
        topPadding: root.label !== "" ? 26 : 0
        verticalAlignment: root.label !== "" ? TextInput.AlignTop : TextInput.AlignVCenter
        visible: !root.showsBox
        clip: true
        text: root.text
        echoMode: root.obscureText ? TextInput.Password : TextInput.Normal
        passwordCharacter: "•"
        validator: root.lengthLimit
        selectByMouse: true
        font.pixelSize: Theme.heading
        color: Theme.text
        selectionColor: Theme.focusColor
        selectedTextColor: Theme.text
        onTextEdited: root.userEdited(text)
        onAccepted: root.submit()
    }
}
