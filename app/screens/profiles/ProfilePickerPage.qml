pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Brintle

// "Who's watching?" pushed as a page (from the settings lock): a pick closes it, and so do Back
// and Escape.
ProfilePickerScreen {
    id: root
    objectName: "profilePickerPage"

    // What the routing handed over (nothing for this page).
    property var args: ({})

    function close() {
        if (StackView.view)
            StackView.view.pop()
    }

    profiles: ProfilesState
    focus: true
    onChosen: root.close()
    Keys.onBackPressed: root.close()
    Keys.onEscapePressed: root.close()
}
