import QtQuick

PendingPage {
    page: "WatchScreen"
    comingWith: "Watch page: player and playback"
}
