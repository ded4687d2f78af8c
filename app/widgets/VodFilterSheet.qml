pragma ComponentBehavior: Bound
import QtQuick
import Brintle

// A film list's filter sheet: rating, years, languages, show-only flags and the order. Opened by
// showVodFilterSheet.
FilterSheet {}
