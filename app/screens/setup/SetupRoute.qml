pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// Setup as the root's first screen: with no active source, while one loads in the foreground and
// after a failed load. A load that succeeds moves the root's first-screen rule on by itself.
SetupScreen {
    objectName: "setupRoute"
    focus: true
    app: AppState
    sync: SyncState
}
