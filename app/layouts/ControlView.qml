pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// Category rows with a channel list or poster grid and a preview pane. Stands in with its name
// until the view is built; it already takes the kind and catalog it will show.
TabPlaceholder {
    objectName: "controlView"

    // "live", "movie" or "series".
    property string kind
    // The catalog as shown.
    property var catalog

    title: "Control Room"
    comingWith: "Control browse view"
}
