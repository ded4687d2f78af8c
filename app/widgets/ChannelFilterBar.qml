pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The bar over every list of live channels; `count` is how many channels the list shows.
FilterBar {
    list: "live"
}
