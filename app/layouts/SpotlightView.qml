pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// Section chips over a poster wall with the details of the focused title. Stands in with its
// name until the poster wall is built; it already takes the sections it will show.
TabPlaceholder {
    objectName: "spotlightView"

    // { title, items } pairs.
    property var sections: []
    property bool showSearch: false

    title: "Spotlight"
    comingWith: "Spotlight and Wall: poster walls with a details pane"
}
