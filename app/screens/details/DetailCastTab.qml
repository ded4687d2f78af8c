pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The Cast tab of a title's page: the people, or a hint about the metadata key.
Column {
    id: root

    // {name, role, photo} per person.
    property var people: []

    topPadding: 8

    PeopleWrap {
        objectName: "people"
        width: parent.width
        visible: root.people.length > 0
        people: root.people
    }
    Text {
        objectName: "castHint"
        width: parent.width
        visible: root.people.length === 0
        text: qsTr("No cast listed. Add a TMDB key in Settings for photos and roles.")
        font.pixelSize: Theme.caption
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.muted
    }
}
