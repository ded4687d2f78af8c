import QtQuick

PendingPage {
    page: "DetailScreen"
    comingWith: "Film detail screen"
}
