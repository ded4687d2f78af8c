import QtQuick

PendingPage {
    page: "PlayerScreen"
    comingWith: "Full-screen player: session, engine lifecycle, overlay, keys and play options"
}
