import QtQuick

PendingPage {
    page: "SeriesScreen"
    comingWith: "Series screen"
}
