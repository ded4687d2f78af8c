pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// The bar over a list of films, series or anime: `list` is the key its filter is kept under
// ("movie", "series", "anime"), `noun` the list's English plural ("movies"), shown translated.
FilterBar {
    required list
    required noun
}
