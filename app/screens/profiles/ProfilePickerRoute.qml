pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// "Who's watching?" as the root's first screen; a pick ends the profiles' need to ask, and the
// root's first-screen rule moves on by itself.
ProfilePickerScreen {
    objectName: "profilePickerRoute"
    focus: true
    profiles: ProfilesState
}
